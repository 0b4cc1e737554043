/*
 * Defines the driver's shared pointers, cached processor values and one flag, and sets them all
 * back to null, zero or FALSE in one call.
 */
#include "platform/Globals.h"

EFI_HANDLE gImageHandle;
EFI_SYSTEM_TABLE *gST;
EFI_BOOT_SERVICES *gBS;
EFI_RUNTIME_SERVICES *gRT;
EFI_HII_DATABASE_PROTOCOL *gHiiDatabase;
EFI_HII_CONFIG_ROUTING_PROTOCOL *gHiiConfigRouting;
VOID *gHobList;
PCD_PROTOCOL *gPcd;
UINT32 gProcessorClass;
UINT32 gProcessorCapability;
TOKEN_SERVICES_PROTOCOL *gTokenServices;
EFI_FORM_BROWSER2_PROTOCOL *gFormBrowser2;
BOOLEAN gFormOpenListsBuilt;

// Only the variables are cleared; nothing they point to is freed.
VOID ResetDriverGlobals(VOID) {
  gImageHandle = NULL;
  gST = NULL;
  gBS = NULL;
  gRT = NULL;
  gHiiDatabase = NULL;
  gHiiConfigRouting = NULL;
  gHobList = NULL;
  gPcd = NULL;
  gProcessorClass = 0;
  gProcessorCapability = 0;
  gTokenServices = NULL;
  gFormBrowser2 = NULL;
  gFormOpenListsBuilt = FALSE;
}
