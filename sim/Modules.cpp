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

void InstallModules(PLATFORM &P) {
  P.AddModule(std::make_unique<PCD_SERVICE>(P));
  P.AddModule(std::make_unique<SILICON_SERVICES>(P));
  P.AddModule(std::make_unique<TOKEN_STORE>(P));
  P.AddModule(std::make_unique<CONFIG_ROUTING>(P));
  P.AddModule(std::make_unique<FORM_BROWSER>(P));
  P.AddModule(std::make_unique<HII_DATABASE>(P));
  P.AddModule(std::make_unique<HII_STRING>(P));
}

}  // namespace sim
