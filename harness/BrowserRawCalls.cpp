// The calls of the driver's ConfigAccess handlers past the browser: ExtractConfig,
// RouteConfig and Callback, with what each changed in the stored record.
#include <algorithm>
#include <cstring>

#include "harness/BrowserSession.h"
#include "harness/DriverHarness.h"
#include "harness/RecordDiff.h"
#include "settings/SetupData.h"
#include "sim/ConfigRouting.h"
#include "sim/FormBrowser.h"
#include "sim/Text.h"
#include "uefi/DevicePath.h"

namespace krx {
namespace {

// Progress is measured against the buffer of Text, so Text must be the very string object handed
// to the handler, not a copy. The result counts CHAR16 units: for a string of 10 units, a pointer
// to its terminator gives "progress: unit 10 (the end)".
std::string ProgressText(const EFI_STRING Progress, const std::u16string &Text) {
  if (Progress == nullptr) {
    return "progress: null";
  }
  const auto At = Progress - Text.data();
  // The sign is tested first, so the cast only sees values from 0 up. An offset equal to the size
  // is still inside, as it is the terminator.
  if (At < 0 || size_t(At) > Text.size()) {
    return "progress: outside the string";
  }
  return "progress: unit " + std::to_string(At) + (size_t(At) == Text.size() ? " (the end)" : "");
}

}  // namespace

// Returns a copy, so a snapshot taken before a handler call keeps its bytes when the handler
// rewrites the variable. An absent variable gives nullopt, which differs from one stored with no
// data.
std::optional<std::vector<uint8_t>> BROWSER_SESSION::StoredRecord() const {
  const sim::VARIABLE *Stored =
      P->Variables().Find(KRX_SETUP_VARIABLE_NAME, KRX_SETUP_VARIABLE_GUID);
  return Stored != nullptr ? std::optional<std::vector<uint8_t>>(Stored->Data) : std::nullopt;
}

// Before must be taken ahead of the handler call, since the current record is read here.
void BROWSER_SESSION::NoteStoredChanges(SESSION_STEP &Step,
                                        const std::optional<std::vector<uint8_t>> &Before) {
  const auto After = StoredRecord();
  if (!After) {
    Step.Lines.push_back("stored record: none");
    return;
  }
  // A record that did not exist before counts as an empty image, so a newly created one is
  // compared with nothing.
  const auto Differences = DiffRecordImages(Before.value_or(std::vector<uint8_t>()), *After);
  Step.Lines.push_back(Differences.empty() ? "stored record unchanged" : "stored record changes:");
  for (const RECORD_DIFFERENCE &D : Differences) {
    Step.Lines.push_back("  " + DifferenceText(D));
  }
}

// On null the failure is already noted in Step, so callers just return.
EFI_HII_CONFIG_ACCESS_PROTOCOL *BROWSER_SESSION::DriverAccess(SESSION_STEP &Step) {
  auto *Found = static_cast<EFI_HII_CONFIG_ACCESS_PROTOCOL *>(
      P->FindProtocol(EFI_HII_CONFIG_ACCESS_PROTOCOL_GUID));
  if (Found == nullptr) {
    FailStep(Step, EFI_NOT_FOUND, "the driver published no ConfigAccess");
  }
  return Found;
}

// Replaces each element between '&' signs that is exactly HDR with the routing header of
// KRX_SETUP; "HDR&OFFSET=0" becomes the header followed by "&OFFSET=0", while "HDRX" stays as
// typed.
std::u16string BROWSER_SESSION::ExpandHeader(const std::string &Text) {
  const std::vector<EFI_HANDLE> Handles = P->HandlesWith(EFI_HII_CONFIG_ACCESS_PROTOCOL_GUID);
  const auto *Path = Handles.empty()
                         ? nullptr
                         : static_cast<const EFI_DEVICE_PATH_PROTOCOL *>(
                               P->FindProtocol(Handles.front(), EFI_DEVICE_PATH_PROTOCOL_GUID));
  const std::u16string Header = sim::MakeConfigHdr(KRX_SETUP_VARIABLE_GUID, KRX_SETUP_VARIABLE_NAME,
                                                   sim::DevicePathBytes(Path));
  std::u16string Out;
  for (size_t At = 0; At <= Text.size();) {
    // With no further '&', find gives npos, which is clamped to the size; At then becomes size + 1
    // and ends the loop.
    const size_t End = std::min(Text.find('&', At), Text.size());
    const std::string Element = Text.substr(At, End - At);
    Out += Element == "HDR" ? Header : sim::ToUtf16(Element);
    if (End < Text.size()) {
      Out += u'&';
    }
    At = End + 1;
  }
  return Out;
}

void BROWSER_SESSION::Extract(SESSION_STEP &Step, const std::optional<std::string> &Request) {
  EFI_HII_CONFIG_ACCESS_PROTOCOL *Driver = DriverAccess(Step);
  if (Driver == nullptr) {
    return;
  }
  // Progress units count in this expanded text, not in the string holding HDR.
  std::u16string Text = Request ? ExpandHeader(*Request) : std::u16string();
  const auto Before = StoredRecord();
  EFI_STRING Progress = nullptr;
  EFI_STRING Results = nullptr;
  const EFI_STATUS Status =
      Driver->ExtractConfig(Driver, Request ? Text.data() : nullptr, &Progress, &Results);
  Step.Status = Status;
  Step.Lines.push_back("ExtractConfig -> " + sim::StatusName(Status));
  Step.Lines.push_back(ProgressText(Progress, Text));
  // Results is freed whatever the status, after its text has been copied into the step.
  if (Results != nullptr) {
    Step.Lines.push_back("results: " + sim::ToUtf8(Results));
    P->BootServices()->FreePool(Results);
  }
  NoteStoredChanges(Step, Before);
}

void BROWSER_SESSION::Route(SESSION_STEP &Step, const std::string &Response) {
  EFI_HII_CONFIG_ACCESS_PROTOCOL *Driver = DriverAccess(Step);
  if (Driver == nullptr) {
    return;
  }
  // This string must outlive the ProgressText call, because Progress may point into it.
  std::u16string Configuration = ExpandHeader(Response);
  const auto Before = StoredRecord();
  EFI_STRING Progress = nullptr;
  const EFI_STATUS Status = Driver->RouteConfig(Driver, Configuration.data(), &Progress);
  Step.Status = Status;
  Step.Lines.push_back("RouteConfig -> " + sim::StatusName(Status));
  Step.Lines.push_back(ProgressText(Progress, Configuration));
  NoteStoredChanges(Step, Before);
}

void BROWSER_SESSION::RawCallback(SESSION_STEP &Step, const RAW_CALLBACK &Call) {
  EFI_HII_CONFIG_ACCESS_PROTOCOL *Driver = DriverAccess(Step);
  if (Driver == nullptr) {
    return;
  }
  // The clamp keeps both copies within Call.Value's size; a width of 0 hands over an all-zero
  // value.
  const size_t Width = std::min(Call.Width, sizeof Call.Value);
  EFI_IFR_TYPE_VALUE TypeValue;
  std::memset(&TypeValue, 0, sizeof TypeValue);
  std::memcpy(&TypeValue, &Call.Value, Width);
  EFI_BROWSER_ACTION_REQUEST Request = EFI_BROWSER_ACTION_REQUEST_NONE;
  auto *Browser = P->FindModule<sim::FORM_BROWSER>();
  // Copied before the call, because the handler may change the edit buffer.
  const std::vector<uint8_t> Copy = IsOpen() ? Browser->EditBuffer() : std::vector<uint8_t>();
  const auto Before = StoredRecord();
  const EFI_STATUS Status =
      Driver->Callback(Driver, Call.Action, Call.QuestionId, Call.Type, &TypeValue, &Request);
  Step.Status = Status;
  // Only Width bytes are read back over zero: with Width 1, a handler leaving 0x0102 shows as 2 on
  // a little-endian machine.
  uint64_t Answer = 0;
  std::memcpy(&Answer, &TypeValue, Width);
  Step.Lines.push_back("Callback -> " + sim::StatusName(Status) + ", Value " +
                       std::to_string(Answer) + ", ActionRequest " + std::to_string(Request));
  // Asked again after the call, so nothing is compared if the form is no longer open.
  if (IsOpen()) {
    NoteCopyChanges(Step, Copy, "browser copy");
  }
  NoteStoredChanges(Step, Before);
}

}  // namespace krx
