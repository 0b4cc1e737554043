// Driver-wide variables, set during the start and kept for the life of the driver.
// Every driver-wide variable of the driver lives in platform/Globals.cpp and is declared
// here; ResetDriverGlobals beside them clears each one. A new driver-wide variable gets a
// line in both.
#pragma once

#include "uefi/Hii.h"
#include "uefi/Pcd.h"
#include "uefi/SiliconProtocols.h"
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
// The processor classification cache (see GetProcessorClass): 0 until a class is found.
extern UINT32 gProcessorClass;
extern UINT32 gProcessorCapability;
// Located on first use and kept (see ApplySettingsToTokens and ExchangeBrowserResults).
extern TOKEN_SERVICES_PROTOCOL *gTokenServices;
extern EFI_FORM_BROWSER2_PROTOCOL *gFormBrowser2;
// Set once the first form open has built the run-time option lists (see Callback); never
// cleared.
extern BOOLEAN gFormOpenListsBuilt;

// Clears every variable above, as a fresh load of the image leaves them. The image itself
// never needs it; a host that starts the driver more than once in one process calls it
// before each start.
VOID ResetDriverGlobals(VOID);
