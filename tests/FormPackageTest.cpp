// The carried form package, read back opcode by opcode: its size and opcode counts, the form
// set prologue, the forms and their content in order, every question's storage, flags,
// options and defaults against the question catalogue and against the field offsets of the
// settings record, the condition encoding, the hidden questions, links and labels.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "settings/SetupFields.h"
#include "setup/PageCatalogue.h"
#include "tests/PageQuestions.h"
#include "tests/SetupPackageReader.h"

namespace {

using namespace krxpage;
using setuptest::NO_PARENT;
using setuptest::OPCODE;

// The package is parsed once, on first use, and kept for the whole run, so the references and
// opcode indexes that the helpers hand out stay valid across tests.
const setuptest::FORM_PACKAGE &Package() {
  static const setuptest::FORM_PACKAGE READ = setuptest::ReadFormPackage(KRX_FORM_PACKAGE);
  return READ;
}

// The indexes that pass between the helpers below, OPCODE::Parent among them, are positions in
// this list, which is in package order.
const std::vector<OPCODE> &Ops() {
  return Package().Opcodes;
}

// Links count as questions because a REF opcode has the same question header, with an id of its
// own, as a one-of or a numeric.
bool IsQuestionOpcode(UINT8 OpCode) {
  return OpCode == EFI_IFR_ONE_OF_OP || OpCode == EFI_IFR_NUMERIC_OP || OpCode == EFI_IFR_REF_OP;
}

// Each of these opens a scope that begins with the condition's expression and goes on with the
// statements it governs.
bool IsConditionOpcode(UINT8 OpCode) {
  return OpCode == EFI_IFR_SUPPRESS_IF_OP || OpCode == EFI_IFR_GRAY_OUT_IF_OP ||
         OpCode == EFI_IFR_DISABLE_IF_OP;
}

// Lists the operators that the page's conditions use. An operator missing here would be taken for
// a statement by IsStatement and would fail the scope test, so a new kind of expression has to be
// added here first.
bool IsExpressionOpcode(UINT8 OpCode) {
  switch (OpCode) {
    case EFI_IFR_EQ_ID_VAL_OP:
    case EFI_IFR_NOT_OP:
    case EFI_IFR_OR_OP:
    case EFI_IFR_QUESTION_REF1_OP:
    case EFI_IFR_UINT8_OP:
    case EFI_IFR_GREATER_EQUAL_OP:
    case EFI_IFR_TRUE_OP:
      return true;
    default:
      return false;
  }
}

// Question header fields (the header follows the two-byte opcode header).
EFI_STRING_ID PromptOf(const OPCODE &Op) {
  return Op.U16(2);
}
EFI_STRING_ID HelpOf(const OPCODE &Op) {
  return Op.U16(4);
}
EFI_QUESTION_ID QuestionIdOf(const OPCODE &Op) {
  return Op.U16(6);
}
EFI_VARSTORE_ID VarStoreOf(const OPCODE &Op) {
  return Op.U16(8);
}
// Byte offset of the question's value within the record. Links have no value there and carry
// 0xFFFF instead.
UINT16 VarOffsetOf(const OPCODE &Op) {
  return Op.U16(10);
}
// The last byte of the question header. What follows from byte 13 on depends on the opcode: flags
// and bounds for a one-of or numeric, the target form for a link.
UINT8 QuestionFlagsOf(const OPCODE &Op) {
  return Op.U8(12);
}

// Index of the question opcode with id Id; NO_PARENT when absent.
size_t FindQuestionOpcode(EFI_QUESTION_ID Id) {
  for (size_t I = 0; I < Ops().size(); I++) {
    if (IsQuestionOpcode(Ops()[I].OpCode) && QuestionIdOf(Ops()[I]) == Id) {
      return I;
    }
  }
  return NO_PARENT;
}

// The opcodes whose scope parent is Index, in package order (its END excluded).
std::vector<size_t> ChildrenOf(size_t Index) {
  std::vector<size_t> Children;
  for (size_t I = Index + 1; I < Ops().size(); I++) {
    if (Ops()[I].Parent == Index) {
      // An END has as its parent the opener it closes, so the first END with this parent marks the
      // end of the scope.
      if (Ops()[I].OpCode == EFI_IFR_END_OP) {
        break;
      }
      Children.push_back(I);
    }
  }
  return Children;
}

// The expression of the condition at Index: the opcodes from Index + 1 up to (not with) the
// END of the expression's scope, or the single opcode when it opens none.
std::vector<size_t> ExpressionOf(size_t Index) {
  size_t First = Index + 1;
  // The scope bit of the first opcode tells the two forms apart. A lone EQ or TRUE has no scope,
  // while in EQ NOT END the EQ opens one and the result is {EQ, NOT}.
  if (!Ops()[First].Scope) {
    return {First};
  }
  std::vector<size_t> Expression = {First};
  // The further operators open no scopes of their own, so they all have First as their parent and
  // stand next to each other. The loop can stop at the first opcode with another parent.
  for (size_t I = First + 1; I < Ops().size() && Ops()[I].Parent == First; I++) {
    if (Ops()[I].OpCode == EFI_IFR_END_OP) {
      break;
    }
    Expression.push_back(I);
  }
  return Expression;
}

// The condition at Index in the catalogue's terms, or nothing when its expression has none
// of the page's shapes.
std::optional<KRX_CONDITION> DecodeCondition(size_t Index) {
  std::vector<size_t> E = ExpressionOf(Index);
  auto Op = [&](size_t I) { return Ops()[E[I]].OpCode; };
  // An EQ_ID_VAL opcode holds the question id at byte 2 and the value it is compared with at byte
  // 4.
  auto Term = [&](size_t I) { return KRX_TERM{Ops()[E[I]].U16(2), Ops()[E[I]].U16(4)}; };
  // A bare comparison without NOT hides the statements while the term holds.
  if (E.size() == 1 && Op(0) == EFI_IFR_EQ_ID_VAL_OP) {
    return HiddenWhile(Term(0));
  }
  if (E.size() == 1 && Op(0) == EFI_IFR_TRUE_OP) {
    return NEVER_SHOWN;
  }
  // "Not (question >= number)" hides the statements until the question's value reaches the number.
  // It needs its own test because the loop below accepts only expressions that begin with an EQ.
  if (E.size() == 4 && Op(0) == EFI_IFR_QUESTION_REF1_OP && Op(1) == EFI_IFR_UINT8_OP &&
      Op(2) == EFI_IFR_GREATER_EQUAL_OP && Op(3) == EFI_IFR_NOT_OP) {
    return ShownWhileAtLeast(Ops()[E[0]].U16(2), Ops()[E[1]].U8(2));
  }
  // EQ NOT, then EQ NOT OR per further term.
  KRX_CONDITION Condition{KRX_CONDITION_SHAPE::UnlessAll, 0, {}};
  for (size_t I = 0; I < E.size(); Condition.TermCount++) {
    // The first term is EQ NOT, two opcodes. Each later one brings an OR that joins it to those
    // before, so three. Two terms make 5 opcodes; with 6, one is left over where three are needed
    // and the expression is rejected.
    size_t Needed = Condition.TermCount == 0 ? 2 : 3;
    // The order of the tests matters: the term limit protects the write to Terms, and the length
    // test protects the reads of Op(I + 1) and Op(I + 2).
    if (Condition.TermCount == KRX_MAX_TERMS || E.size() - I < Needed ||
        Op(I) != EFI_IFR_EQ_ID_VAL_OP || Op(I + 1) != EFI_IFR_NOT_OP ||
        (Needed == 3 && Op(I + 2) != EFI_IFR_OR_OP)) {
      return std::nullopt;
    }
    Condition.Terms[Condition.TermCount] = Term(I);
    I += Needed;
  }
  return Condition;
}

// A condition as text: "unless q225=2 q32=1" (suppressed unless every term holds),
// "while q2001=0", "at-least q335=4", "always".
std::string Describe(const KRX_CONDITION &Condition) {
  std::string Text;
  switch (Condition.Shape) {
    case KRX_CONDITION_SHAPE::UnlessAll:
      Text = "unless";
      break;
    case KRX_CONDITION_SHAPE::While:
      Text = "while";
      break;
    case KRX_CONDITION_SHAPE::UnlessCount:
      Text = "at-least";
      break;
    case KRX_CONDITION_SHAPE::Always:
      Text = "always";
      break;
    case KRX_CONDITION_SHAPE::None:
      Text = "none";
      break;
  }
  for (UINT8 I = 0; I < Condition.TermCount; I++) {
    Text += " q" + std::to_string(Condition.Terms[I].QuestionId) + "=" +
            std::to_string(Condition.Terms[I].Value);
  }
  return Text;
}

// The conditions around the opcode at Index, innermost first, and the form that holds it.
struct PLACEMENT {
  // Gray-outs begin with "gray " and the other two kinds with "hide ", each followed by the text
  // from Describe.
  std::vector<std::string> Conditions;
  EFI_FORM_ID Form = 0;
};

// Climbs from parent to parent until it meets the form, so scopes outside the form are not listed.
// Form stays 0 if there is no form above the opcode.
PLACEMENT PlacementOf(size_t Index) {
  PLACEMENT Placement;
  for (size_t P = Ops()[Index].Parent; P != NO_PARENT; P = Ops()[P].Parent) {
    if (IsConditionOpcode(Ops()[P].OpCode)) {
      std::optional<KRX_CONDITION> Condition = DecodeCondition(P);
      // Suppress-if and disable-if both become "hide ", so the hidden questions, which stand under
      // a disable-if with TRUE, read "hide always".
      std::string Kind = Ops()[P].OpCode == EFI_IFR_GRAY_OUT_IF_OP ? "gray " : "hide ";
      // An expression that DecodeCondition cannot read becomes "?", which matches no expected text
      // and so fails the comparison instead of passing unnoticed.
      Placement.Conditions.push_back(Kind + (Condition ? Describe(*Condition) : "?"));
    } else if (Ops()[P].OpCode == EFI_IFR_FORM_OP) {
      Placement.Form = Ops()[P].U16(2);
      break;
    } else {
      // An opener that is neither a condition nor a form is recorded as well, so a statement
      // nested where it should not be fails too.
      Placement.Conditions.push_back("other opener");
    }
  }
  return Placement;
}

// ---- Totals ----

// Facts of the page that no question changes: its forms and its gray-out conditions (the
// VDDIO and VTT readouts, the SoC voltage and the NUMA nodes).
constexpr size_t FORM_COUNT = 25;
constexpr size_t GRAY_OUT_COUNT = 4;

// The package's length is what its opcodes add up to, and the prefix carries it.
TEST(FormPackage, LengthIsWhatItsOpcodesAddUpTo) {
  ASSERT_TRUE(Package().Ok);
  EXPECT_EQ(Package().PackageType, EFI_HII_PACKAGE_FORMS);
  // The walk starts with the package header, since the opcodes follow it and the package's length
  // includes it.
  size_t Walked = sizeof(EFI_HII_PACKAGE_HEADER);
  for (const OPCODE &Op : Ops()) {
    Walked += Op.Length;
  }
  EXPECT_EQ(Package().PackageLength, Walked);
  // The length prefix in front of the package counts its own bytes too, hence the added prefix
  // size.
  EXPECT_EQ(Package().Prefix, Package().PackageLength + KRX_PACKAGE_PREFIX_SIZE);
}

TEST(FormPackage, EndsWithTheDisableScopeFormAndFormSetClosing) {
  // Also keeps the unsigned subtractions below from wrapping round.
  ASSERT_GE(Ops().size(), 3u);
  const OPCODE &Last = Ops()[Ops().size() - 1];
  const OPCODE &Second = Ops()[Ops().size() - 2];
  const OPCODE &Third = Ops()[Ops().size() - 3];
  ASSERT_EQ(Third.OpCode, EFI_IFR_END_OP);
  ASSERT_EQ(Second.OpCode, EFI_IFR_END_OP);
  ASSERT_EQ(Last.OpCode, EFI_IFR_END_OP);
  // The hidden questions' scope must be the last thing in form 38, and form 38 the last form: the
  // three final ENDs close the disable scope, the form and the form set, in that order.
  EXPECT_EQ(Ops()[Third.Parent].OpCode, EFI_IFR_DISABLE_IF_OP);
  EXPECT_EQ(Ops()[Second.Parent].OpCode, EFI_IFR_FORM_OP);
  EXPECT_EQ(Ops()[Second.Parent].U16(2), 38);
  // The form set is opcode 0, so this END closes the whole package.
  EXPECT_EQ(Last.Parent, 0u);
}

// ---- Form set ----

TEST(FormPackage, OpensWithTheFormSetClassDefaultStoresAndVarstore) {
  // The six opcodes at fixed places are the form set, its class and subclass, two default stores
  // and the varstore. The label test relies on this and starts its search at opcode 6.
  ASSERT_GE(Ops().size(), 6u);
  const OPCODE &FormSet = Ops()[0];
  ASSERT_EQ(FormSet.OpCode, EFI_IFR_FORM_SET_OP);
  EXPECT_TRUE(FormSet.Scope);
  // 2 header bytes, a 16-byte GUID, two 2-byte string ids, 1 flags byte and one 16-byte class GUID
  // make 39.
  ASSERT_EQ(FormSet.Length, 39);
  EXPECT_TRUE(GuidEquals(
      *reinterpret_cast<const EFI_GUID *>(FormSet.Bytes + 2),
      EFI_GUID{0xE39AC631, 0x48ED, 0x445E, {0x90, 0x42, 0x55, 0xB3, 0x4F, 0x40, 0x58, 0x43}}));
  EXPECT_EQ(FormSet.U16(18), 2);  // "Tavik Overclocking"
  EXPECT_EQ(FormSet.U16(20), 3);  // "Tavik Overclocking Setup Page"
  EXPECT_EQ(FormSet.U8(22), 1);   // one class GUID
  EXPECT_TRUE(GuidEquals(*reinterpret_cast<const EFI_GUID *>(FormSet.Bytes + 23),
                         EFI_HII_PLATFORM_SETUP_FORMSET_GUID));

  struct EXTENSION {
    UINT8 ExtendOpCode;
    UINT16 Value;
  };
  const EXTENSION Extensions[] = {{EFI_IFR_EXTEND_OP_CLASS, 0x0001},
                                  {EFI_IFR_EXTEND_OP_SUBCLASS, EFI_SETUP_APPLICATION_SUBCLASS}};
  for (size_t I = 0; I < 2; I++) {
    const OPCODE &Guid = Ops()[1 + I];
    ASSERT_EQ(Guid.OpCode, EFI_IFR_GUID_OP);
    // 2 header bytes, the 16-byte GUID, the extended opcode at byte 18 and a 2-byte value at byte
    // 19 make 21. The labels have the same layout.
    ASSERT_EQ(Guid.Length, 21);
    EXPECT_FALSE(Guid.Scope);
    EXPECT_TRUE(
        GuidEquals(*reinterpret_cast<const EFI_GUID *>(Guid.Bytes + 2), EFI_IFR_TIANO_GUID));
    EXPECT_EQ(Guid.U8(18), Extensions[I].ExtendOpCode);
    EXPECT_EQ(Guid.U16(19), Extensions[I].Value);
  }

  for (UINT16 DefaultId = 0; DefaultId < 2; DefaultId++) {
    const OPCODE &Store = Ops()[3 + DefaultId];
    ASSERT_EQ(Store.OpCode, EFI_IFR_DEFAULTSTORE_OP);
    EXPECT_EQ(Store.U16(2), 0);  // no name
    EXPECT_EQ(Store.U16(4), DefaultId);
  }

  const OPCODE &VarStore = Ops()[5];
  ASSERT_EQ(VarStore.OpCode, EFI_IFR_VARSTORE_OP);
  // 2 header bytes, a 16-byte GUID, the 2-byte id and size, and the 10 bytes of the name with its
  // terminator make 32.
  ASSERT_EQ(VarStore.Length, 32);
  EXPECT_TRUE(GuidEquals(
      *reinterpret_cast<const EFI_GUID *>(VarStore.Bytes + 2),
      EFI_GUID{0x5ED15DC0, 0xEDEF, 0x4161, {0x91, 0x51, 0x60, 0x14, 0xC4, 0xCC, 0x63, 0x0C}}));
  // The id by which questions refer to this store. The question tests expect the same 0xF000 in
  // each question that has storage.
  EXPECT_EQ(VarStore.U16(18), 0xF000);
  // Must equal the size of the settings record, because the questions' offsets are positions
  // within it.
  EXPECT_EQ(VarStore.U16(20), 1020);
  // The explicit length of 10 brings the terminating zero into the comparison, which a plain C
  // string would leave out.
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(VarStore.Bytes + 22), 10),
            std::string("KRX_SETUP\0", 10));
}

