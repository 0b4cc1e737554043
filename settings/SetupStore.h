// The KRX_SETUP variable: loading and saving the settings record.
#pragma once

#include "settings/SetupData.h"

// The stored KRX_SETUP value, whole.
struct STORED_SETUP {
  UINT8 *Data;        // pool of BufferSize bytes: the stored bytes, zeros after them
  UINTN Size;         // bytes stored; 0 when there is no variable
  UINTN BufferSize;   // the larger of Size and 1020: what a save writes back
  UINT32 Attributes;  // the stored value's attributes; 0 when there is no variable
};

// Reads KRX_SETUP with a size probe and a staging buffer of the stored size. Returns
// EFI_SUCCESS; EFI_NOT_FOUND when there is no variable (Data then holds 1020 zero bytes);
// EFI_OUT_OF_RESOURCES; or the status of a failing probe or read (Data is NULL then).
// The caller releases Data with FreePool.
EFI_STATUS ReadStoredSetup(OUT STORED_SETUP *Stored);

// Writes the BufferSize bytes of Stored as KRX_SETUP with attributes 7. A value stored with
// other attributes cannot be rewritten in place: it is deleted first, and should the write
// then fail, the bytes are put back under the attributes they had. Returns the status of
// the write, or of a failing delete (nothing is changed then).
EFI_STATUS WriteStoredSetup(IN const STORED_SETUP *Stored);

// Reads KRX_SETUP and copies the first 1020 bytes into Record. A shorter stored value fills
// the leading bytes of Record and zeros the rest; its RecordSize is cut to the bytes stored,
// so that a migration takes the rest from the defaults. Returns EFI_SUCCESS, EFI_NOT_FOUND
// (no variable), EFI_OUT_OF_RESOURCES, or the status of a failing read; on failure Record
// is untouched.
EFI_STATUS LoadSetupVariable(OUT KRX_SETUP_DATA *Record);

// Writes Record as KRX_SETUP with attributes 7, on every call. An existing value is read
// first and Record replaces its first 1020 bytes: a longer value keeps its tail and its
// length, a shorter one is written as the whole 1020-byte record. Returns the status of
// WriteStoredSetup, EFI_OUT_OF_RESOURCES, or the status of a failing size probe (other than
// EFI_NOT_FOUND) or read of the existing value (nothing is written then).
EFI_STATUS SaveSetupVariable(IN const KRX_SETUP_DATA *Record);
