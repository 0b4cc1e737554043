// The platform values that a save lays over the working copy before the token pass: VDDG,
// VDDP and the DRAM latency setting, read from the platform configuration database.
#pragma once

#include "settings/RecordField.h"

// One overlaid field, without padding.
struct PLATFORM_OVERLAY_ROW {
  UINT16 Token;            // every token number of the platform fits 16 bits
  UINT16 Package2Classes;  // the row applies only on these package-type-2 classes; 0: always
  KRX_FIELD Field;         // where the value goes
  UINT16 ControlOffset;    // a control byte set to 1 with it, or NO_OVERLAY_CONTROL
  UINT8 SkipValue;         // a token holding this value changes nothing; every one is a byte
  UINT8 TokenWidth;        // 1 (Get8) or 4 (Get32)
};
static_assert(sizeof(PLATFORM_OVERLAY_ROW) == 10);

inline constexpr UINT16 NO_OVERLAY_CONTROL = 0xFFFF;

extern const PLATFORM_OVERLAY_ROW PLATFORM_OVERLAY_ROWS[4];

// Reads the tokens of the rows that apply, in row order, into Record.
VOID ApplyPlatformOverlay(IN OUT KRX_SETUP_DATA *Record);
