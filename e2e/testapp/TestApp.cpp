// The test boot application (\EFI\BOOT\BOOTX64.EFI on the emulator's boot disk). The tests
// choose what it does with the fw_cfg item opt/krx/mode:
//   sendform [FORM...]  load and start the board simulator and the driver from the disk,
//                    then open the driver's form set with the browser's SendForm, once per
//                    form id given, in order (none: once, at the form set's first form);
//                    report the store before the driver's start, after it and after the
//                    browser returns
//   start            the same without the browser: report whether the page is present
//   frontpage [RUN]  the production-like path: write Driver#### and DriverOrder, ask for
//                    the setup front page and reset; the firmware then loads both images
//                    itself. When the browser is left and the firmware boots this
//                    application again in the same run, report the store instead.
//   varrules         run every row of VARIABLE_RULES against the firmware's variable
//                    service and report each answer, and the largest value it stores
// Every run ends with ResetSystem(Shutdown), which ends the QEMU process.
#include "e2e/fixture/DebugConsole.h"
#include "e2e/fixture/FixtureIds.h"
#include "e2e/fixture/FwCfg.h"
#include "e2e/testapp/FormSetLookup.h"
#include "e2e/testapp/ImageFiles.h"
#include "e2e/testapp/LoadOptions.h"
#include "e2e/testapp/VariableReport.h"
#include "e2e/testapp/VariableRules.h"
#include "uefi/Hii.h"

