// The settings record of a store where the next start finds it, read and written by the
// driver's own store code (settings/SetupStore.h) on the simulated platform over the store's
// settings variables, so that `krx settings` follows every rule the driver keeps: the record
// is KRX_SETUP, or its backup where only the backup holds it, and a write replaces it as a
// save in the setup browser does.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/Platform.h"

namespace krx {

struct SETTINGS_RECORD {
  EFI_STATUS Status = EFI_NOT_FOUND;  // of the driver's read: EFI_NOT_FOUND, no record
  std::vector<uint8_t> Data;          // the bytes stored
  UINT32 Attributes = 0;
  bool InBackup = false;  // only KRX_SETUP_BACKUP holds the record
};

// The record in Variables as the driver reads it.
SETTINGS_RECORD ReadSettingsRecord(const sim::VARIABLE_STORE &Variables);

// Stores Record (the whole 1020-byte record) over the stored record as the driver's save
// does, the bytes of a longer stored value after the record kept. Variables becomes the
// store as the driver left it; returns the status of the driver's read, or of its write.
EFI_STATUS WriteSettingsRecord(sim::VARIABLE_STORE &Variables, const std::vector<uint8_t> &Record);

}  // namespace krx
