// The KRX_SETUP variable: loading and saving the settings record.
#pragma once

#include "settings/SetupData.h"

// Reads KRX_SETUP with a size probe and a staging buffer of the stored size, and copies the
// first 1020 bytes into Record. A shorter stored value fills the leading bytes of Record and
// zeros the rest. Returns EFI_SUCCESS, EFI_NOT_FOUND (no variable), EFI_OUT_OF_RESOURCES,
// or the status of a failing read; on failure Record is untouched.
EFI_STATUS LoadSetupVariable(OUT KRX_SETUP_DATA *Record);

// Writes Record as KRX_SETUP with attributes 7, on every call. An existing value is read
// first and Record replaces its first 1020 bytes: a longer value keeps its tail and its
// length, a shorter one is written as the whole 1020-byte record. Returns the status of
// SetVariable, EFI_OUT_OF_RESOURCES, or the status of a failing size probe (other than
// EFI_NOT_FOUND) or read of the existing value (nothing is written then).
EFI_STATUS SaveSetupVariable(IN const KRX_SETUP_DATA *Record);
