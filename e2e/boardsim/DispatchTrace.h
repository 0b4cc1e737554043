// The order in which the firmware's dispatcher starts images and installs the protocols that
// the driver's dependency expression names, reported on the debug console.
#pragma once

#include "uefi/Base.h"

// Reports each watched protocol already installed, then every later installation of one and
// every image loaded from a firmware volume, with the watched protocols missing then.
EFI_STATUS StartDispatchTrace(VOID);