// ---- Forms ----

struct FORM_ROW {
  EFI_FORM_ID Form;
  EFI_STRING_ID Title;
  std::vector<EFI_STRING_ID> Subtitles;
};

// The rows stand in package order, not in order of id: form 39, for instance, lies between 26 and
// 27. A form that moves in the package has to move here too.
const FORM_ROW FORM_ROWS[] = {
    {11, 4, {12}},       {13, 13, {13, 5}},   {12, 2, {2, 5}},     {33, 435, {435, 5}},
    {14, 15, {15, 5}},   {34, 47, {47, 5}},   {15, 53, {53, 5}},   {25, 23, {23, 5}},
    {26, 55, {5, 5}},    {39, 370, {5, 5}},   {27, 347, {5, 5}},   {28, 57, {57, 5}},
    {29, 58, {58, 5}},   {32, 295, {295, 5}}, {30, 59, {59, 5}},   {31, 60, {60, 5}},
    {35, 385, {385, 5}}, {36, 422, {422, 5}}, {16, 350, {350, 5}}, {18, 424, {427, 5}},
    {19, 426, {427, 5}}, {20, 428, {429, 5}}, {21, 430, {431, 5}}, {37, 437, {437, 5}},
    {38, 439, {439, 5}},
};

TEST(FormPackage, FormsStandInPackageOrderWithTitleAndEmptySubtitleScopes) {
  // The form set's direct children include the class opcodes and the stores as well, so the forms
  // are picked out first.
  std::vector<size_t> Forms = ChildrenOf(0);
  std::vector<size_t> FormOpcodes;
  for (size_t I : Forms) {
    if (Ops()[I].OpCode == EFI_IFR_FORM_OP) {
      FormOpcodes.push_back(I);
    }
  }
  ASSERT_EQ(FormOpcodes.size(), std::size(FORM_ROWS));
  for (size_t F = 0; F < FormOpcodes.size(); F++) {
    const FORM_ROW &Row = FORM_ROWS[F];
    size_t Index = FormOpcodes[F];
    SCOPED_TRACE("form " + std::to_string(Row.Form));
    EXPECT_EQ(Ops()[Index].U16(2), Row.Form);
    EXPECT_EQ(Ops()[Index].U16(4), Row.Title);
    for (size_t S = 0; S < Row.Subtitles.size(); S++) {
      // A subtitle takes two opcodes, itself and the END of its empty scope, so number S stands at
      // Index + 1 + 2 * S: the first directly after the form, the second two further on.
      const OPCODE &Subtitle = Ops()[Index + 1 + 2 * S];
      ASSERT_EQ(Subtitle.OpCode, EFI_IFR_SUBTITLE_OP);
      EXPECT_TRUE(Subtitle.Scope);
      EXPECT_EQ(Subtitle.U16(2), Row.Subtitles[S]);
      EXPECT_EQ(Subtitle.U16(4), 0);  // help
      EXPECT_EQ(Subtitle.U8(6), 0);   // flags
      EXPECT_EQ(Ops()[Index + 2 + 2 * S].OpCode, EFI_IFR_END_OP);
    }
    // A further subtitle after the listed ones would otherwise go unnoticed.
    EXPECT_NE(Ops()[Index + 1 + 2 * Row.Subtitles.size()].OpCode, EFI_IFR_SUBTITLE_OP);
  }
}

