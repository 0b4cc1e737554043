// What the browser shows of the built-in page, worked out by the host evaluator from the
// encoded form package (never from the catalogue tables it was built from): the Vantorr and
// Glidemark gates, the per-core rows, the read-only questions, the navigation tree with every
// gate open, visibility bytes other than 1, and the page after the start on every built-in
// board.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "harness/DriverStart.h"
#include "pagereaders/ConditionEval.h"
#include "pagereaders/PageView.h"
#include "settings/SetupData.h"
#include "setup/HiddenQuestionList.h"
#include "setup/Packages.h"
#include "sim/Sim.h"

namespace {

using hostifr::ITEM_STATE;
using hostifr::PAGE_EVALUATION;

// The hidden questions, from the catalogue's table; one of them holds a count, not a
// visibility byte.
std::vector<EFI_QUESTION_ID> HiddenQuestionIds() {
  std::vector<EFI_QUESTION_ID> Ids;
  for (const krxpage::KRX_HIDDEN_QUESTION &Hidden : krxpage::HIDDEN_QUESTIONS) {
    Ids.push_back(Hidden.Id);
  }
  return Ids;
}
constexpr EFI_QUESTION_ID GLIDEMARK_CORE_COUNT = krxpage::KRX_GLIDEMARK_CORE_COUNT_QUESTION;
constexpr EFI_QUESTION_ID ALL_CORE_SIGN_VISIBLE =
    krxpage::HiddenQuestionFor(KRX_OFFSET_OF(AllCoreGlidemarkSignVisible));

std::span<const UINT8> Carried(const UINT8 *Package) {
  return {Package + KRX_PACKAGE_PREFIX_SIZE,
          PackageLengthPrefix(Package) - KRX_PACKAGE_PREFIX_SIZE};
}

const hostifr::IFR_DECODE &Forms() {
  static const hostifr::IFR_DECODE DECODED = hostifr::DecodeFormPackage(Carried(KRX_FORM_PACKAGE));
  return DECODED;
}

bool IsHidden(EFI_QUESTION_ID Id) {
  const std::vector<EFI_QUESTION_ID> Ids = HiddenQuestionIds();
  return std::find(Ids.begin(), Ids.end(), Id) != Ids.end();
}

// Question id -> its opcode in the encoded package.
const hostifr::IFR_OPCODE &Question(EFI_QUESTION_ID Id) {
  static const std::map<EFI_QUESTION_ID, size_t> INDEX = [] {
    std::map<EFI_QUESTION_ID, size_t> M;
    for (size_t I = 0; I < Forms().Opcodes.size(); I++) {
      if (Forms().Opcodes[I].IsQuestion) {
        M.emplace(Forms().Opcodes[I].QuestionId, I);
      }
    }
    return M;
  }();
  return Forms().Opcodes.at(INDEX.at(Id));
}

// A record addressed through the questions' own var offsets and widths.
class RECORD {
 public:
  RECORD() : Bytes(KRX_SETUP_DATA_SIZE, 0) {}
  explicit RECORD(std::vector<UINT8> Data) : Bytes(std::move(Data)) {}

  RECORD &Set(EFI_QUESTION_ID Id, UINT64 Value) {
    const hostifr::IFR_OPCODE &Q = Question(Id);
    for (size_t I = 0; I < Q.Width; I++) {
      Bytes.at(Q.VarOffset + I) = static_cast<UINT8>(Value >> (8 * I));
    }
    return *this;
  }
  // Every visibility byte the hidden questions expose.
  RECORD &AllVisible(UINT8 Value) {
    for (EFI_QUESTION_ID Id : HiddenQuestionIds()) {
      if (Id != GLIDEMARK_CORE_COUNT) {
        Set(Id, Value);
      }
    }
    return *this;
  }
  PAGE_EVALUATION Evaluate() const { return hostifr::EvaluatePage(Forms(), Bytes); }

