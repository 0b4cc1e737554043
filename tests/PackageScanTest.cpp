// Finding form and string packages in files: a bare package, a length-prefixed one, a
// package list, and packages stored length-prefixed among unrelated bytes (a driver image).
#include <gtest/gtest.h>

#include "pagereaders/PackageScan.h"
#include "tests/IfrFixture.h"

namespace {

using hostifr::FindPackages;
using hostifr::FOUND_PACKAGE;
using ifrfixture::IFR;

// Each End closes the innermost open scope, so the first ends the form and the second the form
// set. The result is the bare package without a length prefix.
std::vector<UINT8> Forms() {
  return IFR().FormSet(2, 3).Form(1, 4).End().End().Package();
}
std::vector<UINT8> Strings() {
  return ifrfixture::StringPackage({u"English", u"Title"});
}

// The prefix counts its own four bytes: a 100-byte package is stored behind the number 104. A
// package inside such a blob therefore starts 4 bytes after the blob does.
std::vector<UINT8> Prefixed(const std::vector<UINT8> &Package) {
  std::vector<UINT8> Out = ifrfixture::BYTES().U32(Package.size() + 4).Data;
  Out.insert(Out.end(), Package.begin(), Package.end());
  return Out;
}

std::vector<UINT8> Concat(std::initializer_list<std::vector<UINT8>> Parts) {
  std::vector<UINT8> Out;
  for (const auto &P : Parts) {
    Out.insert(Out.end(), P.begin(), P.end());
  }
  return Out;
}

TEST(PackageScan, FileShapes) {
  std::vector<UINT8> Noise(37, 0xCC);
  // The closing element is a package header and nothing more: a 3-byte length of 4, low byte
  // first, then the type byte.
  std::vector<UINT8> ListBody = Concat({Strings(), Forms(), {4, 0, 0, EFI_HII_PACKAGE_END}});
  // The list header is a 16-byte GUID and a 4-byte length that covers the header too, so the first
  // package sits at offset 20.
  std::vector<UINT8> List = Concat(
      {ifrfixture::BYTES().Guid(ifrfixture::FIXTURE_FORMSET_GUID).U32(ListBody.size() + 20).Data,
       ListBody});
  // A form package whose prefix is right but whose first opcode is no FORM_SET.
  std::vector<UINT8> NotForms = Prefixed(IFR().Form(1, 4).End().Package());
  struct CASE {
    const char *Name;
    std::vector<UINT8> File;
    std::vector<std::pair<UINT8, size_t>> Expected;  // type, offset
  };
  // Offsets point at the package header, past any prefix: 37 noise bytes and a 4-byte prefix put
  // the first prefixed package at 41.
  const CASE Cases[] = {
      {"bare form package", Forms(), {{EFI_HII_PACKAGE_FORMS, 0}}},
      {"bare string package", Strings(), {{EFI_HII_PACKAGE_STRINGS, 0}}},
      {"length-prefixed package", Prefixed(Forms()), {{EFI_HII_PACKAGE_FORMS, 4}}},
      {"package list",
       List,
       {{EFI_HII_PACKAGE_STRINGS, 20}, {EFI_HII_PACKAGE_FORMS, 20 + Strings().size()}}},
      {"image with two prefixed packages",
       Concat({Noise, Prefixed(Strings()), Noise, Prefixed(Forms()), Noise}),
       {{EFI_HII_PACKAGE_STRINGS, 41}, {EFI_HII_PACKAGE_FORMS, 41 + Strings().size() + 37 + 4}}},
      {"bare package among noise", Concat({Noise, Forms(), Noise}), {{EFI_HII_PACKAGE_FORMS, 37}}},
      {"implausible candidate", Concat({Noise, NotForms, Noise}), {}},
      {"nothing", Noise, {}},
      {"empty file", {}, {}},
  };
  for (const CASE &C : Cases) {
    std::vector<FOUND_PACKAGE> Found = FindPackages(C.File);
    // The loop below indexes Expected by the position in Found, so differing sizes have to end the
    // test here.
    ASSERT_EQ(Found.size(), C.Expected.size()) << C.Name;
    for (size_t I = 0; I < Found.size(); I++) {
      EXPECT_EQ(Found[I].Type, C.Expected[I].first) << C.Name;
      EXPECT_EQ(Found[I].Offset, C.Expected[I].second) << C.Name;
      // Comparing the bytes also shows that neither the prefix nor the noise around a package is
      // returned with it.
      EXPECT_EQ(Found[I].Bytes, C.Expected[I].first == EFI_HII_PACKAGE_FORMS ? Forms() : Strings())
          << C.Name;
    }
  }
}

}  // namespace