// What a form shows, in order: "q<id>" for questions and links, "l<n>" for labels, "text".
std::vector<std::string> EncodedContent(size_t FormIndex) {
  std::vector<std::string> Content;
  size_t End = FormIndex + 1;
  while (!(Ops()[End].OpCode == EFI_IFR_END_OP && Ops()[End].Parent == FormIndex)) {
    End++;
  }
  for (size_t I = FormIndex + 1; I < End; I++) {
    const OPCODE &Op = Ops()[I];
    if (IsQuestionOpcode(Op.OpCode)) {
      Content.push_back("q" + std::to_string(QuestionIdOf(Op)));
    } else if (Op.OpCode == EFI_IFR_GUID_OP) {
      // Inside a form the GUID opcodes are labels, with the label number at byte 19. The class and
      // subclass opcodes stand before the first form.
      Content.push_back("l" + std::to_string(Op.U16(19)));
    } else if (Op.OpCode == EFI_IFR_TEXT_OP) {
      Content.push_back("text");
    }
  }
  return Content;
}

// Expands a form's catalogue items into the notation of EncodedContent, so the two lists can be
// compared directly.
std::vector<std::string> CatalogueContent(const KRX_FORM &Form) {
  std::vector<std::string> Content;
  for (UINT8 I = 0; I < Form.ItemCount; I++) {
    const KRX_FORM_ITEM &Item = Form.Items[I];
    switch (Item.Kind) {
      case KRX_ITEM_KIND::Questions:
      // Both kinds name a run of questions by two numbers, A and B. A shared scope differs only in
      // its conditions, which this list does not show.
      case KRX_ITEM_KIND::SharedScope:
        for (const KRX_QUESTION_RUN Run = QuestionRun(Item.A, Item.B);
             const KRX_QUESTION &Question : std::span(Run.Rows, Run.Count)) {
          Content.push_back("q" + std::to_string(Question.Id));
        }
        break;
      case KRX_ITEM_KIND::Link:
        Content.push_back("q" + std::to_string(Item.A));
        break;
      case KRX_ITEM_KIND::Label:
        Content.push_back("l" + std::to_string(Item.A));
        break;
      case KRX_ITEM_KIND::Text:
        Content.push_back("text");
        break;
      // One item stands for the whole per-core part: two labels, then questions 35 to 162, which
      // are 128 questions or two for each of 64 rows.
      case KRX_ITEM_KIND::PerCoreRows:
        Content.push_back("l8197");
        Content.push_back("l8198");
        for (UINT32 Id = 35; Id <= 162; Id++) {
          Content.push_back("q" + std::to_string(Id));
        }
        break;
      case KRX_ITEM_KIND::HiddenQuestions:
        for (const KRX_HIDDEN_QUESTION &Hidden : HIDDEN_QUESTIONS) {
          Content.push_back("q" + std::to_string(Hidden.Id));
        }
        break;
    }
  }
  return Content;
}

TEST(FormPackage, EachFormHoldsTheCatalogueContentInOrder) {
  // F counts forms only, while the loop also passes the form set's other children, so the two
  // cannot share an index.
  size_t F = 0;
  for (size_t I : ChildrenOf(0)) {
    if (Ops()[I].OpCode != EFI_IFR_FORM_OP) {
      continue;
    }
    // Stops before reading past the catalogue if the package has a form too many. A form too few
    // is caught by the form order test.
    ASSERT_LT(F, std::size(PAGE_FORMS));
    SCOPED_TRACE("form " + std::to_string(PAGE_FORMS[F].Id));
    EXPECT_EQ(EncodedContent(I), CatalogueContent(PAGE_FORMS[F]));
    F++;
  }
}

// The question ids the catalogue gives: its questions, the per-core rows, the page links and
// the hidden questions.
std::map<EFI_QUESTION_ID, int> CatalogueQuestionIds() {
  std::map<EFI_QUESTION_ID, int> Ids;
  for (const KRX_QUESTION &Question : PROCESSOR_QUESTIONS) {
    Ids[Question.Id]++;
  }
  for (const KRX_QUESTION &Question : MEMORY_QUESTIONS) {
    Ids[Question.Id]++;
  }
  for (EFI_QUESTION_ID Id = KRX_PER_CORE_FIRST_QUESTION; Id <= KRX_PER_CORE_LAST_QUESTION; Id++) {
    Ids[Id]++;
  }
  for (const KRX_LINK &Link : PAGE_LINKS) {
    Ids[Link.Id]++;
  }
  for (const KRX_HIDDEN_QUESTION &Hidden : HIDDEN_QUESTIONS) {
    Ids[Hidden.Id]++;
  }
  return Ids;
}

TEST(FormPackage, UsesEachCatalogueQuestionIdOnce) {
  std::map<EFI_QUESTION_ID, int> Seen;
  for (const OPCODE &Op : Ops()) {
    if (IsQuestionOpcode(Op.OpCode)) {
      Seen[QuestionIdOf(Op)]++;
    }
  }
  std::map<EFI_QUESTION_ID, int> Expected = CatalogueQuestionIds();
  for (const auto &[Id, Count] : Expected) {
    EXPECT_EQ(Count, 1) << "question id " << Id << " is given more than once";
  }
  // Repeats within the catalogue were reported above. Setting the counts to 1 lets the comparison
  // below speak of the package alone, where each id must occur exactly once.
  for (auto &[Id, Count] : Expected) {
    Count = 1;
  }
  EXPECT_EQ(Seen, Expected);
}

// ---- Questions ----

