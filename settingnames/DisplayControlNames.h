// The PCD-style names of the items DisplayControlTable controls, for the host tools and
// tests: the item of row N is DISPLAY_CONTROL_NAMES[N]. Host build only.
#pragma once

#include "settings/DisplayControl.h"

extern const char *const DISPLAY_CONTROL_NAMES[DISPLAY_CONTROL_ENTRY_COUNT];
