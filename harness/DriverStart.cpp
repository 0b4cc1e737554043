/*
 * Both ways into the driver reset its state first, so nothing set for an earlier platform carries
 * over.
 */
#include "harness/DriverStart.h"

#include "driver/Entry.h"
#include "platform/Globals.h"

namespace sim {

EFI_STATUS StartDriver(PLATFORM &P) {
  ResetDriverState();
  return KrxSetupDxeEntry(P.ImageHandle(), P.SystemTable());
}

void BindDriver(PLATFORM &P) {
  ResetDriverState();
  gImageHandle = P.ImageHandle();
  gST = P.SystemTable();
  gBS = P.BootServices();
  gRT = P.RuntimeServices();
}

}  // namespace sim
