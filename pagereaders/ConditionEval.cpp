// Condition evaluation: finds each condition's expression by the scope structure, evaluates
// it on a value stack, then gives every statement the verdict of its enclosing conditions.
#include "pagereaders/ConditionEval.h"

#include <algorithm>

namespace hostifr {
namespace {

// The tag keeps a boolean apart from the number 0 or 1, so comparing TRUE with ONE fails as a type
// error instead of yielding true.
struct EVAL_VALUE {
  bool IsBool = false;
  UINT64 Number = 0;  // 0 or 1 for a boolean
};

struct COMPARISON {
  UINT8 OpCode;
  const char *Symbol;
  bool (*Test)(UINT64 Left, UINT64 Right);
};

// Used both to evaluate and to print a comparison, so an operator added here gains both. The tests
// are unsigned, which makes ONES the largest possible operand.
constexpr COMPARISON COMPARISON_TABLE[] = {
    {EFI_IFR_EQUAL_OP, "==", [](UINT64 L, UINT64 R) { return L == R; }},
    {EFI_IFR_NOT_EQUAL_OP, "!=", [](UINT64 L, UINT64 R) { return L != R; }},
    {EFI_IFR_GREATER_THAN_OP, ">", [](UINT64 L, UINT64 R) { return L > R; }},
    {EFI_IFR_GREATER_EQUAL_OP, ">=", [](UINT64 L, UINT64 R) { return L >= R; }},
    {EFI_IFR_LESS_THAN_OP, "<", [](UINT64 L, UINT64 R) { return L < R; }},
    {EFI_IFR_LESS_EQUAL_OP, "<=", [](UINT64 L, UINT64 R) { return L <= R; }},
};

const COMPARISON *FindComparison(UINT8 OpCode) {
  for (const COMPARISON &C : COMPARISON_TABLE) {
    if (C.OpCode == OpCode) {
      return &C;
    }
  }
  return nullptr;
}

// The expression opcodes of a condition: its leading children that are expression opcodes,
// each with the scope it opens (the reference compiler opens one on the first opcode of a
// multi-opcode expression). Returns the postfix list or an error.
std::vector<size_t> FindExpression(const IFR_DECODE &Forms, size_t Condition, std::string &Error) {
  const std::vector<IFR_OPCODE> &Ops = Forms.Opcodes;
  std::vector<size_t> Expression;
  size_t I = Condition + 1;
  // The first direct child that is not an expression opcode, such as a nested condition or a
  // statement, ends the expression and begins the guarded content.
  while (I < Ops.size() && Ops[I].Parent == Condition && IsExpressionOpcode(Ops[I].OpCode)) {
    size_t End = I;
    if (Ops[I].Scope) {
      if (Ops[I].ScopeEnd == NO_INDEX) {
        Error = "expression scope at offset " + std::to_string(Ops[I].Offset) + " is never closed";
        return {};
      }
      End = Ops[I].ScopeEnd;
    }
    // Package order is already postfix order, so a flat walk over the child's scope is enough.
    // With a child at index 10 and its END at 14, indexes 10 to 13 are collected; END opcodes
    // yield no value and are dropped.
    for (size_t J = I; J <= End; J++) {
      if (Ops[J].OpCode == EFI_IFR_END_OP) {
        continue;
      }
      if (!IsExpressionOpcode(Ops[J].OpCode)) {
        Error = OpcodeName(Ops[J].OpCode) + " at offset " + std::to_string(Ops[J].Offset) +
                " stands inside the expression";
        return {};
      }
      Expression.push_back(J);
    }
    // Resumes behind the scope just walked. Stepping by one would land on an opcode whose parent
    // is the child, not the condition, and end the loop early.
    I = End + 1;
  }
  if (Expression.empty()) {
    Error = "the condition has no expression";
  }
  return Expression;
}

// Runs one condition at a time on a value stack. It keeps references to the decoded package and
// the question index and a view of the record, so all three must outlive it. Stack and Current
// belong to the running Evaluate call.
class EVALUATOR {
 public:
  EVALUATOR(const IFR_DECODE &Decoded, const std::map<EFI_QUESTION_ID, size_t> &Index,
            std::span<const UINT8> Bytes, EFI_VARSTORE_ID Store)
      : Forms(Decoded), Questions(Index), Record(Bytes), VarStoreId(Store) {}

