// The silicon service protocols of the simulated board: SiliconServicesProtocol (service
// requests and register reads), the three core topology protocols and the two fabric
// topology protocols, each installed when the board lists it, answering from the board.
// The token store (TokenServicesProtocol) is a module of its own.
#pragma once

#include "sim/Platform.h"
#include "uefi/SiliconProtocols.h"

namespace sim {

class SILICON_SERVICES : public MODULE {
 public:
  explicit SILICON_SERVICES(PLATFORM &P);
  SILICON_SERVICES(const SILICON_SERVICES &) = delete;
  SILICON_SERVICES &operator=(const SILICON_SERVICES &) = delete;

 private:
  SILICON_SERVICES_PROTOCOL Silicon{};
  CORE_TOPOLOGY_PROTOCOL CoreF19{};
  CORE_TOPOLOGY_PROTOCOL CoreF17{};
  CORE_TOPOLOGY_F17M18_PROTOCOL CoreF17M18{};
  FABRIC_TOPOLOGY_PROTOCOL Fabric{};
  FABRIC_TOPOLOGY2_PROTOCOL Fabric2{};
};

}  // namespace sim
