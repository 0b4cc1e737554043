// The OVMF variable store reader and writer of `krx settings --ovmf-vars` over arbitrary file
// images. An image the reader takes has been walked whole: its free space is erased. It must
// take a KRX_SETUP update or refuse it unchanged; an updated image must read back with the new
// record as the live copy, every other live variable with its data as before, and every byte
// outside the variable store's records kept.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "settings/SetupData.h"
#include "tools/OvmfVarStore.h"

namespace {

struct LIVE_VARIABLE {
  std::u16string Name;  // without its terminator
  EFI_GUID Guid;
  std::vector<uint8_t> Data;
};

// Every live variable but KRX_SETUP, once each.
std::vector<LIVE_VARIABLE> OtherLiveVariables(const krx::OVMF_VARIABLE_STORE &Store) {
  std::vector<LIVE_VARIABLE> Live;
  for (const krx::OVMF_VARIABLE_RECORD &Record : Store.Records) {
    if (Record.Bare || Record.Name.empty() || Record.Name.back() != u'\0') {
      continue;
    }
    std::u16string Name = Record.Name.substr(0, Record.Name.size() - 1);
    if (Name == KRX_SETUP_VARIABLE_NAME && GuidEquals(Record.Guid, KRX_SETUP_VARIABLE_GUID)) {
      continue;
    }
    if (krx::FindOvmfVariable(Store, Name, Record.Guid) == &Record) {
      Live.push_back({Name, Record.Guid, krx::OvmfVariableData(Store, Record)});
    }
  }
  return Live;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  std::string Error;
  std::optional<krx::OVMF_VARIABLE_STORE> Store =
      krx::ParseOvmfVariableStore(std::vector<uint8_t>(Data, Data + Size), Error);
  if (!Store) {
    return 0;
  }
  for (size_t I = Store->FreeBegin; I < Store->StoreEnd; I++) {
    if (Store->Image[I] != 0xFF) {
      abort();
    }
  }
  std::vector<uint8_t> Before = Store->Image;
  std::vector<LIVE_VARIABLE> Others = OtherLiveVariables(*Store);
  std::vector<uint8_t> Record(KRX_SETUP_DATA_SIZE, 0x5A);
  if (!krx::UpdateOvmfVariable(*Store, KRX_SETUP_VARIABLE_NAME, KRX_SETUP_VARIABLE_GUID, 7, Record,
                               Error)) {
    if (Store->Image != Before) {
      abort();
    }
    return 0;
  }
  const krx::OVMF_VARIABLE_RECORD *Live =
      krx::FindOvmfVariable(*Store, KRX_SETUP_VARIABLE_NAME, KRX_SETUP_VARIABLE_GUID);
  if (Live == nullptr || krx::OvmfVariableData(*Store, *Live) != Record ||
      Store->Image.size() != Before.size()) {
    abort();
  }
  for (const LIVE_VARIABLE &Other : Others) {
    const krx::OVMF_VARIABLE_RECORD *Kept = krx::FindOvmfVariable(*Store, Other.Name, Other.Guid);
    if (Kept == nullptr || krx::OvmfVariableData(*Store, *Kept) != Other.Data) {
      abort();
    }
  }
  for (size_t I = 0; I < Before.size(); I++) {
    if ((I < Store->RecordsBegin || I >= Store->StoreEnd) && Store->Image[I] != Before[I]) {
      abort();
    }
  }
  return 0;
}
