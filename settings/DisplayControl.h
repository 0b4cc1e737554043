// DisplayControlTable: which processor classes show each page link or question group. Each
// row writes one visibility byte of KRX_SETUP_DATA (1 = show, 0 = hide).
#pragma once

#include "settings/SetupData.h"

// DISPLAY_CONTROL_ENTRY
struct DISPLAY_CONTROL_ENTRY {
  CHAR8 Name[64];    // PCD-style name of the controlled item; not used by any logic
  UINT8 Enabled;     // 1: the row may show its item; any other value always hides it
  UINTN Offset;      // offset of the visibility byte within KRX_SETUP_DATA
  UINT32 ClassMask;  // ProcessorClass bits for which the item is shown
};

inline constexpr UINTN DISPLAY_CONTROL_ENTRY_COUNT = 111;
extern const DISPLAY_CONTROL_ENTRY DisplayControlTable[DISPLAY_CONTROL_ENTRY_COUNT];
