// Boot-services pool for driver code: every buffer the driver allocates comes from here.
#pragma once

#include "uefi/Base.h"

// Boot-services data of Size bytes, contents undefined; NULL when the pool refuses.
VOID *AllocatePool(IN UINTN Size);
// As AllocatePool, filled with zeros.
VOID *AllocateZeroPool(IN UINTN Size);
// Returns a buffer from AllocatePool or AllocateZeroPool; NULL is ignored.
VOID FreePool(IN VOID *Buffer);