  // Expects a fresh C with Holds false and no error. For "Q5 == 1" followed by NOT, with Q5
  // holding 1, the stack goes from true to false: one boolean remains, so Holds is false and Error
  // stays empty.
  void Evaluate(CONDITION_VALUE &C) {
    Stack.clear();
    Current = &C;
    for (size_t Index : C.Expression) {
      if (!Step(Forms.Opcodes[Index])) {
        C.Holds = false;
        return;
      }
    }
    // A complete expression leaves exactly one boolean. Two leftover values mean an operator is
    // lacking, and a lone number is not taken as a truth value; both count as errors, with Holds
    // left false.
    if (Stack.size() != 1 || !Stack.back().IsBool) {
      C.Error = Stack.size() != 1
                    ? "the expression leaves " + std::to_string(Stack.size()) + " values"
                    : "the expression's value is not a boolean";
      return;
    }
    C.Holds = Stack.back().Number != 0;
  }

 private:
  // Returns false so that a caller can record the reason and stop in one statement.
  bool Fail(const IFR_OPCODE &Op, const std::string &Why) {
    Current->Error = OpcodeName(Op.OpCode) + " at offset " + std::to_string(Op.Offset) + ": " + Why;
    return false;
  }

  std::optional<UINT64> Question(const IFR_OPCODE &Op, EFI_QUESTION_ID Id) {
    std::string Why;
    std::optional<UINT64> Value;
    auto Found = Questions.find(Id);
    if (Found == Questions.end()) {
      Why = "question " + std::to_string(Id) + " is not in the package";
    } else {
      Value = ReadQuestionValue(Forms.Opcodes[Found->second], Record, VarStoreId, &Why);
    }
    // Recorded before the failure check, so Inputs also names the question that could not be read.
    // A question read twice is listed twice.
    Current->Inputs.push_back({Id, Value});
    if (!Value) {
      Fail(Op, Why);
    }
    return Value;
  }

  bool Pop(const IFR_OPCODE &Op, EVAL_VALUE &Out) {
    if (Stack.empty()) {
      return Fail(Op, "the value stack is empty");
    }
    Out = Stack.back();
    Stack.pop_back();
    return true;
  }
  bool PopBool(const IFR_OPCODE &Op, bool &Out) {
    EVAL_VALUE V;
    if (!Pop(Op, V)) {
      return false;
    }
    if (!V.IsBool) {
      return Fail(Op, "operand is not a boolean");
    }
    Out = V.Number != 0;
    return true;
  }
  void PushBool(bool B) { Stack.push_back({true, B ? 1u : 0u}); }
  void PushNumber(UINT64 N) { Stack.push_back({false, N}); }

