// Installs the silicon service protocols that the board names.
#include "e2e/boardsim/BoardProtocols.h"

#include "e2e/boardsim/BoardSim.h"

namespace {

// Pairs each board protocol bit with its GUID and interface object, then walks that table in order
// to install the interfaces whose bits are set in the caller's mask.
struct BOARD_PROTOCOL {
  UINT32 Bit;
  const EFI_GUID *Guid;
  VOID *Interface;
};

const BOARD_PROTOCOL BoardProtocols[] = {
    {BOARD_SILICON_SERVICES, &SILICON_SERVICES_PROTOCOL_GUID, &gSiliconServices},
    {BOARD_TOKEN_SERVICES, &TOKEN_SERVICES_PROTOCOL_GUID, &gTokenServices},
    {BOARD_CORE_TOPOLOGY_F19, &CORE_TOPOLOGY_F19_PROTOCOL_GUID, &gCoreTopologyF19},
    {BOARD_CORE_TOPOLOGY_F17, &CORE_TOPOLOGY_F17_PROTOCOL_GUID, &gCoreTopologyF17},
    {BOARD_CORE_TOPOLOGY_F17M18, &CORE_TOPOLOGY_F17M18_PROTOCOL_GUID, &gCoreTopologyF17M18},
    {BOARD_FABRIC_TOPOLOGY, &FABRIC_TOPOLOGY_PROTOCOL_GUID, &gFabricTopology},
    {BOARD_FABRIC_TOPOLOGY2, &FABRIC_TOPOLOGY2_PROTOCOL_GUID, &gFabricTopology2},
};

}  // namespace

EFI_STATUS InstallBoardProtocols(IN UINT32 Protocols) {
  EFI_HANDLE Handle = nullptr;
  for (const BOARD_PROTOCOL &Protocol : BoardProtocols) {
    if ((Protocols & Protocol.Bit) == 0) {
      continue;
    }
    EFI_GUID Guid = *Protocol.Guid;
    // Handle starts as NULL, so the first installation creates a handle and the later ones add to
    // it. A mask that matches no entry creates no handle and still ends in EFI_SUCCESS.
    EFI_STATUS Status = gSystemTable->BootServices->InstallProtocolInterface(
        &Handle, &Guid, EFI_NATIVE_INTERFACE, Protocol.Interface);
    // Stops at the first failure; interfaces already installed stay on the handle.
    if (EFI_ERROR(Status)) {
      return Status;
    }
  }
  return EFI_SUCCESS;
}
