// The board simulator: a boot-service driver loaded before the driver under test that gives
// the emulated machine what the real board would. It serves the board named by the fw_cfg
// item opt/krx/board (default f17m70) from the board table built from sim/boards/*.json:
// the silicon service, token store and topology protocols (less those that opt/krx/withhold
// names), and the driver's PCD tokens. Its dispatch trace reports when the firmware's
// dispatcher loads images and installs the protocols the driver waits for.
#include "e2e/boardsim/BoardProtocols.h"
#include "e2e/boardsim/BoardSim.h"
#include "e2e/boardsim/DispatchTrace.h"
#include "e2e/boardsim/PcdOverlay.h"
#include "e2e/fixture/DebugConsole.h"
#include "e2e/fixture/FwCfg.h"
#include "platform/CpuAccess.h"

EFI_SYSTEM_TABLE *gSystemTable;
const BOARD_DESCRIPTION *gBoard;

namespace {

constexpr const CHAR8 *DEFAULT_BOARD = "f17m70";

bool NamesEqual(const CHAR8 *A, const CHAR8 *B) {
  for (; *A != 0 && *A == *B; A++, B++) {
  }
  return *A == *B;
}

const BOARD_DESCRIPTION *FindBoard(const CHAR8 *Name) {
  for (UINTN I = 0; I < BOARD_COUNT; I++) {
    if (NamesEqual(BOARD_TABLE[I].Name, Name)) {
      return &BOARD_TABLE[I];
    }
  }
  return nullptr;
}

// Protocol bits that this run leaves out (fw_cfg opt/krx/withhold, hexadecimal): the board
// without them, with no board file of its own.
UINT32 ReadWithheldProtocols() {
  CHAR8 Text[16];
  if (EFI_ERROR(ReadFwCfgItem("opt/krx/withhold", Text, sizeof(Text)))) {
    return 0;
  }
  UINT32 Bits = 0;
  for (const CHAR8 *Digit = Text; *Digit != 0; Digit++) {
    CHAR8 Lower = static_cast<CHAR8>(*Digit | 0x20);
    UINT32 Value = *Digit >= '0' && *Digit <= '9' ? static_cast<UINT32>(*Digit - '0')
                   : Lower >= 'a' && Lower <= 'f' ? static_cast<UINT32>(Lower - 'a' + 10)
                                                  : 16;
    if (Value == 16) {
      DebugPrint("KRX-BOARD withhold not hexadecimal: %a\n", Text);
      return 0;
    }
    Bits = Bits << 4 | Value;
  }
  return Bits;
}

// The processor is QEMU's; the board file describes the one the board's values belong to.
VOID ReportProcessor() {
  CPUID_REGISTERS Registers = ReadCpuid(0x80000001);
  DebugPrint(
      "KRX-BOARD cpuid eax %x ebx %x board eax %x ebx %x%a\n", static_cast<UINT64>(Registers.Eax),
      static_cast<UINT64>(Registers.Ebx), static_cast<UINT64>(gBoard->CpuidEax),
      static_cast<UINT64>(gBoard->CpuidEbx),
      Registers.Eax == gBoard->CpuidEax && Registers.Ebx == gBoard->CpuidEbx ? "" : " mismatch");
}

// The driver reads CMOS index 0x9F through ports 0x72/0x73 itself; this is what QEMU's RTC
// gives it, for the tests to compare with the board file.
VOID ReportCmos() {
  WriteIoPort8(0x72, 0x9F);
  DebugPrint("KRX-BOARD cmos 9f %x\n", static_cast<UINT64>(ReadIoPort8(0x73)));
}

}  // namespace

extern "C" EFI_STATUS EFIAPI KrxBoardSimEntry(IN EFI_HANDLE ImageHandle,
                                              IN EFI_SYSTEM_TABLE *SystemTable) {
  (void)ImageHandle;
  gSystemTable = SystemTable;
  CHAR8 Name[64];
  const CHAR8 *Wanted = DEFAULT_BOARD;
  if (!EFI_ERROR(ReadFwCfgItem("opt/krx/board", Name, sizeof(Name)))) {
    Wanted = Name;
  }
  gBoard = FindBoard(Wanted);
  if (gBoard == nullptr) {
    DebugPrint("KRX-BOARD unknown %a\n", Wanted);
    return EFI_NOT_FOUND;
  }
  DebugPrint("KRX-BOARD board %a\n", gBoard->Name);
  ReportProcessor();
  ReportCmos();
  EFI_STATUS Status = InstallPcdOverlay();
  DebugPrint("KRX-BOARD pcd-overlay %r\n", Status);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  UINT32 Protocols = gBoard->Protocols & ~ReadWithheldProtocols();
  Status = InstallBoardProtocols(Protocols);
  DebugPrint("KRX-BOARD protocols %x %r\n", static_cast<UINT64>(Protocols), Status);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  // Started last and never failed: a driver whose entry fails is unloaded, which would leave
  // the trace's notification events calling into freed code.
  DebugPrint("KRX-BOARD dispatch-trace %r\n", StartDispatchTrace());
  return EFI_SUCCESS;
}
