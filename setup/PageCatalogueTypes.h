// Record types of the page catalogue: the forms, page links, questions, options and
// conditions of the "Tavik Overclocking" page as plain constant data. The tables themselves
// stand in the files PageCatalogue.h includes (PageStrings.h, PageForms.h,
// ProcessorQuestions.h, MemoryQuestions.h, HiddenQuestions.h, PageOptionLists.h); the form
// and string packages are encoded from them when the driver is built.
#pragma once

#include "settings/RecordField.h"
#include "settings/SetupData.h"
#include "settings/SetupFields.h"
#include "uefi/Ifr.h"

namespace krxpage {

// ---- Storage ----

// Offset of a field of KRX_SETUP_DATA as the 16-bit var offset of a question.
#define KRX_OFFSET_OF(Name) static_cast<UINT16>(offsetof(KRX_SETUP_DATA, Name))

// ---- Conditions ----

// One test of a question's current value: question QuestionId holds Value, or for the
// count shape, holds at least Value.
struct KRX_TERM {
  EFI_QUESTION_ID QuestionId;
  UINT16 Value;
};

constexpr KRX_TERM QuestionIs(EFI_QUESTION_ID QuestionId, UINT16 Value) {
  return {QuestionId, Value};
}

// How the terms of a condition become its expression.
enum class KRX_CONDITION_SHAPE : UINT8 {
  None,         // no condition
  UnlessAll,    // true unless every term holds: EQ_ID_VAL, NOT per term, OR after the second on
  While,        // true while the one term holds: a lone EQ_ID_VAL
  UnlessCount,  // true unless the term's question is at least its value:
                // QUESTION_REF1, UINT8, GREATER_EQUAL, NOT
  Always,       // always true: TRUE
};

inline constexpr UINT8 KRX_MAX_TERMS = 3;

// A suppress or gray-out condition. The scope opcode that carries it is fixed by where it
// stands (the question's Shown or Gray member, or a scope of the form).
struct KRX_CONDITION {
  KRX_CONDITION_SHAPE Shape;
  UINT8 TermCount;
  KRX_TERM Terms[KRX_MAX_TERMS];
};

inline constexpr KRX_CONDITION NO_CONDITION = {KRX_CONDITION_SHAPE::None, 0, {}};

// Shown while every term holds (terms in the order written): the suppress condition is the
// negation of each term, joined by OR.
constexpr KRX_CONDITION ShownWhile(KRX_TERM A) {
  return {KRX_CONDITION_SHAPE::UnlessAll, 1, {A}};
}
constexpr KRX_CONDITION ShownWhile(KRX_TERM A, KRX_TERM B) {
  return {KRX_CONDITION_SHAPE::UnlessAll, 2, {A, B}};
}
constexpr KRX_CONDITION ShownWhile(KRX_TERM A, KRX_TERM B, KRX_TERM C) {
  return {KRX_CONDITION_SHAPE::UnlessAll, 3, {A, B, C}};
}

// Hidden while the term holds.
constexpr KRX_CONDITION HiddenWhile(KRX_TERM A) {
  return {KRX_CONDITION_SHAPE::While, 1, {A}};
}

// Shown while question QuestionId holds at least Count.
constexpr KRX_CONDITION ShownWhileAtLeast(EFI_QUESTION_ID QuestionId, UINT16 Count) {
  return {KRX_CONDITION_SHAPE::UnlessCount, 1, {{QuestionId, Count}}};
}

// Gray-out conditions: grayed out unless the term holds, or while it holds.
constexpr KRX_CONDITION GrayedUnless(KRX_TERM A) {
  return {KRX_CONDITION_SHAPE::UnlessAll, 1, {A}};
}
constexpr KRX_CONDITION GrayedWhile(KRX_TERM A) {
  return {KRX_CONDITION_SHAPE::While, 1, {A}};
}

// Never shown: the condition of the hidden questions' disable scope.
inline constexpr KRX_CONDITION NEVER_SHOWN = {KRX_CONDITION_SHAPE::Always, 0, {}};

constexpr bool ConditionsEqual(const KRX_CONDITION &A, const KRX_CONDITION &B) {
  if (A.Shape != B.Shape || A.TermCount != B.TermCount) {
    return false;
  }
  for (UINT8 I = 0; I < A.TermCount; I++) {
    if (A.Terms[I].QuestionId != B.Terms[I].QuestionId || A.Terms[I].Value != B.Terms[I].Value) {
      return false;
    }
  }
  return true;
}

// ---- Options ----

// How the option texts of a run are found.
enum class KRX_OPTION_TEXTS : UINT8 {
  Consecutive,  // the first option has Text, each further option the next string id
  ClockCount,   // each value has its clock-count text (ClockCountText in PageStrings.h)
};

// A run of one-of options: the values First, First + Step, .. Last in display order.
struct KRX_OPTION_RUN {
  UINT32 First;
  UINT32 Last;
  UINT32 Step;
  EFI_STRING_ID Text;
  KRX_OPTION_TEXTS Texts;
};

// One option.
constexpr KRX_OPTION_RUN Option(UINT32 Value, EFI_STRING_ID Text) {
  return {Value, Value, 1, Text, KRX_OPTION_TEXTS::Consecutive};
}
// The values First..Last with the consecutive texts FirstText, FirstText + 1, ...
constexpr KRX_OPTION_RUN OptionRange(UINT32 First, UINT32 Last, EFI_STRING_ID FirstText) {
  return {First, Last, 1, FirstText, KRX_OPTION_TEXTS::Consecutive};
}
// The values First, First + Step, .. Last with consecutive texts.
constexpr KRX_OPTION_RUN OptionSteps(UINT32 First, UINT32 Last, UINT32 Step,
                                     EFI_STRING_ID FirstText) {
  return {First, Last, Step, FirstText, KRX_OPTION_TEXTS::Consecutive};
}
// The values First..Last with their clock-count texts.
constexpr KRX_OPTION_RUN ClockCountOptions(UINT32 First, UINT32 Last) {
  return {First, Last, 1, 0, KRX_OPTION_TEXTS::ClockCount};
}
// The values First, First + Step, .. Last with their clock-count texts.
constexpr KRX_OPTION_RUN ClockCountSteps(UINT32 First, UINT32 Last, UINT32 Step) {
  return {First, Last, Step, 0, KRX_OPTION_TEXTS::ClockCount};
}

// An option list: runs in display order.
struct KRX_OPTION_LIST {
  const KRX_OPTION_RUN *Runs;
  UINT8 RunCount;
};

template <size_t N>
constexpr KRX_OPTION_LIST Options(const KRX_OPTION_RUN (&Runs)[N]) {
  static_assert(N < 256);
  return {Runs, static_cast<UINT8>(N)};
}

inline constexpr KRX_OPTION_LIST NO_OPTIONS = {nullptr, 0};

// One option as the browser shows it.
struct KRX_OPTION {
  UINT32 Value;
  EFI_STRING_ID Text;
};

// ---- Questions ----

enum class KRX_QUESTION_KIND : UINT8 {
  OneOf,       // EFI_IFR_ONE_OF, decimal display
  NumericDec,  // EFI_IFR_NUMERIC, unsigned decimal display
  NumericHex,  // EFI_IFR_NUMERIC, hexadecimal display
};

// Question flags as the catalogue's Flags column writes them: R reset required, CR callback
// and reset required, NO_FLAGS none.
inline constexpr UINT8 R = EFI_IFR_FLAG_RESET_REQUIRED;
inline constexpr UINT8 CR = EFI_IFR_FLAG_CALLBACK | EFI_IFR_FLAG_RESET_REQUIRED;
inline constexpr UINT8 NO_FLAGS = 0;

// A question of the page with storage in KRX_SETUP_DATA.
struct KRX_QUESTION {
  EFI_QUESTION_ID Id;
  EFI_STRING_ID Prompt;
  EFI_STRING_ID Help;
  KRX_FIELD Field;
  KRX_QUESTION_KIND Kind;
  UINT8 Flags;
  KRX_OPTION_LIST Options;  // one-of only
  UINT32 Minimum;           // numeric only
  UINT32 Maximum;           // numeric only
  UINT32 Step;              // numeric only
  UINT32 Default;           // the default option's value, or the numeric's default
  KRX_CONDITION Shown;      // suppress condition: NO_CONDITION when always shown
  KRX_CONDITION Gray;       // gray-out condition, nested inside the suppress scope
};

// The default of a question is its field's default in the field table (SetupFields.h):
// the defaults routine and the page's standard default store agree unless a question says
// otherwise with WithPageDefault.
constexpr KRX_QUESTION OneOf(EFI_QUESTION_ID Id, EFI_STRING_ID Prompt, EFI_STRING_ID Help,
                             KRX_FIELD Field, UINT8 Flags, KRX_OPTION_LIST List,
                             KRX_CONDITION Shown = NO_CONDITION,
                             KRX_CONDITION Gray = NO_CONDITION) {
  return {Id,   Prompt, Help, Field, KRX_QUESTION_KIND::OneOf, Flags,
          List, 0,      0,    0,     SetupFieldDefault(Field), Shown,
          Gray};
}

constexpr KRX_QUESTION Numeric(EFI_QUESTION_ID Id, EFI_STRING_ID Prompt, EFI_STRING_ID Help,
                               KRX_FIELD Field, KRX_QUESTION_KIND Kind, UINT8 Flags, UINT32 Minimum,
                               UINT32 Maximum, UINT32 Step, KRX_CONDITION Shown = NO_CONDITION,
                               KRX_CONDITION Gray = NO_CONDITION) {
  return {Id,
          Prompt,
          Help,
          Field,
          Kind,
          Flags,
          NO_OPTIONS,
          Minimum,
          Maximum,
          Step,
          SetupFieldDefault(Field),
          Shown,
          Gray};
}

// A question whose page default differs from the default the defaults routine stores.
constexpr KRX_QUESTION WithPageDefault(KRX_QUESTION Question, UINT32 Default) {
  Question.Default = Default;
  return Question;
}

// Display modes of numeric questions, as the catalogue columns name them.
inline constexpr KRX_QUESTION_KIND DEC = KRX_QUESTION_KIND::NumericDec;
inline constexpr KRX_QUESTION_KIND HEX = KRX_QUESTION_KIND::NumericHex;

// ---- Page links ----

// A page link (EFI_IFR_REF) to another form of the form set.
struct KRX_LINK {
  EFI_QUESTION_ID Id;
  EFI_FORM_ID OnForm;
  EFI_STRING_ID Prompt;
  EFI_STRING_ID Help;
  EFI_FORM_ID Target;
  KRX_CONDITION Shown;
};

// ---- Hidden questions ----

// A hidden one-byte numeric that exposes a byte of the record to conditions by question id.
struct KRX_HIDDEN_QUESTION {
  EFI_QUESTION_ID Id;
  UINT16 VarOffset;
};

// ---- Forms ----

enum class KRX_ITEM_KIND : UINT8 {
  Questions,        // catalogue rows A through B, each in its own condition scope
  SharedScope,      // catalogue rows A through B under the one condition they share
  Link,             // page link A
  Label,            // label number A
  Text,             // text with prompt A, help B and second text C
  PerCoreRows,      // the per-core Glidemark rows of ProcessorQuestions.h
  HiddenQuestions,  // the disable scope holding every hidden question
};

struct KRX_FORM_ITEM {
  KRX_ITEM_KIND Kind;
  UINT16 A;
  UINT16 B;
  UINT16 C;
};

constexpr KRX_FORM_ITEM QuestionItems(EFI_QUESTION_ID First, EFI_QUESTION_ID Last) {
  return {KRX_ITEM_KIND::Questions, First, Last, 0};
}
constexpr KRX_FORM_ITEM QuestionItem(EFI_QUESTION_ID Id) {
  return {KRX_ITEM_KIND::Questions, Id, Id, 0};
}
constexpr KRX_FORM_ITEM SharedScopeItems(EFI_QUESTION_ID First, EFI_QUESTION_ID Last) {
  return {KRX_ITEM_KIND::SharedScope, First, Last, 0};
}
constexpr KRX_FORM_ITEM LinkItem(EFI_QUESTION_ID Id) {
  return {KRX_ITEM_KIND::Link, Id, 0, 0};
}
constexpr KRX_FORM_ITEM LabelItem(UINT16 Number) {
  return {KRX_ITEM_KIND::Label, Number, 0, 0};
}
constexpr KRX_FORM_ITEM TextItem(EFI_STRING_ID Prompt, EFI_STRING_ID Help, EFI_STRING_ID Text) {
  return {KRX_ITEM_KIND::Text, Prompt, Help, Text};
}
inline constexpr KRX_FORM_ITEM PER_CORE_ROWS_ITEM = {KRX_ITEM_KIND::PerCoreRows, 0, 0, 0};
inline constexpr KRX_FORM_ITEM HIDDEN_QUESTIONS_ITEM = {KRX_ITEM_KIND::HiddenQuestions, 0, 0, 0};

inline constexpr UINT8 KRX_MAX_SUBTITLES = 2;

// A form: its title, the subtitles that open it and its content in package order.
struct KRX_FORM {
  EFI_FORM_ID Id;
  EFI_STRING_ID Title;
  EFI_STRING_ID Subtitles[KRX_MAX_SUBTITLES];
  UINT8 SubtitleCount;
  const KRX_FORM_ITEM *Items;
  UINT8 ItemCount;
};

template <size_t N>
constexpr KRX_FORM Form(EFI_FORM_ID Id, EFI_STRING_ID Title, EFI_STRING_ID Subtitle,
                        const KRX_FORM_ITEM (&Items)[N]) {
  return {Id, Title, {Subtitle, 0}, 1, Items, static_cast<UINT8>(N)};
}
template <size_t N>
constexpr KRX_FORM Form(EFI_FORM_ID Id, EFI_STRING_ID Title, EFI_STRING_ID Subtitle1,
                        EFI_STRING_ID Subtitle2, const KRX_FORM_ITEM (&Items)[N]) {
  return {Id, Title, {Subtitle1, Subtitle2}, 2, Items, static_cast<UINT8>(N)};
}
constexpr KRX_FORM Form(EFI_FORM_ID Id, EFI_STRING_ID Title, EFI_STRING_ID Subtitle1,
                        EFI_STRING_ID Subtitle2) {
  return {Id, Title, {Subtitle1, Subtitle2}, 2, nullptr, 0};
}

// ---- Strings ----

struct KRX_STRING {
  EFI_STRING_ID Id;
  const CHAR16 *Text;
};

// A run of values whose texts are consecutive strings: value First has string Text.
struct KRX_TEXT_RANGE {
  UINT32 First;
  UINT32 Last;
  EFI_STRING_ID Text;
};

}  // namespace krxpage