// The questions of the page as tests/data/PageQuestions.tsv gives them (its question rows).
std::vector<const pagequestions::ROW *> QuestionRows() {
  std::vector<const pagequestions::ROW *> Rows;
  for (const pagequestions::ROW &Row : pagequestions::Rows()) {
    if (Row.Kind == pagequestions::KIND::Question) {
      Rows.push_back(&Row);
    }
  }
  return Rows;
}

UINT8 ValueTypeOfWidth(UINT8 Width) {
  return Width == 1 ? EFI_IFR_TYPE_NUM_SIZE_8
                    : (Width == 2 ? EFI_IFR_TYPE_NUM_SIZE_16 : EFI_IFR_TYPE_NUM_SIZE_32);
}

// Each question of the catalogue needs its row in the file, and each question row its
// question: a question without one would pass unverified.
TEST(FormPackage, EveryCatalogueQuestionHasItsQuestionRow) {
  std::map<EFI_QUESTION_ID, const pagequestions::ROW *> Rows;
  for (const pagequestions::ROW *Row : QuestionRows()) {
    Rows[Row->Id] = Row;
  }
  for (const auto &[Id, Count] : CatalogueQuestionIds()) {
    KRX_QUESTION Question{};
    // FindQuestion comes first, so ids it does not know, for which the file needs no question row,
    // are passed over without a complaint.
    if (FindQuestion(Id, &Question) && Rows.erase(Id) == 0) {
      ADD_FAILURE() << "question " << Id << " has no question row in " << pagequestions::FILE_NAME;
    }
  }
  for (const auto &[Id, Row] : Rows) {
    ADD_FAILURE() << pagequestions::Where(*Row) << ": question " << Id
                  << " is no question of the catalogue";
  }
}

// The expected values come from the data file and not from the catalogue, so a wrong entry in the
// catalogue does not confirm itself.
TEST(FormPackage, QuestionsCarryTheirFieldFlagsBoundsAndDefault) {
  for (const pagequestions::ROW *Entry : QuestionRows()) {
    const pagequestions::ROW &Row = *Entry;
    SCOPED_TRACE("question " + std::to_string(Row.Id) + ", " + pagequestions::Where(Row));
    size_t Index = FindQuestionOpcode(Row.Id);
    ASSERT_NE(Index, NO_PARENT);
    const OPCODE &Op = Ops()[Index];
    EXPECT_EQ(Op.OpCode, Row.OpCode);
    EXPECT_TRUE(Op.Scope);
    EXPECT_EQ(VarStoreOf(Op), 0xF000);
    EXPECT_EQ(VarOffsetOf(Op), Row.Offset) << Row.Field;
    EXPECT_EQ(QuestionFlagsOf(Op), Row.QuestionFlags);
    EXPECT_EQ(Op.U8(13), Row.Flags);
    // 13 bytes of question header, 1 flags byte, then minimum, maximum and step, each as wide as
    // the field: 17 bytes for a one-byte field, 20 for two bytes, 26 for four.
    EXPECT_EQ(Op.Length, 14 + 3 * Row.Width);

    std::vector<size_t> Children = ChildrenOf(Index);
    UINT8 Type = ValueTypeOfWidth(Row.Width);
    if (Row.OpCode == EFI_IFR_NUMERIC_OP) {
      EXPECT_EQ(Op.Value(14, Row.Width), Row.Minimum);
      EXPECT_EQ(Op.Value(14 + Row.Width, Row.Width), Row.Maximum);
      EXPECT_EQ(Op.Value(14 + 2 * Row.Width, Row.Width), Row.Step);
      // A numeric's scope holds a single DEFAULT opcode and nothing else.
      ASSERT_EQ(Children.size(), 1u);
      const OPCODE &Default = Ops()[Children[0]];
      ASSERT_EQ(Default.OpCode, EFI_IFR_DEFAULT_OP);
      // 2 header bytes, the 2-byte default id, 1 type byte, then the value: 6 bytes for a one-byte
      // field.
      EXPECT_EQ(Default.Length, 5 + Row.Width);
      EXPECT_EQ(Default.U16(2), EFI_HII_DEFAULT_CLASS_STANDARD);
      EXPECT_EQ(Default.U8(4), Type);
      EXPECT_EQ(Default.Value(5, Row.Width), *Row.Default);
      // The rest of the loop body is about the options, which a numeric does not have.
      continue;
    }
    // One-of: bounds from the options, step 0, exactly the default option marked.
    UINT64 Minimum = UINT64_MAX;
    // The two bounds start at opposite extremes, so the first option sets both of them.
    UINT64 Maximum = 0;
    int Defaults = 0;
    for (size_t Child : Children) {
      const OPCODE &Option = Ops()[Child];
      ASSERT_EQ(Option.OpCode, EFI_IFR_ONE_OF_OPTION_OP);
      // 2 header bytes, the 2-byte text id, the flags, the type, then the value: 7 bytes for a
      // one-byte field.
      ASSERT_EQ(Option.Length, 6 + Row.Width);
      UINT64 Value = Option.Value(6, Row.Width);
      bool IsDefault = Value == *Row.Default;
      Defaults += IsDefault ? 1 : 0;
      EXPECT_EQ(Option.U8(5), Type);
      // Byte 4 holds the value type and the default mark together, so comparing it whole also
      // catches a mark on the wrong option.
      EXPECT_EQ(Option.U8(4), Type | (IsDefault ? EFI_IFR_OPTION_DEFAULT : 0));
      Minimum = std::min(Minimum, Value);
      Maximum = std::max(Maximum, Value);
    }
    // Fails when no option has the default value and also when two options share it.
    EXPECT_EQ(Defaults, 1);
    EXPECT_EQ(Op.Value(14, Row.Width), Minimum);
    EXPECT_EQ(Op.Value(14 + Row.Width, Row.Width), Maximum);
    EXPECT_EQ(Op.Value(14 + 2 * Row.Width, Row.Width), 0u);
  }
}

// The options of a one-of as stored: value and text per option.
std::vector<std::pair<UINT64, EFI_STRING_ID>> EncodedOptions(EFI_QUESTION_ID Id) {
  std::vector<std::pair<UINT64, EFI_STRING_ID>> Options;
  size_t Index = FindQuestionOpcode(Id);
  if (Index == NO_PARENT) {
    return Options;
  }
  // The low bits of the flags hold the size as a power of two: code 0 means 1 byte, 1 means 2 and
  // 2 means 4.
  size_t Width = size_t{1} << (Ops()[Index].U8(13) & EFI_IFR_NUMERIC_SIZE);
  for (size_t Child : ChildrenOf(Index)) {
    if (Ops()[Child].OpCode == EFI_IFR_ONE_OF_OPTION_OP) {
      Options.emplace_back(Ops()[Child].Value(6, Width), Ops()[Child].U16(2));
    }
  }
  return Options;
}

// Compares lists, not sets, so an option in the wrong position fails even when its value and text
// are right.
TEST(FormPackage, OneOfOptionsAreTheCatalogueOptionsInDisplayOrder) {
  for (const pagequestions::ROW *Row : QuestionRows()) {
    KRX_QUESTION Question{};
    ASSERT_TRUE(FindQuestion(Row->Id, &Question)) << pagequestions::Where(*Row);
    if (Question.Kind != KRX_QUESTION_KIND::OneOf) {
      continue;
    }
    SCOPED_TRACE("question " + std::to_string(Row->Id));
    std::vector<std::pair<UINT64, EFI_STRING_ID>> Expected;
    for (UINT32 I = 0; I < OptionCount(Question.Options); I++) {
      KRX_OPTION Option = OptionAt(Question.Options, I);
      Expected.emplace_back(Option.Value, Option.Text);
    }
    EXPECT_EQ(EncodedOptions(Row->Id), Expected);
  }
}

