// The token pass with its record: KRX_TOKEN_PASS holds the fingerprint of the writes of the
// last pass that reached the platform, so that a start can tell whether the stored settings
// changed since, by a save or by an edit from outside the browser.
#pragma once

#include "settings/SetupData.h"

// The driver's own variable, beside the record's backup and as hidden from the OS: written
// only by the driver, it is believed only under these attributes.
inline constexpr CHAR16 KRX_TOKEN_PASS_VARIABLE_NAME[] = u"KRX_TOKEN_PASS";
inline constexpr const EFI_GUID &KRX_TOKEN_PASS_VARIABLE_GUID = KRX_SETUP_BACKUP_VARIABLE_GUID;
inline constexpr UINT32 KRX_TOKEN_PASS_VARIABLE_ATTRIBUTES =
    EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS;

// Runs ApplySettingsToTokens on Record, which carries the platform values as a save hands
// them, and records the pass in KRX_TOKEN_PASS where the recorded one differs. With
// OnlyWhenChanged a pass whose writes equal the recorded ones is not run, and nothing is
// written; no recorded pass counts as one that wrote nothing. A power cut before the record
// is written only means that the next start passes again, and so does a pass with a failed
// call, which is not recorded. Returns EFI_SUCCESS, the status of a failing
// ApplySettingsToTokens (nothing recorded), EFI_DEVICE_ERROR for a pass with a failed call, or
// the status of a failing write of the record.
EFI_STATUS PassSettingsToTokens(IN const KRX_SETUP_DATA *Record, IN BOOLEAN OnlyWhenChanged);
