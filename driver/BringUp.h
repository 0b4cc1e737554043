// The settings bring-up of the start: force-defaults sources, load or defaults, the
// availability pass, the save, and the migration of records written by an older layout
// with its second save.
#pragma once

#include "settings/SetupData.h"

// Runs once per start, after the processor gate. Returns EFI_SUCCESS when KRX_SETUP holds
// this boot's record, EFI_OUT_OF_RESOURCES when the working record cannot be allocated, or
// the status of a failing save.
EFI_STATUS RunSettingsBringUp(VOID);

// Brings a record whose RecordSize n is below 568 up to the current layout: bytes n..567
// come from a fresh record (defaults, then the availability pass), bytes 0..n-1 and the
// reserved tail stay, and RecordSize becomes 568. A RecordSize of 568 or more is left alone.
// The caller saves the record.
VOID MigrateSetupRecord(IN OUT KRX_SETUP_DATA *Record);
