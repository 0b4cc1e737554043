// SetupOverrideHob: a GUID extension HOB, named with the KRX_SETUP vendor GUID, through which
// the platform presets single bytes of the record. After the 24-byte GUID HOB header come a
// 1020-byte record image and a 1020-byte validity map (1 = the image byte replaces the
// record byte at the same offset).
#pragma once

#include "settings/SetupData.h"
#include "uefi/Hob.h"

inline constexpr UINTN SETUP_OVERRIDE_IMAGE_OFFSET = sizeof(EFI_HOB_GUID_TYPE);
inline constexpr UINTN SETUP_OVERRIDE_MAP_OFFSET =
    SETUP_OVERRIDE_IMAGE_OFFSET + KRX_SETUP_DATA_SIZE;
inline constexpr UINTN SETUP_OVERRIDE_HOB_SIZE = SETUP_OVERRIDE_MAP_OFFSET + KRX_SETUP_DATA_SIZE;
static_assert(SETUP_OVERRIDE_MAP_OFFSET == 1044 && SETUP_OVERRIDE_HOB_SIZE == 2064);

// Copies the override image byte at Offset into Record when the first SetupOverrideHob of the
// HOB list marks that byte. The walk ends at the end HOB, at a HOB shorter than its own
// header, or at the first SetupOverrideHob; only that first one is consulted.
// Returns EFI_SUCCESS (byte copied), EFI_INVALID_PARAMETER (Record NULL or Offset outside
// the record), EFI_NOT_FOUND (no HOB list, no override HOB, or the walk ended on a malformed
// HOB), EFI_UNSUPPORTED (the byte is not marked, or the HOB is too short to hold its map
// byte). Record changes only on EFI_SUCCESS.
EFI_STATUS ApplySetupHobOverride(IN OUT KRX_SETUP_DATA *Record, IN UINTN Offset);
