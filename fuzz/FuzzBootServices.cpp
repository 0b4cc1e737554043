/*
 * Fills four entries of a static boot services table with C library wrappers and points gBS at it.
 */
#include "fuzz/FuzzBootServices.h"

#include <cstdlib>
#include <cstring>

#include "platform/Globals.h"

namespace {

// A zero-byte request allocates one byte, because malloc(0) may return null and would then read as
// out of resources.
EFI_STATUS EFIAPI HeapAllocatePool(IN EFI_MEMORY_TYPE, IN UINTN Size, OUT VOID **Buffer) {
  *Buffer = malloc(Size == 0 ? 1 : Size);
  return *Buffer == nullptr ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS;
}

EFI_STATUS EFIAPI HeapFreePool(IN VOID *Buffer) {
  free(Buffer);
  return EFI_SUCCESS;
}

// memmove rather than memcpy, because CopyMem allows overlapping buffers.
VOID EFIAPI HeapCopyMem(IN VOID *Destination, IN VOID *Source, IN UINTN Length) {
  memmove(Destination, Source, Length);
}

// Size comes before Value here, the reverse of memset.
VOID EFIAPI HeapSetMem(IN VOID *Buffer, IN UINTN Size, IN UINT8 Value) {
  memset(Buffer, Value, Size);
}

EFI_BOOT_SERVICES HeapBootServices = [] {
  EFI_BOOT_SERVICES Bs{};
  Bs.AllocatePool = HeapAllocatePool;
  Bs.FreePool = HeapFreePool;
  Bs.CopyMem = HeapCopyMem;
  Bs.SetMem = HeapSetMem;
  return Bs;
}();

}  // namespace

void UseHeapBootServices() {
  gBS = &HeapBootServices;
}
