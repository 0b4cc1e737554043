#include "settings/SetupDefaults.h"

#include "settings/RecordField.h"
#include "settings/SetupFields.h"

namespace {

// A run of fields with one default, as the image carries it: the field table itself, with
// the names the tools read, is used at compile time only.
struct SETUP_DEFAULT {
  UINT16 Value;  // written into every element, zero-extended to its width
  UINT16 Offset;
  UINT8 Width;  // bytes per element: 1, 2 or 4 (little-endian)
  UINT8 Count;  // elements
};
static_assert(sizeof(SETUP_DEFAULT) == 6);

// The rows of the defaulted fields in offset order, adjacent fields of one width and one
// default sharing a row; writes them to Rows unless it is NULL. Returns the row count.
constexpr UINTN GatherDefaults(SETUP_DEFAULT *Rows) {
  UINTN Count = 0;
  SETUP_DEFAULT Row = {0, 0, 0, 0};
  for (const SETUP_FIELD &Field : SETUP_FIELD_TABLE) {
    if (!Field.HasDefault) {
      continue;
    }
    if (Count != 0 && Row.Width == Field.Element.Width && Row.Value == Field.Default &&
        Row.Offset + Row.Width * Row.Count == Field.Element.Offset &&
        Row.Count + Field.Count <= 0xFF) {
      Row.Count = static_cast<UINT8>(Row.Count + Field.Count);
      continue;
    }
    if (Count != 0 && Rows != NULL) {
      Rows[Count - 1] = Row;
    }
    Row = {static_cast<UINT16>(Field.Default), Field.Element.Offset,
           static_cast<UINT8>(Field.Element.Width), static_cast<UINT8>(Field.Count)};
    Count++;
  }
  if (Count != 0 && Rows != NULL) {
    Rows[Count - 1] = Row;
  }
  return Count;
}

struct SETUP_DEFAULTS {
  SETUP_DEFAULT Rows[GatherDefaults(NULL)];
};

constexpr SETUP_DEFAULTS CollectDefaults() {
  SETUP_DEFAULTS Defaults{};
  GatherDefaults(Defaults.Rows);
  return Defaults;
}

constexpr bool DefaultsFitTheRows() {
  for (const SETUP_FIELD &Field : SETUP_FIELD_TABLE) {
    if (Field.HasDefault && (Field.Count > 0xFF || Field.Default > 0xFFFF)) {
      return false;
    }
  }
  return true;
}
static_assert(DefaultsFitTheRows());

constexpr SETUP_DEFAULTS SETUP_DEFAULT_VALUES = CollectDefaults();

}  // namespace

EFI_STATUS LoadSetupDefaults(OUT KRX_SETUP_DATA *Record) {
  for (const SETUP_DEFAULT &Default : SETUP_DEFAULT_VALUES.Rows) {
    UINT8 *Element = reinterpret_cast<UINT8 *>(Record) + Default.Offset;
    for (UINT8 Left = Default.Count; Left > 0; Left--) {
      StoreLittleEndian(Element, Default.Width, Default.Value);
      Element += Default.Width;
    }
  }
  return EFI_SUCCESS;
}
