/*
 * Runs the driver's own store code on a simulated platform: each call builds the platform over the
 * given variables and binds the driver to it before the driver reads, and a write changes the
 * record that read found.
 */
#include "tools/SettingsRecord.h"

#include <cstring>

#include "harness/DriverStart.h"
#include "platform/Pool.h"
#include "settings/SetupStore.h"

namespace krx {

// The store's variable services are all the driver's store code calls: any board serves.
SETTINGS_RECORD ReadSettingsRecord(const sim::VARIABLE_STORE &Variables) {
  sim::PLATFORM P(*sim::FindBuiltinBoard(sim::DEFAULT_BOARD), Variables);
  sim::BindDriver(P);
  ::STORED_SETUP Stored;
  SETTINGS_RECORD Record;
  Record.Status = ReadStoredSetup(&Stored);
  if (Record.Status == EFI_SUCCESS) {
    Record.Data.assign(Stored.Kept, Stored.Kept + Stored.Size);
    Record.Attributes = Stored.Attributes;
    Record.InBackup = Stored.InBackup != FALSE;
  }
  // The read's buffer is pool memory, freed whether or not the read succeeded.
  if (Stored.Data != nullptr) {
    FreePool(Stored.Data);
  }
  return Record;
}

EFI_STATUS WriteSettingsRecord(sim::VARIABLE_STORE &Variables, const std::vector<uint8_t> &Record) {
  sim::PLATFORM P(*sim::FindBuiltinBoard(sim::DEFAULT_BOARD), Variables);
  sim::BindDriver(P);
  ::STORED_SETUP Stored;
  EFI_STATUS Status = ReadStoredSetup(&Stored);
  if (Status == EFI_SUCCESS) {
    // Overwrites only the first KRX_SETUP_DATA_SIZE bytes, so Record must hold at least that many.
    std::memcpy(Stored.Data, Record.data(), KRX_SETUP_DATA_SIZE);
    Status = WriteStoredSetup(&Stored);
  }
  if (Stored.Data != nullptr) {
    FreePool(Stored.Data);
  }
  // Runs after a failed write too, so the caller sees whatever the driver had already changed.
  Variables = P.Variables();
  return Status;
}

}  // namespace krx
