// DisplayControlTable: which processor classes show each page link or question group. Each
// row writes one visibility byte of KRX_SETUP_DATA (1 = show, 0 = hide).
#pragma once

#include "settings/SetupData.h"

// DISPLAY_CONTROL_ENTRY, as narrow as its values. The PCD-style name of each row's item is
// used by no logic and is not carried by the image: the host build makes it from the field of
// the row's byte (settingnames/DisplayControlNames.h).
struct DISPLAY_CONTROL_ENTRY {
  UINT8 Enabled;     // 1: the row may show its item; any other value always hides it
  UINT16 Offset;     // offset of the visibility byte within KRX_SETUP_DATA
  UINT32 ClassMask;  // ProcessorClass bits for which the item is shown
};
static_assert(sizeof(DISPLAY_CONTROL_ENTRY) == 8);
static_assert(sizeof(KRX_SETUP_DATA) <= 0xFFFF);

// The table and its row count, which comes from the rows themselves.
extern const DISPLAY_CONTROL_ENTRY DisplayControlTable[];
extern const UINTN DISPLAY_CONTROL_ENTRY_COUNT;

// Sets each display-control flag of the record from its table row: shown only when the row
// is enabled and names the processor's class. Rows apply in table order, so a later row for
// the same byte wins.
VOID ApplyDisplayControlTable(IN OUT KRX_SETUP_DATA *Record, IN UINT32 ProcessorClass);
