#include "pagegen/PageEncoder.h"

#include "pagegen/IfrBuilder.h"
#include "pagegen/StringPackageBuilder.h"
#include "setup/PageCatalogue.h"

namespace krxgen {

using namespace krxpage;

namespace {

// Size code, display mode and value type of a question by its storage width.
struct WIDTH_CODES {
  UINT8 Width;
  UINT8 SizeCode;
  UINT8 ValueType;
};

constexpr WIDTH_CODES WIDTH_CODE_TABLE[] = {
    {1, EFI_IFR_NUMERIC_SIZE_1, EFI_IFR_TYPE_NUM_SIZE_8},
    {2, EFI_IFR_NUMERIC_SIZE_2, EFI_IFR_TYPE_NUM_SIZE_16},
    {4, EFI_IFR_NUMERIC_SIZE_4, EFI_IFR_TYPE_NUM_SIZE_32},
};

const WIDTH_CODES *FindWidthCodes(UINT8 Width) {
  for (const WIDTH_CODES &Codes : WIDTH_CODE_TABLE) {
    if (Codes.Width == Width) {
      return &Codes;
    }
  }
  return nullptr;
}

// Number of opcodes of a condition's expression.
UINT8 ExpressionLength(const KRX_CONDITION &Condition) {
  switch (Condition.Shape) {
    case KRX_CONDITION_SHAPE::UnlessAll:
      return static_cast<UINT8>(3 * Condition.TermCount - 1);
    case KRX_CONDITION_SHAPE::UnlessCount:
      return 4;
    default:
      return 1;
  }
}

// Writes a condition's expression in postfix order. An expression of more than one opcode
// opens a scope with its first opcode and is closed by an END after its last one; a single
// opcode stands alone.
VOID AddExpression(IFR_BUILDER &Builder, const KRX_CONDITION &Condition) {
  bool Scoped = ExpressionLength(Condition) > 1;
  switch (Condition.Shape) {
    case KRX_CONDITION_SHAPE::UnlessAll:
      for (UINT8 I = 0; I < Condition.TermCount; I++) {
        Builder.AddEqIdVal(Condition.Terms[I].QuestionId, Condition.Terms[I].Value,
                           Scoped && I == 0);
        Builder.AddNot(false);
        if (I > 0) {
          Builder.AddOr(false);
        }
      }
      break;
    case KRX_CONDITION_SHAPE::While:
      Builder.AddEqIdVal(Condition.Terms[0].QuestionId, Condition.Terms[0].Value, false);
      break;
    case KRX_CONDITION_SHAPE::UnlessCount:
      if (Condition.Terms[0].Value > 0xFF) {
        Builder.Fail();
      }
      Builder.AddQuestionRef1(Condition.Terms[0].QuestionId, true);
      Builder.AddUint8(static_cast<UINT8>(Condition.Terms[0].Value), false);
      Builder.AddGreaterEqual(false);
      Builder.AddNot(false);
      break;
    case KRX_CONDITION_SHAPE::Always:
      Builder.AddTrue(false);
      break;
    case KRX_CONDITION_SHAPE::None:
      Builder.Fail();
      break;
  }
  if (Scoped) {
    Builder.AddEnd();
  }
}

// The opcode that opens a condition scope.
enum class SCOPE_KIND : UINT8 { Suppress, GrayOut, Disable };

// Opens a condition scope with its expression; no-op for NO_CONDITION. Returns whether a
// scope was opened (the caller closes it with END after the statements it governs).
bool OpenCondition(IFR_BUILDER &Builder, SCOPE_KIND Kind, const KRX_CONDITION &Condition) {
  if (Condition.Shape == KRX_CONDITION_SHAPE::None) {
    return false;
  }
  switch (Kind) {
    case SCOPE_KIND::Suppress:
      Builder.AddSuppressIf();
      break;
    case SCOPE_KIND::GrayOut:
      Builder.AddGrayOutIf();
      break;
    case SCOPE_KIND::Disable:
      Builder.AddDisableIf();
      break;
  }
  AddExpression(Builder, Condition);
  return true;
}

// A one-of: its options with the value type of its width, the default option marked, then
// END. Minimum and maximum are the smallest and largest option values, the step 0.
VOID AddOneOfQuestion(IFR_BUILDER &Builder, const KRX_QUESTION &Question, const WIDTH_CODES &Codes,
                      const EFI_IFR_QUESTION_HEADER &Header) {
  UINT32 Count = OptionCount(Question.Options);
  if (Count == 0) {
    Builder.Fail();
    return;
  }
  UINT32 Minimum = OptionAt(Question.Options, 0).Value;
  UINT32 Maximum = Minimum;
  UINT32 Defaults = 0;
  for (UINT32 I = 0; I < Count; I++) {
    KRX_OPTION Option = OptionAt(Question.Options, I);
    Minimum = Option.Value < Minimum ? Option.Value : Minimum;
    Maximum = Option.Value > Maximum ? Option.Value : Maximum;
    Defaults += Option.Value == Question.Default ? 1 : 0;
  }
  if (Defaults != 1) {
    Builder.Fail();
    return;
  }
  Builder.AddOneOf(Header, static_cast<UINT8>(Codes.SizeCode | EFI_IFR_DISPLAY_UINT_DEC), Minimum,
                   Maximum, 0);
  for (UINT32 I = 0; I < Count; I++) {
    KRX_OPTION Option = OptionAt(Question.Options, I);
    if (Option.Text == 0) {
      Builder.Fail();
    }
    UINT8 Flags = Codes.ValueType;
    if (Option.Value == Question.Default) {
      Flags |= EFI_IFR_OPTION_DEFAULT;
    }
    Builder.AddOneOfOption(Option.Text, Flags, Codes.ValueType, Option.Value);
  }
  Builder.AddEnd();
}

// A numeric with its one default for the standard default store, then END.
VOID AddNumericQuestion(IFR_BUILDER &Builder, const KRX_QUESTION &Question,
                        const WIDTH_CODES &Codes, const EFI_IFR_QUESTION_HEADER &Header) {
  UINT8 Display = Question.Kind == KRX_QUESTION_KIND::NumericHex ? EFI_IFR_DISPLAY_UINT_HEX
                                                                 : EFI_IFR_DISPLAY_UINT_DEC;
  Builder.AddNumeric(Header, static_cast<UINT8>(Codes.SizeCode | Display), Question.Minimum,
                     Question.Maximum, Question.Step);
  Builder.AddDefault(EFI_HII_DEFAULT_CLASS_STANDARD, Codes.ValueType, Question.Default);
  Builder.AddEnd();
}

// The question opcode with its content, without conditions.
VOID AddQuestionBody(IFR_BUILDER &Builder, const KRX_QUESTION &Question) {
  const WIDTH_CODES *Codes = FindWidthCodes(Question.Field.Width);
  if (Codes == nullptr) {
    Builder.Fail();
    return;
  }
  EFI_IFR_QUESTION_HEADER Header =
      QuestionHeader(Question.Prompt, Question.Help, Question.Id, KRX_SETUP_VARSTORE_ID,
                     Question.Field.Offset, Question.Flags);
  if (Question.Kind == KRX_QUESTION_KIND::OneOf) {
    AddOneOfQuestion(Builder, Question, *Codes, Header);
  } else {
    AddNumericQuestion(Builder, Question, *Codes, Header);
  }
}

// A question inside its gray-out scope, if it has one.
VOID AddGrayedQuestion(IFR_BUILDER &Builder, const KRX_QUESTION &Question) {
  bool Grayed = OpenCondition(Builder, SCOPE_KIND::GrayOut, Question.Gray);
  AddQuestionBody(Builder, Question);
  if (Grayed) {
    Builder.AddEnd();
  }
}

// The rows First..Last of the catalogue (QuestionRun), each in its own suppress scope (if it
// has a condition), or, when Shared, all under the first one's condition, which every one of
// them must carry.
VOID AddQuestions(IFR_BUILDER &Builder, EFI_QUESTION_ID First, EFI_QUESTION_ID Last, bool Shared) {
  const KRX_QUESTION_RUN Run = QuestionRun(First, Last);
  if (Run.Count == 0) {
    Builder.Fail();
    return;
  }
  const KRX_QUESTION &Leader = Run.Rows[0];
  bool SharedOpen = Shared && OpenCondition(Builder, SCOPE_KIND::Suppress, Leader.Shown);
  for (UINTN I = 0; I < Run.Count; I++) {
    const KRX_QUESTION &Question = Run.Rows[I];
    if (Shared) {
      if (!ConditionsEqual(Question.Shown, Leader.Shown)) {
        Builder.Fail();
      }
      AddGrayedQuestion(Builder, Question);
      continue;
    }
    bool Suppressed = OpenCondition(Builder, SCOPE_KIND::Suppress, Question.Shown);
    AddGrayedQuestion(Builder, Question);
    if (Suppressed) {
      Builder.AddEnd();
    }
  }
  if (SharedOpen) {
    Builder.AddEnd();
  }
}

// A page link: question header without storage, then the target form; no scope.
VOID AddLink(IFR_BUILDER &Builder, EFI_QUESTION_ID Id) {
  const KRX_LINK *Link = FindLink(Id);
  if (Link == nullptr) {
    Builder.Fail();
    return;
  }
  bool Suppressed = OpenCondition(Builder, SCOPE_KIND::Suppress, Link->Shown);
  Builder.AddRef(QuestionHeader(Link->Prompt, Link->Help, Link->Id, EFI_IFR_NO_VARSTORE,
                                EFI_IFR_NO_VAR_OFFSET, 0),
                 Link->Target);
  if (Suppressed) {
    Builder.AddEnd();
  }
}

// The per-core Glidemark rows: one outer scope with the labels and, per core, an inner
// scope holding its sign and magnitude questions.
VOID AddPerCoreRows(IFR_BUILDER &Builder) {
  OpenCondition(Builder, SCOPE_KIND::Suppress, PER_CORE_ROWS_SHOWN);
  for (UINT16 Label : PER_CORE_ROWS_LABELS) {
    Builder.AddGuidLabel(Label);
  }
  for (UINT8 Core = 0; Core < KRX_GLIDEMARK_CORES; Core++) {
    OpenCondition(Builder, SCOPE_KIND::Suppress, PerCoreRowShown(Core));
    AddQuestionBody(Builder, PerCoreSignQuestion(Core));
    AddQuestionBody(Builder, PerCoreMagnitudeQuestion(Core));
    Builder.AddEnd();
  }
  Builder.AddEnd();
}

// The hidden questions: one disable scope that is always true, holding one empty one-byte
// numeric per exposed record byte.
VOID AddHiddenQuestions(IFR_BUILDER &Builder) {
  OpenCondition(Builder, SCOPE_KIND::Disable, NEVER_SHOWN);
  for (const KRX_HIDDEN_QUESTION &Hidden : HIDDEN_QUESTIONS) {
    Builder.AddNumeric(QuestionHeader(EFI_STRING_ID_NONE, EFI_STRING_ID_NONE, Hidden.Id,
                                      KRX_SETUP_VARSTORE_ID, Hidden.VarOffset, 0),
                       KRX_HIDDEN_QUESTION_FLAGS, 0, KRX_HIDDEN_QUESTION_MAXIMUM, 0);
    Builder.AddEnd();
  }
  Builder.AddEnd();
}

VOID AddFormItem(IFR_BUILDER &Builder, const KRX_FORM_ITEM &Item) {
  switch (Item.Kind) {
    case KRX_ITEM_KIND::Questions:
      AddQuestions(Builder, Item.A, Item.B, false);
      break;
    case KRX_ITEM_KIND::SharedScope:
      AddQuestions(Builder, Item.A, Item.B, true);
      break;
    case KRX_ITEM_KIND::Link:
      AddLink(Builder, Item.A);
      break;
    case KRX_ITEM_KIND::Label:
      Builder.AddGuidLabel(Item.A);
      break;
    case KRX_ITEM_KIND::Text:
      Builder.AddText(Item.A, Item.B, Item.C);
      break;
    case KRX_ITEM_KIND::PerCoreRows:
      AddPerCoreRows(Builder);
      break;
    case KRX_ITEM_KIND::HiddenQuestions:
      AddHiddenQuestions(Builder);
      break;
  }
}

// A form: its subtitles (each an empty scope), its items, END.
VOID AddPageForm(IFR_BUILDER &Builder, const KRX_FORM &Form) {
  Builder.AddForm(Form.Id, Form.Title);
  for (UINT8 I = 0; I < Form.SubtitleCount; I++) {
    Builder.AddSubtitle(Form.Subtitles[I], EFI_STRING_ID_NONE, 0);
    Builder.AddEnd();
  }
  for (UINT8 I = 0; I < Form.ItemCount; I++) {
    AddFormItem(Builder, Form.Items[I]);
  }
  Builder.AddEnd();
}

}  // namespace

// Returns the package, or an empty buffer when the catalogue could not be encoded.
std::vector<UINT8> EncodeFormPackage() {
  IFR_BUILDER Builder;
  Builder.AddFormSet(PAGE_FORM_SET.Guid, PAGE_FORM_SET.Title, PAGE_FORM_SET.Help,
                     PAGE_FORM_SET.ClassGuid);
  Builder.AddGuidClass(PAGE_FORM_SET.Class);
  Builder.AddGuidSubclass(PAGE_FORM_SET.SubClass);
  for (EFI_DEFAULT_ID DefaultId : PAGE_FORM_SET.DefaultStores) {
    Builder.AddDefaultStore(PAGE_FORM_SET.DefaultStoreName, DefaultId);
  }
  Builder.AddVarStore(KRX_SETUP_VARIABLE_GUID, KRX_SETUP_VARSTORE_ID,
                      static_cast<UINT16>(sizeof(KRX_SETUP_DATA)), KRX_PAGE_VARSTORE_NAME);
  for (const KRX_FORM &Form : PAGE_FORMS) {
    AddPageForm(Builder, Form);
  }
  Builder.AddEnd();
  return Builder.FinishFormPackage();
}

// Returns the package, or an empty buffer when a string cannot be encoded.
std::vector<UINT8> EncodeStringPackage() {
  STRING_PACKAGE_BUILDER Builder(KRX_STRING_LANGUAGE, KRX_STRING_LANGUAGE_NAME);
  for (const KRX_STRING &String : PAGE_STRINGS) {
    Builder.AddStringUcs2(String.Text);
  }
  if (Builder.StringCount() != KRX_STRING_COUNT) {
    return {};
  }
  return Builder.FinishStringPackage();
}

}  // namespace krxgen
