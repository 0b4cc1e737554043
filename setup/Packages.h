// The page's HII packages as the image carries them, encoded from the page catalogue when
// the driver is built: each is a UINT32 length that counts its own four bytes, followed by
// the package itself (its standard package header first). Publication registers the string
// package first and the form package second.
#pragma once

#include "uefi/Base.h"

// Form package: one form set with the forms of setup/PageForms.h.
extern const UINT8 KRX_FORM_PACKAGE[];
// String package: language "en-US", strings 1..KRX_STRING_COUNT of setup/PageStrings.h.
extern const UINT8 KRX_STRING_PACKAGE[];

// Bytes of the length prefix in front of each package.
inline constexpr UINT32 KRX_PACKAGE_PREFIX_SIZE = 4;

// The length prefix of a carried package: the package's length plus four.
inline UINT32 PackageLengthPrefix(IN const UINT8 *Carried) {
  return static_cast<UINT32>(Carried[0]) | static_cast<UINT32>(Carried[1]) << 8 |
         static_cast<UINT32>(Carried[2]) << 16 | static_cast<UINT32>(Carried[3]) << 24;
}
