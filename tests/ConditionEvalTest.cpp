// The condition evaluator on a hand-built form: the condition shapes of the page (visibility
// gate, gate plus parent choice, per-core count, plain equality, never-true gray-out, nested
// suppress and gray-out, disable), records that switch them, and expressions that cannot be
// evaluated.
#include <gtest/gtest.h>

#include <map>

#include "pagereaders/ConditionEval.h"
#include "tests/IfrFixture.h"

namespace {

using hostifr::EvaluatePage;
using hostifr::IFR_DECODE;
using hostifr::ITEM_STATE;
using hostifr::PAGE_EVALUATION;
using ifrfixture::IFR;

// The highest question byte in the fixture is offset 12 (Q14), so 16 covers every field. A
// question placed at or beyond byte 16 would read past the record.
constexpr size_t RECORD_SIZE = 16;
// Record offsets of the fixture's questions.
constexpr size_t MODE = 0;     // Q10, one-of 0/1/2
constexpr size_t VISIBLE = 8;  // Q100, a visibility byte
constexpr size_t CORES = 9;    // Q101, a count

// Expressions are in postfix order. When one has several opcodes, the first is passed true to open
// a scope, and the End after the last operator closes it; a single-opcode expression needs
// neither. Every other opened scope also needs its own End, so the Ends after a question close the
// question first and then the conditions around it.
IFR ConditionForm() {
  IFR F;
  F.FormSet(2, 3).VarStore(ifrfixture::FIXTURE_VARSTORE, RECORD_SIZE, "REC").Form(1, 4);
  // Visibility gate.
  F.SuppressUnlessOne(100).OneOf(10, 20, MODE, 1, 0, 2);
  F.Option(30, 0, 0, EFI_IFR_OPTION_DEFAULT).Option(31, 1, 0, 0).Option(32, 2, 0, 0).End().End();
  // Gate plus parent choice.
  F.SuppressIf().EqIdVal(100, 1, true).Not().EqIdVal(10, 2).Not().Or().End();
  // With Q100 = 1 and Q10 = 1 the operands are false and true, so the OR holds and Q11 is
  // suppressed. Only Q100 = 1 together with Q10 = 2 shows it.
  F.Numeric(11, 21, 2, 2, EFI_IFR_DISPLAY_UINT_DEC, 0, 100, 0).End().End();
  // Per-core count: shown while Q101 >= 3.
  F.SuppressIf().QuestionRef1(101, true).Uint8(3).GreaterEqual().Not().End();
  // The value pushed first is the left operand: a count of 2 gives 2 >= 3, false, which NOT turns
  // into a suppress that holds.
  F.Numeric(12, 22, 4, 4, EFI_IFR_DISPLAY_UINT_DEC, 0, 30, 1).End().End();
  // Plain equality around a gray-out.
  F.SuppressIf().EqIdVal(10, 0).GrayOutIf().EqIdVal(10, 1);
  // The Ends close the one-of, the gray-out and the suppress. Q10 = 0 hides Q13, 1 grays it, and 2
  // leaves it shown.
  F.OneOf(13, 23, 10, 1, 0, 1).Option(30, 0, 0, 0).Option(31, 1, 0, 0).End().End().End();
  // Never true: Q13 has no option 15.
  F.GrayOutIf().EqIdVal(13, 15, true).Not().End();
  // Byte 10, where Q13 lives, is 0 in all records of these tests, so the equality is false, NOT
  // makes it true and Q14 is grayed.
  F.Numeric(14, 24, 12, 1, EFI_IFR_DISPLAY_UINT_HEX, 0, 255, 0).End().End();
  // The hidden questions.
  F.DisableIf().True();
  // Q100 and Q101 are declared after the conditions that read them, and inside a scope that hides
  // them. Their stored values must still be found, so the evaluator can depend neither on
  // declaration order nor on visibility.
  F.Numeric(100, 0, VISIBLE, 1, EFI_IFR_DISPLAY_UINT_DEC, 0, 255, 0).End();
  F.Numeric(101, 0, CORES, 1, EFI_IFR_DISPLAY_UINT_DEC, 0, 255, 0).End();
  F.End();
  F.End().End();
  return F;
}

// Bytes not listed stay zero. Offsets are not checked and must be below RECORD_SIZE; a wider field
// has to be given byte by byte.
std::vector<UINT8> Record(std::initializer_list<std::pair<size_t, UINT8>> Bytes) {
  std::vector<UINT8> R(RECORD_SIZE, 0);
  for (auto [Offset, Value] : Bytes) {
    R[Offset] = Value;
  }
  return R;
}

// An unknown id fails the test but does not stop it: the fallback state avoids a null dereference
// and lets the remaining questions be checked.
ITEM_STATE StateOf(const PAGE_EVALUATION &E, EFI_QUESTION_ID Id) {
  const auto *S = E.FindQuestion(Id);
  EXPECT_NE(S, nullptr) << "question " << Id;
  return S != nullptr ? S->State : ITEM_STATE::Shown;
}

TEST(ConditionEval, ConditionShapesFollowTheRecord) {
  IFR_DECODE Forms = hostifr::DecodeFormPackage(ConditionForm().Package());
  ASSERT_TRUE(Forms.Ok());
  constexpr ITEM_STATE S = ITEM_STATE::Shown;
  constexpr ITEM_STATE G = ITEM_STATE::Grayed;
  constexpr ITEM_STATE H = ITEM_STATE::Hidden;
  struct CASE {
    const char *Name;
    std::vector<UINT8> Record;
    // Only the listed questions are compared, so a case can leave out those it is not about.
    std::map<EFI_QUESTION_ID, ITEM_STATE> Expected;
  };
  // The gate tests for exactly 1, which is why a visibility byte of 2 hides Q10. The count of 255
  // must compare as unsigned; read as a signed byte it would be -1 and hide Q12.
  const CASE Cases[] = {
      {"all zero", Record({}), {{10, H}, {11, H}, {12, H}, {13, H}, {14, G}, {100, H}, {101, H}}},
      {"gate open, parent choice 2, three cores",
       Record({{VISIBLE, 1}, {MODE, 2}, {CORES, 3}}),
       {{10, S}, {11, S}, {12, S}, {13, S}, {14, G}}},
      {"visibility byte 2 hides like 0", Record({{VISIBLE, 2}, {MODE, 2}}), {{10, H}, {11, H}}},
      {"parent choice 1: child hidden, nested gray-out holds",
       Record({{VISIBLE, 1}, {MODE, 1}, {CORES, 2}}),
       {{10, S}, {11, H}, {12, H}, {13, G}}},
      {"count far above the row", Record({{CORES, 255}}), {{12, S}}},
  };
  for (const CASE &C : Cases) {
    PAGE_EVALUATION E = EvaluatePage(Forms, C.Record);
    EXPECT_TRUE(E.Errors.empty()) << C.Name;
    for (auto [Id, State] : C.Expected) {
      EXPECT_EQ(StateOf(E, Id), State) << C.Name << ": question " << Id;
    }
  }
}

// With only MODE set to 1, Q13 is grayed but not hidden, while Q11 and Q12 are hidden because Q100
// and Q101 are zero. Conditions are keyed by opcode index, the same index that Enclosing, HiddenBy
// and GrayedBy hold.
TEST(ConditionEval, VerdictNamesTheConditionsThatHold) {
  IFR_DECODE Forms = hostifr::DecodeFormPackage(ConditionForm().Package());
  PAGE_EVALUATION E = EvaluatePage(Forms, Record({{MODE, 1}}));
  const auto *Q13 = E.FindQuestion(13);
  ASSERT_NE(Q13, nullptr);
  // Enclosing runs from the outermost condition inward.
  ASSERT_EQ(Q13->Enclosing.size(), 2u);
  EXPECT_EQ(Forms.Opcodes[Q13->Enclosing[0]].OpCode, EFI_IFR_SUPPRESS_IF_OP);
  EXPECT_EQ(Forms.Opcodes[Q13->Enclosing[1]].OpCode, EFI_IFR_GRAY_OUT_IF_OP);
  EXPECT_TRUE(Q13->HiddenBy.empty());
  ASSERT_EQ(Q13->GrayedBy.size(), 1u);
  EXPECT_EQ(Q13->GrayedBy[0], Q13->Enclosing[1]);
  EXPECT_TRUE(Q13->ReadOnly);

  const auto *Q12 = E.FindQuestion(12);
  ASSERT_EQ(Q12->HiddenBy.size(), 1u);
  const auto &Count = E.Conditions.at(Q12->HiddenBy[0]);
  EXPECT_TRUE(Count.Holds);
  // Only question reads count as inputs; the constant 3 does not.
  ASSERT_EQ(Count.Inputs.size(), 1u);
  EXPECT_EQ(Count.Inputs[0].QuestionId, 101);
  EXPECT_EQ(Count.Inputs[0].Value, 0u);
  EXPECT_EQ(hostifr::FormatExpression(Forms, Count), "NOT (Q101 >= 3)");

  const auto &Pair = E.Conditions.at(E.FindQuestion(11)->Enclosing[0]);
  EXPECT_EQ(hostifr::FormatExpression(Forms, Pair), "NOT (Q100 == 1) OR NOT (Q10 == 2)");
  EXPECT_EQ(Pair.Expression.size(), 5u);  // END of the expression scope is not part of it
  const auto &Disable = E.Conditions.at(E.FindQuestion(100)->Enclosing[0]);
  EXPECT_EQ(hostifr::FormatExpression(Forms, Disable), "TRUE");
}

TEST(ConditionEval, ExpressionsThatCannotBeEvaluated) {
  struct CASE {
    const char *Name;
    IFR Condition;  // condition opcode and expression, scope left open
    const char *Error;
  };
  // Builds a condition fragment in place, so that each table row holds its own opcodes.
  auto Make = [](auto Build) {
    IFR F;
    Build(F);
    return F;
  };
  const CASE Cases[] = {
      {"unknown question", Make([](IFR &F) { F.SuppressIf().EqIdVal(77, 1); }),
       "not in the package"},
      {"question without storage", Make([](IFR &F) { F.SuppressIf().EqIdVal(5, 1); }),
       "has no value storage"},
      {"question past the record", Make([](IFR &F) { F.SuppressIf().EqIdVal(6, 1); }),
       "reaches past the record"},
      {"question of another store", Make([](IFR &F) { F.SuppressIf().EqIdVal(7, 1); }),
       "not stored in the record's varstore"},
      {"empty stack", Make([](IFR &F) { F.SuppressIf().Not(); }), "value stack is empty"},
      {"number as result", Make([](IFR &F) { F.SuppressIf().Uint8(1); }), "not a boolean"},
      {"two results", Make([](IFR &F) { F.SuppressIf().True(true).True().End(); }),
       "leaves 2 values"},
      {"NOT of a number", Make([](IFR &F) { F.SuppressIf().Uint8(1, true).Not().End(); }),
       "operand is not a boolean"},
      {"comparison of boolean and number",
       Make([](IFR &F) { F.SuppressIf().True(true).Uint8(1).GreaterEqual().End(); }),
       "different or unordered types"},
      {"opcode not evaluated", Make([](IFR &F) {
         F.SuppressIf().Uint8(1, true).Uint8(2).Op(EFI_IFR_ADD_OP, ifrfixture::BYTES()).End();
       }),
       "does not implement"},
      {"no expression", Make([](IFR &F) { F.SuppressIf(); }), "has no expression"},
      {"no scope", Make([](IFR &F) { F.Op(EFI_IFR_SUPPRESS_IF_OP, ifrfixture::BYTES()).True(); }),
       "opens no scope"},
  };
  for (const CASE &C : Cases) {
    IFR F;
    F.FormSet(2, 3).VarStore(ifrfixture::FIXTURE_VARSTORE, 4, "REC").Form(1, 4);
    F.Ref(5, 6, 1);
    // Four bytes from offset 2 end at 6, beyond the 4-byte record used here.
    F.Numeric(6, 0, 2, 4, EFI_IFR_DISPLAY_UINT_DEC, 0, 1, 0).End();
    // Written out by hand to give question 7 the varstore id 0x1234, which the form set does not
    // declare.
    F.Op(EFI_IFR_NUMERIC_OP,
         ifrfixture::BYTES().U16(0).U16(0).U16(7).U16(0x1234).U16(0).U8(0).U8(0).U8(0).U8(1).U8(0),
         true)
        .End();
    F.Append(C.Condition.Data);
    F.Subtitle(9);
    // The second byte of an opcode header carries the scope bit. Where the condition opens no
    // scope, an extra End would close the form instead.
    bool Scoped = C.Condition.Data.size() > 1 && (C.Condition.Data[1] & EFI_IFR_SCOPE_BIT) != 0;
    if (Scoped) {
      F.End();
    }
    F.End().End();
    IFR_DECODE Forms = hostifr::DecodeFormPackage(F.Package());
    // Decoding must succeed, since these faults belong to evaluation and not to the package
    // structure.
    ASSERT_TRUE(Forms.Ok()) << C.Name;
    PAGE_EVALUATION E = EvaluatePage(Forms, std::vector<UINT8>(4, 0));
    const hostifr::CONDITION_VALUE *Found = nullptr;
    // The form has a single condition, so the last entry visited is the one under test.
    for (const auto &[Index, Value] : E.Conditions) {
      Found = &Value;
    }
    ASSERT_NE(Found, nullptr) << C.Name;
    EXPECT_NE(Found->Error.find(C.Error), std::string::npos) << C.Name << ": " << Found->Error;
    EXPECT_FALSE(Found->Holds) << C.Name;
    // The subtitle behind the failed condition stays shown and carries the failure.
    const auto &Subtitle = E.Statements.back();
    EXPECT_EQ(Forms.Opcodes[Subtitle.OpcodeIndex].OpCode, EFI_IFR_SUBTITLE_OP);
    EXPECT_EQ(Subtitle.State, ITEM_STATE::Shown) << C.Name;
    // Without a scope the subtitle is not inside the condition, so it carries no failure.
    EXPECT_EQ(Subtitle.ConditionError, Scoped) << C.Name;
  }
}

TEST(ConditionEval, DuplicateQuestionIdsAreReported) {
  IFR F;
  F.FormSet(2, 3).VarStore(ifrfixture::FIXTURE_VARSTORE, 4, "REC").Form(1, 4);
  F.Numeric(6, 0, 0, 1, EFI_IFR_DISPLAY_UINT_DEC, 0, 1, 0).End();
  F.Numeric(6, 0, 1, 1, EFI_IFR_DISPLAY_UINT_DEC, 0, 1, 0).End();
  F.End().End();
  PAGE_EVALUATION E = EvaluatePage(hostifr::DecodeFormPackage(F.Package()), std::vector<UINT8>(4));
  // Only the second declaration is reported, although the two questions use different offsets.
  ASSERT_EQ(E.Errors.size(), 1u);
  EXPECT_NE(E.Errors[0].Message.find("question id 6 is used a second time"), std::string::npos);
}

}  // namespace
