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
