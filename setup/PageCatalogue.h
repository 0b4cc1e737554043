// The whole page catalogue and the lookups that walk it: questions by id (the per-core
// Glidemark rows included), page links by id and the options of a one-of one by one.
#pragma once

#include "setup/HiddenQuestionList.h"
#include "setup/MemoryQuestions.h"
#include "setup/PageForms.h"
#include "setup/PageOptionLists.h"
#include "setup/PageStrings.h"
#include "setup/ProcessorQuestions.h"

namespace krxpage {

// Finds question Id among the catalogue's questions with storage (not the page links and
// not the hidden questions). Returns false when no such question exists.
constexpr bool FindQuestion(EFI_QUESTION_ID Id, KRX_QUESTION *Found) {
  for (const KRX_QUESTION &Question : PROCESSOR_QUESTIONS) {
    if (Question.Id == Id) {
      *Found = Question;
      return true;
    }
  }
  for (const KRX_QUESTION &Question : MEMORY_QUESTIONS) {
    if (Question.Id == Id) {
      *Found = Question;
      return true;
    }
  }
  if (Id >= KRX_PER_CORE_FIRST_QUESTION && Id <= KRX_PER_CORE_LAST_QUESTION) {
    UINT8 Core = static_cast<UINT8>((Id - KRX_PER_CORE_FIRST_QUESTION) / 2);
    *Found = (Id - KRX_PER_CORE_FIRST_QUESTION) % 2 == 0 ? PerCoreSignQuestion(Core)
                                                         : PerCoreMagnitudeQuestion(Core);
    return true;
  }
  return false;
}

// The questions a form item's range First..Last places: the rows of the catalogue from
// First's row through Last's, in the order the table writes them, so a question written
// between two rows of a range stands on that form. Count is 0 when First and Last are not
// rows of one table in that order.
struct KRX_QUESTION_RUN {
  const KRX_QUESTION *Rows;
  UINTN Count;
};

template <UINTN N>
constexpr KRX_QUESTION_RUN RunInTable(const KRX_QUESTION (&Table)[N], EFI_QUESTION_ID First,
                                      EFI_QUESTION_ID Last) {
  for (UINTN Start = 0; Start < N; Start++) {
    if (Table[Start].Id != First) {
      continue;
    }
    for (UINTN End = Start; End < N; End++) {
      if (Table[End].Id == Last) {
        return {&Table[Start], End - Start + 1};
      }
    }
  }
  return {nullptr, 0};
}

constexpr KRX_QUESTION_RUN QuestionRun(EFI_QUESTION_ID First, EFI_QUESTION_ID Last) {
  const KRX_QUESTION_RUN Processor = RunInTable(PROCESSOR_QUESTIONS, First, Last);
  return Processor.Count != 0 ? Processor : RunInTable(MEMORY_QUESTIONS, First, Last);
}

constexpr bool RunHolds(KRX_QUESTION_RUN Run, EFI_QUESTION_ID Id) {
  for (UINTN I = 0; I < Run.Count; I++) {
    if (Run.Rows[I].Id == Id) {
      return true;
    }
  }
  return false;
}

// Every question stores into one element of a field of the field table, and that field has
// a default: the question's default comes from there.
constexpr bool QuestionFieldHasDefault(const KRX_QUESTION &Question) {
  return SetupFieldHasDefault(Question.Field);
}

constexpr bool EveryQuestionFieldHasADefault() {
  for (const KRX_QUESTION &Question : PROCESSOR_QUESTIONS) {
    if (!QuestionFieldHasDefault(Question)) {
      return false;
    }
  }
  for (const KRX_QUESTION &Question : MEMORY_QUESTIONS) {
    if (!QuestionFieldHasDefault(Question)) {
      return false;
    }
  }
  for (UINT8 Core = 0; Core < KRX_GLIDEMARK_CORES; Core++) {
    if (!QuestionFieldHasDefault(PerCoreSignQuestion(Core)) ||
        !QuestionFieldHasDefault(PerCoreMagnitudeQuestion(Core))) {
      return false;
    }
  }
  return true;
}
static_assert(EveryQuestionFieldHasADefault(),
              "a question's field needs a row with a default in settings/SetupFields.h");

// The page link with question id Id, or nullptr.
constexpr const KRX_LINK *FindLink(EFI_QUESTION_ID Id) {
  for (const KRX_LINK &Link : PAGE_LINKS) {
    if (Link.Id == Id) {
      return &Link;
    }
  }
  return nullptr;
}

// Number of options of a run.
constexpr UINT32 RunLength(const KRX_OPTION_RUN &Run) {
  return Run.Last < Run.First || Run.Step == 0 ? 0 : (Run.Last - Run.First) / Run.Step + 1;
}

// Number of options of a list.
constexpr UINT32 OptionCount(const KRX_OPTION_LIST &List) {
  UINT32 Count = 0;
  for (UINT8 I = 0; I < List.RunCount; I++) {
    Count += RunLength(List.Runs[I]);
  }
  return Count;
}

// Option Index (from 0, in display order) of a list; {0, 0} when Index is past the end.
constexpr KRX_OPTION OptionAt(const KRX_OPTION_LIST &List, UINT32 Index) {
  for (UINT8 I = 0; I < List.RunCount; I++) {
    const KRX_OPTION_RUN &Run = List.Runs[I];
    if (Index < RunLength(Run)) {
      UINT32 Value = Run.First + Index * Run.Step;
      EFI_STRING_ID Text = Run.Texts == KRX_OPTION_TEXTS::ClockCount
                               ? ClockCountText(Value)
                               : static_cast<EFI_STRING_ID>(Run.Text + Index);
      return {Value, Text};
    }
    Index -= RunLength(Run);
  }
  return {0, 0};
}

// ---- Checks of the ids ----
//
// Question ids, one space for the whole form set: page links 1-15, 22, 25, 26, 28-31, 207 and
// 234; questions with storage 16-34 and 163-249 (the callback questions 2001-2004);
// per-core Glidemark rows 35-162; the fixed hidden questions 250-359; the run-time
// core-count questions 3001 and 3002; the derived hidden questions from 4096 on. A new
// question takes the next id after the highest in use below 2001 (360 on), a new callback
// question the next from 2005; its name stands with the others of its file. A visibility
// byte without a fixed pair that a condition reads (KRX_VISIBLE) has the hidden question
// KRX_DERIVED_HIDDEN_QUESTION_BASE plus the byte's offset in the record, with no edit.
// String ids are the PAGE_STRINGS rows in order (PageStrings.h): a new string is the next
// id.

// Every question id of the form set, in the order the tables give them: the two run-time
// questions, the page links, the questions with storage, the per-core rows and the hidden
// questions.
inline constexpr UINTN KRX_QUESTION_ID_COUNT =
    2 + sizeof(PAGE_LINKS) / sizeof(PAGE_LINKS[0]) +
    sizeof(PROCESSOR_QUESTIONS) / sizeof(PROCESSOR_QUESTIONS[0]) +
    sizeof(MEMORY_QUESTIONS) / sizeof(MEMORY_QUESTIONS[0]) + 2 * KRX_GLIDEMARK_CORES +
    KRX_HIDDEN_QUESTION_COUNT;

struct KRX_QUESTION_IDS {
  EFI_QUESTION_ID Ids[KRX_QUESTION_ID_COUNT];
};

constexpr KRX_QUESTION_IDS CollectQuestionIds() {
  KRX_QUESTION_IDS Result{};
  UINTN Count = 0;
  Result.Ids[Count++] = KRX_QUESTION_ID_CCD_CONTROL;
  Result.Ids[Count++] = KRX_QUESTION_ID_CORE_CONTROL;
  for (const KRX_LINK &Link : PAGE_LINKS) {
    Result.Ids[Count++] = Link.Id;
  }
  for (const KRX_QUESTION &Question : PROCESSOR_QUESTIONS) {
    Result.Ids[Count++] = Question.Id;
  }
  for (const KRX_QUESTION &Question : MEMORY_QUESTIONS) {
    Result.Ids[Count++] = Question.Id;
  }
  for (UINT8 Core = 0; Core < KRX_GLIDEMARK_CORES; Core++) {
    Result.Ids[Count++] = PerCoreSignQuestion(Core).Id;
    Result.Ids[Count++] = PerCoreMagnitudeQuestion(Core).Id;
  }
  for (const KRX_HIDDEN_QUESTION &Hidden : HIDDEN_QUESTIONS) {
    Result.Ids[Count++] = Hidden.Id;
  }
  return Result;
}

// The first question id that two questions share, or 0 when every id is used once.
constexpr EFI_QUESTION_ID FirstSharedQuestionId() {
  const KRX_QUESTION_IDS All = CollectQuestionIds();
  for (UINTN I = 0; I < KRX_QUESTION_ID_COUNT; I++) {
    for (UINTN J = I + 1; J < KRX_QUESTION_ID_COUNT; J++) {
      if (All.Ids[I] == All.Ids[J]) {
        return All.Ids[I];
      }
    }
  }
  return 0;
}

// Instantiated with the failing id, so that the compiler's message names it.
template <EFI_QUESTION_ID Id>
constexpr bool QuestionIdIsUsedOnce() {
  static_assert(Id == 0,
                "two questions share the question id Id (see the instantiation): give the new "
                "one the next free id, beside the others of its file "
                "(setup/ProcessorQuestions.h, setup/MemoryQuestions.h, setup/PageForms.h)");
  return true;
}
static_assert(QuestionIdIsUsedOnce<FirstSharedQuestionId()>());

// The first id in the derived range that Condition reads but that exposes no visibility
// byte (a typed id, or one whose byte has a fixed pair), or 0.
constexpr EFI_QUESTION_ID StrayDerivedId(const KRX_CONDITION &Condition) {
  for (UINT8 I = 0; I < Condition.TermCount; I++) {
    const EFI_QUESTION_ID Id = Condition.Terms[I].QuestionId;
    if (IsDerivedHiddenQuestionId(Id) &&
        !HasDerivedHiddenQuestion(DerivedHiddenQuestionOffset(Id))) {
      return Id;
    }
  }
  return 0;
}

constexpr EFI_QUESTION_ID FirstStrayDerivedId() {
  EFI_QUESTION_ID Stray = 0;
  VisitConditions([&Stray](const KRX_CONDITION &Condition) {
    if (Stray == 0) {
      Stray = StrayDerivedId(Condition);
    }
  });
  return Stray;
}

template <EFI_QUESTION_ID Id>
constexpr bool DerivedIdExposesAVisibilityByte() {
  static_assert(Id == 0,
                "a condition reads question Id (see the instantiation), which lies among the "
                "derived hidden ids but exposes no visibility byte: name the byte with "
                "KRX_VISIBLE(Name) instead of typing the id");
  return true;
}
static_assert(DerivedIdExposesAVisibilityByte<FirstStrayDerivedId()>());

// The number of form items that place question or link Id on a form.
constexpr UINTN PlacementsOf(EFI_QUESTION_ID Id) {
  UINTN Count = 0;
  for (const KRX_FORM &Form : PAGE_FORMS) {
    for (UINT8 I = 0; I < Form.ItemCount; I++) {
      const KRX_FORM_ITEM &Item = Form.Items[I];
      const bool Range =
          Item.Kind == KRX_ITEM_KIND::Questions || Item.Kind == KRX_ITEM_KIND::SharedScope;
      if ((Range && RunHolds(QuestionRun(Item.A, Item.B), Id)) ||
          (Item.Kind == KRX_ITEM_KIND::Link && Id == Item.A)) {
        Count++;
      }
    }
  }
  return Count;
}

// The first question with storage or page link that no form item or more than one places,
// or 0 when each stands on exactly one form. (The per-core and hidden questions have items
// of their own.)
constexpr EFI_QUESTION_ID FirstQuestionNotOnOneForm() {
  for (const KRX_LINK &Link : PAGE_LINKS) {
    if (PlacementsOf(Link.Id) != 1) {
      return Link.Id;
    }
  }
  for (const KRX_QUESTION &Question : PROCESSOR_QUESTIONS) {
    if (PlacementsOf(Question.Id) != 1) {
      return Question.Id;
    }
  }
  for (const KRX_QUESTION &Question : MEMORY_QUESTIONS) {
    if (PlacementsOf(Question.Id) != 1) {
      return Question.Id;
    }
  }
  return 0;
}

template <EFI_QUESTION_ID Id>
constexpr bool QuestionIsOnOneForm() {
  static_assert(Id == 0,
                "question Id (see the instantiation) stands on no form or on more than one: "
                "write its row between two rows of its form's range, or place it once among "
                "the items of its form in setup/PageForms.h");
  return true;
}
static_assert(QuestionIsOnOneForm<FirstQuestionNotOnOneForm()>());

// The first form id that two forms share, or 0.
constexpr EFI_FORM_ID FirstSharedFormId() {
  for (UINTN I = 0; I < KRX_FORM_COUNT; I++) {
    for (UINTN J = I + 1; J < KRX_FORM_COUNT; J++) {
      if (PAGE_FORMS[I].Id == PAGE_FORMS[J].Id) {
        return PAGE_FORMS[I].Id;
      }
    }
  }
  return 0;
}

template <EFI_FORM_ID Id>
constexpr bool FormIdIsUsedOnce() {
  static_assert(Id == 0,
                "two forms share the form id Id (see the instantiation): give the new "
                "form the next free id in setup/PageForms.h");
  return true;
}
static_assert(FormIdIsUsedOnce<FirstSharedFormId()>());

}  // namespace krxpage
