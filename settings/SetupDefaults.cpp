#include "settings/SetupDefaults.h"

#include "settings/RecordField.h"
#include "settings/SetupFields.h"

namespace {

// A run of fields with one default, as the image carries it in four bytes: the field table
// itself, with the names the tools read, is used at compile time only. Every default is
// below 1,024 and every offset of the record too.
struct SETUP_DEFAULT {
  UINT32 Value : 10;  // written into every element, zero-extended to its width
  UINT32 Offset : 10;
  UINT32 Width : 3;  // bytes per element: 1, 2 or 4 (little-endian)
  UINT32 Count : 8;  // elements
};
static_assert(sizeof(SETUP_DEFAULT) == 4);
static_assert(KRX_SETUP_DATA_SIZE <= 1 << 10);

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
      Row.Count = (Row.Count + Field.Count) & 0xFFu;
      continue;
    }
    if (Count != 0 && Rows != NULL) {
      Rows[Count - 1] = Row;
    }
    Row = {Field.Default & 0x3FF, Field.Element.Offset & 0x3FFu, Field.Element.Width & 0x7u,
           Field.Count & 0xFFu};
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
    if (Field.HasDefault && (Field.Count > 0xFF || Field.Default > 0x3FF)) {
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
    // The row unpacked once, not at every element.
    const UINTN Width = Default.Width;
    const UINT32 Value = Default.Value;
    UINT8 *Element = reinterpret_cast<UINT8 *>(Record) + Default.Offset;
    for (UINTN Left = Default.Count; Left > 0; Left--) {
      StoreLittleEndian(Element, Width, Value);
      Element += Width;
    }
  }
  return EFI_SUCCESS;
}
