// The field table of KRX_SETUP_DATA: every field of the record in offset order, with its
// element width, element count, kind and default, made from the record's field list
// (settings/SetupFieldList.inc). The defaults routine, the record tools and the tests walk this
// table; offsets come from the record definition only.
#pragma once

#include "settings/RecordField.h"
#include "settings/SetupData.h"

typedef UINT8 SETUP_FIELD_KIND;
// A user setting (written by the page and the defaults routine).
inline constexpr SETUP_FIELD_KIND SETUP_FIELD_SETTING = 0;
// A visibility byte (written by the availability pass only).
inline constexpr SETUP_FIELD_KIND SETUP_FIELD_VISIBILITY = 1;
// A value derived from the processor, the platform or the layout.
inline constexpr SETUP_FIELD_KIND SETUP_FIELD_DERIVED = 2;
// Reserved bytes, carried unchanged.
inline constexpr SETUP_FIELD_KIND SETUP_FIELD_RESERVED = 3;

struct SETUP_FIELD {
  const CHAR8 *Name;
  KRX_FIELD Element;  // the first element: its offset, and bytes per element (1, 2 or 4)
  UINT16 Count;       // elements; 1 for a scalar field
  SETUP_FIELD_KIND Kind;
  BOOLEAN HasDefault;
  UINT32 Default;  // written into every element when HasDefault is set
};

template <typename T>
struct SETUP_FIELD_SHAPE {
  static constexpr UINT8 Width = sizeof(T);
  static constexpr UINT16 Count = 1;
};
template <typename T, size_t N>
struct SETUP_FIELD_SHAPE<T[N]> {
  static constexpr UINT8 Width = sizeof(T);
  static constexpr UINT16 Count = N;
};

// The default a row of the list gives: none, or the value written into every element.
struct SETUP_LISTED_DEFAULT {
  BOOLEAN Has;
  UINT32 Value;
};
inline constexpr SETUP_LISTED_DEFAULT ListedDefault() {
  return {FALSE, 0};
}
inline constexpr SETUP_LISTED_DEFAULT ListedDefault(UINT32 Value) {
  return {TRUE, Value};
}

// clang-format off
#define SETUP_FIELD_ROW(Field, Kind, ...)                                  \
  {#Field,                                                                  \
   MakeField(offsetof(KRX_SETUP_DATA, Field),                              \
             SETUP_FIELD_SHAPE<decltype(KRX_SETUP_DATA::Field)>::Width),   \
   SETUP_FIELD_SHAPE<decltype(KRX_SETUP_DATA::Field)>::Count,              \
   SETUP_FIELD_##Kind, ListedDefault(__VA_ARGS__).Has,                     \
   ListedDefault(__VA_ARGS__).Value}
// clang-format on
#define SETUP_SCALAR(Type, Field, Kind, ...) SETUP_FIELD_ROW(Field, Kind, __VA_ARGS__),
#define SETUP_ARRAY(Type, Field, Count, Kind, ...) SETUP_FIELD_ROW(Field, Kind, __VA_ARGS__),
#define SETUP_USED_SIZE(Size)

inline constexpr SETUP_FIELD SETUP_FIELD_TABLE[] = {
#include "settings/SetupFieldList.inc"
    SETUP_FIELD_ROW(ReservedTail, RESERVED)};

#undef SETUP_USED_SIZE
#undef SETUP_ARRAY
#undef SETUP_SCALAR
#undef SETUP_FIELD_ROW

inline constexpr UINTN SETUP_FIELD_COUNT = sizeof(SETUP_FIELD_TABLE) / sizeof(SETUP_FIELD_TABLE[0]);

// The table covers the record byte for byte, in offset order, without gaps or overlaps.
inline constexpr bool SetupFieldTableIsContiguous() {
  UINTN Next = 0;
  for (const SETUP_FIELD &Field : SETUP_FIELD_TABLE) {
    if (Field.Element.Offset != Next) {
      return false;
    }
    Next += static_cast<UINTN>(Field.Element.Width) * Field.Count;
  }
  return Next == KRX_SETUP_DATA_SIZE;
}
static_assert(SetupFieldTableIsContiguous());

// The index of the row of the field table that holds an element of the given offset and
// width (one element of an array field, or a whole scalar field), SETUP_FIELD_COUNT for
// none. An index rather than a pointer, so that it stays a constant expression in every
// build.
inline constexpr UINTN SetupFieldIndexAt(KRX_FIELD Element) {
  for (UINTN Index = 0; Index < SETUP_FIELD_COUNT; Index++) {
    const SETUP_FIELD &Field = SETUP_FIELD_TABLE[Index];
    UINTN Offset = Element.Offset - Field.Element.Offset;
    if (Element.Offset >= Field.Element.Offset && Element.Width == Field.Element.Width &&
        Offset < static_cast<UINTN>(Field.Element.Width) * Field.Count &&
        Offset % Field.Element.Width == 0) {
      return Index;
    }
  }
  return SETUP_FIELD_COUNT;
}

// TRUE when the field element has a row with a default.
inline constexpr BOOLEAN SetupFieldHasDefault(KRX_FIELD Element) {
  const UINTN Index = SetupFieldIndexAt(Element);
  return Index < SETUP_FIELD_COUNT && SETUP_FIELD_TABLE[Index].HasDefault;
}

// The default of the field element, 0 for an element without a default row.
inline constexpr UINT32 SetupFieldDefault(KRX_FIELD Element) {
  return SetupFieldHasDefault(Element) ? SETUP_FIELD_TABLE[SetupFieldIndexAt(Element)].Default : 0;
}
