// The stored KRX_SETUP value, any size from 0 to 4096 bytes and any content, through the
// driver on a simulated board. Byte 0 picks the board (low 4 bits) and the path (bit 4):
//   0: the value is stored before the start and goes through the settings bring-up; the
//      start must succeed, keep only the private record and SetupBuffer, store a record of
//      the old length (1020 when shorter) with its tail unchanged, and leave a record that
//      the next start stores again unchanged;
//   1: the value replaces the stored record after a start (an empty value removes it) and
//      the handlers read it: ExtractConfig without a request, the first form open with the
//      option lists built from the stored counts, and restore-defaults on an ECO-mode
//      question. Each must answer with a status its entry point may return and release what
//      it allocated.
// The rest of the input is the value.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "harness/DriverHarness.h"
#include "settings/SetupData.h"
#include "setup/CallbackQuestions.h"
#include "uefi/Ifr.h"

namespace {

void Require(bool Condition) {
  if (!Condition) {
    abort();
  }
}

void BootWithStoredValue(const sim::BOARD &Board, const std::vector<UINT8> &Value) {
  sim::STARTED_DRIVER D(Board);
  sim::PutStoredSetup(*D.P, Value);
  Require(D.Start() == EFI_SUCCESS);
  Require(sim::IsKeptByStart(sim::NewPoolBlocks(*D.P, {})));
  Require(D.P->BadFreeCount() == 0);
  auto Stored = sim::StoredSetup(*D.P);
  Require(Stored.has_value());
  Require(Stored->size() ==
          (Value.size() > KRX_SETUP_DATA_SIZE ? Value.size() : KRX_SETUP_DATA_SIZE));
  for (size_t I = KRX_SETUP_DATA_SIZE; I < Value.size(); I++) {
    Require((*Stored)[I] == Value[I]);
  }
  const auto *Record = reinterpret_cast<const KRX_SETUP_DATA *>(Stored->data());
  Require(Record->RecordSize >= KRX_SETUP_USED_SIZE);

  // The next boot finds a record of its own making and stores it again as it is.
  sim::STARTED_DRIVER Next(Board, D.P->Variables());
  D.P.reset();
  Require(Next.Start() == EFI_SUCCESS);
  Require(sim::StoredSetup(*Next.P) == Stored);
}

void HandlersReadStoredValue(const sim::BOARD &Board, const std::vector<UINT8> &Value) {
  sim::STARTED_DRIVER D(Board);
  Require(D.Start() == EFI_SUCCESS && D.Access != nullptr);
  sim::PutStoredSetup(*D.P, Value);
  const auto Kept = sim::PoolSnapshot(*D.P);

  EFI_STRING Progress = nullptr;
  EFI_STRING Results = nullptr;
  Require(D.Access->ExtractConfig(D.Access, nullptr, &Progress, &Results) == EFI_SUCCESS);
  Require(Results != nullptr && Progress == nullptr);
  D.P->BootServices()->FreePool(Results);

  EFI_IFR_TYPE_VALUE TypeValue{};
  EFI_BROWSER_ACTION_REQUEST Request = EFI_BROWSER_ACTION_REQUEST_NONE;
  Require(D.Access->Callback(D.Access, EFI_BROWSER_ACTION_FORM_OPEN, 1, EFI_IFR_TYPE_NUM_SIZE_8,
                             &TypeValue, &Request) == EFI_SUCCESS);
  if (sim::OpenBrowserStore(*D.P, *D.Private, Value)) {
    Require(D.Access->Callback(D.Access, EFI_BROWSER_ACTION_DEFAULT_STANDARD,
                               KRX_QUESTION_ID_ECO_MODE_FULL, EFI_IFR_TYPE_NUM_SIZE_8, &TypeValue,
                               &Request) == EFI_SUCCESS);
  }
  Require(sim::NewPoolBlocks(*D.P, Kept).empty());
  Require(D.P->BadFreeCount() == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  if (Size < 1 || Size > 4097) {
    return 0;
  }
  const auto &Boards = sim::PageBoards();
  const sim::BOARD &Board = Boards[(Data[0] & 0x0F) % Boards.size()];
  const std::vector<UINT8> Value(Data + 1, Data + Size);
  if ((Data[0] & 0x10) == 0) {
    BootWithStoredValue(Board, Value);
  } else {
    HandlersReadStoredValue(Board, Value);
  }
  return 0;
}
