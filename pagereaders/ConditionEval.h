// Host-side evaluation of a form package's show and hide conditions against a settings
// record, as a setup browser does it: every SUPPRESS_IF, GRAY_OUT_IF and DISABLE_IF
// expression is evaluated in postfix order, question values are read from the record at each
// question's var offset and width, and each statement comes out shown, grayed out or hidden,
// with the conditions responsible.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pagereaders/IfrDecode.h"

namespace hostifr {

enum class ITEM_STATE : UINT8 { Shown, Grayed, Hidden };

// "shown", "grayed", "hidden".
const char *ItemStateName(ITEM_STATE State);

// A question value an expression read.
struct QUESTION_INPUT {
  EFI_QUESTION_ID QuestionId = 0;
  std::optional<UINT64> Value;  // nullopt when it could not be read
};

// One condition opcode and the value of its expression for the record.
struct CONDITION_VALUE {
  size_t OpcodeIndex = NO_INDEX;  // the SUPPRESS_IF, GRAY_OUT_IF or DISABLE_IF
  UINT8 OpCode = 0;
  std::vector<size_t> Expression;  // the expression's opcodes in postfix order (no END)
  bool Holds = false;              // the expression's value; false when Error is set
  std::string Error;               // why the expression could not be evaluated
  std::vector<QUESTION_INPUT> Inputs;
};

// The browser's verdict on one statement (SUBTITLE, TEXT, REF, a question, ...).
struct STATEMENT_STATE {
  size_t OpcodeIndex = NO_INDEX;
  ITEM_STATE State = ITEM_STATE::Shown;
  bool ReadOnly = false;          // grayed out, or a question flagged read-only
  std::vector<size_t> Enclosing;  // enclosing condition opcodes, outermost first
  std::vector<size_t> HiddenBy;   // the enclosing suppress and disable conditions that hold
  std::vector<size_t> GrayedBy;   // the enclosing gray-out conditions that hold
  bool ConditionError = false;    // an enclosing condition could not be evaluated
};

struct PAGE_EVALUATION {
  std::map<size_t, CONDITION_VALUE> Conditions;      // by opcode index
  std::vector<STATEMENT_STATE> Statements;           // in package order
  std::map<size_t, size_t> StatementByOpcode;        // opcode index -> Statements index
  std::map<EFI_QUESTION_ID, size_t> QuestionOpcode;  // question id -> opcode index (first)
  EFI_VARSTORE_ID VarStoreId = 0;                    // the store the record belongs to
  std::vector<IFR_DIAGNOSTIC> Errors;                // duplicate question ids, ...

  const STATEMENT_STATE *FindStatement(size_t OpcodeIndex) const;
  const STATEMENT_STATE *FindQuestion(EFI_QUESTION_ID QuestionId) const;
};

// Evaluates every condition of a decoded form package for a record holding the contents of
// buffer varstore VarStoreId (0: the package's first EFI_IFR_VARSTORE). A statement is hidden
// while any enclosing SUPPRESS_IF or DISABLE_IF holds, grayed out while, short of that, any
// enclosing GRAY_OUT_IF holds, and shown otherwise. An expression that cannot be evaluated
// (an unknown question, a question outside the record, a type or stack error, an opcode the
// evaluator does not implement) is reported in its CONDITION_VALUE and counts as not holding.
PAGE_EVALUATION EvaluatePage(const IFR_DECODE &Forms, std::span<const UINT8> Record,
                             EFI_VARSTORE_ID VarStoreId = 0);

// The value a question holds in the record: Width bytes at its var offset, little-endian.
// nullopt, with Error set, for a question without storage in the record's store or one that
// reaches past the record.
std::optional<UINT64> ReadQuestionValue(const IFR_OPCODE &Question, std::span<const UINT8> Record,
                                        EFI_VARSTORE_ID VarStoreId, std::string *Error = nullptr);

// The expression in infix form: "NOT (Q359 == 1)", "Q335 >= 4", "TRUE".
std::string FormatExpression(const IFR_DECODE &Forms, const CONDITION_VALUE &Condition);

}  // namespace hostifr
