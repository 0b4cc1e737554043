// Access to the platform configuration database (PCD_PROTOCOL) by token number.
#pragma once

#include "uefi/Pcd.h"

// The PCD protocol, located on first use and kept in gPcd; NULL while it cannot be located
// (each call then tries again).
PCD_PROTOCOL *GetPcdProtocol(VOID);

// Token reads; each reads 0 (FALSE) when the PCD protocol cannot be located.
BOOLEAN PcdGetBool(IN UINTN TokenNumber);
UINT8 PcdGet8(IN UINTN TokenNumber);
UINT16 PcdGet16(IN UINTN TokenNumber);
UINT32 PcdGet32(IN UINTN TokenNumber);
