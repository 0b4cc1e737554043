#include "driver/Entry.h"
#include "driver/StartUp.h"
#include "platform/Globals.h"
#include "platform/HobList.h"
#include "platform/Protocol.h"

// The image entry: keeps the platform context, then runs the start-up sequence and returns
// its status (EFI_SUCCESS when the page was published).
extern "C" EFI_STATUS EFIAPI KrxSetupDxeEntry(IN EFI_HANDLE ImageHandle,
                                              IN EFI_SYSTEM_TABLE *SystemTable) {
  gImageHandle = ImageHandle;
  gST = SystemTable;
  gBS = SystemTable->BootServices;
  gRT = SystemTable->RuntimeServices;

  // A reference that cannot be located stays NULL; the stages that need it report that.
  gHiiDatabase = LocateProtocolOrNull<EFI_HII_DATABASE_PROTOCOL>(EFI_HII_DATABASE_PROTOCOL_GUID);
  gHiiConfigRouting =
      LocateProtocolOrNull<EFI_HII_CONFIG_ROUTING_PROTOCOL>(EFI_HII_CONFIG_ROUTING_PROTOCOL_GUID);
  gHobList = FindHobList();

  return RunStartUpSequence();
}
