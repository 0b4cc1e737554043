// The settings bring-up of the start: force-defaults sources, the recovery of a record whose
// replacement the power cut short, load or defaults, the availability pass, the save, and
// the migration of records written by an older layout with its second save, and the token
// pass for a stored record whose token-bearing settings changed since the last pass.
#pragma once

#include "settings/SetupData.h"

// The platform's request to reset the settings: byte 1 of this variable equal to 1.
inline constexpr CHAR16 KRX_CMOS_FAIL_FLAG_NAME[] = u"CMOSfailflag";
inline constexpr EFI_GUID KRX_CMOS_FAIL_FLAG_GUID = {
    0xC89DC9C7, 0x5105, 0x472C, {0xA7, 0x43, 0xB1, 0x62, 0x1E, 0x14, 0x2B, 0x41}};

// Runs once per start, after the processor gate. Once KRX_SETUP holds this boot's record, the
// record as a save hands it to the tokens runs one pass unless KRX_TOKEN_PASS records the same
// writes (PassSettingsToTokens); its outcome does not change the result. Returns EFI_SUCCESS
// when KRX_SETUP holds this boot's record, EFI_OUT_OF_RESOURCES when the working record cannot be
// allocated, or the status of a failing load of a record that exists (unless defaults are
// forced) or save.
EFI_STATUS RunSettingsBringUp(VOID);

// Brings a record whose RecordSize n is below KRX_SETUP_USED_SIZE up to the current layout:
// the bytes from n up to the used size come from a fresh record (defaults, then the
// availability pass), bytes 0..n-1 and the reserved tail stay, and RecordSize becomes the
// used size. A RecordSize of the used size or more is left alone.
// The caller saves the record.
VOID MigrateSetupRecord(IN OUT KRX_SETUP_DATA *Record);
