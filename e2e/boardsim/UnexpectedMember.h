// Protocol slots whose meaning the board does not define: a call is a driver fault (a wrong
// member position), reported on the debug console as "KRX-UNEXPECTED <protocol> <member>".
#pragma once

#include "e2e/fixture/DebugConsole.h"
#include "uefi/SystemTable.h"

inline constexpr CHAR8 SILICON_SERVICES_NAME[] = "SiliconServices";
inline constexpr CHAR8 TOKEN_SERVICES_NAME[] = "TokenServices";
inline constexpr CHAR8 CORE_TOPOLOGY_NAME[] = "CoreTopology";
inline constexpr CHAR8 CORE_TOPOLOGY_F17M18_NAME[] = "CoreTopologyF17M18";

template <const CHAR8 *Protocol, UINTN Member>
VOID EFIAPI UnexpectedMember(VOID) {
  DebugPrint("KRX-UNEXPECTED %a %u\n", Protocol, Member);
}