// Option lists whose values and texts the tables spell out rule by rule.
TEST(FormPackage, OptionListsFollowTheClockAndTerminationRules) {
  using OPTIONS = std::vector<std::pair<UINT64, EFI_STRING_ID>>;
  // The texts run along with the values: value 0 has string 65 and value 70 has string 135.
  OPTIONS Fclk = {{255, 9}};
  for (UINT64 V = 0; V <= 70; V++) {
    Fclk.emplace_back(V, static_cast<EFI_STRING_ID>(65 + V));
  }
  // The four lowest values go up in steps of 4 and take strings 66 to 69. From 40 on each value
  // has its own string, 30 higher: 40 has 70, 105 has 135.
  OPTIONS MemSpeed = {{255, 9}, {24, 66}, {28, 67}, {32, 68}, {36, 69}};
  for (UINT64 V = 40; V <= 105; V++) {
    MemSpeed.emplace_back(V, static_cast<EFI_STRING_ID>(30 + V));
  }
  // String ids are the value plus 130, as in 9 and 139. Values such as 13 are not offered, so the
  // list is written out.
  OPTIONS Tcwl = {{255, 9},  {9, 139},  {10, 140}, {11, 141}, {12, 142},
                  {14, 144}, {16, 146}, {18, 148}, {20, 150}};
  OPTIONS TwtrS = {{255, 9}, {2, 220}, {3, 221}, {4, 208}, {5, 209}, {6, 210}, {7, 211}};
  for (UINT64 V = 8; V <= 14; V++) {
    TwtrS.emplace_back(V, static_cast<EFI_STRING_ID>(130 + V));
  }
  // Here the text follows the position in the list and not the value: the 18 codes take strings
  // 277 to 294 in turn, so code 8, the fifth, has 281.
  OPTIONS ProcOdt = {{255, 9}};
  const UINT64 OdtCodes[] = {0, 1, 2, 3, 8, 9, 10, 11, 24, 25, 26, 27, 56, 57, 58, 59, 62, 63};
  for (size_t I = 0; I < std::size(OdtCodes); I++) {
    ProcOdt.emplace_back(OdtCodes[I], static_cast<EFI_STRING_ID>(277 + I));
  }
  const OPTIONS RttWr = {{0, 342}, {1, 334}, {2, 336}, {3, 343}, {4, 338}, {255, 9}};
  const OPTIONS Scalar = {{100, 391}, {200, 392}, {300, 393}, {400, 394}, {500, 395},
                          {600, 396}, {700, 397}, {800, 398}, {900, 399}, {1000, 400}};
  // String 9 is not tied to the value 255: in this list it goes with 15, and in the Thermal and
  // Nps lists with 0 and 7.
  const OPTIONS Vantorr = {{15, 9}, {0, 45}, {1, 7}, {2, 10}};
  const OPTIONS Thermal = {{1, 6}, {0, 9}};
  const OPTIONS Cmd2T = {{0, 298}, {1, 299}, {255, 9}};
  const OPTIONS Nps = {{7, 9}, {0, 441}, {1, 442}, {2, 443}, {3, 444}};

  EXPECT_EQ(EncodedOptions(164), Fclk);
  EXPECT_EQ(EncodedOptions(167), MemSpeed);
  EXPECT_EQ(EncodedOptions(195), Tcwl);
  EXPECT_EQ(EncodedOptions(179), TwtrS);
  EXPECT_EQ(EncodedOptions(206), ProcOdt);
  EXPECT_EQ(EncodedOptions(222), RttWr);
  EXPECT_EQ(EncodedOptions(233), Scalar);
  EXPECT_EQ(EncodedOptions(225), Vantorr);
  EXPECT_EQ(EncodedOptions(237), Thermal);
  EXPECT_EQ(EncodedOptions(208), Cmd2T);
  EXPECT_EQ(EncodedOptions(249), Nps);
}

// ---- Conditions ----

TEST(FormPackage, MultiOpcodeExpressionsOpenAScopeClosedBeforeTheGovernedStatements) {
  for (size_t I = 0; I < Ops().size(); I++) {
    if (!IsConditionOpcode(Ops()[I].OpCode)) {
      continue;
    }
    SCOPED_TRACE("condition at offset " + std::to_string(Ops()[I].Offset));
    // A condition without a scope would govern nothing, and the indexes used below would then
    // belong to other statements.
    ASSERT_TRUE(Ops()[I].Scope);
    size_t First = I + 1;
    ASSERT_TRUE(IsExpressionOpcode(Ops()[First].OpCode));
    std::vector<size_t> Expression = ExpressionOf(I);
    size_t Next = Expression.back() + 1;
    if (Ops()[First].Scope) {
      // A scope on the first opcode promises more than one operand or operator. A single
      // comparison must come without one.
      ASSERT_GT(Expression.size(), 1u);
      for (size_t E = 1; E < Expression.size(); E++) {
        EXPECT_TRUE(IsExpressionOpcode(Ops()[Expression[E]].OpCode));
        // ExpressionOf relies on this: a scope opened here would give the opcodes after it another
        // parent and cut the expression short.
        EXPECT_FALSE(Ops()[Expression[E]].Scope);
      }
      ASSERT_EQ(Ops()[Next].OpCode, EFI_IFR_END_OP);
      EXPECT_EQ(Ops()[Next].Parent, First);
      // Steps over the END of the expression, so that Next is the first governed statement in both
      // branches.
      Next++;
    } else {
      EXPECT_TRUE(Ops()[First].OpCode == EFI_IFR_EQ_ID_VAL_OP ||
                  Ops()[First].OpCode == EFI_IFR_TRUE_OP);
    }
    // A statement (or a nested scope) follows; the condition governs something.
    EXPECT_FALSE(IsExpressionOpcode(Ops()[Next].OpCode));
    // An END here would mean that the condition's scope is empty.
    EXPECT_NE(Ops()[Next].OpCode, EFI_IFR_END_OP);
    EXPECT_TRUE(DecodeCondition(I).has_value());
  }
}

// The conditions the catalogue gives a question, innermost first.
std::vector<std::string> CatalogueConditions(EFI_QUESTION_ID Id) {
  std::vector<std::string> Conditions;
  if (const KRX_LINK *Link = FindLink(Id)) {
    if (Link->Shown.Shape != KRX_CONDITION_SHAPE::None) {
      Conditions.push_back("hide " + Describe(Link->Shown));
    }
    return Conditions;
  }
  for (const KRX_HIDDEN_QUESTION &Hidden : HIDDEN_QUESTIONS) {
    if (Hidden.Id == Id) {
      return {"hide " + Describe(NEVER_SHOWN)};
    }
  }
  KRX_QUESTION Question{};
  if (!FindQuestion(Id, &Question)) {
    // No placement contains this text, so a question unknown to the catalogue fails the
    // comparison.
    return {"missing"};
  }
  // The gray-out is the inner scope and the condition for showing the outer one, so it is listed
  // first: question 241 reads "gray unless q242=1", then "hide unless q254=1".
  if (Question.Gray.Shape != KRX_CONDITION_SHAPE::None) {
    Conditions.push_back("gray " + Describe(Question.Gray));
  }
  if (Question.Shown.Shape != KRX_CONDITION_SHAPE::None) {
    Conditions.push_back("hide " + Describe(Question.Shown));
  }
  // Per-core rows have two more scopes around them, their own and the one shared by all rows. Two
  // ids make a row: 35 and 36 give row 0, and 162 gives (162 - 35) / 2 = 63.
  if (Id >= 35 && Id <= 162) {
    Conditions.push_back("hide " + Describe(PerCoreRowShown(static_cast<UINT8>((Id - 35) / 2))));
    Conditions.push_back("hide " + Describe(PER_CORE_ROWS_SHOWN));
  }
  return Conditions;
}

TEST(FormPackage, EveryQuestionStandsUnderTheCatalogueConditionsOnly) {
  for (size_t I = 0; I < Ops().size(); I++) {
    if (!IsQuestionOpcode(Ops()[I].OpCode)) {
      continue;
    }
    EFI_QUESTION_ID Id = QuestionIdOf(Ops()[I]);
    SCOPED_TRACE("question " + std::to_string(Id));
    // The whole lists are compared, so an additional condition around a question fails just as a
    // missing one does.
    EXPECT_EQ(PlacementOf(I).Conditions, CatalogueConditions(Id));
  }
}

// Conditions as the tables state them, spelled out with the hidden question ids.
struct CONDITION_ROW {
  EFI_QUESTION_ID Question;
  std::vector<std::string> Conditions;  // innermost first
};

