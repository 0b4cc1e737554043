// Every hidden question of form 38 in package order: the fixed pairs of HiddenQuestions.h,
// then, by record offset, one for each visibility byte that a condition of the catalogue
// reads through its derived id. A byte has one question however many conditions read it,
// and a byte no condition reads has none.
#pragma once

#include "setup/HiddenQuestions.h"
#include "setup/MemoryQuestions.h"
#include "setup/PageForms.h"
#include "setup/ProcessorQuestions.h"

namespace krxpage {

// Calls Visit with every condition the package carries: the questions' suppress and
// gray-out conditions, the page links' and the per-core rows'.
template <typename VISIT>
constexpr void VisitConditions(VISIT &&Visit) {
  for (const KRX_QUESTION &Question : PROCESSOR_QUESTIONS) {
    Visit(Question.Shown);
    Visit(Question.Gray);
  }
  for (const KRX_QUESTION &Question : MEMORY_QUESTIONS) {
    Visit(Question.Shown);
    Visit(Question.Gray);
  }
  for (const KRX_LINK &Link : PAGE_LINKS) {
    Visit(Link.Shown);
  }
  Visit(PER_CORE_ROWS_SHOWN);
  for (UINT8 Core = 0; Core < KRX_GLIDEMARK_CORES; Core++) {
    Visit(PerCoreRowShown(Core));
  }
}

// The record bytes that conditions read through a derived hidden question id.
struct KRX_DERIVED_READS {
  bool Read[KRX_SETUP_DATA_SIZE];
};

// Marks the bytes that Condition reads through a derived id.
constexpr VOID MarkDerivedReads(KRX_DERIVED_READS &Reads, const KRX_CONDITION &Condition) {
  for (UINT8 I = 0; I < Condition.TermCount; I++) {
    if (IsDerivedHiddenQuestionId(Condition.Terms[I].QuestionId)) {
      Reads.Read[DerivedHiddenQuestionOffset(Condition.Terms[I].QuestionId)] = true;
    }
  }
}

constexpr KRX_DERIVED_READS MarkCatalogueReads() {
  KRX_DERIVED_READS Reads{};
  VisitConditions([&Reads](const KRX_CONDITION &Condition) { MarkDerivedReads(Reads, Condition); });
  return Reads;
}
inline constexpr KRX_DERIVED_READS CATALOGUE_DERIVED_READS = MarkCatalogueReads();

// Calls Emit with each derived hidden question of Reads in record order: one per read
// visibility byte that no fixed pair exposes. Returns their number. (A visitor rather than an
// optional output pointer: the sanitizer builds do not fold a pointer's test in a constant.)
template <typename EMIT>
constexpr UINTN VisitDerivedHiddenQuestions(const KRX_DERIVED_READS &Reads, EMIT &&Emit) {
  UINTN Count = 0;
  for (UINTN Offset = 0; Offset < KRX_SETUP_DATA_SIZE; Offset++) {
    const UINT16 VarOffset = static_cast<UINT16>(Offset);
    if (Reads.Read[Offset] && HasDerivedHiddenQuestion(VarOffset)) {
      Emit(KRX_HIDDEN_QUESTION{DerivedHiddenQuestionId(VarOffset), VarOffset});
      Count++;
    }
  }
  return Count;
}

inline constexpr UINTN KRX_HIDDEN_QUESTION_COUNT =
    KRX_FIXED_HIDDEN_QUESTION_COUNT +
    VisitDerivedHiddenQuestions(CATALOGUE_DERIVED_READS, [](const KRX_HIDDEN_QUESTION &) {});

struct KRX_HIDDEN_QUESTION_LIST {
  KRX_HIDDEN_QUESTION Rows[KRX_HIDDEN_QUESTION_COUNT];
};

constexpr KRX_HIDDEN_QUESTION_LIST ListHiddenQuestions() {
  KRX_HIDDEN_QUESTION_LIST List{};
  UINTN Count = 0;
  for (const KRX_HIDDEN_QUESTION &Fixed : FIXED_HIDDEN_QUESTIONS) {
    List.Rows[Count++] = Fixed;
  }
  VisitDerivedHiddenQuestions(
      CATALOGUE_DERIVED_READS,
      [&List, &Count](const KRX_HIDDEN_QUESTION &Row) { List.Rows[Count++] = Row; });
  return List;
}
inline constexpr KRX_HIDDEN_QUESTION_LIST HIDDEN_QUESTION_LIST = ListHiddenQuestions();

// The list as an array, so that it is walked and sized as the fixed pairs are.
inline constexpr const KRX_HIDDEN_QUESTION (&HIDDEN_QUESTIONS)[KRX_HIDDEN_QUESTION_COUNT] =
    HIDDEN_QUESTION_LIST.Rows;

}  // namespace krxpage
