// Every sim module a new platform gets, in installation order. Each module installs only
// what the board lists.
#include <memory>

#include "sim/ConfigRouting.h"
#include "sim/FormBrowser.h"
#include "sim/HiiDatabase.h"
#include "sim/HiiString.h"
#include "sim/PcdService.h"
#include "sim/Platform.h"
#include "sim/SiliconServices.h"
#include "sim/TokenStore.h"

namespace sim {

void InstallModules(Platform &P) {
  P.AddModule(std::make_unique<PcdService>(P));
  P.AddModule(std::make_unique<SiliconServices>(P));
  P.AddModule(std::make_unique<TokenStore>(P));
  P.AddModule(std::make_unique<ConfigRouting>(P));
  P.AddModule(std::make_unique<FormBrowser>(P));
  P.AddModule(std::make_unique<HiiDatabase>(P));
  P.AddModule(std::make_unique<HiiString>(P));
}

}  // namespace sim