// Written by hand, so these rows also catch a mistake in the catalogue, with which the test above
// would agree. Terms stand in package order, as in "q269=1 q225=2". The first per-core row needs
// q335 to be at least 1, the last at least 64.
const CONDITION_ROW CONDITION_ROWS[] = {
    {1, {}},
    {3, {"hide unless q359=1"}},
    {13, {"hide unless q350=1"}},
    {6, {"hide unless q272=1"}},
    {234, {"hide unless q225=2 q261=1"}},
    {16, {"gray unless q2001=15"}},
    {17, {"gray unless q18=15"}},
    {2001, {}},
    {2002, {"hide while q2001=0"}},
    {19, {"hide while q18=0"}},
    {27, {"hide unless q342=1"}},
    {32, {"hide unless q225=2 q261=1"}},
    {33, {"hide unless q225=2 q32=1 q337=1"}},
    {34, {"hide unless q225=2 q32=1 q337=1"}},
    {35, {"hide at-least q335=1", "hide unless q225=2 q32=2 q336=1"}},
    {162, {"hide at-least q335=64", "hide unless q225=2 q32=2 q336=1"}},
    {226, {"hide unless q269=1 q225=2"}},
    {227, {"hide unless q225=2 q226=2 q268=1"}},
    {233, {"hide unless q232=1 q225=2 q262=1"}},
    {238, {"hide unless q237=1 q225=2 q257=1"}},
    {2003, {"hide unless q272=1 q273=1"}},
    {2004, {"hide unless q272=1 q271=1"}},
    {224, {}},
    {241, {"gray unless q242=1", "hide unless q254=1"}},
    {244, {"hide unless q243=1"}},
    {247, {"hide unless q245=1 q252=1"}},
    {249, {"gray while q248=1", "hide unless q250=1"}},
    {163, {"hide unless q334=1"}},
    {164, {"hide unless q333=1"}},
    {165, {"hide unless q332=1"}},
    {166, {"hide unless q331=1"}},
    {174, {"hide unless q323=1 q165=1 q173=1"}},
    {194, {"hide unless q303=1 q165=1 q193=1"}},
    {212, {"hide unless q285=1 q211=1"}},
    {223, {"hide unless q274=1 q220=1"}},
    {250, {"hide always"}},
};

TEST(FormPackage, ConditionsReadAsTheTablesStateThem) {
  for (const CONDITION_ROW &Row : CONDITION_ROWS) {
    SCOPED_TRACE("question " + std::to_string(Row.Question));
    size_t Index = FindQuestionOpcode(Row.Question);
    ASSERT_NE(Index, NO_PARENT);
    EXPECT_EQ(PlacementOf(Index).Conditions, Row.Conditions);
  }
}

// ---- Hidden questions, links, labels ----

// Hidden question and the record byte it exposes.
const std::pair<EFI_QUESTION_ID, UINT16> HIDDEN_ROWS[] = {
    {250, 361}, {251, 357}, {252, 356}, {253, 292}, {254, 323}, {255, 319}, {256, 318}, {257, 314},
    {258, 291}, {259, 313}, {260, 312}, {261, 365}, {262, 290}, {263, 289}, {264, 311}, {265, 310},
    {266, 309}, {267, 308}, {268, 307}, {269, 288}, {270, 287}, {271, 325}, {272, 324}, {273, 326},
    {274, 286}, {275, 285}, {276, 284}, {277, 283}, {278, 282}, {279, 281}, {280, 280}, {281, 279},
    {282, 278}, {283, 306}, {284, 305}, {285, 304}, {286, 277}, {287, 276}, {288, 275}, {289, 274},
    {290, 238}, {291, 273}, {292, 272}, {293, 271}, {294, 270}, {295, 269}, {296, 268}, {297, 267},
    {298, 266}, {299, 265}, {300, 264}, {301, 263}, {302, 262}, {303, 303}, {304, 261}, {305, 302},
    {306, 260}, {307, 301}, {308, 259}, {309, 300}, {310, 258}, {311, 299}, {312, 257}, {313, 298},
    {314, 256}, {315, 297}, {316, 255}, {317, 254}, {318, 253}, {319, 296}, {320, 252}, {321, 251},
    {322, 250}, {323, 295}, {324, 249}, {325, 248}, {326, 247}, {327, 246}, {328, 245}, {329, 244},
    {330, 243}, {331, 566}, {332, 242}, {333, 241}, {334, 316}, {335, 567}, {336, 367}, {337, 366},
    {338, 237}, {339, 236}, {340, 235}, {341, 234}, {342, 240}, {343, 233}, {344, 232}, {345, 322},
    {346, 321}, {347, 231}, {348, 294}, {349, 293}, {350, 317}, {351, 227}, {352, 226}, {353, 225},
    {354, 224}, {355, 346}, {356, 223}, {357, 222}, {358, 320}, {359, 221},
};

// The disable scope that holds the hidden questions: the last of the package.
size_t HiddenQuestionScope() {
  size_t Disable = NO_PARENT;
  for (size_t I = 0; I < Ops().size(); I++) {
    if (Ops()[I].OpCode == EFI_IFR_DISABLE_IF_OP) {
      Disable = I;
    }
  }
  return Disable;
}

// The hidden questions as the package carries them, in order: the children of their scope
// after its TRUE.
std::vector<size_t> PackageHiddenQuestions() {
  std::vector<size_t> Children = ChildrenOf(HiddenQuestionScope());
  // The first child is the TRUE that forms the scope's condition. The check for an empty list
  // keeps the start from moving past the end.
  return {Children.begin() + (Children.empty() ? 0 : 1), Children.end()};
}

// The question ids that some condition of the package reads.
std::set<EFI_QUESTION_ID> QuestionIdsReadByConditions() {
  std::set<EFI_QUESTION_ID> Read;
  for (const OPCODE &Op : Ops()) {
    if (Op.OpCode == EFI_IFR_EQ_ID_VAL_OP || Op.OpCode == EFI_IFR_QUESTION_REF1_OP) {
      Read.insert(Op.U16(2));
    }
  }
  return Read;
}

TEST(FormPackage, HiddenQuestionsExposeTheVisibilityBytesInsideOneDisableScope) {
  size_t Disable = HiddenQuestionScope();
  ASSERT_NE(Disable, NO_PARENT);
  EXPECT_EQ(PlacementOf(Disable).Form, 38);
  ASSERT_EQ(Ops()[Disable + 1].OpCode, EFI_IFR_TRUE_OP);
  EXPECT_FALSE(Ops()[Disable + 1].Scope);

  // The fixed pairs first, then the derived ones (their own test below).
  std::vector<size_t> Hidden = PackageHiddenQuestions();
  // At least as many, not equal: the derived questions follow the fixed pairs in the same scope.
  ASSERT_GE(Hidden.size(), std::size(HIDDEN_ROWS));
  for (size_t H = 0; H < Hidden.size(); H++) {
    const OPCODE &Op = Ops()[Hidden[H]];
    SCOPED_TRACE("hidden question " + std::to_string(QuestionIdOf(Op)));
    ASSERT_EQ(Op.OpCode, EFI_IFR_NUMERIC_OP);
    // The ids and offsets of the derived questions are left to the next test. The checks that
    // follow hold for both groups.
    if (H < std::size(HIDDEN_ROWS)) {
      EXPECT_EQ(QuestionIdOf(Op), HIDDEN_ROWS[H].first);
      EXPECT_EQ(VarOffsetOf(Op), HIDDEN_ROWS[H].second);
    }
    EXPECT_EQ(PromptOf(Op), 0);
    EXPECT_EQ(HelpOf(Op), 0);
    EXPECT_EQ(VarStoreOf(Op), 0xF000);
    EXPECT_EQ(QuestionFlagsOf(Op), 0);
    EXPECT_EQ(Op.U8(13), EFI_IFR_NUMERIC_SIZE_1 | EFI_IFR_DISPLAY_UINT_DEC);
    EXPECT_EQ(Op.Length, 17);
    EXPECT_EQ(Op.U8(14), 0);
    // Bounds of 0 and 255 let the question take whatever value its byte can hold.
    EXPECT_EQ(Op.U8(15), 255);
    EXPECT_EQ(Op.U8(16), 0);
    EXPECT_TRUE(Op.Scope);
    const OPCODE &Closing = Ops()[Hidden[H] + 1];
    // The scope closes at once, so a hidden question carries no default of its own.
    EXPECT_EQ(Closing.OpCode, EFI_IFR_END_OP);
    EXPECT_EQ(Closing.Parent, Hidden[H]);
  }
}

