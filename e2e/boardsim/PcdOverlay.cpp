/*
 * Layers board values over the firmware's PCD protocol. InstallPcdOverlay finds the installed
 * interface, copies it whole into Overlay, swaps four getters and reinstalls the protocol on the
 * same handle. From then on each swapped getter asks ReadBoardToken first and falls through to
 * FirmwarePcd when the board has no answer. FirmwarePcd therefore has to be set before
 * ReportCollisions or a getter runs, and gBoard before the first read.
 */
#include "e2e/boardsim/PcdOverlay.h"

#include "e2e/boardsim/BoardSim.h"
#include "e2e/fixture/DebugConsole.h"
#include "platform/PcdTokens.h"
#include "uefi/Pcd.h"

namespace {

// Every token the driver reads; those the board does not list read 0, as on the host
// simulator.
constexpr UINTN DriverTokens[] = {
    PCD_TOKEN_PAGE_DISABLED,
    PCD_TOKEN_VDDIO_CURRENT,
    PCD_TOKEN_VTT_CURRENT,
    PCD_TOKEN_VPP_CURRENT,
    PCD_TOKEN_GLIDEMARK_CORE_COUNT,
    PCD_TOKEN_ECO_POWER,
    PCD_TOKEN_ECO_PPT,
    PCD_TOKEN_ECO_TDC,
    PCD_TOKEN_ECO_EDC,
    PCD_TOKEN_VDDG_CCD_VOLTAGE,
    PCD_TOKEN_VDDG_IOD_VOLTAGE,
    PCD_TOKEN_VDDP_VOLTAGE,
    PCD_TOKEN_DRAM_LATENCY_ENHANCE,
};

typedef EFI_STATUS(EFIAPI *PCD_GET_NEXT_TOKEN)(IN const EFI_GUID *Guid, IN OUT UINTN *TokenNumber);

PCD_PROTOCOL *FirmwarePcd;
// Static storage, because the handle database keeps this pointer rather than a copy of the table.
PCD_PROTOCOL Overlay;

bool IsDriverToken(UINTN Token) {
  for (UINTN Driver : DriverTokens) {
    if (Driver == Token) {
      return true;
    }
  }
  return false;
}

// True when the board answers Token; Value receives the board's value (0 when unlisted).
bool ReadBoardToken(UINTN Token, UINT64 *Value) {
  // The board's list is searched before DriverTokens, so a token listed there is answered even if
  // it is no driver token. With duplicates the first entry wins.
  for (UINTN I = 0; I < gBoard->PcdCount; I++) {
    if (gBoard->Pcds[I].Token == Token) {
      *Value = gBoard->Pcds[I].Value;
      return true;
    }
  }
  *Value = 0;
  return IsDriverToken(Token);
}

UINT64 ReportRead(const CHAR8 *Width, UINTN Token, UINT64 Value) {
  DebugPrint("KRX-PCD %a %u -> %u\n", Width, Token, Value);
  return Value;
}

UINT8 EFIAPI Get8(IN UINTN Token) {
  UINT64 Value;
  if (ReadBoardToken(Token, &Value)) {
    // Narrowed before the report, so the log shows what the caller gets: a board value of 0x1FF is
    // logged and returned as 255.
    return static_cast<UINT8>(ReportRead("Get8", Token, static_cast<UINT8>(Value)));
  }
  return FirmwarePcd->Get8(Token);
}

UINT16 EFIAPI Get16(IN UINTN Token) {
  UINT64 Value;
  if (ReadBoardToken(Token, &Value)) {
    return static_cast<UINT16>(ReportRead("Get16", Token, static_cast<UINT16>(Value)));
  }
  return FirmwarePcd->Get16(Token);
}

UINT32 EFIAPI Get32(IN UINTN Token) {
  UINT64 Value;
  if (ReadBoardToken(Token, &Value)) {
    return static_cast<UINT32>(ReportRead("Get32", Token, static_cast<UINT32>(Value)));
  }
  return FirmwarePcd->Get32(Token);
}

BOOLEAN EFIAPI GetBool(IN UINTN Token) {
  UINT64 Value;
  if (ReadBoardToken(Token, &Value)) {
    // Tests for non-zero instead of casting, since a cast to one byte would turn 256 into false.
    return static_cast<BOOLEAN>(ReportRead("GetBool", Token, Value != 0 ? 1 : 0));
  }
  return FirmwarePcd->GetBool(Token);
}

// Walks the firmware's default token space and reports the driver's tokens among them.
VOID ReportCollisions() {
  PCD_GET_NEXT_TOKEN GetNextToken = reinterpret_cast<PCD_GET_NEXT_TOKEN>(FirmwarePcd->GetNextToken);
  UINTN Token = 0;
  UINTN Count = 0;
  // A null GUID selects the default token space. Token 0 both starts the walk and marks its end.
  while (!EFI_ERROR(GetNextToken(nullptr, &Token)) && Token != 0) {
    Count++;
    if (IsDriverToken(Token)) {
      DebugPrint("KRX-BOARD pcd-collision %u\n", Token);
    }
  }
  DebugPrint("KRX-BOARD firmware-pcd-tokens %u\n", Count);
}

}  // namespace

EFI_STATUS InstallPcdOverlay(VOID) {
  EFI_BOOT_SERVICES *Bs = gSystemTable->BootServices;
  EFI_GUID PcdGuid = PCD_PROTOCOL_GUID;
  UINTN HandleCount = 0;
  EFI_HANDLE *Handles = nullptr;
  EFI_STATUS Status = Bs->LocateHandleBuffer(ByProtocol, &PcdGuid, nullptr, &HandleCount, &Handles);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  // Only the first handle is used. It is copied out before the buffer that holds it is freed.
  EFI_HANDLE Handle = Handles[0];
  Bs->FreePool(Handles);
  Status = Bs->HandleProtocol(Handle, &PcdGuid, reinterpret_cast<VOID **>(&FirmwarePcd));
  if (EFI_ERROR(Status)) {
    return Status;
  }
  ReportCollisions();
  // The full copy comes first, so members not replaced below still lead to the firmware's
  // functions.
  Overlay = *FirmwarePcd;
  Overlay.Get8 = Get8;
  Overlay.Get16 = Get16;
  Overlay.Get32 = Get32;
  Overlay.GetBool = GetBool;
  return Bs->ReinstallProtocolInterface(Handle, &PcdGuid, FirmwarePcd, &Overlay);
}
