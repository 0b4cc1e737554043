// Driver-wide references, set by the image entry and kept for the life of the driver.
// The simulator's image loader clears all of them before each start, as a fresh load
// of the image would.
#pragma once

#include "uefi/Hii.h"
#include "uefi/Pcd.h"
#include "uefi/SystemTable.h"

extern EFI_HANDLE gImageHandle;
extern EFI_SYSTEM_TABLE *gST;
extern EFI_BOOT_SERVICES *gBS;
extern EFI_RUNTIME_SERVICES *gRT;
extern EFI_HII_DATABASE_PROTOCOL *gHiiDatabase;
extern EFI_HII_CONFIG_ROUTING_PROTOCOL *gHiiConfigRouting;
extern VOID *gHobList;
// Looked up on first use (see GetPcdProtocol).
extern PCD_PROTOCOL *gPcd;
