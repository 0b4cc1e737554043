// The production-like load path: Driver#### options for the board simulator and the driver,
// the DriverOrder list, and the request to enter the firmware's setup front page.
#pragma once

#include "uefi/SystemTable.h"

// Writes Driver0000 (board simulator) and Driver0001 (driver under test), both active and
// pointing at their files on the application's volume, and DriverOrder = {0, 1}. Returns
// the first failing status.
EFI_STATUS WriteDriverOptions(IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *SystemTable);

// Sets EFI_OS_INDICATIONS_BOOT_TO_FW_UI in OsIndications, keeping the other bits.
EFI_STATUS RequestFirmwareUserInterface(IN EFI_SYSTEM_TABLE *SystemTable);
