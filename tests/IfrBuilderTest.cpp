// The build-time package builders: opcode lengths by value width, and the sticky failure that
// turns any fault in the input into an empty package instead of a corrupt one.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pagegen/IfrBuilder.h"
#include "pagegen/StringPackageBuilder.h"

namespace {

using krxgen::IFR_BUILDER;
using krxgen::QuestionHeader;
using krxgen::STRING_PACKAGE_BUILDER;

// Shared by the questions in these tests, which check opcode lengths and failures and never look
// at these field values.
const EFI_IFR_QUESTION_HEADER ANY_QUESTION = QuestionHeader(1, 2, 3, 0xF000, 4, 0);

// Lengths of the opcodes as stored (the byte after the opcode), header included.
std::vector<UINT8> OpcodeLengths(const std::vector<UINT8> &Package) {
  std::vector<UINT8> Lengths;
  for (size_t At = sizeof(EFI_HII_PACKAGE_HEADER); At + 1 < Package.size();) {
    // The top bit of this byte is the scope flag, so it is masked off to leave a 7-bit length.
    UINT8 Length = Package[At + 1] & EFI_IFR_LENGTH_MASK;
    Lengths.push_back(Length);
    // A zero length would loop forever. Stepping by the whole package ends the loop, and the
    // recorded zero makes the comparison fail.
    At += Length == 0 ? Package.size() : Length;
  }
  return Lengths;
}

TEST(IfrBuilder, OpcodeLengthsFollowTheValueWidth) {
  IFR_BUILDER Builder;
  Builder.AddOneOf(ANY_QUESTION, EFI_IFR_NUMERIC_SIZE_4 | EFI_IFR_DISPLAY_UINT_DEC, 100, 1000, 0);
  Builder.AddOneOfOption(5, EFI_IFR_TYPE_NUM_SIZE_32, EFI_IFR_TYPE_NUM_SIZE_32, 1000);
  Builder.AddEnd();
  Builder.AddNumeric(ANY_QUESTION, EFI_IFR_NUMERIC_SIZE_2 | EFI_IFR_DISPLAY_UINT_HEX, 60, 990, 0);
  Builder.AddDefault(EFI_HII_DEFAULT_CLASS_STANDARD, EFI_IFR_TYPE_NUM_SIZE_16, 312);
  Builder.AddEnd();
  Builder.AddVarStore(EFI_GUID{}, 0xF000, 1020, "KRX_SETUP");
  std::vector<UINT8> Package = Builder.FinishFormPackage();
  ASSERT_FALSE(Package.empty());
  // Bounds come in threes after 14 bytes of header, question and flags: 14 + 3 * 4 = 26 for the
  // one-of and 14 + 3 * 2 = 20 for the numeric. The option is 6 + 4, the default 5 + 2, and the
  // varstore 22 plus the ten bytes of its name and zero.
  EXPECT_EQ(OpcodeLengths(Package), (std::vector<UINT8>{26, 10, 2, 20, 7, 2, 32}));
  EXPECT_EQ(Package.size(), 4u + 26 + 10 + 2 + 20 + 7 + 2 + 32);
  EXPECT_EQ(Package[0] | Package[1] << 8 | Package[2] << 16, static_cast<int>(Package.size()));
  EXPECT_EQ(Package[3], EFI_HII_PACKAGE_FORMS);
}

struct FAULT {
  const char *Name;
  std::function<void(IFR_BUILDER &)> Steps;
};

// Each entry holds one fault, run on a fresh builder. The numeric ones just need a value above 255
// in a one-byte field. The long name needs 22 + 121 = 143 bytes, more than the 127 that a 7-bit
// length can state.
const FAULT FAULTS[] = {
    {"END without an open scope", [](IFR_BUILDER &B) { B.AddEnd(); }},
    {"bound wider than the size code",
     [](IFR_BUILDER &B) {
       B.AddNumeric(ANY_QUESTION, EFI_IFR_NUMERIC_SIZE_1, 0, 256, 0);
       B.AddEnd();
     }},
    {"option value wider than its type",
     [](IFR_BUILDER &B) {
       B.AddOneOf(ANY_QUESTION, EFI_IFR_NUMERIC_SIZE_1, 0, 1, 0);
       B.AddOneOfOption(5, 0, EFI_IFR_TYPE_NUM_SIZE_8, 300);
       B.AddEnd();
     }},
    {"default of a type that is no number",
     [](IFR_BUILDER &B) {
       B.AddNumeric(ANY_QUESTION, EFI_IFR_NUMERIC_SIZE_1, 0, 1, 0);
       B.AddDefault(0, EFI_IFR_TYPE_STRING, 1);
       B.AddEnd();
     }},
    {"varstore name longer than an opcode",
     [](IFR_BUILDER &B) { B.AddVarStore(EFI_GUID{}, 1, 1, std::string(120, 'N').c_str()); }},
};

TEST(IfrBuilder, AnyFaultLeavesAnEmptyPackageAndLaterCallsAddNothing) {
  for (const FAULT &Fault : FAULTS) {
    SCOPED_TRACE(Fault.Name);
    IFR_BUILDER Builder;
    Fault.Steps(Builder);
    EXPECT_TRUE(Builder.HasFailed());
    // Taken after the fault and not assumed to be zero, because some steps add a valid opcode
    // before the one that fails.
    size_t Count = Builder.OpcodeCount();
    Builder.AddText(1, 2, 3);
    Builder.AddEnd();
    EXPECT_EQ(Builder.OpcodeCount(), Count);
    EXPECT_TRUE(Builder.FinishFormPackage().empty());
  }
}

TEST(IfrBuilder, AScopeLeftOpenGivesNoPackage) {
  IFR_BUILDER Builder;
  Builder.AddForm(1, 2);
  Builder.AddSuppressIf();
  Builder.AddTrue(false);
  Builder.AddEnd();
  // An open scope is not a sticky failure. The form is still open here, so finishing gives
  // nothing, but the same builder can go on, and the next END makes it finish.
  EXPECT_FALSE(Builder.HasFailed());
  EXPECT_TRUE(Builder.FinishFormPackage().empty());
  Builder.AddEnd();
  EXPECT_FALSE(Builder.FinishFormPackage().empty());
}

TEST(StringPackageBuilder, HeaderSizeFollowsTheLanguageTagAndSurrogatesFail) {
  STRING_PACKAGE_BUILDER Builder("de", 1);
  Builder.AddStringUcs2(u"Deutsch");
  std::vector<UINT8> Package = Builder.FinishStringPackage();
  ASSERT_FALSE(Package.empty());
  EXPECT_EQ(Package[4], 46 + 3);  // HdrSize: fixed part, "de" and its zero
  EXPECT_EQ(Package[8], 46 + 3);  // StringInfoOffset
  // 49 bytes of header, one block type byte, seven characters and a zero at two bytes each, then
  // the end block: 67.
  EXPECT_EQ(Package.size(), 49u + 1 + 2 * 8 + 1);
  EXPECT_EQ(Package.back(), EFI_HII_SIBT_END);

  STRING_PACKAGE_BUILDER Broken("en-US", 1);
  // A surrogate pair stands for one character beyond 16 bits, which UCS-2 cannot express, so the
  // builder must fail rather than store two halves.
  const CHAR16 Surrogate[] = {0xD83D, 0xDE00, 0};
  Broken.AddStringUcs2(Surrogate);
  EXPECT_TRUE(Broken.HasFailed());
  EXPECT_TRUE(Broken.FinishStringPackage().empty());
}

}  // namespace