// Past the fixed pairs, a hidden question's id is KRX_DERIVED_HIDDEN_QUESTION_BASE plus the
// offset of the byte it exposes; that byte is a visibility byte a condition reads, the
// derived ones stand in record order, and no byte is exposed twice.
TEST(FormPackage, DerivedHiddenQuestionsExposeTheByteTheirIdNames) {
  const std::set<EFI_QUESTION_ID> Read = QuestionIdsReadByConditions();
  std::set<UINT16> Exposed;
  UINT16 Previous = 0;
  const std::vector<size_t> Hidden = PackageHiddenQuestions();
  for (size_t H = 0; H < Hidden.size(); H++) {
    const OPCODE &Op = Ops()[Hidden[H]];
    const EFI_QUESTION_ID Id = QuestionIdOf(Op);
    const UINT16 Offset = VarOffsetOf(Op);
    SCOPED_TRACE("hidden question " + std::to_string(Id) + " at offset " + std::to_string(Offset));
    // The fixed pairs go into the set as well, so a derived question cannot expose a byte that a
    // fixed one already has.
    EXPECT_TRUE(Exposed.insert(Offset).second) << "a second hidden question for the byte";
    if (H < std::size(HIDDEN_ROWS)) {
      continue;
    }
    EXPECT_EQ(Id, KRX_DERIVED_HIDDEN_QUESTION_BASE + Offset);
    // Looks the byte up as a one-byte field of the record. The next check keeps an offset that
    // matches no field from indexing the table.
    const UINTN Field = SetupFieldIndexAt(MakeField(Offset, 1));
    ASSERT_LT(Field, SETUP_FIELD_COUNT);
    EXPECT_EQ(SETUP_FIELD_TABLE[Field].Kind, SETUP_FIELD_VISIBILITY)
        << SETUP_FIELD_TABLE[Field].Name;
    EXPECT_EQ(Read.count(Id), 1u) << "no condition reads it";
    // The comparison is strict, so the offsets must rise from one derived question to the next.
    EXPECT_GT(Offset, Previous) << "out of record order";
    Previous = Offset;
  }
}

// Visibility bytes that no condition of the page reads, each with the reason. Every other
// visibility byte must be exposed by a hidden question that a condition tests, so that a new
// byte the availability pass writes is either read or said to be unread here.
struct UNREAD_VISIBILITY_BYTE {
  // Must be spelled exactly as the field's name in SETUP_FIELD_TABLE, since the two are matched as
  // text.
  const char *Field;
  const char *Reason;
};

const UNREAD_VISIBILITY_BYTE UNREAD_VISIBILITY_BYTES[] = {
    {"VddioFormVisible",
     "form 33, which holds the VDDIO questions, is gated by "
     "OnboardVoltageControlFormVisible alone"},
    {"VttFormVisible",
     "form 33, which holds the VTT questions, is gated by "
     "OnboardVoltageControlFormVisible alone"},
    {"VppFormVisible", "no question of the page shows the VPP rail"},
    {"CpuCoreCtrlVisible",
     "the core-control question is spliced into form 25 at run time "
     "(setup/CoreCountOptions.cpp), under no condition"},
    {"GnbSocOverclockVidVisible",
     "the SoC voltage question is shown by "
     "SocOverclockingVoltageVisible"},
};

TEST(FormPackage, EveryVisibilityByteHasAReaderOrAReason) {
  const std::set<EFI_QUESTION_ID> Tested = QuestionIdsReadByConditions();
  // A multimap, so that two questions on one byte are both kept. The byte counts as read if a
  // condition tests either of them.
  std::multimap<UINT16, EFI_QUESTION_ID> HiddenByOffset;
  for (size_t Index : PackageHiddenQuestions()) {
    HiddenByOffset.emplace(VarOffsetOf(Ops()[Index]), QuestionIdOf(Ops()[Index]));
  }
  std::set<std::string> Unread;
  for (const UNREAD_VISIBILITY_BYTE &Byte : UNREAD_VISIBILITY_BYTES) {
    Unread.insert(Byte.Field);
  }
  for (const SETUP_FIELD &Field : SETUP_FIELD_TABLE) {
    if (Field.Kind != SETUP_FIELD_VISIBILITY) {
      continue;
    }
    // A field may be an array, and each element has its own byte. Every one must be read, so the
    // offset moves on by one element width at a time.
    for (UINT16 Element = 0; Element < Field.Count; Element++) {
      UINT16 Offset = static_cast<UINT16>(Field.Element.Offset + Element * Field.Element.Width);
      bool Read = false;
      auto [First, Last] = HiddenByOffset.equal_range(Offset);
      for (auto It = First; It != Last; ++It) {
        Read = Read || Tested.count(It->second) != 0;
      }
      // The check works both ways: a listed byte that a condition does read fails too, which keeps
      // the list from going stale.
      if (Unread.count(Field.Name) != 0) {
        EXPECT_FALSE(Read) << Field.Name << " is read by a condition: drop it from the unread list";
      } else {
        EXPECT_TRUE(Read) << Field.Name << " (offset " << Offset
                          << "): no condition reads it; read it with KRX_VISIBLE in the "
                             "condition it governs, or give the reason in "
                             "UNREAD_VISIBILITY_BYTES";
      }
    }
  }
}

// Page link, the form it stands on and the form it opens.
struct LINK_ROW {
  EFI_QUESTION_ID Id;
  EFI_FORM_ID OnForm;
  EFI_STRING_ID Prompt;
  EFI_STRING_ID Help;
  EFI_FORM_ID Target;
};

// The 24 targets are the forms of FORM_ROWS other than form 11, each opened by one link. The third
// row reads: link 3 stands on form 12, shows strings 15 and 16, and opens form 14.
const LINK_ROW LINK_ROWS[] = {
    {1, 11, 14, 5, 12},     {2, 11, 13, 5, 13},      {3, 12, 15, 16, 14},
    {4, 12, 47, 48, 34},    {5, 12, 53, 54, 15},     {6, 12, 385, 386, 35},
    {7, 12, 350, 351, 16},  {8, 12, 422, 423, 36},   {9, 12, 424, 425, 18},
    {10, 12, 426, 427, 19}, {11, 12, 428, 429, 20},  {12, 12, 430, 431, 21},
    {13, 12, 435, 436, 33}, {14, 12, 437, 438, 37},  {15, 12, 439, 440, 38},
    {22, 14, 21, 22, 25},   {25, 15, 55, 56, 26},    {26, 15, 347, 348, 27},
    {28, 26, 57, 57, 28},   {29, 26, 58, 58, 29},    {30, 26, 59, 59, 30},
    {31, 26, 60, 60, 31},   {207, 29, 295, 295, 32}, {234, 16, 371, 372, 39},
};

TEST(FormPackage, PageLinksOpenTheirTargetFormAndCarryNoStorage) {
  size_t Links = 0;
  for (const OPCODE &Op : Ops()) {
    Links += Op.OpCode == EFI_IFR_REF_OP ? 1 : 0;
  }
  // The rows below are looked up by id, so a link that is not listed would be noticed only through
  // this total.
  EXPECT_EQ(Links, std::size(LINK_ROWS));
  for (const LINK_ROW &Row : LINK_ROWS) {
    SCOPED_TRACE("link " + std::to_string(Row.Id));
    size_t Index = FindQuestionOpcode(Row.Id);
    ASSERT_NE(Index, NO_PARENT);
    const OPCODE &Op = Ops()[Index];
    ASSERT_EQ(Op.OpCode, EFI_IFR_REF_OP);
    // 13 bytes of question header and the 2-byte id of the target form at byte 13 make 15.
    EXPECT_EQ(Op.Length, 15);
    EXPECT_FALSE(Op.Scope);
    EXPECT_EQ(PromptOf(Op), Row.Prompt);
    EXPECT_EQ(HelpOf(Op), Row.Help);
    // Store id 0 together with offset 0xFFFF marks a question that keeps no value.
    EXPECT_EQ(VarStoreOf(Op), 0);
    EXPECT_EQ(VarOffsetOf(Op), 0xFFFF);
    EXPECT_EQ(QuestionFlagsOf(Op), 0);
    EXPECT_EQ(Op.U16(13), Row.Target);
    EXPECT_EQ(PlacementOf(Index).Form, Row.OnForm);
  }
}

TEST(FormPackage, LabelsMarkTheRunTimeInsertionPointsAndThePerCoreScope) {
  std::vector<std::pair<UINT16, EFI_FORM_ID>> Labels;
  std::vector<size_t> LabelIndexes;
  // Starts after the six opening opcodes, two of which are GUID opcodes for the class and subclass
  // and not labels.
  for (size_t I = 6; I < Ops().size(); I++) {
    const OPCODE &Op = Ops()[I];
    if (Op.OpCode != EFI_IFR_GUID_OP) {
      continue;
    }
    ASSERT_EQ(Op.Length, 21);
    EXPECT_TRUE(GuidEquals(*reinterpret_cast<const EFI_GUID *>(Op.Bytes + 2), EFI_IFR_TIANO_GUID));
    EXPECT_EQ(Op.U8(18), EFI_IFR_EXTEND_OP_LABEL);
    Labels.emplace_back(Op.U16(19), PlacementOf(I).Form);
    LabelIndexes.push_back(I);
  }
  const std::vector<std::pair<UINT16, EFI_FORM_ID>> Expected = {{8201, 25}, {8202, 25}, {8199, 25},
                                                                {8200, 25}, {8197, 39}, {8198, 39}};
  // A fatal check, because the lines below take the fourth and fifth label by position.
  ASSERT_EQ(Labels, Expected);

  // Form 25: the four labels directly precede the suppress scope of "SMT Control".
  EXPECT_EQ(LabelIndexes[3] + 5, FindQuestionOpcode(27));
  // Form 39: labels 8197 and 8198 stand in the outer per-core scope, before the 64 rows.
  size_t Outer = Ops()[LabelIndexes[4]].Parent;
  EXPECT_EQ(Ops()[Outer].OpCode, EFI_IFR_SUPPRESS_IF_OP);
  size_t InnerScopes = 0;
  for (size_t Child : ChildrenOf(Outer)) {
    // Each row has its own suppress scope directly inside the outer one, so counting those
    // children counts the rows.
    InnerScopes += Ops()[Child].OpCode == EFI_IFR_SUPPRESS_IF_OP ? 1 : 0;
  }
  EXPECT_EQ(InnerScopes, 64u);
}

