// The string package decoder on hand-built packages: the header, every block kind that
// defines or skips ids, and malformed packages.
#include <gtest/gtest.h>

#include "pagereaders/StringDecode.h"
#include "tests/IfrFixture.h"

namespace {

using hostifr::DecodeStringPackage;
using hostifr::STRING_DECODE;
using ifrfixture::Errors;
using ifrfixture::HasError;
using ifrfixture::STRINGS;

// Ids are never stored in the blocks: each block moves a running id on by the number of ids it
// defines or skips, so the ids noted below depend on the order of the blocks.
TEST(StringDecode, HeaderAndBlocksGiveIdsInOrder) {
  STRINGS S;
  S.Ucs2(u"English").Ucs2(u"Enabled ");
  S.Block({EFI_HII_SIBT_SKIP1, 2});                                   // ids 3, 4
  S.Block({EFI_HII_SIBT_STRINGS_UCS2, 2, 0}).Chars(u"A").Chars(u"");  // ids 5, 6
  S.Block({EFI_HII_SIBT_DUPLICATE, 2, 0});                            // id 7 = id 2
  // The length 6 covers the whole block: type, second type, two length bytes and two data bytes.
  S.Block({EFI_HII_SIBT_EXT2, 0x40, 6, 0, 0xAA, 0xBB});               // skipped, no id
  // The 1 is a font number that comes before the text and must not end up in it.
  S.Block({EFI_HII_SIBT_STRING_UCS2_FONT, 1}).Chars(u"\u00B0C");      // id 8
  S.Block({EFI_HII_SIBT_SKIP2, 0x10, 0x00});                          // ids 9..24
  S.Block({EFI_HII_SIBT_STRING_SCSU}).Raw({'O', 'K', 0});             // id 25
  S.EndBlock();
  std::vector<UINT8> Package = S.Package();
  STRING_DECODE D = DecodeStringPackage(Package);
  ASSERT_TRUE(D.Ok()) << Errors(D);
  EXPECT_EQ(D.PackageLength, Package.size());
  // The fixed part takes 46 bytes, and "en-US" with its terminator takes 6 more.
  EXPECT_EQ(D.HdrSize, 52u);
  EXPECT_EQ(D.StringInfoOffset, 52u);
  EXPECT_EQ(D.Language, "en-US");
  EXPECT_EQ(D.LanguageName, 1);
  EXPECT_TRUE(D.EndFound);

  // Ids 1, 2, 5, 6, 7, 8 and 25; skipped ids get no entry, not even an empty one.
  EXPECT_EQ(D.Strings.size(), 7u);
  EXPECT_EQ(D.Strings.at(1), u"English");
  EXPECT_EQ(D.Strings.at(2), u"Enabled ");
  EXPECT_FALSE(D.Has(3));
  EXPECT_FALSE(D.Has(4));
  EXPECT_EQ(D.Strings.at(5), u"A");
  EXPECT_EQ(D.Strings.at(6), u"");
  EXPECT_EQ(D.Strings.at(7), u"Enabled ");
  // Text gives UTF-8, while Strings holds UTF-16. The literal is split because C is a hex digit
  // and would be read as part of the escape before it.
  EXPECT_EQ(D.Text(8),
            "\xC2\xB0"
            "C");
  EXPECT_EQ(D.Strings.at(25), u"OK");
  EXPECT_EQ(D.Text(999), "");

  // Blocks that define no string are listed too, including the skips, the extended block and the
  // end block.
  ASSERT_EQ(D.Blocks.size(), 10u);
  EXPECT_EQ(D.Blocks[0].Offset, 52u);
  EXPECT_EQ(D.Blocks[3].BlockType, EFI_HII_SIBT_STRINGS_UCS2);
  EXPECT_EQ(D.Blocks[3].FirstId, 5);
  EXPECT_EQ(D.Blocks[3].Count, 2u);
  EXPECT_EQ(D.Blocks.back().BlockType, EFI_HII_SIBT_END);
}

TEST(StringDecode, MalformedPackagesEndInAnError) {
  struct CASE {
    const char *Name;
    std::vector<UINT8> Bytes;
    const char *Error;
  };
  // Holds one whole character, then the package ends where the terminator should be.
  std::vector<UINT8> Unterminated = STRINGS().Block({EFI_HII_SIBT_STRING_UCS2, 'A', 0}).Package();
  std::vector<UINT8> NoEnd = STRINGS().Ucs2(u"A").Package();
  std::vector<UINT8> AfterEnd = STRINGS().EndBlock().Ucs2(u"A").Package();
  std::vector<UINT8> Unknown = STRINGS().Block({0x55}).EndBlock().Package();
  std::vector<UINT8> Duplicate =
      STRINGS().Block({EFI_HII_SIBT_DUPLICATE, 9, 0}).EndBlock().Package();
  // The length 1 is less than the three bytes of type, second type and length.
  std::vector<UINT8> ExtShort = STRINGS().Block({EFI_HII_SIBT_EXT1, 0x40, 1}).EndBlock().Package();
  std::vector<UINT8> ExtLong = STRINGS().Block({EFI_HII_SIBT_EXT1, 0x40, 90}).EndBlock().Package();
  std::vector<UINT8> CountCut = STRINGS().Block({EFI_HII_SIBT_STRINGS_UCS2, 5}).Package();
  // The skip moves the next id from 1 to 0x10000, so the string after it has no 16-bit id left.
  std::vector<UINT8> TooManyIds =
      STRINGS().Block({EFI_HII_SIBT_SKIP2, 0xFF, 0xFF}).Ucs2(u"A").EndBlock().Package();
  std::vector<UINT8> BadHdrSize = STRINGS().EndBlock().Package();
  // The low byte of HdrSize; the package is only 53 bytes long.
  BadHdrSize[4] = 200;
  std::vector<UINT8> BadInfo = STRINGS().EndBlock().Package();
  // The low byte of StringInfoOffset; 40 lies inside the 52-byte header.
  BadInfo[8] = 40;
  std::vector<UINT8> LanguageOpen = STRINGS().EndBlock().Package();
  LanguageOpen[51] = 'X';  // the tag's terminator
  std::vector<UINT8> Longer = STRINGS().EndBlock().Package();
  // The low byte of the length, now 54 for a buffer of 53 bytes.
  Longer[0] = static_cast<UINT8>(Longer[0] + 1);
  std::vector<UINT8> Forms = STRINGS().EndBlock().Package();
  Forms[3] = EFI_HII_PACKAGE_FORMS;
  const CASE Cases[] = {
      {"string without terminator", Unterminated, "has no terminator"},
      {"no END block", NoEnd, "no END block"},
      {"bytes after END", AfterEnd, "follow the END block"},
      {"unknown block type", Unknown, "unknown string block type BLOCK_0x55"},
      {"duplicate of an undefined id", Duplicate, "which is not defined"},
      {"extended block shorter than its header", ExtShort, "is below its header"},
      {"extended block past the end", ExtLong, "runs past the end"},
      {"count field cut off", CountCut, "runs past the end"},
      {"ids beyond 0xFFFF", TooManyIds, "beyond 0xFFFF"},
      {"HdrSize beyond the package", BadHdrSize, "HdrSize 200"},
      {"StringInfoOffset inside the header", BadInfo, "StringInfoOffset 40"},
      {"language tag without terminator", LanguageOpen, "not terminated"},
      {"length beyond the buffer", Longer, "runs past the buffer"},
      {"not a string package", Forms, "is not a string package"},
      {"shorter than a package header", {1, 0}, "shorter than a package header"},
      {"shorter than the string header",
       {8, 0, 0, EFI_HII_PACKAGE_STRINGS, 0, 0, 0, 0},
       "below the string package header"},
  };
  for (const CASE &C : Cases) {
    STRING_DECODE D = DecodeStringPackage(C.Bytes);
    // Other errors may be reported as well; the unterminated string, for one, also leaves the
    // package without an end block.
    EXPECT_TRUE(HasError(D, C.Error)) << C.Name << "\n" << Errors(D);
  }
}

TEST(StringDecode, Utf8OfSurrogatePairsAndStrayHalves) {
  EXPECT_EQ(hostifr::Utf16ToUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
  // A high half with no low half after it becomes U+FFFD, and the character that follows is kept.
  EXPECT_EQ(hostifr::Utf16ToUtf8(std::u16string(1, u'\xD800') + u"x"), "\xEF\xBF\xBDx");
}

}  // namespace
