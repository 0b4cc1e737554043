// The carried string package, read back block by block: its header, the strings in id
// order as UCS-2 blocks closed by the end block, and the texts the page quotes, byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup/Packages.h"
#include "setup/PageStrings.h"

namespace {

// The values as read, unchecked except through Ok. When Ok is false, the header fields are still
// filled in and the lists hold what was read before the walk stopped.
struct STRING_PACKAGE {
  bool Ok = false;
  // Stored ahead of the package and counts its own 4 bytes, so it must equal Length + 4.
  UINT32 Prefix = 0;
  UINT32 Length = 0;
  UINT8 Type = 0;
  UINT32 HdrSize = 0;
  UINT32 StringInfoOffset = 0;
  std::vector<UINT16> LanguageWindow;
  UINT16 LanguageName = 0;
  std::string Language;
  std::vector<std::u16string> Strings;  // string id n at index n - 1
  std::vector<UINT8> BlockTypes;        // every block type in order, the end block included
};

// Little-endian, read byte by byte so that P needs no alignment.
UINT16 U16(const UINT8 *P) {
  return static_cast<UINT16>(P[0] | P[1] << 8);
}
UINT32 U32(const UINT8 *P) {
  // The upper half is widened before the shift; as a promoted signed int, a set bit 15 would move
  // into the sign bit.
  return static_cast<UINT32>(U16(P)) | static_cast<UINT32>(U16(P + 2)) << 16;
}

// Reads the carried package; Ok is true when the blocks end with the end block exactly at the
// package's end and no string runs past it.
STRING_PACKAGE ReadStringPackage(const UINT8 *Carried) {
  STRING_PACKAGE Package;
  Package.Prefix = PackageLengthPrefix(Carried);
  // From here on, offsets count from the package header, as the package's own offset fields do.
  const UINT8 *Data = Carried + KRX_PACKAGE_PREFIX_SIZE;
  // The length has only 24 bits; the fourth byte is the type.
  Package.Length = static_cast<UINT32>(Data[0] | Data[1] << 8 | Data[2] << 16);
  Package.Type = Data[3];
  Package.HdrSize = U32(Data + 4);
  Package.StringInfoOffset = U32(Data + 8);
  for (size_t I = 0; I < 16; I++) {
    // The sixteen entries fill bytes 12 to 43, which puts LanguageName at 44 and the language tag
    // at 46.
    Package.LanguageWindow.push_back(U16(Data + 12 + 2 * I));
  }
  Package.LanguageName = U16(Data + 44);
  size_t At = 46;
  while (At < Package.Length && Data[At] != 0) {
    Package.Language.push_back(static_cast<char>(Data[At++]));
  }
  // Follows the stored offset instead of going on after the language tag, so a wrong offset shows
  // up in the result.
  At = Package.StringInfoOffset;
  while (At < Package.Length) {
    UINT8 Type = Data[At++];
    Package.BlockTypes.push_back(Type);
    if (Type == EFI_HII_SIBT_END) {
      // Bytes left after the end block make At smaller than Length, and Ok stays false.
      Package.Ok = At == Package.Length && Package.Prefix == Package.Length + 4;
      return Package;
    }
    // The type is already in BlockTypes, so a failed comparison shows which block stopped the
    // walk.
    if (Type != EFI_HII_SIBT_STRING_UCS2) {
      return Package;
    }
    std::u16string Text;
    for (;; At += 2) {
      // Checked before each read. A string cut off by the package end is dropped and Ok stays
      // false.
      if (At + 2 > Package.Length) {
        return Package;
      }
      if (U16(Data + At) == 0) {
        // The break skips the loop's own step, so the terminator has to be stepped over here.
        At += 2;
        break;
      }
      Text.push_back(static_cast<char16_t>(U16(Data + At)));
    }
    Package.Strings.push_back(Text);
  }
  // Reached when the blocks use up the package without an end block.
  return Package;
}

const STRING_PACKAGE &Package() {
  // Read on first use and then shared by the tests, which only look at it.
  static const STRING_PACKAGE READ = ReadStringPackage(KRX_STRING_PACKAGE);
  return READ;
}

TEST(StringPackage, HeaderNamesEnglishAndTheBlocksFollowIt) {
  ASSERT_TRUE(Package().Ok);
  EXPECT_EQ(Package().Type, EFI_HII_PACKAGE_STRINGS);
  EXPECT_EQ(Package().HdrSize, 52u);
  EXPECT_EQ(Package().StringInfoOffset, 52u);
  EXPECT_EQ(Package().LanguageWindow, std::vector<UINT16>(16, 0));
  EXPECT_EQ(Package().LanguageName, 1);
  EXPECT_EQ(Package().Language, "en-US");
  ASSERT_GE(Package().Strings.size(), 1u);
  EXPECT_EQ(Package().Strings[0], u"English");
}

TEST(StringPackage, HoldsEveryStringAsUcs2InIdOrderThenTheEndBlock) {
  ASSERT_TRUE(Package().Ok);
  // Comparing the whole sequence also catches a skip or duplicate block, which would shift the ids
  // or store a text another way.
  std::vector<UINT8> Expected(krxpage::KRX_STRING_COUNT, EFI_HII_SIBT_STRING_UCS2);
  Expected.push_back(EFI_HII_SIBT_END);
  EXPECT_EQ(Package().BlockTypes, Expected);
  ASSERT_EQ(Package().Strings.size(), krxpage::KRX_STRING_COUNT);
  // The id has 16 bits, so the count must stay below 0xFFFF or this loop would not end.
  for (EFI_STRING_ID Id = 1; Id <= krxpage::KRX_STRING_COUNT; Id++) {
    EXPECT_EQ(Package().Strings[Id - 1], std::u16string(krxpage::PageString(Id))) << "id " << Id;
  }
}

// Texts the page quotes, with their ids.
struct QUOTED {
  EFI_STRING_ID Id;
  const char16_t *Text;
};

// Looked up by id, so the order of the rows does not matter. Blanks count, as in "Enabled " with
// its trailing space, and ids 14 and 23 hold the same text as separate strings.
const QUOTED QUOTED_TEXTS[] = {
    {2, u"Tavik Overclocking"},
    {3, u"Tavik Overclocking Setup Page"},
    {4, u"Tavik Overclocking Option"},
    {5, u" "},
    {6, u"Manual"},
    {7, u"Enabled "},
    {8, u"Disabled"},
    {9, u"Auto"},
    {10, u"Advanced"},
    {11, u"Motherboard"},
    {13, u"Decline"},
    {14, u"Accept"},
    {23, u"Accept"},
    {24, u"CCD Control"},
    {30, u"1 CCD"},
    {33, u"ONE (1 + 0)"},
    {42, u"SEVEN (7 + 0)"},
    {45, u"Disable"},
    {46, u"DownCore Bitmap"},
    {44,
     u"Can be used to disable symmetric multithreading. To re-enable SMT, a POWER CYCLE is "
     u"needed after selecting the 'Auto' option. WARNING - S3 is NOT SUPPORTED on systems "
     u"where SMT is disabled."},
    {65, u"667MHz"},
    {93, u"2100MHz"},
    {94, u"2133MHZ"},
    {105, u"2500MHZ"},
    {106, u"2550MHZ"},
    {135, u"4000MHZ"},
    {138, u"8 Clk"},
    {139, u"9 Clk"},
    {140, u"0Ah Clk"},
    {193, u"3Fh Clk"},
    {208, u"4 Clk"},
    {211, u"7 Clk"},
    {220, u"2 Clk"},
    {221, u"3 Clk"},
    {258, u"1 Clk"},
    {205, u"Specifies Active to Active/Refresh Delay Time. Valid values 87h-1Dh."},
    {231, u"SDRAM Optional Features (tMAW, MAC). Valid value 3FFh - 0h"},
    {247, u"Specifies the Refresh Recovery Delay Time (tRFC2).  Valid values 3DEh-3Ch"},
    {277, u"High Impedance"},
    {294, u"28.2 ohm"},
    {301, u"No help string"},
    {316, u"120.0 Ohm"},
    {321, u"20.0 Ohm"},
    {332, u"Rtt_Nom Disable"},
    {339, u"RZQ/7"},
    {346, u"Rtt_PARK Disable"},
    {348,
     u"Corvelink frequency (FCLK) is automatically synchronized 1:1 with memory frequency "
     u"(MCLK) for best performance"},
    {367, u""},
    {381, u"Core 0 Glidemark Sign"},
    {383, u"Core 0 Glidemark Magnitude"},
    {388,
     u"ECO Mode:65W Parrow is Group B: TDC=60A/EDC=90A/PPT=87.8W;45W Parrow is Group H: "
     u"TDC=45A/EDC=65A/PPT=60.8W"},
    {391, u"1X"},
    {400, u"10X"},
    {405, u"0MHz"},
    {413, u"200MHz"},
    {440,
     u"Specifies the number of desired NUMA nodes per socket.  Zero will attempt to "
     u"interleave the two sockets together."},
    {444, u"NPS4"},
    {447, u"Core 1 Glidemark Sign"},
    {448, u"Core 1 Glidemark Magnitude"},
    {571, u"Core 63 Glidemark Sign"},
    {572, u"Core 63 Glidemark Magnitude"},
    {574, u"Increase VDDIO"},
    {576, u"Adjust MEM VDDIO, stepping is 3mV. VddIo = 1.2V +/- N * 3 mV, input rang is 0-127."},
    {581,
     u"Adjust VTT MEM, stepping is VDDIO * (1/256). VTT_MEM = VDDIO * (N / 256), input rang "
     u"is 1-255."},
    {583, u"Current VTT Value (mV)"},
};

TEST(StringPackage, QuotedTextsAreByteExact) {
  ASSERT_EQ(Package().Strings.size(), krxpage::KRX_STRING_COUNT);
  for (const QUOTED &Quoted : QUOTED_TEXTS) {
    // Compares the characters, not the pointers, since the left side is a std::u16string.
    EXPECT_TRUE(Package().Strings[Quoted.Id - 1] == Quoted.Text) << "id " << Quoted.Id;
  }
}

TEST(StringPackage, ClockTextsSwitchToUpperCaseUnitAtTheThirtiethText) {
  ASSERT_EQ(Package().Strings.size(), krxpage::KRX_STRING_COUNT);
  for (EFI_STRING_ID Id = 65; Id <= 135; Id++) {
    const std::u16string &Text = Package().Strings[Id - 1];
    // Guards the subtraction below, which would wrap for a shorter text and make substr throw.
    ASSERT_GE(Text.size(), 3u);
    // Id 93 gives 28 and still ends in MHz; id 94 gives 29, the thirtieth text, and ends in MHZ.
    EXPECT_EQ(Text.substr(Text.size() - 3), Id - 65 < 29 ? u"MHz" : u"MHZ") << "id " << Id;
  }
}

TEST(StringPackage, WarningIsTwoParagraphsEndingInCrLf) {
  ASSERT_EQ(Package().Strings.size(), krxpage::KRX_STRING_COUNT);
  const std::u16string &Warning = Package().Strings[12 - 1];
  const std::u16string First =
      u"WARNING - DAMAGE CAUSED BY USE OF YOUR TAVIK PROCESSOR OUTSIDE OF SPECIFICATION OR IN "
      u"EXCESS OF FACTORY SETTINGS ARE NOT COVERED UNDER YOUR TAVIK PRODUCT WARRANTY AND MAY NOT "
      u"BE COVERED BY YOUR SYSTEM MANUFACTURER'S WARRANTY.";
  EXPECT_EQ(Warning.substr(0, First.size()), First);
  size_t Break = Warning.find(u"\r\n");
  // Stops here if there is no line break, because the sums below would wrap around.
  ASSERT_NE(Break, std::u16string::npos);
  // Two line breaks alone would end exactly at Break + 4, so there must be text beyond the first
  // paragraph.
  EXPECT_GT(Warning.size(), Break + 4);
  EXPECT_EQ(Warning.substr(Warning.size() - 2), u"\r\n");
  // The next break after the first is the one at the very end, so there are exactly two.
  EXPECT_EQ(Warning.find(u"\r\n", Break + 2), Warning.size() - 2);
}

}  // namespace
