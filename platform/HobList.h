// The PI HOB list handed over in the system configuration table.
#pragma once

#include "uefi/Base.h"

// The HOB list of the configuration table (GUID EFI_HOB_LIST_GUID); NULL when the table has
// no such entry.
VOID *FindHobList(VOID);
