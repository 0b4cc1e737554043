// The IFR decoder on hand-built packages: scope structure and decoded fields of a small form
// set, and malformed input that must end in an error without reading past the buffer.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "pagereaders/IfrDecode.h"
#include "pagereaders/IfrListing.h"
#include "tests/IfrFixture.h"

namespace {

using hostifr::DecodeFormPackage;
using hostifr::DecodeOpcodes;
using hostifr::IFR_DECODE;
using hostifr::NO_INDEX;
using ifrfixture::Errors;
using ifrfixture::HasError;
using ifrfixture::IFR;

// A form set with one form holding a gated one-of, a hex numeric with a default, a label
// and a link; every opcode kind the page uses appears once.
IFR SmallFormSet() {
  // The 17 chained calls give 21 opcodes: Subtitle adds its own END, and SuppressUnlessOne adds
  // the SUPPRESS_IF and its whole condition, EQ_ID_VAL, NOT and END. The fixed indices in the
  // tests depend on this order, so a call added here shifts them.
  IFR F;
  F.FormSet(2, 3)
      .VarStore(ifrfixture::FIXTURE_VARSTORE, 1020, "KRX_SETUP")
      .Form(11, 4)
      .Subtitle(5)
      .SuppressUnlessOne(250)
      .OneOf(233, 368, 165, 4, 100, 1000, EFI_IFR_FLAG_RESET_REQUIRED)
      .Option(391, 100, EFI_IFR_TYPE_NUM_SIZE_32, EFI_IFR_TYPE_NUM_SIZE_32 | EFI_IFR_OPTION_DEFAULT)
      .Option(400, 1000, EFI_IFR_TYPE_NUM_SIZE_32, EFI_IFR_TYPE_NUM_SIZE_32)
      .End()
      .End()
      .Numeric(190, 242, 97, 2, EFI_IFR_DISPLAY_UINT_HEX, 60, 990, 0, EFI_IFR_FLAG_RESET_REQUIRED)
      .Default(EFI_HII_DEFAULT_CLASS_STANDARD, EFI_IFR_TYPE_NUM_SIZE_16, 312)
      .End()
      .Label(8201)
      .Ref(3, 15, 14)
      .End()
      .End();
  return F;
}

TEST(IfrDecode, SmallFormSetGivesOffsetsScopesAndFields) {
  std::vector<UINT8> Package = SmallFormSet().Package();
  IFR_DECODE D = DecodeFormPackage(Package);
  ASSERT_TRUE(D.Ok()) << Errors(D);
  EXPECT_EQ(D.PackageLength, Package.size());
  EXPECT_EQ(D.PackageType, EFI_HII_PACKAGE_FORMS);

  const std::vector<UINT8> Expected = {
      EFI_IFR_FORM_SET_OP,  EFI_IFR_VARSTORE_OP,      EFI_IFR_FORM_OP,
      EFI_IFR_SUBTITLE_OP,  EFI_IFR_END_OP,           EFI_IFR_SUPPRESS_IF_OP,
      EFI_IFR_EQ_ID_VAL_OP, EFI_IFR_NOT_OP,           EFI_IFR_END_OP,
      EFI_IFR_ONE_OF_OP,    EFI_IFR_ONE_OF_OPTION_OP, EFI_IFR_ONE_OF_OPTION_OP,
      EFI_IFR_END_OP,       EFI_IFR_END_OP,           EFI_IFR_NUMERIC_OP,
      EFI_IFR_DEFAULT_OP,   EFI_IFR_END_OP,           EFI_IFR_GUID_OP,
      EFI_IFR_REF_OP,       EFI_IFR_END_OP,           EFI_IFR_END_OP};
  // Must stop on a mismatch, because the loop and the checks below index up to opcode 20.
  ASSERT_EQ(D.Opcodes.size(), Expected.size());
  // The first opcode follows the 4-byte package header. Each must start where the one before
  // ended, and the last must end with the package, so no byte is skipped or read twice.
  size_t Offset = 4;
  for (size_t I = 0; I < Expected.size(); I++) {
    EXPECT_EQ(D.Opcodes[I].OpCode, Expected[I]) << "opcode " << I;
    EXPECT_EQ(D.Opcodes[I].Offset, Offset) << "opcode " << I;
    Offset += D.Opcodes[I].Length;
  }
  EXPECT_EQ(Offset, Package.size());

  // Scope structure: depth, parent and closing END.
  const auto &Ops = D.Opcodes;
  EXPECT_EQ(Ops[0].Depth, 0u);
  // ScopeEnd is the index of the END that closes the scope. That END has the opener as its parent
  // and stands at the opener's depth, as opcode 20 shows for the form set.
  EXPECT_EQ(Ops[0].ScopeEnd, 20u);
  EXPECT_EQ(Ops[20].Parent, 0u);
  EXPECT_EQ(Ops[20].Depth, 0u);
  EXPECT_EQ(Ops[2].Depth, 1u);
  EXPECT_EQ(Ops[2].ScopeEnd, 19u);
  EXPECT_EQ(Ops[7].Parent, 6u);  // NOT inside the expression scope of EQ_ID_VAL
  // Four scopes are open around NOT: form set, form, SUPPRESS_IF and EQ_ID_VAL.
  EXPECT_EQ(Ops[7].Depth, 4u);
  EXPECT_EQ(Ops[8].Parent, 6u);
  EXPECT_EQ(Ops[9].Parent, 5u);  // the one-of is governed by the SUPPRESS_IF
  EXPECT_EQ(Ops[5].ScopeEnd, 13u);
  EXPECT_EQ(Ops[18].Parent, 2u);
  // The link opens no scope, so there is no closing END to point at.
  EXPECT_EQ(Ops[18].ScopeEnd, NO_INDEX);

  EXPECT_TRUE(GuidEquals(Ops[0].Guid, ifrfixture::FIXTURE_FORMSET_GUID));
  EXPECT_EQ(Ops[0].Text, 2);
  EXPECT_EQ(Ops[0].Help, 3);
  ASSERT_EQ(Ops[0].ClassGuids.size(), 1u);
  EXPECT_TRUE(GuidEquals(Ops[0].ClassGuids[0], EFI_HII_PLATFORM_SETUP_FORMSET_GUID));

  EXPECT_EQ(Ops[1].VarStoreId, 0xF000);
  EXPECT_EQ(Ops[1].Size, 1020);
  EXPECT_EQ(Ops[1].Name, "KRX_SETUP");

  EXPECT_EQ(Ops[2].FormId, 11);
  EXPECT_EQ(Ops[2].Text, 4);

  EXPECT_EQ(Ops[6].RefQuestionId, 250);
  EXPECT_EQ(Ops[6].Value, 1u);
  // The scope flag on EQ_ID_VAL is what keeps the NOT in the same condition until the END at index
  // 8.
  EXPECT_TRUE(Ops[6].Scope);

  const auto &OneOf = Ops[9];
  EXPECT_EQ(OneOf.Length, EFI_IFR_MINMAXSTEP_LENGTH_4);
  EXPECT_TRUE(OneOf.IsQuestion);
  EXPECT_EQ(OneOf.QuestionId, 233);
  EXPECT_EQ(OneOf.Prompt, 368);
  EXPECT_EQ(OneOf.VarStoreId, 0xF000);
  EXPECT_EQ(OneOf.VarOffset, 165);
  EXPECT_EQ(OneOf.QuestionFlags, EFI_IFR_FLAG_RESET_REQUIRED);
  EXPECT_EQ(OneOf.Flags, EFI_IFR_NUMERIC_SIZE_4 | EFI_IFR_DISPLAY_UINT_DEC);
  EXPECT_EQ(OneOf.Width, 4);
  EXPECT_EQ(OneOf.Minimum, 100u);
  EXPECT_EQ(OneOf.Maximum, 1000u);
  EXPECT_EQ(OneOf.Step, 0u);

  EXPECT_EQ(Ops[10].Text, 391);
  EXPECT_EQ(Ops[10].ValueType, EFI_IFR_TYPE_NUM_SIZE_32);
  EXPECT_EQ(Ops[10].Value, 100u);
  // 0x12 is the default flag, 0x10, together with the 32-bit type code, 2.
  EXPECT_EQ(Ops[10].Flags, 0x12);
  EXPECT_EQ(Ops[11].Value, 1000u);

  EXPECT_EQ(Ops[14].Width, 2);
  // The same flags byte also holds the size code, so the display bits are masked out before
  // comparing.
  EXPECT_EQ(Ops[14].Flags & EFI_IFR_DISPLAY, EFI_IFR_DISPLAY_UINT_HEX);
  EXPECT_EQ(Ops[14].Maximum, 990u);
  EXPECT_EQ(Ops[15].DefaultId, 0);
  EXPECT_EQ(Ops[15].Value, 312u);

  // A label has no opcode of its own: it is a GUID opcode whose extended code says label and whose
  // value is the label number.
  EXPECT_TRUE(Ops[17].IsExtension);
  EXPECT_EQ(Ops[17].ExtendOp, EFI_IFR_EXTEND_OP_LABEL);
  EXPECT_EQ(Ops[17].ExtendValue, 8201);

  EXPECT_EQ(Ops[18].QuestionId, 3);
  // A link stores nothing, so it has variable store 0 and offset 0xFFFF; what counts is the form
  // it leads to.
  EXPECT_EQ(Ops[18].VarStoreId, 0);
  EXPECT_EQ(Ops[18].VarOffset, 0xFFFF);
  EXPECT_EQ(Ops[18].FormId, 14);
}

TEST(IfrDecode, ListingIndentsByScopeAndNamesFields) {
  IFR_DECODE D = DecodeFormPackage(SmallFormSet().Package());
  std::string Listing = hostifr::FormatListing(D, nullptr, false);
  // The columns are offset, length and name. The length of 39 is 23 fixed bytes plus one class
  // GUID of 16.
  EXPECT_NE(
      Listing.find("0x00004   39  FORM_SET [scope]  guid 11111111-2222-3333-4444-555555555555"),
      std::string::npos)
      << Listing;
  // Two spaces separate the columns and each depth adds two more: 2 + 3 * 2 = 8 here and 10 for
  // the NOT one level deeper. The line break in the pattern proves that nothing follows the last
  // field.
  EXPECT_NE(Listing.find("        EQ_ID_VAL [scope]  question 250 value 1\n"), std::string::npos)
      << Listing;
  EXPECT_NE(Listing.find("          NOT\n"), std::string::npos) << Listing;
  // Flags 0x12 are split into size code 2, four bytes, and decimal display, 0x10.
  EXPECT_NE(Listing.find("ONE_OF [scope]  id 233 prompt 368 help 0 varstore 0xF000 offset 165 "
                         "qflags 0x10 (reset-required) flags 0x12 (4 bytes, decimal) min 100 "
                         "max 1000 step 0"),
            std::string::npos)
      << Listing;
  EXPECT_NE(Listing.find("GUID  LABEL 8201"), std::string::npos) << Listing;
  EXPECT_NE(Listing.find("REF  id 3 prompt 15 help 0 varstore 0x0000 offset 0xFFFF"),
            std::string::npos)
      << Listing;
}

// Opcodes the page itself does not use, listed with the fields of their layouts: a wrong
// offset or width shows as a wrong number.
TEST(IfrDecode, OtherOpcodesListTheFieldsOfTheirLayouts) {
  using ifrfixture::BYTES;
  using ifrfixture::FIXTURE_FORMSET_GUID;
  // The 11-byte question header in storage order: prompt, help, id, store, offset, flags. The
  // listing puts the id first, so the expected text is not in byte order. The cases append to
  // copies and leave this one as it is.
  const BYTES Question = BYTES()
                             .U16(5)
                             .U16(6)
                             .U16(7)
                             .U16(ifrfixture::FIXTURE_VARSTORE)
                             .U16(9)
                             .U8(EFI_IFR_FLAG_CALLBACK);
  const std::string QuestionText =
      "id 7 prompt 5 help 6 varstore 0xF000 offset 9 qflags 0x04 (callback)";
  const std::string FormSetGuid = "11111111-2222-3333-4444-555555555555";
  struct CASE {
    UINT8 OpCode;
    BYTES Body;
    std::string Fields;
  };
  // The four link cases share one opcode and differ in length alone, which tells the decoder which
  // fields are there: 13 bytes carry no form, 17 or more do. The listing shows just the form, so
  // the other targets are checked separately after the loop.
  const CASE Cases[] = {
      {EFI_IFR_CHECKBOX_OP, BYTES(Question).U8(0x01), QuestionText + " flags 0x01"},
      {EFI_IFR_RESET_BUTTON_OP, BYTES().U16(5).U16(6).U16(EFI_HII_DEFAULT_CLASS_MANUFACTURING),
       "prompt 5 help 6 default-id 1"},
      {EFI_IFR_REF_OP, BYTES(Question), QuestionText},
      {EFI_IFR_REF_OP, BYTES(Question).U16(12).U16(13), QuestionText + " form 12"},
      {EFI_IFR_REF_OP, BYTES(Question).U16(12).U16(13).Guid(FIXTURE_FORMSET_GUID).U16(14),
       QuestionText + " form 12"},
      {EFI_IFR_VARSTORE_EFI_OP,
       BYTES().U16(3).Guid(FIXTURE_FORMSET_GUID).U32(7).U16(40).Raw({'V', 'a', 'r', 0}),
       "guid " + FormSetGuid + " id 0x0003 size 40 name \"Var\""},
      {EFI_IFR_VARSTORE_NAME_VALUE_OP, BYTES().U16(4).Guid(FIXTURE_FORMSET_GUID),
       "guid " + FormSetGuid + " id 0x0004"},
      {EFI_IFR_EQ_ID_ID_OP, BYTES().U16(21).U16(22), "question 21 question 22"},
      {EFI_IFR_EQ_ID_VAL_LIST_OP, BYTES().U16(23).U16(3).U16(1).U16(300).U16(65535),
       "question 23 values {1,300,65535}"},
      {EFI_IFR_UINT16_OP, BYTES().U16(0xBEEF), "value 48879"},
      {EFI_IFR_UINT32_OP, BYTES().U32(0xDEADBEEF), "value 3735928559"},
      {EFI_IFR_UINT64_OP, BYTES().U64(0x0123456789ABCDEF), "value 81985529216486895"},
  };
  for (const CASE &C : Cases) {
    // Each opcode is decoded alone and without a package header. None of them opens a scope, so no
    // END is needed for a result without errors.
    IFR_DECODE D = DecodeOpcodes(IFR().Op(C.OpCode, C.Body).Data);
    ASSERT_TRUE(D.Ok()) << hostifr::OpcodeName(C.OpCode) << "\n" << Errors(D);
    ASSERT_EQ(D.Opcodes.size(), 1u);
    EXPECT_EQ(hostifr::FormatOpcodeFields(D.Opcodes[0], nullptr), C.Fields)
        << hostifr::OpcodeName(C.OpCode);
  }

  // The longer reference forms also carry the target question and form set.
  IFR_DECODE Ref3 = DecodeOpcodes(
      IFR().Op(EFI_IFR_REF_OP, BYTES(Question).U16(12).U16(13).Guid(FIXTURE_FORMSET_GUID)).Data);
  ASSERT_EQ(Ref3.Opcodes.size(), 1u);
  EXPECT_EQ(Ref3.Opcodes[0].RefQuestionId, 13);
  EXPECT_TRUE(GuidEquals(Ref3.Opcodes[0].Guid, FIXTURE_FORMSET_GUID));
  // A checkbox has no size code in its flags, so its width has to follow from the opcode itself.
  EXPECT_EQ(
      hostifr::QuestionWidth(
          DecodeOpcodes(IFR().Op(EFI_IFR_CHECKBOX_OP, BYTES(Question).U8(0)).Data).Opcodes[0]),
      1);
}

// Error is a piece of the expected message, not the full text, so the wording around it may
// change.
struct MALFORMED_CASE {
  const char *Name;
  std::vector<UINT8> Opcodes;
  const char *Error;
  size_t Decoded;  // opcodes kept
};

TEST(IfrDecode, MalformedOpcodesEndInAnError) {
  std::vector<UINT8> Form = IFR().Form(1, 2).Data;  // 6 bytes, scope
  std::vector<UINT8> OneOf4Short = IFR().OneOf(9, 1, 0, 1, 0, 1).End().Data;
  // Byte 13 is the flags byte, after 2 bytes of opcode header and 11 of question header. The
  // length byte still says 17, so the decoder can step on to the END and keeps two opcodes,
  // although the bounds would need 26.
  OneOf4Short[13] = EFI_IFR_NUMERIC_SIZE_4;  // claims 4-byte bounds in a 17-byte opcode
  std::vector<UINT8> FormSetShort =
      IFR()
          .Op(EFI_IFR_FORM_SET_OP,
              ifrfixture::BYTES().Guid(ifrfixture::FIXTURE_FORMSET_GUID).U16(2).U16(3).U8(3))
          .Data;  // three class GUIDs announced, none present
  // The counts show two kinds of fault. A length below 2 or past the end gives no place to go on
  // from, so decoding stops and that opcode is not kept. An opcode with a usable length but bad
  // contents is kept along with its error. The value list, for example, announces 5 values, but
  // its 8 bytes have room for one.
  const MALFORMED_CASE Cases[] = {
      {"length zero", {EFI_IFR_FORM_OP, 0x80, 1, 0, 2, 0}, "below the header", 0},
      {"length one", {EFI_IFR_TRUE_OP, 0x01}, "below the header", 0},
      {"length zero after a good opcode",
       {EFI_IFR_TRUE_OP, 0x02, EFI_IFR_END_OP, 0x00},
       "below the header",
       1},
      {"length past the end", {EFI_IFR_FORM_OP, 0x86, 1, 0}, "runs past the end", 0},
      {"header cut off", {EFI_IFR_TRUE_OP, 0x02, EFI_IFR_END_OP}, "cut off", 1},
      {"END without scope", {EFI_IFR_END_OP, 0x02}, "END with no open scope", 1},
      {"scope never closed", Form, "never closed", 1},
      {"shorter than the layout", {EFI_IFR_FORM_OP, 0x04, 1, 0}, "its layout needs 6", 1},
      {"size code needs more bytes", OneOf4Short, "its size code needs 26", 2},
      {"class GUIDs missing", FormSetShort, "too short for 3 class GUIDs", 1},
      {"varstore name not terminated",
       IFR()
           .Op(EFI_IFR_VARSTORE_OP, ifrfixture::BYTES()
                                        .Guid(ifrfixture::FIXTURE_FORMSET_GUID)
                                        .U16(1)
                                        .U16(4)
                                        .Raw({'A', 'B'}))
           .Data,
       "not zero-terminated", 1},
      {"value list longer than the opcode",
       {EFI_IFR_EQ_ID_VAL_LIST_OP, 0x08, 1, 0, 5, 0, 1, 0},
       "too short for 5 values",
       1},
      {"option value cut off",
       {EFI_IFR_ONE_OF_OPTION_OP, 0x07, 1, 0, 0, EFI_IFR_TYPE_NUM_SIZE_32, 0},
       "its value type needs 10",
       1},
      {"unknown opcode", {0x7A, 0x02}, "unknown opcode OPCODE_0x7A", 1},
  };
  for (const MALFORMED_CASE &C : Cases) {
    IFR_DECODE D = DecodeOpcodes(C.Opcodes);
    EXPECT_TRUE(HasError(D, C.Error)) << C.Name << "\n" << Errors(D);
    EXPECT_EQ(D.Opcodes.size(), C.Decoded) << C.Name;
  }
}

TEST(IfrDecode, PackageHeaderErrors) {
  std::vector<UINT8> Good = IFR().FormSet(2, 3).End().Package();
  struct CASE {
    const char *Name;
    std::vector<UINT8> Bytes;
    const char *Error;
  };
  std::vector<UINT8> Longer = Good;
  // Raises the claimed length from 45 to 53 while the buffer stays at 45. The low byte does not
  // overflow, so the two higher length bytes can stay.
  Longer[0] = static_cast<UINT8>(Longer[0] + 8);  // header claims more than the buffer
  std::vector<UINT8> Trailing = Good;
  // The opposite case: the header still states the old length, so the byte lies behind the
  // package.
  Trailing.push_back(0);
  std::vector<UINT8> WrongType = Good;
  WrongType[3] = EFI_HII_PACKAGE_STRINGS;
  // A length of 2 cannot even cover the 4-byte header that states it.
  std::vector<UINT8> Tiny = {2, 0, 0, EFI_HII_PACKAGE_FORMS};
  const CASE Cases[] = {
      {"empty", {}, "shorter than a package header"},
      {"three bytes", {4, 0, 0}, "shorter than a package header"},
      {"length beyond the buffer", Longer, "runs past the buffer"},
      {"bytes after the package", Trailing, "follow the end of the package"},
      {"not a form package", WrongType, "is not a form package"},
      {"length below the header", Tiny, "below the package header"},
  };
  for (const CASE &C : Cases) {
    IFR_DECODE D = DecodeFormPackage(C.Bytes);
    EXPECT_TRUE(HasError(D, C.Error)) << C.Name << "\n" << Errors(D);
  }
  // A header that overstates the length still yields the opcodes that are there.
  EXPECT_EQ(DecodeFormPackage(Longer).Opcodes.size(), 2u);
}

TEST(IfrDecode, DeepNestingNeedsNoRecursion) {
  // Each SUPPRESS_IF opens a scope inside the one before, and none is closed. A decoder that
  // called itself per level could run out of stack at this depth.
  IFR F;
  for (int I = 0; I < 20000; I++) {
    F.SuppressIf();
  }
  IFR_DECODE D = DecodeOpcodes(F.Data);
  EXPECT_EQ(D.Opcodes.size(), 20000u);
  // Depth counts from 0, so the last of 20000 is at 19999.
  EXPECT_EQ(D.Opcodes.back().Depth, 19999u);
  EXPECT_EQ(D.Errors.size(), 20000u);  // every scope left open
}

// Random bytes: the decode must end, and every opcode it keeps must lie inside the buffer.
// (The sanitizer build checks the reads themselves.)
TEST(IfrDecode, RandomBytesStayInsideTheBuffer) {
  // A fixed seed gives the same bytes on each run, so a failing round can be repeated.
  std::mt19937 Random(12345);
  for (int Round = 0; Round < 2000; Round++) {
    // Sizes run from 0 to 199, so empty input is covered too.
    std::vector<UINT8> Bytes(Random() % 200);
    for (UINT8 &B : Bytes) {
      B = static_cast<UINT8>(Random());
    }
    IFR_DECODE D = DecodeOpcodes(Bytes);
    // End is the sum of the lengths so far. Each kept opcode must start exactly there, which rules
    // out gaps and overlaps; the minimum length of 2 guarantees progress.
    size_t End = 0;
    for (const auto &Op : D.Opcodes) {
      ASSERT_EQ(Op.Offset, End);
      ASSERT_GE(Op.Length, 2u);
      End += Op.Length;
    }
    ASSERT_LE(End, Bytes.size());
    // Bytes left over mean that decoding stopped early, which must never pass without an error.
    // The reverse does not hold: input used up to the last byte can still have errors, such as an
    // open scope.
    if (End < Bytes.size()) {
      ASSERT_FALSE(D.Ok());
    }
    (void)hostifr::FormatListing(D, nullptr, true);
  }
}

}  // namespace