namespace {

constexpr const CHAR16 *KRX_SETUP_NAME = u"KRX_SETUP";
// Set before the reset into the front page, removed when the application runs again.
constexpr const CHAR16 *FRONT_PAGE_MARKER = u"KrxFrontPageRequested";

bool StartsWith(const CHAR8 *Text, const CHAR8 *Prefix) {
  for (; *Prefix != 0; Text++, Prefix++) {
    if (*Text != *Prefix) {
      return false;
    }
  }
  return true;
}

// Reads the decimal number at *Text and moves *Text past it and the blanks after it.
UINT16 ParseDecimal(const CHAR8 **Text) {
  UINT32 Value = 0;
  for (; **Text >= '0' && **Text <= '9'; (*Text)++) {
    Value = Value * 10 + static_cast<UINT32>(**Text - '0');
  }
  while (**Text == ' ') {
    (*Text)++;
  }
  return static_cast<UINT16>(Value);
}

VOID ReportStore(EFI_SYSTEM_TABLE *SystemTable, const CHAR8 *Tag) {
  ReportVariable(SystemTable, Tag, KRX_SETUP_NAME, KRX_SETUP_VARIABLE_GUID);
}

EFI_HII_HANDLE ReportPage(EFI_SYSTEM_TABLE *SystemTable) {
  EFI_HII_HANDLE Handle = FindPackageList(SystemTable, KRX_FORMSET_GUID);
  DebugPrint("KRX-APP page %a\n", Handle == nullptr ? "absent" : "present");
  return Handle;
}

VOID OpenFormSet(EFI_SYSTEM_TABLE *SystemTable, EFI_FORM_ID FormId) {
  EFI_HII_HANDLE Handle = ReportPage(SystemTable);
  if (Handle == nullptr) {
    return;
  }
  EFI_GUID BrowserGuid = EFI_FORM_BROWSER2_PROTOCOL_GUID;
  EFI_FORM_BROWSER2_PROTOCOL *Browser = nullptr;
  EFI_STATUS Status = SystemTable->BootServices->LocateProtocol(
      &BrowserGuid, nullptr, reinterpret_cast<VOID **>(&Browser));
  if (EFI_ERROR(Status)) {
    DebugPrint("KRX-APP browser %r\n", Status);
    return;
  }
  EFI_GUID FormSet = KRX_FORMSET_GUID;
  EFI_BROWSER_ACTION_REQUEST Request = EFI_BROWSER_ACTION_REQUEST_NONE;
  DebugPrint("KRX-APP sendform-open %u\n", static_cast<UINT64>(FormId));
  Status = Browser->SendForm(Browser, &Handle, 1, &FormSet, FormId, nullptr, &Request);
  DebugPrint("KRX-APP sendform %r request %u\n", Status, Request);
}

// Loads and starts the board simulator and then the driver; false when the board
// simulator could not be started.
bool StartImages(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable) {
  ReportStore(SystemTable, "stored");
  EFI_STATUS Status = LoadAndStartImage(ImageHandle, SystemTable, KRX_BOARD_SIM_FILE);
  DebugPrint("KRX-APP board-sim %r\n", Status);
  if (EFI_ERROR(Status)) {
    return false;
  }
  Status = LoadAndStartImage(ImageHandle, SystemTable, KRX_DRIVER_FILE);
  DebugPrint("KRX-APP driver %r\n", Status);
  ReportStore(SystemTable, "started");
  return true;
}

// The serial terminal's cursor sequences carry two-digit columns, so in a mode of 100 or
// more columns it cannot place the browser's right border; the console's mode 0, 80x25 in
// every console, it can address whole.
VOID UseAddressableConsoleMode(EFI_SYSTEM_TABLE *SystemTable) {
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *Out = SystemTable->ConOut;
  UINTN Columns = 0;
  UINTN Rows = 0;
  EFI_STATUS Status = Out->QueryMode(Out, 0, &Columns, &Rows);
  if (!EFI_ERROR(Status)) {
    Status = Out->SetMode(Out, 0);
  }
  DebugPrint("KRX-APP console-mode %ux%u %r\n", static_cast<UINT64>(Columns),
             static_cast<UINT64>(Rows), Status);
}

// Forms: the form ids after the mode word, separated by blanks.
VOID RunSendForm(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable, const CHAR8 *Forms) {
  if (!StartImages(ImageHandle, SystemTable)) {
    return;
  }
  UseAddressableConsoleMode(SystemTable);
  while (*Forms == ' ') {
    Forms++;
  }
  for (;;) {
    const CHAR8 *Next = Forms;
    OpenFormSet(SystemTable, ParseDecimal(&Next));
    // The end of the list, or text that is no form id.
    if (*Next == 0 || Next == Forms) {
      break;
    }
    Forms = Next;
  }
  ReportStore(SystemTable, "exit");
}

// The marker holds "#" and the run's id (the text after the mode word), so that a marker left
// by a run that was ended inside the front page is not taken for this run's return.
UINTN FrontPageMarker(const CHAR8 *Run, CHAR8 (&Marker)[64]) {
  UINTN Size = 0;
  Marker[Size++] = '#';
  for (; *Run != 0 && Size < sizeof(Marker); Run++) {
    Marker[Size++] = *Run;
  }
  return Size;
}

VOID RunFrontPage(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable, const CHAR8 *Run) {
  EFI_RUNTIME_SERVICES *Rt = SystemTable->RuntimeServices;
  EFI_GUID Fixture = KRX_FIXTURE_GUID;
  while (*Run == ' ') {
    Run++;
  }
  CHAR8 Marker[64];
  const UINTN MarkerSize = FrontPageMarker(Run, Marker);
  CHAR8 Stored[64];
  UINTN Size = sizeof(Stored);
  if (!EFI_ERROR(Rt->GetVariable(const_cast<CHAR16 *>(FRONT_PAGE_MARKER), &Fixture, nullptr, &Size,
                                 Stored))) {
    Rt->SetVariable(const_cast<CHAR16 *>(FRONT_PAGE_MARKER), &Fixture, 0, 0, nullptr);
    bool Same = Size == MarkerSize;
    for (UINTN I = 0; Same && I < Size; I++) {
      Same = Stored[I] == Marker[I];
    }
    if (Same) {
      DebugPrint("KRX-APP returned-from-front-page\n");
      ReportStore(SystemTable, "exit");
      return;
    }
    DebugPrint("KRX-APP stale-front-page-marker\n");
  }
  ReportStore(SystemTable, "stored");
  EFI_STATUS Status = WriteDriverOptions(ImageHandle, SystemTable);
  DebugPrint("KRX-APP driver-options %r\n", Status);
  if (EFI_ERROR(Status)) {
    return;
  }
  Status = RequestFirmwareUserInterface(SystemTable);
  DebugPrint("KRX-APP os-indications %r\n", Status);
  if (EFI_ERROR(Status)) {
    return;
  }
  Status = Rt->SetVariable(const_cast<CHAR16 *>(FRONT_PAGE_MARKER), &Fixture,
                           EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS, MarkerSize,
                           Marker);
  DebugPrint("KRX-APP reset-to-front-page %r\n", Status);
  if (!EFI_ERROR(Status)) {
    Rt->ResetSystem(EfiResetCold, EFI_SUCCESS, 0, nullptr);
  }
}

VOID RunVariableRules(EFI_SYSTEM_TABLE *SystemTable) {
  EFI_RUNTIME_SERVICES *Rt = SystemTable->RuntimeServices;
  UINTN Index = 0;
  for (const VARIABLE_RULE &Rule : VARIABLE_RULES) {
    VARIABLE_RULE_ANSWER Answer = RunVariableRule(Rt, Rule, Index++);
    DebugPrint("KRX-RULE %a %a status %r size %u attributes %x left %x %u stored %r\n",
               AnswerMatches(Rule, Answer) ? "ok" : "differs", Rule.Tag, Answer.Status,
               static_cast<UINT64>(Answer.SizeOut), static_cast<UINT64>(Answer.AttributesOut),
               static_cast<UINT64>(Answer.AttributesLeft), static_cast<UINT64>(Answer.SizeLeft),
               Answer.StoreStatus);
  }
  DebugPrint("KRX-APP rules %u\n", static_cast<UINT64>(Index + 1));
  const UINTN Largest = LargestStoredValue(Rt);
  DebugPrint("KRX-RULE %a largest-value %u\n", Largest == LARGEST_RULE_VALUE ? "ok" : "differs",
             static_cast<UINT64>(Largest));
}

}  // namespace

