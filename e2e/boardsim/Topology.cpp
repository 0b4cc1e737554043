// The core and fabric topology protocols of the emulated board, answering from gBoard.
#include "e2e/boardsim/BoardProtocols.h"
#include "e2e/boardsim/BoardSim.h"
#include "e2e/boardsim/UnexpectedMember.h"
#include "e2e/fixture/DebugConsole.h"

namespace {

// The three core topology protocols answer alike; only the member position differs.
EFI_STATUS ReportCoreTopology(const CHAR8 *Protocol, UINT32 *CcdMask, UINT32 *CoreDisableMask,
                              UINT8 *SmtEnabled) {
  // The outputs are written only on success, so on a failing status the caller's variables keep
  // their former contents.
  if (gBoard->CoreStatus == EFI_SUCCESS) {
    *CcdMask = gBoard->CoreCcdMask;
    *CoreDisableMask = gBoard->CoreDisableMask;
    *SmtEnabled = gBoard->CoreSmt;
  }
  // Logs the board's values even on failure, when the caller did not receive them; the status in
  // the same line tells which case it was.
  DebugPrint("KRX-TOPOLOGY %a %r ccd %x disable %x smt %u\n", Protocol, gBoard->CoreStatus,
             static_cast<UINT64>(gBoard->CoreCcdMask), static_cast<UINT64>(gBoard->CoreDisableMask),
             static_cast<UINT64>(gBoard->CoreSmt));
  return gBoard->CoreStatus;
}

EFI_STATUS EFIAPI GetCoreTopologyF19(IN CORE_TOPOLOGY_PROTOCOL *This, OUT UINT32 *CcdMask,
                                     OUT UINT32 *CoreDisableMask, OUT UINT8 *SmtEnabled) {
  (void)This;
  return ReportCoreTopology("CoreTopologyF19", CcdMask, CoreDisableMask, SmtEnabled);
}

EFI_STATUS EFIAPI GetCoreTopologyF17(IN CORE_TOPOLOGY_PROTOCOL *This, OUT UINT32 *CcdMask,
                                     OUT UINT32 *CoreDisableMask, OUT UINT8 *SmtEnabled) {
  (void)This;
  return ReportCoreTopology("CoreTopologyF17", CcdMask, CoreDisableMask, SmtEnabled);
}

// Needs its own signature because this protocol is a different type, with the function at member 1
// instead of 2.
EFI_STATUS EFIAPI GetCoreTopologyF17M18(IN CORE_TOPOLOGY_F17M18_PROTOCOL *This, OUT UINT32 *CcdMask,
                                        OUT UINT32 *CoreDisableMask, OUT UINT8 *SmtEnabled) {
  (void)This;
  return ReportCoreTopology("CoreTopologyF17M18", CcdMask, CoreDisableMask, SmtEnabled);
}

}  // namespace

CORE_TOPOLOGY_PROTOCOL gCoreTopologyF19 = {
    UnexpectedMember<CORE_TOPOLOGY_NAME, 0>,
    UnexpectedMember<CORE_TOPOLOGY_NAME, 1>,
    GetCoreTopologyF19,
};
// Same type and layout as gCoreTopologyF19. The separate function exists for the name in the log,
// which shows which of the two protocols was called.
CORE_TOPOLOGY_PROTOCOL gCoreTopologyF17 = {
    UnexpectedMember<CORE_TOPOLOGY_NAME, 0>,
    UnexpectedMember<CORE_TOPOLOGY_NAME, 1>,
    GetCoreTopologyF17,
};
CORE_TOPOLOGY_F17M18_PROTOCOL gCoreTopologyF17M18 = {
    UnexpectedMember<CORE_TOPOLOGY_F17M18_NAME, 0>,
    GetCoreTopologyF17M18,
};

namespace {

// Socket and Die are only logged; every pair gets the same answer from the board.
EFI_STATUS EFIAPI GetFabricInfo(IN FABRIC_TOPOLOGY_PROTOCOL *This, IN UINTN Socket, IN UINTN Die,
                                OUT UINTN *Output0, OUT UINTN *Output1, OUT UINTN *Output2) {
  (void)This;
  UINTN *Outputs[] = {Output0, Output1, Output2};
  for (UINTN I = 0; I < 3; I++) {
    // Each output is optional, and a null one is skipped without shifting the others: with Output1
    // null, Output2 still receives FabricOutputs[2].
    if (Outputs[I] != nullptr) {
      *Outputs[I] = gBoard->FabricOutputs[I];
    }
  }
  DebugPrint("KRX-TOPOLOGY FabricTopology %r socket %u die %u\n", gBoard->FabricStatus, Socket,
             Die);
  // Unlike the core topology, the outputs have been filled whatever this status is, so a caller
  // that ignores an error sees the board's values.
  return gBoard->FabricStatus;
}

// Takes its four values from a separate array, but shares FabricStatus with GetFabricInfo, so both
// protocols fail or succeed together.
EFI_STATUS EFIAPI GetFabricInfo2(IN FABRIC_TOPOLOGY2_PROTOCOL *This, IN UINTN Socket, IN UINTN Die,
                                 OUT UINTN *Output0, OUT UINTN *Output1, OUT UINTN *Output2,
                                 OUT UINTN *Output3) {
  (void)This;
  UINTN *Outputs[] = {Output0, Output1, Output2, Output3};
  for (UINTN I = 0; I < 4; I++) {
    if (Outputs[I] != nullptr) {
      *Outputs[I] = gBoard->Fabric2Outputs[I];
    }
  }
  DebugPrint("KRX-TOPOLOGY FabricTopology2 %r socket %u die %u\n", gBoard->FabricStatus, Socket,
             Die);
  return gBoard->FabricStatus;
}

}  // namespace

FABRIC_TOPOLOGY_PROTOCOL gFabricTopology = {GetFabricInfo};
FABRIC_TOPOLOGY2_PROTOCOL gFabricTopology2 = {GetFabricInfo2};
