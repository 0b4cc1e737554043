#include "settings/SetupDefaults.h"

#include "settings/SetupFields.h"

namespace {

// One field with a default, as the image carries it: the field table itself, with the names
// the tools read, is used at compile time only.
struct SETUP_DEFAULT {
  UINT16 Value;  // written into every element, zero-extended to its width
  UINT16 Offset;
  UINT8 Width;  // bytes per element: 1, 2 or 4 (little-endian)
  UINT8 Count;  // elements
};
static_assert(sizeof(SETUP_DEFAULT) == 6);

constexpr UINTN CountDefaultedFields() {
  UINTN Count = 0;
  for (const SETUP_FIELD &Field : SetupFieldTable) {
    Count += Field.HasDefault ? 1 : 0;
  }
  return Count;
}

struct SETUP_DEFAULTS {
  SETUP_DEFAULT Rows[CountDefaultedFields()];
};

constexpr SETUP_DEFAULTS CollectDefaults() {
  SETUP_DEFAULTS Defaults{};
  UINTN Next = 0;
  for (const SETUP_FIELD &Field : SetupFieldTable) {
    if (Field.HasDefault) {
      Defaults.Rows[Next++] = {(UINT16)Field.Default, Field.Offset, Field.Width,
                               (UINT8)Field.Count};
    }
  }
  return Defaults;
}

constexpr bool DefaultsFitTheRows() {
  for (const SETUP_FIELD &Field : SetupFieldTable) {
    if (Field.HasDefault && (Field.Count > 0xFF || Field.Default > 0xFFFF)) {
      return false;
    }
  }
  return true;
}
static_assert(DefaultsFitTheRows());

constexpr SETUP_DEFAULTS SetupDefaults = CollectDefaults();

// Stores Value little-endian into Width bytes at Bytes.
VOID WriteLittleEndian(OUT UINT8 *Bytes, IN UINT8 Width, IN UINT16 Value) {
  for (UINT8 Index = 0; Index < Width; Index++) {
    Bytes[Index] = (UINT8)(Value >> (8 * Index));
  }
}

}  // namespace

EFI_STATUS LoadSetupDefaults(OUT KRX_SETUP_DATA *Record) {
  UINT8 *Bytes = (UINT8 *)Record;
  for (const SETUP_DEFAULT &Default : SetupDefaults.Rows) {
    for (UINT8 Element = 0; Element < Default.Count; Element++) {
      WriteLittleEndian(Bytes + Default.Offset + (UINTN)Element * Default.Width, Default.Width,
                        Default.Value);
    }
  }
  return EFI_SUCCESS;
}
