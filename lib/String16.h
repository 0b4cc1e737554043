// UTF-16 string primitives for driver code: length, search, comparison, and a bounded
// builder that appends text and hex digits into a caller-owned buffer.
#pragma once

#include "uefi/Base.h"

// Number of code units before the terminating zero.
UINTN StrLen16(IN const CHAR16 *String);

// The first occurrence of Needle in String, or NULL. An empty Needle matches at String.
const CHAR16 *StrFind16(IN const CHAR16 *String, IN const CHAR16 *Needle);

// TRUE when String begins with Prefix.
BOOLEAN StrStartsWith16(IN const CHAR16 *String, IN const CHAR16 *Prefix);

// TRUE when the Count units at A and at B are equal.
BOOLEAN StrEqualUnits16(IN const CHAR16 *A, IN const CHAR16 *B, IN UINTN Count);

// A builder writes into Buffer (Capacity units, terminator included) and keeps it
// terminated after every append. An append that does not fit writes nothing and sets the
// sticky Failed flag; later appends do nothing, so the caller checks once at the end.
struct STRING16_BUILDER {
  CHAR16 *Buffer;
  UINTN Capacity;
  UINTN Length;
  BOOLEAN Failed;
};

VOID StartString16(OUT STRING16_BUILDER *Builder, OUT CHAR16 *Buffer, IN UINTN Capacity);
VOID AppendString16(IN OUT STRING16_BUILDER *Builder, IN const CHAR16 *Text);
// Each byte as two upper-case hex digits, high nibble first, in memory order.
VOID AppendHexBytes16(IN OUT STRING16_BUILDER *Builder, IN const UINT8 *Bytes, IN UINTN Count);
// Value as exactly Digits upper-case hex digits, most significant first, leading zeros kept
// (Digits at most 16; higher digits of Value beyond Digits are not written).
VOID AppendHexNumber16(IN OUT STRING16_BUILDER *Builder, IN UINT64 Value, IN UINTN Digits);
