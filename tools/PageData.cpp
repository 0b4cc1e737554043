/*
 * Supplies the package bytes the tools decode, from the driver's own arrays or from a file, and
 * names the record field behind a question. Both sources fill the same PAGE_PACKAGES, with a text
 * telling where each package came from. A type the file lacks leaves its bytes empty, which
 * callers must test.
 */
#include "tools/PageData.h"

#include "pagereaders/PackageScan.h"
#include "settings/SetupFields.h"
#include "setup/FormSetIds.h"
#include "setup/Packages.h"
#include "tools/ToolFiles.h"

namespace {

// Length counts the prefix as well, so the result is Length minus KRX_PACKAGE_PREFIX_SIZE bytes
// long.
std::vector<UINT8> Unprefixed(const UINT8 *Carried) {
  UINT32 Length = PackageLengthPrefix(Carried);
  return {Carried + KRX_PACKAGE_PREFIX_SIZE, Carried + Length};
}

}  // namespace

PAGE_PACKAGES BuiltinPackages() {
  return {Unprefixed(KRX_FORM_PACKAGE), Unprefixed(KRX_STRING_PACKAGE), "built-in", "built-in"};
}

PAGE_PACKAGES FilePackages(const std::string &Command, const std::string &Path) {
  const std::vector<UINT8> Bytes = ReadToolFile(Command, Path);
  std::vector<hostifr::FOUND_PACKAGE> Found = hostifr::FindPackages(Bytes);
  PAGE_PACKAGES Packages;
  Packages.FormsSource = Path;
  Packages.StringsSource = Path;
  if (const auto *F = hostifr::FirstPackage(Found, EFI_HII_PACKAGE_FORMS)) {
    Packages.Forms = F->Bytes;
    Packages.FormsSource += " at offset " + std::to_string(F->Offset) + ", " + F->How;
  }
  if (const auto *S = hostifr::FirstPackage(Found, EFI_HII_PACKAGE_STRINGS)) {
    Packages.Strings = S->Bytes;
    Packages.StringsSource += " at offset " + std::to_string(S->Offset) + ", " + S->How;
  }
  return Packages;
}

std::string SetupFieldName(const hostifr::IFR_OPCODE &Question) {
  if (!Question.IsQuestion || Question.VarStoreId != KRX_SETUP_VARSTORE_ID) {
    return {};
  }
  for (const SETUP_FIELD &Field : SETUP_FIELD_TABLE) {
    // The field covers Begin up to but not including End. With offset 16, width 2 and count 4 that
    // is 16 to 23; a question at 20 gives (20 - 16) / 2, so the name ends in [2].
    size_t Begin = Field.Element.Offset;
    size_t End = Begin + static_cast<size_t>(Field.Element.Width) * Field.Count;
    if (Question.VarOffset < Begin || Question.VarOffset >= End) {
      continue;
    }
    if (Field.Count == 1) {
      return Field.Name;
    }
    return std::string(Field.Name) + "[" +
           std::to_string((Question.VarOffset - Begin) / Field.Element.Width) + "]";
  }
  return {};
}
