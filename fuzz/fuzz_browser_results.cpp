// Browser results into ReadBrowserSettings, and through it into the Callback actions that
// read the browser's copy. The results come from a form browser that answers the sizing call
// as byte 0 selects:
//   0: honestly, with the size of the string and its terminator;
//   1: with the size of the string alone, and a string that fills the buffer to its last unit
//      (no terminator);
//   2: with an odd number of bytes;
//   3: with success, as a browser that holds no results does;
// byte 1 selects the call: 0..1 ReadBrowserSettings, 2 Callback CHANGED on an ECO-mode
// question, 3 Callback DEFAULT_STANDARD. The rest is the results string, one UTF-16 unit per
// byte (ending at the first zero). Nothing may stay allocated, and a string handed to the
// browser must be a terminated block-element string.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/FuzzConfigString.h"
#include "platform/Globals.h"
#include "setup/BrowserSettings.h"
#include "setup/CallbackQuestions.h"
#include "uefi/Ifr.h"

using fuzzcfg::Require;

namespace {

uint8_t gMode;
std::u16string gResults;

EFI_STATUS EFIAPI FakeBrowserCallback(IN CONST EFI_FORM_BROWSER2_PROTOCOL *, IN OUT UINTN *Size,
                                      IN OUT EFI_STRING Results, IN BOOLEAN Retrieve,
                                      IN CONST EFI_GUID *, IN CONST CHAR16 *) {
  if (!Retrieve) {
    // The driver hands over block elements only, terminated well inside any sane length.
    Require(Results != nullptr);
    size_t Length = 0;
    while (Results[Length] != 0) {
      Length++;
    }
    Require(std::u16string_view(Results, Length).rfind(u"OFFSET=", 0) == 0);
    return EFI_SUCCESS;
  }
  const size_t Units = gResults.size();
  UINTN Needed = 0;
  switch (gMode) {
    case 1:
      Needed = Units * sizeof(CHAR16);
      break;
    case 2:
      Needed = (Units + 1) * sizeof(CHAR16) - 1;
      break;
    case 3:
      return EFI_SUCCESS;
    default:
      Needed = (Units + 1) * sizeof(CHAR16);
      break;
  }
  if (*Size < Needed) {
    *Size = Needed;
    return EFI_BUFFER_TOO_SMALL;
  }
  // Never more than the caller's buffer: the whole units that fit, terminated only when the
  // terminator fits too and the browser is honest.
  const size_t Fit = *Size / sizeof(CHAR16);
  const size_t Copy = Units < Fit ? Units : Fit;
  memcpy(Results, gResults.data(), Copy * sizeof(CHAR16));
  if (gMode != 1 && Copy < Fit) {
    Results[Copy] = 0;
  }
  *Size = Needed;
  return EFI_SUCCESS;
}

EFI_FORM_BROWSER2_PROTOCOL FakeBrowser = [] {
  EFI_FORM_BROWSER2_PROTOCOL Browser{};
  Browser.BrowserCallback = FakeBrowserCallback;
  return Browser;
}();

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  if (Size < 2) {
    return 0;
  }
  sim::STARTED_DRIVER &D = fuzzcfg::Driver();
  const auto Before = fuzzcfg::ResetDriver();
  gMode = Data[0] & 3;
  gResults.clear();
  for (size_t I = 2; I < Size && Data[I] != 0; I++) {
    gResults.push_back(static_cast<char16_t>(Data[I]));
  }
  gFormBrowser2 = &FakeBrowser;

  EFI_IFR_TYPE_VALUE Value{};
  EFI_BROWSER_ACTION_REQUEST Request = EFI_BROWSER_ACTION_REQUEST_NONE;
  switch (Data[1] & 3) {
    case 2: {
      Value.u8 = 2;
      EFI_STATUS Status =
          D.Access->Callback(D.Access, EFI_BROWSER_ACTION_CHANGED, KRX_QUESTION_ID_ECO_MODE_FULL,
                             EFI_IFR_TYPE_NUM_SIZE_8, &Value, &Request);
      Require(Status == EFI_SUCCESS || Status == EFI_NOT_FOUND);
      break;
    }
    case 3: {
      EFI_STATUS Status = D.Access->Callback(D.Access, EFI_BROWSER_ACTION_DEFAULT_STANDARD,
                                             KRX_QUESTION_ID_VDDIO_CONTROL, EFI_IFR_TYPE_NUM_SIZE_8,
                                             &Value, &Request);
      Require(Status == EFI_SUCCESS || Status == EFI_NOT_FOUND);
      break;
    }
    default: {
      std::vector<UINT8> Record(KRX_SETUP_DATA_SIZE, 0);
      ReadBrowserSettings(reinterpret_cast<KRX_SETUP_DATA *>(Record.data()));
      break;
    }
  }
  gFormBrowser2 = nullptr;
  Require(sim::NewPoolBlocks(*D.P, Before).empty());
  Require(D.P->BadFreeCount() == 0);
  return 0;
}
