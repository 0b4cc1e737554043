// The derivation of hidden questions on small sets of conditions, apart from the catalogue:
// which bytes get one, with which id, and which condition terms are refused. The unread
// visibility bytes VttFormVisible and VppFormVisible stand in for new bytes; none of them
// has a fixed pair.
#include <gtest/gtest.h>

#include <vector>

#include "setup/PageCatalogue.h"

namespace {

using namespace krxpage;

std::vector<KRX_HIDDEN_QUESTION> DerivedFor(std::initializer_list<KRX_CONDITION> Conditions) {
  KRX_DERIVED_READS Reads{};
  for (const KRX_CONDITION &Condition : Conditions) {
    MarkDerivedReads(Reads, Condition);
  }
  std::vector<KRX_HIDDEN_QUESTION> Rows;
  const UINTN Count = VisitDerivedHiddenQuestions(
      Reads, [&Rows](const KRX_HIDDEN_QUESTION &Row) { Rows.push_back(Row); });
  EXPECT_EQ(Count, Rows.size());
  return Rows;
}

constexpr UINT16 VTT = KRX_OFFSET_OF(VttFormVisible);
constexpr UINT16 VPP = KRX_OFFSET_OF(VppFormVisible);
static_assert(VTT < VPP);

TEST(HiddenQuestionList, ANewVisibilityByteGetsOneQuestionWithTheIdItsConditionsRead) {
  const KRX_CONDITION ReadsVpp = ShownWhile(KRX_VISIBLE(VppFormVisible));
  const std::vector<KRX_HIDDEN_QUESTION> Rows = DerivedFor({
      ReadsVpp,
      ShownWhile(QuestionIs(165, 1), KRX_VISIBLE(VppFormVisible)),
      GrayedUnless(KRX_VISIBLE(VttFormVisible)),
      ShownWhile(KRX_VISIBLE(NpsCtrlVisible)),
      ShownWhileAtLeast(KRX_GLIDEMARK_CORE_COUNT_QUESTION, 4),
  });
  // Vpp once however often it is read, in record order after Vtt; the bytes with a fixed
  // pair and the ordinary questions get none.
  ASSERT_EQ(Rows.size(), 2u);
  EXPECT_EQ(Rows[0].VarOffset, VTT);
  EXPECT_EQ(Rows[1].VarOffset, VPP);
  EXPECT_EQ(Rows[0].Id, KRX_DERIVED_HIDDEN_QUESTION_BASE + VTT);
  EXPECT_EQ(Rows[1].Id, KRX_DERIVED_HIDDEN_QUESTION_BASE + VPP);
  EXPECT_EQ(Rows[1].Id, ReadsVpp.Terms[0].QuestionId);
}

TEST(HiddenQuestionList, NoConditionReadsNoDerivedQuestion) {
  EXPECT_TRUE(DerivedFor({}).empty());
  EXPECT_TRUE(DerivedFor({ShownWhile(QuestionIs(165, 1)), NEVER_SHOWN}).empty());
}

// A typed id in the derived range that exposes no visibility byte is refused at build time.
TEST(HiddenQuestionList, AStrayDerivedIdIsNamed) {
  const EFI_QUESTION_ID OfFixedByte = DerivedHiddenQuestionId(KRX_OFFSET_OF(NpsCtrlVisible));
  const EFI_QUESTION_ID OfSetting = DerivedHiddenQuestionId(KRX_OFFSET_OF(MemTimingTclDdr4));
  const EFI_QUESTION_ID OfNewByte = DerivedHiddenQuestionId(VPP);
  const struct {
    const char *Name;
    KRX_CONDITION Condition;
    EFI_QUESTION_ID Stray;
  } CASES[] = {
      {"a new visibility byte", ShownWhile(QuestionIs(OfNewByte, 1)), 0},
      {"an ordinary question", ShownWhile(QuestionIs(165, 1)), 0},
      {"a byte with a fixed pair", ShownWhile(QuestionIs(OfFixedByte, 1)), OfFixedByte},
      {"a setting", ShownWhile(QuestionIs(165, 1), QuestionIs(OfSetting, 1)), OfSetting},
  };
  for (const auto &Case : CASES) {
    EXPECT_EQ(StrayDerivedId(Case.Condition), Case.Stray) << Case.Name;
  }
}

}  // namespace
