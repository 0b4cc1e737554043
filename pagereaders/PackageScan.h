// Finds HII form and string packages in a file: a single package (with or without the
// driver's UINT32 length prefix), a package list, or packages stored length-prefixed inside
// a driver image.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "uefi/Hii.h"

namespace hostifr {

struct FOUND_PACKAGE {
  size_t Offset = 0;         // where the package header starts in the file
  UINT8 Type = 0;            // EFI_HII_PACKAGE_FORMS or EFI_HII_PACKAGE_STRINGS
  std::vector<UINT8> Bytes;  // the package, header included
  std::string How;           // "package", "length-prefixed package", "package list", ...
};

// Every form and string package found, in file order. In order of preference the file is
// read as one package, as one length-prefixed package, as a package list, then searched for
// length-prefixed packages and last for bare package headers; a candidate counts only when
// its first bytes look like its type (a FORM_SET opcode, a string package header that fits).
// Empty when nothing is found.
std::vector<FOUND_PACKAGE> FindPackages(std::span<const UINT8> File);

// The first package of the type, or nullptr.
const FOUND_PACKAGE *FirstPackage(const std::vector<FOUND_PACKAGE> &Found, UINT8 Type);

}  // namespace hostifr
