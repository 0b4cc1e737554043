// A field of KRX_SETUP_DATA by offset and width, and the one little-endian read and write of
// its value. The page's questions, the token rows, the platform overlay, the callback
// questions and the field table all name the fields they use this way.
#pragma once

#include "settings/SetupData.h"

// Two bytes, so that the tables of fields stay small: every offset of the record fits in
// 13 bits and every width in 3.
struct KRX_FIELD {
  UINT16 Offset : 13;
  UINT16 Width : 3;  // bytes: 1, 2 or 4
};
static_assert(sizeof(KRX_FIELD) == 2);
static_assert(KRX_SETUP_DATA_SIZE <= 0x1FFF);

constexpr KRX_FIELD MakeField(size_t Offset, size_t Width) {
  return {static_cast<UINT16>(Offset & 0x1FFF), static_cast<UINT16>(Width & 0x7)};
}

// The field of KRX_SETUP_DATA named Name.
#define KRX_FIELD_OF(Name) MakeField(offsetof(KRX_SETUP_DATA, Name), sizeof(KRX_SETUP_DATA::Name))

// The little-endian value of the field. Inline, as the stores below: the defaults routine
// writes every element of the record, and a call per element would double the cost of a start.
inline UINT32 ReadRecordField(IN const KRX_SETUP_DATA *Record, IN KRX_FIELD Field) {
  const UINT8 *Bytes = reinterpret_cast<const UINT8 *>(Record) + Field.Offset;
  UINT32 Value = 0;
  for (UINTN I = Field.Width; I > 0; I--) {
    Value = (Value << 8) | Bytes[I - 1];
  }
  return Value;
}

// Stores the low Width bytes of Value little-endian at Bytes.
inline VOID StoreLittleEndian(OUT UINT8 *Bytes, IN UINTN Width, IN UINT32 Value) {
  for (UINTN I = 0; I < Width; I++) {
    Bytes[I] = static_cast<UINT8>(Value >> (8 * I));
  }
}

// Stores the low Field.Width bytes of Value little-endian into the field.
inline VOID WriteRecordField(IN OUT KRX_SETUP_DATA *Record, IN KRX_FIELD Field, IN UINT32 Value) {
  StoreLittleEndian(reinterpret_cast<UINT8 *>(Record) + Field.Offset, Field.Width, Value);
}
