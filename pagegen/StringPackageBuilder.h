// STRING_PACKAGE_BUILDER: writes an HII string package for one language, one
// EFI_HII_SIBT_STRING_UCS2 block per string, so the n-th string added gets string id n.
// A failed flag is sticky (a character outside UCS-2, a package past 16 MiB); the caller
// checks once, when it takes the finished package.
#pragma once

#include <cstddef>
#include <vector>

#include "uefi/Ifr.h"

namespace krxgen {

class STRING_PACKAGE_BUILDER {
 public:
  // Language is an ASCII RFC 4646 tag; LanguageName the id of the string that names it.
  STRING_PACKAGE_BUILDER(IN const char *Language, IN EFI_STRING_ID LanguageName);

  // Adds the zero-terminated Text as the next string.
  VOID AddStringUcs2(IN const CHAR16 *Text);

  bool HasFailed() const { return Failed; }
  EFI_STRING_ID StringCount() const { return Strings; }

  // The string package: header, the string blocks and EFI_HII_SIBT_END. Empty after a
  // failure.
  std::vector<UINT8> FinishStringPackage() const;

 private:
  std::vector<UINT8> Header;
  std::vector<UINT8> Blocks;
  EFI_STRING_ID Strings = 0;
  bool Failed = false;
};

}  // namespace krxgen
