#include "harness/DriverStart.h"

#include "driver/Entry.h"
#include "driver/Publish.h"
#include "platform/Globals.h"
#include "platform/HobList.h"
#include "platform/Protocol.h"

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

EFI_STATUS PublishDriverPage(PLATFORM &P) {
  BindDriver(P);
  gHiiDatabase = LocateProtocolOrNull<EFI_HII_DATABASE_PROTOCOL>(EFI_HII_DATABASE_PROTOCOL_GUID);
  gHiiConfigRouting =
      LocateProtocolOrNull<EFI_HII_CONFIG_ROUTING_PROTOCOL>(EFI_HII_CONFIG_ROUTING_PROTOCOL_GUID);
  gHobList = FindHobList();
  return PublishSetupPage();
}

}  // namespace sim
