// Finds the HII package list that the driver under test registered.
#pragma once

#include "uefi/Hii.h"

// Returns the handle of the package list whose list GUID is Guid, or NULL when the HII
// database is absent, no list has that GUID, or memory is short.
EFI_HII_HANDLE FindPackageList(IN EFI_SYSTEM_TABLE *SystemTable, IN const EFI_GUID &Guid);
