// A field of KRX_SETUP_DATA by offset and width, and the one little-endian read and write of
// its value. The page's questions, the token rows, the platform overlay, the callback
// questions and the field table all name the fields they use this way.
#pragma once

#include "settings/SetupData.h"

struct KRX_FIELD {
  UINT16 Offset;
  UINT8 Width;  // bytes: 1, 2 or 4
};
static_assert(sizeof(KRX_FIELD) == 4);

constexpr KRX_FIELD MakeField(size_t Offset, size_t Width) {
  return {static_cast<UINT16>(Offset), static_cast<UINT8>(Width)};
}

// The field of KRX_SETUP_DATA named Name.
#define KRX_FIELD_OF(Name) MakeField(offsetof(KRX_SETUP_DATA, Name), sizeof(KRX_SETUP_DATA::Name))

// The little-endian value of the field. Inline: the defaults routine writes every element
// of the record through these, and a call per element would double the cost of a start.
inline UINT32 ReadRecordField(IN const KRX_SETUP_DATA *Record, IN KRX_FIELD Field) {
  const UINT8 *Bytes = reinterpret_cast<const UINT8 *>(Record) + Field.Offset;
  UINT32 Value = 0;
  for (UINTN I = Field.Width; I > 0; I--) {
    Value = (Value << 8) | Bytes[I - 1];
  }
  return Value;
}

// Stores the low Field.Width bytes of Value little-endian into the field.
inline VOID WriteRecordField(IN OUT KRX_SETUP_DATA *Record, IN KRX_FIELD Field, IN UINT32 Value) {
  UINT8 *Bytes = reinterpret_cast<UINT8 *>(Record) + Field.Offset;
  for (UINTN I = 0; I < Field.Width; I++) {
    Bytes[I] = static_cast<UINT8>(Value >> (8 * I));
  }
}
