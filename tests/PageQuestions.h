// The reader of tests/data/PageQuestions.tsv, the tests' hand-written account of every
// question, page link and setting of the page: what the form package, the string package,
// the defaults routine and the token pass must agree with. Field names are resolved through
// the record's field table.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "uefi/Hii.h"

namespace pagequestions {

inline constexpr const char *FILE_NAME = "tests/data/PageQuestions.tsv";

enum class KIND { Question, Link, Setting, Derived, Token };
enum class SETTER { Bool, Uint8, Uint16 };

// A condition of a token row: FIELD=V, or FIELD!=V when Equals is false.
struct CONDITION {
  std::string Field;
  UINT16 Offset = 0;
  UINT8 Width = 0;
  UINT32 Value = 0;
  bool Equals = true;
};

// What a token row writes: the field's value, a constant, or the SoC voltage code.
enum class TOKEN_VALUE { Field, Constant, SocCode };

struct TOKEN {
  UINT32 Id = 0;
  SETTER Setter = SETTER::Uint8;
  std::optional<UINT32> Skip;
  std::vector<CONDITION> Conditions;
  TOKEN_VALUE Value = TOKEN_VALUE::Field;
  UINT32 Constant = 0;
};

struct ROW {
  int Line = 0;
  KIND Kind = KIND::Question;
  EFI_QUESTION_ID Id = 0;  // 0 for settings
  std::string Field;       // "-" for links
  UINT16 Offset = 0;       // from the record's field table
  UINT8 Width = 0;         // as the row states it
  UINT8 OpCode = 0;        // EFI_IFR_ONE_OF_OP or EFI_IFR_NUMERIC_OP for questions
  UINT8 Flags = 0;
  UINT8 QuestionFlags = 0;
  std::optional<UINT32> Default;        // the question's default
  std::optional<UINT32> StoredDefault;  // the stored record's default
  UINT32 Minimum = 0;
  UINT32 Maximum = 0;
  UINT32 Step = 0;
  std::optional<TOKEN> Token;
  std::string Prompt;
  std::string Help;
};

// "PageQuestions.tsv:LINE", for messages.
std::string Where(const ROW &Row);

// Every row in file order, read once. A line that does not parse, a field the record does
// not have, a width other than the field's, or a question id given twice is left out and
// named in ReadErrors.
const std::vector<ROW> &Rows();
const std::vector<std::string> &ReadErrors();

// The rows with a token, in file order: the order of the token pass.
std::vector<const ROW *> TokenRows();

// One write of the token pass as the file's rules give it.
struct TOKEN_WRITE {
  SETTER Setter;
  UINT32 Token;
  UINT32 Value;
};

// What the row's rule writes for the record image, if anything: its conditions hold, its
// field does not hold the skip value, and the value fits the setter.
std::optional<TOKEN_WRITE> RuleWrite(const ROW &Row, const UINT8 *Record);

// The writes of a whole pass over the record image as the file's rules give them.
std::vector<TOKEN_WRITE> RuleWrites(const UINT8 *Record);

// The field's bytes written little-endian into a record image (Value cut to Width).
void Put(UINT8 *Record, UINT16 Offset, UINT8 Width, UINT32 Value);
UINT32 Get(const UINT8 *Record, UINT16 Offset, UINT8 Width);

}  // namespace pagequestions