  std::vector<UINT8> Bytes;
};

// Every gate open and every parent choice made that shows its children; GlidemarkMode picks
// the all-core (1) or the per-core (2) questions.
RECORD OpenRecord(UINT8 GlidemarkMode) {
  RECORD R;
  R.AllVisible(1).Set(GLIDEMARK_CORE_COUNT, 64);
  const std::pair<EFI_QUESTION_ID, UINT64> Choices[] = {
      {225, 2},  {226, 2}, {232, 1}, {237, 1}, {32, GlidemarkMode},
      {165, 1},  {173, 1}, {177, 1}, {181, 1}, {183, 1},
      {185, 1},  {187, 1}, {189, 1}, {191, 1}, {193, 1},
      {211, 1},  {215, 1}, {220, 1}, {243, 1}, {245, 1},
      {2001, 1}, {18, 1},  {242, 1}, {248, 0},
  };
  for (auto [Id, Value] : Choices) {
    R.Set(Id, Value);
  }
  return R;
}

ITEM_STATE State(const PAGE_EVALUATION &E, EFI_QUESTION_ID Id) {
  const hostifr::STATEMENT_STATE *S = E.FindQuestion(Id);
  EXPECT_NE(S, nullptr) << "question " << Id;
  return S != nullptr ? S->State : ITEM_STATE::Hidden;
}

bool Shown(const PAGE_EVALUATION &E, EFI_QUESTION_ID Id) {
  return State(E, Id) != ITEM_STATE::Hidden;
}

std::set<EFI_QUESTION_ID> AllQuestionIds() {
  std::set<EFI_QUESTION_ID> Ids;
  for (const auto &Op : Forms().Opcodes) {
    if (Op.IsQuestion) {
      Ids.insert(Op.QuestionId);
    }
  }
  return Ids;
}

TEST(SetupPageVisibility, EncodedPackageDecodesCleanly) {
  ASSERT_TRUE(Forms().Ok());
  EXPECT_EQ(Forms().PackageLength, PackageLengthPrefix(KRX_FORM_PACKAGE) - KRX_PACKAGE_PREFIX_SIZE);
  PAGE_EVALUATION E = RECORD().Evaluate();
  EXPECT_TRUE(E.Errors.empty());
  for (const auto &[Index, C] : E.Conditions) {
    EXPECT_TRUE(C.Error.empty()) << "condition at offset " << Forms().Opcodes[Index].Offset << ": "
                                 << C.Error;
  }
}

TEST(SetupPageVisibility, EveryGateOpenShowsEveryQuestion) {
  for (UINT8 Mode : {1, 2}) {
    PAGE_EVALUATION E = OpenRecord(Mode).Evaluate();
    for (EFI_QUESTION_ID Id : AllQuestionIds()) {
      ITEM_STATE Expected = ITEM_STATE::Shown;
      if (IsHidden(Id) || (Mode == 2 && (Id == 33 || Id == 34)) ||
          (Mode == 1 && Id >= 35 && Id <= 162)) {
        Expected = ITEM_STATE::Hidden;
      } else if (Id == 16 || Id == 17) {
        Expected = ITEM_STATE::Grayed;
      }
      EXPECT_EQ(State(E, Id), Expected) << "question " << Id << ", Glidemark mode " << int(Mode);
    }
  }
}

TEST(SetupPageVisibility, NavigationTreeWithEveryGateOpen) {
  hostifr::STRING_DECODE Strings = hostifr::DecodeStringPackage(Carried(KRX_STRING_PACKAGE));
  hostifr::PAGE_VIEW Page = hostifr::BuildPageView(Forms(), Strings, OpenRecord(2).Bytes, {});
  EXPECT_TRUE(Page.Errors.empty());
  std::vector<EFI_FORM_ID> Order;
  for (const auto &F : Page.Forms) {
    Order.push_back(F.FormId);
    EXPECT_TRUE(F.Reachable) << "form " << F.FormId;
  }
  const std::vector<EFI_FORM_ID> Expected = {11, 12, 14, 25, 34, 15, 26, 28, 29, 32, 30, 31, 27,
                                             35, 16, 39, 36, 18, 19, 20, 21, 33, 37, 38, 13};
  EXPECT_EQ(Order, Expected);
}

TEST(SetupPageVisibility, VantorrPageOnlyInAdvancedMode) {
  std::vector<EFI_QUESTION_ID> Dependent = {226, 227, 228, 229, 230, 231, 232, 233, 234, 235,
                                            236, 237, 238, 239, 240, 32,  33,  35,  36};
  for (UINT64 Mode : {15, 0, 1, 2, 3}) {
    PAGE_EVALUATION E = OpenRecord(1).Set(225, Mode).Evaluate();
    EXPECT_TRUE(Shown(E, 225));
    for (EFI_QUESTION_ID Id : Dependent) {
      bool Expected = Mode == 2 && !(Id == 35 || Id == 36);
      EXPECT_EQ(Shown(E, Id), Expected) << "question " << Id << " with question 225 = " << Mode;
    }
  }
  // The limits need "Manual" limits, the scalar and the thermal limit their own choices.
  const struct {
    EFI_QUESTION_ID Parent;
    UINT64 Value;
    std::vector<EFI_QUESTION_ID> Children;
  } Parents[] = {
      {226, 1, {227, 228, 229, 230, 231}},
      {226, 15, {227, 228, 229, 230, 231}},
      {232, 15, {233}},
      {237, 0, {238}},
  };
  for (const auto &P : Parents) {
    PAGE_EVALUATION E = OpenRecord(1).Set(P.Parent, P.Value).Evaluate();
    EXPECT_TRUE(Shown(E, P.Parent));
    for (EFI_QUESTION_ID Id : P.Children) {
      EXPECT_FALSE(Shown(E, Id)) << "question " << Id << " with " << P.Parent << " = " << P.Value;
    }
  }
}

TEST(SetupPageVisibility, PerCoreGlidemarkRowsFollowTheCoreCount) {
  for (UINT64 Count : {0, 1, 2, 17, 63, 64, 65, 255}) {
    PAGE_EVALUATION E = OpenRecord(2).Set(GLIDEMARK_CORE_COUNT, Count).Evaluate();
    for (UINT64 Core = 0; Core < 64; Core++) {
      bool Expected = Core < Count;
      auto Sign = static_cast<EFI_QUESTION_ID>(35 + 2 * Core);
      EXPECT_EQ(Shown(E, Sign), Expected) << "core " << Core << ", count " << Count;
      EXPECT_EQ(Shown(E, Sign + 1), Expected) << "core " << Core << ", count " << Count;
    }
  }
  // "All Cores" mode, or Vantorr not Advanced, shows no row at any count.
  for (auto [Id, Value] : {std::pair<EFI_QUESTION_ID, UINT64>{32, 1}, {32, 0}, {225, 1}}) {
    PAGE_EVALUATION E = OpenRecord(2).Set(Id, Value).Evaluate();
    for (EFI_QUESTION_ID Row = 35; Row <= 162; Row++) {
      EXPECT_FALSE(Shown(E, Row)) << "question " << Row << " with " << Id << " = " << Value;
    }
  }
}

// The gray-out of questions 16 and 17 tests their control question against 15, which the
// control offers as no option: whatever a user can choose leaves the readings read-only.
std::vector<UINT64> OptionValues(EFI_QUESTION_ID Id) {
  std::vector<UINT64> Values;
  const auto &Ops = Forms().Opcodes;
  size_t Index = static_cast<size_t>(&Question(Id) - Ops.data());
  for (size_t I = Index + 1; I < Ops.size() && Ops[I].Parent == Index; I++) {
    if (Ops[I].OpCode == EFI_IFR_ONE_OF_OPTION_OP) {
      Values.push_back(Ops[I].Value);
    }
  }
  return Values;
}

TEST(SetupPageVisibility, VddioAndVttReadingsAreAlwaysReadOnly) {
  const std::pair<EFI_QUESTION_ID, EFI_QUESTION_ID> Readings[] = {{16, 2001}, {17, 18}};
  for (auto [Reading, Control] : Readings) {
    std::vector<UINT64> Options = OptionValues(Control);
    ASSERT_FALSE(Options.empty());
    for (UINT64 Value : Options) {
      PAGE_EVALUATION E = OpenRecord(1).Set(Control, Value).Evaluate();
      const hostifr::STATEMENT_STATE *S = E.FindQuestion(Reading);
      ASSERT_NE(S, nullptr);
      EXPECT_EQ(S->State, ITEM_STATE::Grayed)
          << "question " << Reading << ", " << Control << " = " << Value;
      EXPECT_TRUE(S->ReadOnly);
    }
  }
}

TEST(SetupPageVisibility, GrayedAndHiddenByParentValues) {
  const struct {
    EFI_QUESTION_ID Parent;
    UINT64 Value;
    EFI_QUESTION_ID Child;
    ITEM_STATE Expected;
  } Cases[] = {
      {242, 0, 241, ITEM_STATE::Grayed},   {242, 1, 241, ITEM_STATE::Shown},
      {248, 1, 249, ITEM_STATE::Grayed},   {248, 0, 249, ITEM_STATE::Shown},
      {2001, 0, 2002, ITEM_STATE::Hidden}, {2001, 2, 2002, ITEM_STATE::Shown},
      {18, 0, 19, ITEM_STATE::Hidden},     {165, 255, 167, ITEM_STATE::Hidden},
      {165, 255, 166, ITEM_STATE::Shown},  {173, 0, 174, ITEM_STATE::Hidden},
      {211, 255, 214, ITEM_STATE::Hidden}, {215, 255, 219, ITEM_STATE::Hidden},
      {220, 255, 223, ITEM_STATE::Hidden}, {243, 0, 244, ITEM_STATE::Hidden},
      {245, 0, 247, ITEM_STATE::Hidden},
  };
  for (const auto &C : Cases) {
    PAGE_EVALUATION E = OpenRecord(1).Set(C.Parent, C.Value).Evaluate();
    EXPECT_EQ(State(E, C.Child), C.Expected)
        << "question " << C.Child << " with " << C.Parent << " = " << C.Value;
  }
}

// A visibility byte holding anything but 1 hides what it gates: for each hidden question,
// every statement under a condition that reads it is shown with the byte at 1 and hidden at
// 0, 2 and 255.
TEST(SetupPageVisibility, VisibilityByteOtherThanOneHidesItsItems) {
  for (EFI_QUESTION_ID Hidden : HiddenQuestionIds()) {
    if (Hidden == GLIDEMARK_CORE_COUNT) {
      continue;
    }
    RECORD Open = OpenRecord(Hidden == ALL_CORE_SIGN_VISIBLE ? 1 : 2);  // it needs mode 1
    PAGE_EVALUATION Before = Open.Evaluate();
    std::vector<size_t> Gated;
    for (const auto &S : Before.Statements) {
      for (size_t C : S.Enclosing) {
        for (const auto &In : Before.Conditions.at(C).Inputs) {
          if (In.QuestionId == Hidden) {
            Gated.push_back(S.OpcodeIndex);
          }
        }
      }
    }
    ASSERT_FALSE(Gated.empty()) << "no condition reads hidden question " << Hidden;
    for (size_t Index : Gated) {
      EXPECT_NE(Before.FindStatement(Index)->State, ITEM_STATE::Hidden)
          << "hidden question " << Hidden << ", statement at offset "
          << Forms().Opcodes[Index].Offset;
    }
    for (UINT8 Value : {0, 2, 255}) {
      PAGE_EVALUATION After = RECORD(Open).Set(Hidden, Value).Evaluate();
      for (size_t Index : Gated) {
        EXPECT_EQ(After.FindStatement(Index)->State, ITEM_STATE::Hidden)
            << "hidden question " << Hidden << " = " << int(Value) << ", statement at offset "
            << Forms().Opcodes[Index].Offset;
      }
    }
  }
}

// The record each built-in board stores at its start, and the page it gives.
TEST(SetupPageVisibility, EveryBoardAfterItsStart) {
  EXPECT_EQ(Question(163).VarOffset, Question(164).VarOffset);
  EXPECT_EQ(Question(2003).VarOffset, Question(2004).VarOffset);
  size_t Published = 0;
  for (const std::string &Name : sim::BuiltinBoardNames()) {
    sim::PLATFORM P(*sim::FindBuiltinBoard(Name));
    if (EFI_ERROR(sim::StartDriver(P))) {
      continue;
    }
    const sim::VARIABLE *Stored =
        P.Variables().Find(KRX_SETUP_VARIABLE_NAME, KRX_SETUP_VARIABLE_GUID);
    ASSERT_NE(Stored, nullptr) << Name;
    Published++;
    // The visibility bytes decide; the settings may hold anything, so try the choices that
    // show most.
    for (UINT8 Mode : {1, 2}) {
      RECORD R(Stored->Data);
      for (auto [Id, Value] : {std::pair<EFI_QUESTION_ID, UINT64>{225, 2}, {32, Mode}}) {
        R.Set(Id, Value);
      }
      PAGE_EVALUATION E = R.Evaluate();
      EXPECT_FALSE(Shown(E, 163) && Shown(E, 164)) << Name;
      EXPECT_FALSE(Shown(E, 2003) && Shown(E, 2004)) << Name;
      EXPECT_FALSE(Shown(E, 3)) << Name << ": link \"Manual CPU Overclocking\"";
      EXPECT_FALSE(Shown(E, 13)) << Name << ": link \"Onboard Voltage Controls\"";
      EXPECT_EQ(State(E, 16), ITEM_STATE::Grayed) << Name;
      EXPECT_EQ(State(E, 17), ITEM_STATE::Grayed) << Name;
    }
  }
  EXPECT_GT(Published, 0u);
}

}  // namespace
