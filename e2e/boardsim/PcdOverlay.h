// The driver's PCD tokens on the emulated board. The firmware's PCD protocol knows only its
// own tokens, so the board simulator reinstalls the protocol with a copy whose Get members
// answer the driver's tokens from gBoard and hand every other token to the firmware's own
// implementation. Modules that located the protocol before keep the original interface.
#pragma once

#include "uefi/Base.h"

// Replaces the PCD protocol interface with the overlay. Returns the failing status of the
// lookup or of the reinstallation. Reports on the debug console every driver token that the
// firmware also defines ("KRX-BOARD pcd-collision <token>"): such a token would be answered
// from the board for firmware modules too.
EFI_STATUS InstallPcdOverlay(VOID);
