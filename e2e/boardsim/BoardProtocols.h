// The silicon service protocols the board simulator installs. Each answers from gBoard and
// reports every call on the debug console.
#pragma once

#include "uefi/SiliconProtocols.h"

extern SILICON_SERVICES_PROTOCOL gSiliconServices;
extern TOKEN_SERVICES_PROTOCOL gTokenServices;
extern CORE_TOPOLOGY_PROTOCOL gCoreTopologyF19;
extern CORE_TOPOLOGY_PROTOCOL gCoreTopologyF17;
extern CORE_TOPOLOGY_F17M18_PROTOCOL gCoreTopologyF17M18;
extern FABRIC_TOPOLOGY_PROTOCOL gFabricTopology;
extern FABRIC_TOPOLOGY2_PROTOCOL gFabricTopology2;

// Installs the protocols among Protocols (BOARD_* bits) on one new handle. Returns the first
// failing installation status.
EFI_STATUS InstallBoardProtocols(IN UINT32 Protocols);
