#include "lib/Memory.h"

#include "platform/Globals.h"

// Copies and fills go to the boot services: the firmware's own routines move whole words
// and handle overlapping ranges, and the page's packages are tens of kilobytes.
// Both are kept out of line: a call is shorter than the checks and the service call at
// each of their many callers.
__attribute__((noinline)) VOID CopyMem(OUT VOID *Destination, IN const VOID *Source,
                                       IN UINTN Length) {
  if (Length != 0 && Destination != Source) {
    gBS->CopyMem(Destination, const_cast<VOID *>(Source), Length);
  }
}

__attribute__((noinline)) VOID SetMem(OUT VOID *Buffer, IN UINTN Length, IN UINT8 Value) {
  if (Length != 0) {
    gBS->SetMem(Buffer, Length, Value);
  }
}

VOID ZeroMem(OUT VOID *Buffer, IN UINTN Length) {
  SetMem(Buffer, Length, 0);
}

INTN CompareMem(IN const VOID *A, IN const VOID *B, IN UINTN Length) {
  const UINT8 *Left = static_cast<const UINT8 *>(A);
  const UINT8 *Right = static_cast<const UINT8 *>(B);
  for (UINTN I = 0; I < Length; I++) {
    if (Left[I] != Right[I]) {
      return static_cast<INTN>(Left[I]) - static_cast<INTN>(Right[I]);
    }
  }
  return 0;
}
