// The whole page catalogue and the lookups that walk it: questions by id (the per-core
// Glidemark rows included), page links by id and the options of a one-of one by one.
#pragma once

#include "setup/HiddenQuestions.h"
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

}  // namespace krxpage