  // Applies one opcode to the stack. False means that Current->Error is set and the stack may be
  // half consumed, so evaluation must stop there.
  bool Step(const IFR_OPCODE &Op) {
    if (!Op.Decoded) {
      return Fail(Op, "the opcode could not be decoded");
    }
    switch (Op.OpCode) {
      case EFI_IFR_TRUE_OP:
        PushBool(true);
        return true;
      case EFI_IFR_FALSE_OP:
        PushBool(false);
        return true;
      case EFI_IFR_ZERO_OP:
        PushNumber(0);
        return true;
      case EFI_IFR_ONE_OP:
        PushNumber(1);
        return true;
      case EFI_IFR_ONES_OP:
        // All 64 bits are set whatever the question's width, so a one-byte question holding 0xFF
        // does not equal this value.
        PushNumber(~0ull);
        return true;
      case EFI_IFR_UINT8_OP:
      case EFI_IFR_UINT16_OP:
      case EFI_IFR_UINT32_OP:
      case EFI_IFR_UINT64_OP:
        PushNumber(Op.Value);
        return true;
      case EFI_IFR_QUESTION_REF1_OP: {
        std::optional<UINT64> V = Question(Op, Op.RefQuestionId);
        if (V) {
          PushNumber(*V);
        }
        return V.has_value();
      }
      case EFI_IFR_EQ_ID_VAL_OP: {
        std::optional<UINT64> V = Question(Op, Op.RefQuestionId);
        if (V) {
          PushBool(*V == Op.Value);
        }
        return V.has_value();
      }
      case EFI_IFR_EQ_ID_ID_OP: {
        std::optional<UINT64> A = Question(Op, Op.RefQuestionId);
        // The second question is read only after the first succeeded; otherwise its failure would
        // overwrite the first error.
        std::optional<UINT64> B = A ? Question(Op, Op.RefQuestionId2) : std::nullopt;
        if (B) {
          PushBool(*A == *B);
        }
        return B.has_value();
      }
      case EFI_IFR_EQ_ID_VAL_LIST_OP: {
        std::optional<UINT64> V = Question(Op, Op.RefQuestionId);
        if (V) {
          PushBool(std::find(Op.ValueList.begin(), Op.ValueList.end(), *V) != Op.ValueList.end());
        }
        return V.has_value();
      }
      case EFI_IFR_NOT_OP: {
        bool B = false;
        if (!PopBool(Op, B)) {
          return false;
        }
        PushBool(!B);
        return true;
      }
      case EFI_IFR_AND_OP:
      case EFI_IFR_OR_OP: {
        bool Right = false;
        bool Left = false;
        // The right operand was pushed last and comes off first. Both sides have been evaluated by
        // now, so nothing is short-circuited: an unreadable question on either side fails the
        // whole expression, even if the other side would decide it.
        if (!PopBool(Op, Right) || !PopBool(Op, Left)) {
          return false;
        }
        PushBool(Op.OpCode == EFI_IFR_AND_OP ? (Left && Right) : (Left || Right));
        return true;
      }
      default:
        break;
    }
    if (const COMPARISON *C = FindComparison(Op.OpCode)) {
      EVAL_VALUE Right;
      EVAL_VALUE Left;
      // Order matters for the unequal comparisons: after pushing 3 and then 4, LESS_THAN pops
      // Right = 4 and Left = 3 and tests 3 < 4.
      if (!Pop(Op, Right) || !Pop(Op, Left)) {
        return false;
      }
      bool Equality = Op.OpCode == EFI_IFR_EQUAL_OP || Op.OpCode == EFI_IFR_NOT_EQUAL_OP;
      // Two booleans may be tested for equality but have no order, and a boolean does not compare
      // with a number at all.
      if (Left.IsBool != Right.IsBool || (Left.IsBool && !Equality)) {
        return Fail(Op, "operands of different or unordered types");
      }
      PushBool(C->Test(Left.Number, Right.Number));
      return true;
    }
    return Fail(Op, "the evaluator does not implement this opcode");
  }

