// The image entry point (the image's /entry symbol).
#pragma once

#include "uefi/SystemTable.h"

// EFI_SUCCESS when the page was published, otherwise the status of the step that stopped
// the start.
extern "C" EFI_STATUS EFIAPI KrxSetupDxeEntry(IN EFI_HANDLE ImageHandle,
                                              IN EFI_SYSTEM_TABLE *SystemTable);
