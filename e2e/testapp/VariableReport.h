// Reports a variable on the debug console as one line the tests parse:
//   KRX-VAR <tag> <status> <attributes hex> <size> <data hex>
#pragma once

#include "uefi/SystemTable.h"

// Returns the GetVariable status (EFI_NOT_FOUND for an absent variable).
EFI_STATUS ReportVariable(IN EFI_SYSTEM_TABLE *SystemTable, IN const CHAR8 *Tag,
                          IN const CHAR16 *Name, IN const EFI_GUID &Guid);
