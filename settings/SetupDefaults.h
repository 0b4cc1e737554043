// Default values of the settings record.
#pragma once

#include "settings/SetupData.h"

// Writes the default of every field that has one (RecordSize = KRX_SETUP_USED_SIZE among
// them) and leaves every other byte of Record as it was. Returns EFI_SUCCESS.
EFI_STATUS LoadSetupDefaults(OUT KRX_SETUP_DATA *Record);