// ---- Strings referenced ----

TEST(FormPackage, ReferencesEveryStringButTheRunTimeOnesEnglishAndTheBitmapName) {
  std::set<EFI_STRING_ID> Used;
  // String id 0 means that there is no text, so it is not counted as a reference.
  auto Use = [&](EFI_STRING_ID Id) {
    if (Id != 0) {
      Used.insert(Id);
    }
  };
  for (const OPCODE &Op : Ops()) {
    switch (Op.OpCode) {
      case EFI_IFR_FORM_SET_OP:
        Use(Op.U16(18));
        Use(Op.U16(20));
        break;
      case EFI_IFR_FORM_OP:
        Use(Op.U16(4));
        break;
      case EFI_IFR_SUBTITLE_OP:
      case EFI_IFR_TEXT_OP:
      case EFI_IFR_ONE_OF_OP:
      case EFI_IFR_NUMERIC_OP:
      case EFI_IFR_REF_OP:
        Use(Op.U16(2));
        Use(Op.U16(4));
        // A text statement has a third string at byte 6, which the other kinds in this group do
        // not.
        if (Op.OpCode == EFI_IFR_TEXT_OP) {
          Use(Op.U16(6));
        }
        break;
      case EFI_IFR_ONE_OF_OPTION_OP:
        Use(Op.U16(2));
        break;
      case EFI_IFR_DEFAULTSTORE_OP:
        // Both default stores have name 0 at present, so this adds nothing until one of them gets
        // a name.
        Use(Op.U16(2));
        break;
      default:
        break;
    }
  }
  std::set<EFI_STRING_ID> Expected;
  // Ids 1, 24 to 42 and 46 are expected to be unreferenced. Since the two sets must be equal, a
  // string that loses its last use fails, and so does a reference to one of these.
  for (EFI_STRING_ID Id = 2; Id <= KRX_STRING_COUNT; Id++) {
    if (Id != 46 && (Id < 24 || Id > 42)) {
      Expected.insert(Id);
    }
  }
  EXPECT_EQ(Used, Expected);
}

// ---- Opcode counts ----

// The opcodes that stand for a statement (not a condition, its expression or an END).
bool IsStatement(const OPCODE &Op) {
  return !IsConditionOpcode(Op.OpCode) && !IsExpressionOpcode(Op.OpCode) &&
         Op.OpCode != EFI_IFR_END_OP;
}

// Every opcode of the package is accounted for by what puts it there: the question rows of
// the oracle file and the catalogue's options of each one-of, the page links, the hidden
// questions of the disable scope, the forms with their subtitles, texts and labels, one
// expression per condition and one END per scope. A question emitted twice or left out, a
// lost form, a condition that governs nothing or a scope left open changes a count.
TEST(FormPackage, EveryOpcodeIsAccountedFor) {
  ASSERT_TRUE(Package().Ok);
  // Count is what the package holds. Expected is built up below, kind by kind, and the two are
  // compared at the end.
  std::map<UINT8, size_t> Count;
  for (const OPCODE &Op : Ops()) {
    Count[Op.OpCode]++;
  }

  std::map<UINT8, size_t> Expected = {
      {EFI_IFR_FORM_SET_OP, 1},
      {EFI_IFR_VARSTORE_OP, 1},
      {EFI_IFR_DEFAULTSTORE_OP, 2},
      {EFI_IFR_GUID_OP, 2},  // the class and subclass
      {EFI_IFR_FORM_OP, FORM_COUNT},
      {EFI_IFR_DISABLE_IF_OP, 1},
      {EFI_IFR_GRAY_OUT_IF_OP, GRAY_OUT_COUNT},
  };
  for (const pagequestions::ROW *Row : QuestionRows()) {
    Expected[Row->OpCode]++;
    KRX_QUESTION Question{};
    if (Row->OpCode == EFI_IFR_NUMERIC_OP) {
      // Each numeric question brings one DEFAULT opcode with it, while a one-of marks its default
      // on an option instead.
      Expected[EFI_IFR_DEFAULT_OP]++;
    } else if (FindQuestion(Row->Id, &Question)) {
      Expected[EFI_IFR_ONE_OF_OPTION_OP] += OptionCount(Question.Options);
    }
  }
  for (const pagequestions::ROW &Row : pagequestions::Rows()) {
    Expected[EFI_IFR_REF_OP] += Row.Kind == pagequestions::KIND::Link ? 1 : 0;
  }
  for (size_t I = 0; I < Ops().size(); I++) {
    if (Ops()[I].OpCode == EFI_IFR_DISABLE_IF_OP) {
      for (size_t Child : ChildrenOf(I)) {
        // Counts the hidden questions as the package has them, so their number is not verified
        // here. Their ids and offsets have tests of their own above.
        Expected[EFI_IFR_NUMERIC_OP] += Ops()[Child].OpCode == EFI_IFR_NUMERIC_OP ? 1 : 0;
      }
    }
  }
  for (const FORM_ROW &Form : FORM_ROWS) {
    // Two subtitles for each of the 25 forms, 50 in all.
    Expected[EFI_IFR_SUBTITLE_OP] += Form.Subtitles.size();
  }
  for (const KRX_FORM &Form : PAGE_FORMS) {
    for (UINT8 I = 0; I < Form.ItemCount; I++) {
      const KRX_ITEM_KIND Kind = Form.Items[I].Kind;
      Expected[EFI_IFR_TEXT_OP] += Kind == KRX_ITEM_KIND::Text ? 1 : 0;
      Expected[EFI_IFR_GUID_OP] += Kind == KRX_ITEM_KIND::Label ? 1 : 0;
      // The per-core item brings two labels of its own, 8197 and 8198, besides those listed as
      // label items.
      Expected[EFI_IFR_GUID_OP] += Kind == KRX_ITEM_KIND::PerCoreRows ? 2 : 0;
    }
  }
  // A suppress-if counts where it governs a statement; each condition brings its expression.
  std::set<size_t> Governing;
  for (size_t I = 0; I < Ops().size(); I++) {
    // Climbs through all the parents of a statement, so nested conditions are each marked. The set
    // keeps a scope that holds many statements from being counted more than once.
    for (size_t P = Ops()[I].Parent; IsStatement(Ops()[I]) && P != NO_PARENT; P = Ops()[P].Parent) {
      if (Ops()[P].OpCode == EFI_IFR_SUPPRESS_IF_OP) {
        Governing.insert(P);
      }
    }
    if (IsConditionOpcode(Ops()[I].OpCode)) {
      for (size_t E : ExpressionOf(I)) {
        // Only opcodes that belong to some condition's expression are added, so a stray operator
        // elsewhere makes the package's count too high.
        Expected[Ops()[E].OpCode]++;
      }
    }
    // Each opened scope calls for exactly one END.
    Expected[EFI_IFR_END_OP] += Ops()[I].Scope ? 1 : 0;
  }
  // A suppress-if with no statement inside is not in Governing, so the package would show one more
  // than expected.
  Expected[EFI_IFR_SUPPRESS_IF_OP] = Governing.size();

  for (const auto &[OpCode, Number] : Expected) {
    // Count[] yields 0 for a kind that the package lacks, so a kind that is missing altogether is
    // reported as well.
    EXPECT_EQ(Count[OpCode], Number) << "opcode 0x" << std::hex << static_cast<int>(OpCode);
  }
  for (const auto &[OpCode, Number] : Count) {
    // The loop above looks only at expected kinds. This one finds opcodes of a kind that nothing
    // accounts for.
    EXPECT_EQ(Expected.count(OpCode), 1u)
        << Number << " opcodes 0x" << std::hex << static_cast<int>(OpCode) << " of no kind";
  }
}

}  // namespace
