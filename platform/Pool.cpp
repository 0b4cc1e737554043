#include "platform/Pool.h"

#include "lib/Memory.h"
#include "platform/Globals.h"

VOID *AllocatePool(IN UINTN Size) {
  VOID *Buffer = NULL;
  if (EFI_ERROR(gBS->AllocatePool(EfiBootServicesData, Size, &Buffer))) {
    return NULL;
  }
  return Buffer;
}

VOID *AllocateZeroPool(IN UINTN Size) {
  VOID *Buffer = AllocatePool(Size);
  if (Buffer != NULL) {
    ZeroMem(Buffer, Size);
  }
  return Buffer;
}

// Kept out of line: the image frees in some thirty places, and a call is shorter than the
// check and the service call at each.
__attribute__((noinline)) VOID FreePool(IN VOID *Buffer) {
  if (Buffer != NULL) {
    gBS->FreePool(Buffer);
  }
}