  const IFR_DECODE &Forms;
  const std::map<EFI_QUESTION_ID, size_t> &Questions;
  std::span<const UINT8> Record;
  EFI_VARSTORE_ID VarStoreId;
  std::vector<EVAL_VALUE> Stack;
  CONDITION_VALUE *Current = nullptr;
};

// Without a decoded varstore the result is EFI_IFR_NO_VARSTORE. Question reads are then refused,
// while expressions built from constants still evaluate.
EFI_VARSTORE_ID FirstVarStore(const IFR_DECODE &Forms) {
  for (const IFR_OPCODE &Op : Forms.Opcodes) {
    if (Op.OpCode == EFI_IFR_VARSTORE_OP && Op.Decoded) {
      return Op.VarStoreId;
    }
  }
  return EFI_IFR_NO_VARSTORE;
}

// Infix text of the postfix expression. NOT binds tightest, then the comparisons, then AND,
// then OR; brackets are written where an operand binds less tightly than its operator, and
// around AND inside OR for the reader.
enum class TERM_KIND : UINT8 { Atom, Not, Compare, And, Or };

struct TEXT_TERM {
  std::string Text;
  TERM_KIND Kind = TERM_KIND::Atom;
};

// Brackets an operand by its own kind and that of the operator around it: "Q1 == 2" becomes "(Q1
// == 2)" under NOT but stays bare under AND.
std::string Operand(const TEXT_TERM &T, TERM_KIND Parent) {
  bool Brackets = false;
  switch (Parent) {
    case TERM_KIND::Not:
    case TERM_KIND::Compare:
      Brackets = T.Kind != TERM_KIND::Atom;
      break;
    case TERM_KIND::And:
      Brackets = T.Kind == TERM_KIND::Or;
      break;
    case TERM_KIND::Or:
      Brackets = T.Kind == TERM_KIND::And;
      break;
    case TERM_KIND::Atom:
      break;
  }
  return Brackets ? "(" + T.Text + ")" : T.Text;
}

}  // namespace

const char *ItemStateName(ITEM_STATE State) {
  switch (State) {
    case ITEM_STATE::Shown:
      return "shown";
    case ITEM_STATE::Grayed:
      return "grayed";
    case ITEM_STATE::Hidden:
      return "hidden";
  }
  return "?";
}

// The pointer leads into Statements and is valid while that vector is unchanged. An opcode that is
// not a statement gives nullptr.
const STATEMENT_STATE *PAGE_EVALUATION::FindStatement(size_t OpcodeIndex) const {
  auto Found = StatementByOpcode.find(OpcodeIndex);
  return Found == StatementByOpcode.end() ? nullptr : &Statements[Found->second];
}

// Goes from id to opcode to statement. For a duplicate id, the first question in the package
// answers.
const STATEMENT_STATE *PAGE_EVALUATION::FindQuestion(EFI_QUESTION_ID QuestionId) const {
  auto Found = QuestionOpcode.find(QuestionId);
  return Found == QuestionOpcode.end() ? nullptr : FindStatement(Found->second);
}

std::optional<UINT64> ReadQuestionValue(const IFR_OPCODE &Question, std::span<const UINT8> Record,
                                        EFI_VARSTORE_ID VarStoreId, std::string *Error) {
  auto Refuse = [&](const std::string &Why) -> std::optional<UINT64> {
    if (Error != nullptr) {
      *Error = "question " + std::to_string(Question.QuestionId) + " " + Why;
    }
    return std::nullopt;
  };
  UINT8 Width = QuestionWidth(Question);
  if (!Question.Decoded || !Question.IsQuestion || Width == 0) {
    return Refuse("has no value storage");
  }
  // The separate EFI_IFR_NO_VARSTORE test is needed because VarStoreId can hold that same value
  // when the package has no store; equality alone would then accept a question without storage.
  if (Question.VarStoreId == EFI_IFR_NO_VARSTORE || Question.VarStoreId != VarStoreId) {
    return Refuse("is not stored in the record's varstore");
  }
  size_t Offset = Question.VarOffset;
  // Checking Offset first keeps the subtraction from wrapping. In a 10-byte record, offset 8 with
  // width 4 is refused because 4 exceeds the 2 bytes left.
  if (Offset > Record.size() || Width > Record.size() - Offset) {
    return Refuse("at offset " + std::to_string(Offset) + " width " + std::to_string(Width) +
                  " reaches past the record of " + std::to_string(Record.size()) + " bytes");
  }
  UINT64 Value = 0;
  // Walks from the highest byte down: bytes 34 12 give 0x12, then 0x1234.
  for (size_t I = Width; I > 0; I--) {
    Value = (Value << 8) | Record[Offset + I - 1];
  }
  return Value;
}

PAGE_EVALUATION EvaluatePage(const IFR_DECODE &Forms, std::span<const UINT8> Record,
                             EFI_VARSTORE_ID VarStoreId) {
  PAGE_EVALUATION Result;
  Result.VarStoreId = VarStoreId != EFI_IFR_NO_VARSTORE ? VarStoreId : FirstVarStore(Forms);
  const std::vector<IFR_OPCODE> &Ops = Forms.Opcodes;

  // Indexes the questions of the whole package before any condition runs, since an expression may
  // name a question that stands further on. emplace keeps the first opcode of a repeated id and
  // only reports the later one.
  for (size_t I = 0; I < Ops.size(); I++) {
    if (Ops[I].IsQuestion && Ops[I].Decoded) {
      if (!Result.QuestionOpcode.emplace(Ops[I].QuestionId, I).second) {
        Result.Errors.push_back({Ops[I].Offset, "question id " + std::to_string(Ops[I].QuestionId) +
                                                    " is used a second time"});
      }
    }
  }

  EVALUATOR Evaluator(Forms, Result.QuestionOpcode, Record, Result.VarStoreId);
  for (size_t I = 0; I < Ops.size(); I++) {
    if (!IsConditionOpcode(Ops[I].OpCode)) {
      continue;
    }
    CONDITION_VALUE C;
    C.OpcodeIndex = I;
    C.OpCode = Ops[I].OpCode;
    if (!Ops[I].Scope) {
      C.Error = "the condition opens no scope";
    } else {
      C.Expression = FindExpression(Forms, I, C.Error);
      if (C.Error.empty()) {
        Evaluator.Evaluate(C);
      }
    }
    // Stored even when evaluation failed: the statement pass below fetches conditions with at(),
    // which throws on a missing entry.
    Result.Conditions.emplace(I, std::move(C));
  }

  for (size_t I = 0; I < Ops.size(); I++) {
    if (!IsStatementOpcode(Ops[I].OpCode)) {
      continue;
    }
    STATEMENT_STATE S;
    S.OpcodeIndex = I;
    // The parent chain runs from the innermost scope outwards, hence the reversal below to get
    // outermost first.
    for (size_t P = Ops[I].Parent; P != NO_INDEX; P = Ops[P].Parent) {
      if (IsConditionOpcode(Ops[P].OpCode)) {
        S.Enclosing.push_back(P);
      }
    }
    std::reverse(S.Enclosing.begin(), S.Enclosing.end());
    for (size_t P : S.Enclosing) {
      const CONDITION_VALUE &C = Result.Conditions.at(P);
      // A failed condition does not hold and so hides nothing; this flag is what tells such a
      // statement from one that is shown for certain.
      S.ConditionError = S.ConditionError || !C.Error.empty();
      if (!C.Holds) {
        continue;
      }
      (C.OpCode == EFI_IFR_GRAY_OUT_IF_OP ? S.GrayedBy : S.HiddenBy).push_back(P);
    }
    // Hiding wins over graying. Inside a true GRAY_OUT_IF within a true SUPPRESS_IF, both lists
    // get an entry but the state is Hidden, and ReadOnly then depends on the question's flag
    // alone.
    S.State = !S.HiddenBy.empty()   ? ITEM_STATE::Hidden
              : !S.GrayedBy.empty() ? ITEM_STATE::Grayed
                                    : ITEM_STATE::Shown;
    S.ReadOnly = S.State == ITEM_STATE::Grayed ||
                 (Ops[I].IsQuestion && (Ops[I].QuestionFlags & EFI_IFR_FLAG_READ_ONLY) != 0);
    // The size before push_back is the index the new statement will get, so these two lines must
    // keep their order.
    Result.StatementByOpcode.emplace(I, Result.Statements.size());
    Result.Statements.push_back(std::move(S));
  }
  return Result;
}

// Replays the postfix list with text in place of values, without reading the record, so a
// condition that failed to evaluate can still be printed. "Q1 == 2", "Q3 == 4", AND, NOT becomes
// "NOT (Q1 == 2 AND Q3 == 4)".
std::string FormatExpression(const IFR_DECODE &Forms, const CONDITION_VALUE &Condition) {
  std::vector<TEXT_TERM> Stack;
  auto Pop = [&Stack]() {
    // A missing operand prints as "?", so a malformed expression still gives text.
    TEXT_TERM T{"?", TERM_KIND::Atom};
    if (!Stack.empty()) {
      T = Stack.back();
      Stack.pop_back();
    }
    return T;
  };
  auto Q = [](EFI_QUESTION_ID Id) { return "Q" + std::to_string(Id); };
  for (size_t Index : Condition.Expression) {
    const IFR_OPCODE &Op = Forms.Opcodes[Index];
    switch (Op.OpCode) {
      case EFI_IFR_EQ_ID_VAL_OP:
        Stack.push_back(
            {Q(Op.RefQuestionId) + " == " + std::to_string(Op.Value), TERM_KIND::Compare});
        break;
      case EFI_IFR_EQ_ID_ID_OP:
        Stack.push_back({Q(Op.RefQuestionId) + " == " + Q(Op.RefQuestionId2), TERM_KIND::Compare});
        break;
      case EFI_IFR_EQ_ID_VAL_LIST_OP: {
        std::string List;
        for (UINT16 V : Op.ValueList) {
          List += (List.empty() ? "" : ", ") + std::to_string(V);
        }
        Stack.push_back({Q(Op.RefQuestionId) + " in {" + List + "}", TERM_KIND::Compare});
        break;
      }
      case EFI_IFR_QUESTION_REF1_OP:
        Stack.push_back({Q(Op.RefQuestionId), TERM_KIND::Atom});
        break;
      case EFI_IFR_UINT8_OP:
      case EFI_IFR_UINT16_OP:
      case EFI_IFR_UINT32_OP:
      case EFI_IFR_UINT64_OP:
        Stack.push_back({std::to_string(Op.Value), TERM_KIND::Atom});
        break;
      case EFI_IFR_NOT_OP: {
        TEXT_TERM T = Pop();
        Stack.push_back({"NOT " + Operand(T, TERM_KIND::Not), TERM_KIND::Not});
        break;
      }
      case EFI_IFR_AND_OP:
      case EFI_IFR_OR_OP: {
        TERM_KIND Kind = Op.OpCode == EFI_IFR_AND_OP ? TERM_KIND::And : TERM_KIND::Or;
        TEXT_TERM R = Pop();
        TEXT_TERM L = Pop();
        Stack.push_back(
            {Operand(L, Kind) + (Kind == TERM_KIND::And ? " AND " : " OR ") + Operand(R, Kind),
             Kind});
        break;
      }
      default:
        if (const COMPARISON *C = FindComparison(Op.OpCode)) {
          TEXT_TERM R = Pop();
          TEXT_TERM L = Pop();
          Stack.push_back({Operand(L, TERM_KIND::Compare) + " " + C->Symbol + " " +
                               Operand(R, TERM_KIND::Compare),
                           TERM_KIND::Compare});
        } else {
          // Constants such as TRUE print by name. An operator not handled above lands here too;
          // its operands stay on the stack as terms of their own.
          Stack.push_back({OpcodeName(Op.OpCode), TERM_KIND::Atom});
        }
        break;
    }
  }
  std::string Text;
  // A well-formed expression leaves one term. Leftover terms are joined with "; ", and an empty
  // expression gives an empty string.
  for (const TEXT_TERM &T : Stack) {
    Text += (Text.empty() ? "" : "; ") + T.Text;
  }
  return Text;
}

}  // namespace hostifr