extern "C" EFI_STATUS EFIAPI KrxTestAppEntry(IN EFI_HANDLE ImageHandle,
                                             IN EFI_SYSTEM_TABLE *SystemTable) {
  // The firmware arms a five-minute watchdog for boot applications; a test decides itself
  // how long a run may take.
  SystemTable->BootServices->SetWatchdogTimer(0, 0, 0, nullptr);
  CHAR8 Mode[64];
  EFI_STATUS Status = ReadFwCfgItem("opt/krx/mode", Mode, sizeof(Mode));
  if (EFI_ERROR(Status)) {
    DebugPrint("KRX-APP mode %r\n", Status);
  } else if (StartsWith(Mode, "sendform")) {
    DebugPrint("KRX-APP mode %a\n", Mode);
    RunSendForm(ImageHandle, SystemTable, Mode + 8);
  } else if (StartsWith(Mode, "start")) {
    DebugPrint("KRX-APP mode %a\n", Mode);
    if (StartImages(ImageHandle, SystemTable)) {
      ReportPage(SystemTable);
    }
  } else if (StartsWith(Mode, "varrules")) {
    DebugPrint("KRX-APP mode %a\n", Mode);
    RunVariableRules(SystemTable);
  } else if (StartsWith(Mode, "frontpage")) {
    DebugPrint("KRX-APP mode %a\n", Mode);
    RunFrontPage(ImageHandle, SystemTable, Mode + 9);
  } else {
    DebugPrint("KRX-APP mode unknown %a\n", Mode);
  }
  DebugPrint("KRX-APP shutdown\n");
  SystemTable->RuntimeServices->ResetSystem(EfiResetShutdown, EFI_SUCCESS, 0, nullptr);
  return EFI_SUCCESS;
}
