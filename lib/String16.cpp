/*
 * Measures, searches and compares zero-terminated UTF-16 text, and builds strings in a buffer the
 * caller supplies. StartString16 must run first, since it sets the state the appends share. Each
 * append has Reserve16 check its whole length before it writes any unit, then puts the terminator
 * back.
 */
#include "lib/String16.h"

UINTN StrLen16(IN const CHAR16 *String) {
  UINTN Length = 0;
  while (String[Length] != 0) {
    Length++;
  }
  return Length;
}

BOOLEAN StrStartsWith16(IN const CHAR16 *String, IN const CHAR16 *Prefix) {
  for (UINTN I = 0; Prefix[I] != 0; I++) {
    // A String shorter than Prefix stops here: its zero differs from the nonzero Prefix unit, so
    // nothing past it is read.
    if (String[I] != Prefix[I]) {
      return FALSE;
    }
  }
  return TRUE;
}

const CHAR16 *StrFind16(IN const CHAR16 *String, IN const CHAR16 *Needle) {
  for (const CHAR16 *At = String;; At++) {
    if (StrStartsWith16(At, Needle)) {
      return At;
    }
    if (*At == 0) {
      return NULL;
    }
  }
}

BOOLEAN StrEqualUnits16(IN const CHAR16 *A, IN const CHAR16 *B, IN UINTN Count) {
  for (UINTN I = 0; I < Count; I++) {
    if (A[I] != B[I]) {
      return FALSE;
    }
  }
  return TRUE;
}

VOID StartString16(OUT STRING16_BUILDER *Builder, OUT CHAR16 *Buffer, IN UINTN Capacity) {
  Builder->Buffer = Buffer;
  Builder->Capacity = Capacity;
  Builder->Length = 0;
  Builder->Failed = (Capacity == 0) ? TRUE : FALSE;
  if (Capacity != 0) {
    Buffer[0] = 0;
  }
}

// TRUE when Count more units and the terminator fit; otherwise marks the builder failed.
static BOOLEAN Reserve16(IN OUT STRING16_BUILDER *Builder, IN UINTN Count) {
  // Length stays below Capacity, so the subtraction cannot wrap, and >= keeps one unit for the
  // terminator: with Capacity 8 and Length 5, 2 units fit and 3 do not.
  if (Builder->Failed || Count >= Builder->Capacity - Builder->Length) {
    Builder->Failed = TRUE;
    return FALSE;
  }
  return TRUE;
}

VOID AppendString16(IN OUT STRING16_BUILDER *Builder, IN const CHAR16 *Text) {
  UINTN Count = StrLen16(Text);
  if (!Reserve16(Builder, Count)) {
    return;
  }
  for (UINTN I = 0; I < Count; I++) {
    Builder->Buffer[Builder->Length++] = Text[I];
  }
  Builder->Buffer[Builder->Length] = 0;
}

static CHAR16 HexDigit16(IN UINT64 Nibble) {
  return static_cast<CHAR16>(Nibble < 10 ? u'0' + Nibble : u'A' + (Nibble - 10));
}

VOID AppendHexNumber16(IN OUT STRING16_BUILDER *Builder, IN UINT64 Value, IN UINTN Digits) {
  // A 17th digit would need a shift by 64 bits, which C++ leaves undefined.
  if (Digits > 16) {
    Builder->Failed = TRUE;
    return;
  }
  if (!Reserve16(Builder, Digits)) {
    return;
  }
  for (UINTN I = Digits; I > 0; I--) {
    Builder->Buffer[Builder->Length++] = HexDigit16((Value >> ((I - 1) * 4)) & 0xF);
  }
  Builder->Buffer[Builder->Length] = 0;
}

VOID AppendHexBytes16(IN OUT STRING16_BUILDER *Builder, IN const UINT8 *Bytes, IN UINTN Count) {
  // Reserving two digits per byte up front makes the append all or nothing; the first test keeps
  // Count * 2 from wrapping.
  if (Count > (static_cast<UINTN>(-1) / 2) || !Reserve16(Builder, Count * 2)) {
    Builder->Failed = TRUE;
    return;
  }
  for (UINTN I = 0; I < Count; I++) {
    AppendHexNumber16(Builder, Bytes[I], 2);
  }
}
