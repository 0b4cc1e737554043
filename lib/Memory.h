// Memory copy, fill and compare for driver code (no C library in the firmware image).
#pragma once

#include "uefi/Base.h"

VOID CopyMem(OUT VOID *Destination, IN const VOID *Source, IN UINTN Length);
VOID SetMem(OUT VOID *Buffer, IN UINTN Length, IN UINT8 Value);
VOID ZeroMem(OUT VOID *Buffer, IN UINTN Length);
// Returns 0 when equal, otherwise the difference of the first differing bytes.
INTN CompareMem(IN const VOID *A, IN const VOID *B, IN UINTN Length);
