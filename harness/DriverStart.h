// Runs the driver on a simulated platform: its start, as a fresh load of the image, and the
// binding of its platform pointers for tests that call driver functions directly.
#pragma once

#include "sim/Platform.h"

namespace sim {

// Models a fresh load of the image: clears every driver-wide variable, then calls
// KrxSetupDxeEntry(ImageHandle, SystemTable) and returns its status.
EFI_STATUS StartDriver(PLATFORM &P);

// The page of the driver published on P over its variables as they stand, without the rest of
// the start: BindDriver, the entry's look-ups of the HII database and configuration routing,
// then PublishSetupPage. The stored record is neither derived nor saved again, so that what
// the browser opens is the record as stored (what `krx settings` edits). Returns the status
// of PublishSetupPage.
EFI_STATUS PublishDriverPage(PLATFORM &P);

// Clears every driver-wide variable and points gImageHandle, gST, gBS and gRT at the
// platform, as the entry's first step does.
void BindDriver(PLATFORM &P);

// Clears every driver-wide variable of the driver (platform/Globals.cpp, the processor
// caches, ...), as a fresh load of the image would leave them.
void ResetDriverState();

}  // namespace sim
