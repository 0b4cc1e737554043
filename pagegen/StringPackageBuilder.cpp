#include "pagegen/StringPackageBuilder.h"

#include <cstring>

namespace krxgen {

namespace {

// A package length is 24 bits.
constexpr size_t MAX_PACKAGE_LENGTH = 0xFFFFFF;

VOID AppendUint16(IN OUT std::vector<UINT8> &Bytes, IN UINT16 Value) {
  Bytes.push_back(static_cast<UINT8>(Value));
  Bytes.push_back(static_cast<UINT8>(Value >> 8));
}

VOID AppendUint32(IN OUT std::vector<UINT8> &Bytes, IN UINT32 Value) {
  AppendUint16(Bytes, static_cast<UINT16>(Value));
  AppendUint16(Bytes, static_cast<UINT16>(Value >> 16));
}

// UTF-16 surrogates have no place in UCS-2.
bool IsUcs2(IN CHAR16 Character) {
  return Character < 0xD800 || Character > 0xDFFF;
}

}  // namespace

// The header: package header (length filled in at the end), HdrSize and StringInfoOffset
// (both the header's own size, the blocks follow directly), an empty language window, the
// language name's string id and the language tag with its zero.
STRING_PACKAGE_BUILDER::STRING_PACKAGE_BUILDER(IN const char *Language,
                                               IN EFI_STRING_ID LanguageName) {
  size_t HeaderSize = offsetof(EFI_HII_STRING_PACKAGE_HDR, Language) + std::strlen(Language) + 1;
  Header.assign(sizeof(EFI_HII_PACKAGE_HEADER), 0);
  AppendUint32(Header, static_cast<UINT32>(HeaderSize));
  AppendUint32(Header, static_cast<UINT32>(HeaderSize));
  Header.insert(Header.end(), sizeof(EFI_HII_STRING_PACKAGE_HDR::LanguageWindow), 0);
  AppendUint16(Header, LanguageName);
  Header.insert(Header.end(), Language, Language + std::strlen(Language) + 1);
}

// Fails on a character outside UCS-2 or when the string ids run out.
VOID STRING_PACKAGE_BUILDER::AddStringUcs2(IN const CHAR16 *Text) {
  if (Failed) {
    return;
  }
  if (Strings == 0xFFFF) {
    Failed = true;
    return;
  }
  Blocks.push_back(EFI_HII_SIBT_STRING_UCS2);
  for (const CHAR16 *Character = Text; *Character != 0; Character++) {
    if (!IsUcs2(*Character)) {
      Failed = true;
      return;
    }
    AppendUint16(Blocks, *Character);
  }
  AppendUint16(Blocks, 0);
  Strings++;
}

// Returns the package, or an empty buffer after a failure or past the 24-bit length.
std::vector<UINT8> STRING_PACKAGE_BUILDER::FinishStringPackage() const {
  size_t Length = Header.size() + Blocks.size() + sizeof(EFI_HII_SIBT_END_BLOCK);
  if (Failed || Length > MAX_PACKAGE_LENGTH) {
    return {};
  }
  std::vector<UINT8> Package = Header;
  Package[0] = static_cast<UINT8>(Length);
  Package[1] = static_cast<UINT8>(Length >> 8);
  Package[2] = static_cast<UINT8>(Length >> 16);
  Package[3] = EFI_HII_PACKAGE_STRINGS;
  Package.insert(Package.end(), Blocks.begin(), Blocks.end());
  Package.push_back(EFI_HII_SIBT_END);
  return Package;
}

}  // namespace krxgen
