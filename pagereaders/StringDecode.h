// Host-side decoder of HII string packages: the language header and the string blocks,
// giving each string id its UTF-16 text. Like the IFR decoder it never reads outside its
// buffer; a malformed block ends the decode with an error and keeps the strings before it.
#pragma once

#include <array>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "pagereaders/IfrDecode.h"

namespace hostifr {

// One string information block as stored.
struct STRING_BLOCK {
  size_t Offset = 0;  // from the start of the package header
  UINT8 BlockType = 0;
  EFI_STRING_ID FirstId = 0;  // the id of the first string the block defines or skips
  size_t Count = 0;           // strings it defines or ids it skips
};

struct STRING_DECODE {
  UINT32 PackageLength = 0;
  UINT8 PackageType = 0;
  UINT32 HdrSize = 0;
  UINT32 StringInfoOffset = 0;
  std::array<CHAR16, 16> LanguageWindow{};
  EFI_STRING_ID LanguageName = 0;
  std::string Language;  // "en-US"

  std::map<EFI_STRING_ID, std::u16string> Strings;
  std::vector<STRING_BLOCK> Blocks;  // END included
  bool EndFound = false;
  std::vector<IFR_DIAGNOSTIC> Errors;

  bool Ok() const { return Errors.empty(); }
  bool Has(EFI_STRING_ID Id) const { return Strings.count(Id) != 0; }
  // The text of a string in UTF-8; empty for an id without a string.
  std::string Text(EFI_STRING_ID Id) const;
};

// Decodes a string package that begins with its EFI_HII_PACKAGE_HEADER. Errors: a buffer
// shorter than the header or than the package length, a package type other than
// EFI_HII_PACKAGE_STRINGS, HdrSize or StringInfoOffset outside the package, a language tag
// that is not terminated inside the header, a block that runs past the package, a string
// without its terminator, an unknown block type, a duplicate of an undefined id, string ids
// beyond 0xFFFF, no END block, bytes after the END block.
STRING_DECODE DecodeStringPackage(std::span<const UINT8> Package);

// "STRING_UCS2", "END", ...; "BLOCK_0x.." for an unknown type.
std::string StringBlockName(UINT8 BlockType);

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view Text);

}  // namespace hostifr
