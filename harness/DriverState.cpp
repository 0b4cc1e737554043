#include "harness/DriverStart.h"
#include "platform/Globals.h"

namespace sim {

// One line per variable of platform/Globals.h.
void ResetDriverState() {
  gImageHandle = nullptr;
  gST = nullptr;
  gBS = nullptr;
  gRT = nullptr;
  gHiiDatabase = nullptr;
  gHiiConfigRouting = nullptr;
  gHobList = nullptr;
  gPcd = nullptr;
  gProcessorClass = 0;
  gProcessorCapability = 0;
  gTokenServices = nullptr;
  gFormBrowser2 = nullptr;
  gFormOpenListsBuilt = FALSE;
}

}  // namespace sim
