#include "settings/SetupDefaults.h"

#include "settings/SetupFields.h"

// Stores Value little-endian into Width bytes at Bytes.
static VOID WriteLittleEndian(OUT UINT8 *Bytes, IN UINT8 Width, IN UINT32 Value) {
  for (UINT8 Index = 0; Index < Width; Index++) {
    Bytes[Index] = (UINT8)(Value >> (8 * Index));
  }
}

EFI_STATUS LoadSetupDefaults(OUT KRX_SETUP_DATA *Record) {
  UINT8 *Bytes = (UINT8 *)Record;
  for (const SETUP_FIELD &Field : SetupFieldTable) {
    if (!Field.HasDefault) {
      continue;
    }
    for (UINT16 Element = 0; Element < Field.Count; Element++) {
      WriteLittleEndian(Bytes + Field.Offset + (UINTN)Element * Field.Width, Field.Width,
                        Field.Default);
    }
  }
  return EFI_SUCCESS;
}
