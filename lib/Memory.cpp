#include "lib/Memory.h"

VOID CopyMem(OUT VOID *Destination, IN const VOID *Source, IN UINTN Length) {
  UINT8 *To = static_cast<UINT8 *>(Destination);
  const UINT8 *From = static_cast<const UINT8 *>(Source);
  if (To == From || Length == 0) {
    return;
  }
  // Overlapping ranges copy in the direction that never reads a byte already written.
  if (To < From) {
    for (UINTN I = 0; I < Length; I++) {
      To[I] = From[I];
    }
  } else {
    for (UINTN I = Length; I > 0; I--) {
      To[I - 1] = From[I - 1];
    }
  }
}

VOID SetMem(OUT VOID *Buffer, IN UINTN Length, IN UINT8 Value) {
  UINT8 *Bytes = static_cast<UINT8 *>(Buffer);
  for (UINTN I = 0; I < Length; I++) {
    Bytes[I] = Value;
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
