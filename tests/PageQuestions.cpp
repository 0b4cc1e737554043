#include "tests/PageQuestions.h"

#include <fstream>
#include <map>
#include <sstream>

#include "settings/SetupFields.h"
#include "uefi/Ifr.h"

namespace pagequestions {
namespace {

constexpr size_t COLUMNS = 16;

bool ParseNumber(const std::string &Text, UINT32 &Value) {
  if (Text.empty() || Text.size() > 12) {
    return false;
  }
  size_t End = 0;
  unsigned long long Parsed = 0;
  try {
    Parsed = std::stoull(Text, &End, 0);
  } catch (...) {
    return false;
  }
  if (End != Text.size() || Parsed > 0xFFFFFFFFull) {
    return false;
  }
  Value = static_cast<UINT32>(Parsed);
  return true;
}

template <typename T>
bool ParseSmall(const std::string &Text, T &Value) {
  UINT32 Wide = 0;
  if (!ParseNumber(Text, Wide) || Wide > static_cast<T>(~T{0})) {
    return false;
  }
  Value = static_cast<T>(Wide);
  return true;
}

// A text column is written in double quotes, so that leading and trailing blanks show.
bool Unquote(const std::string &Field, std::string &Text) {
  if (Field.size() < 2 || Field.front() != '"' || Field.back() != '"') {
    return false;
  }
  Text = Field.substr(1, Field.size() - 2);
  return true;
}

// NAME or NAME[k] through the record's field table: its offset and element width.
bool ResolveField(const std::string &Name, UINT16 &Offset, UINT8 &Width) {
  std::string Base = Name;
  UINT32 Element = 0;
  const size_t Open = Name.find('[');
  if (Open != std::string::npos) {
    if (Name.back() != ']' ||
        !ParseNumber(Name.substr(Open + 1, Name.size() - Open - 2), Element)) {
      return false;
    }
    Base = Name.substr(0, Open);
  }
  for (const SETUP_FIELD &Field : SETUP_FIELD_TABLE) {
    if (Base == Field.Name) {
      if (Element >= Field.Count || (Open == std::string::npos) != (Field.Count == 1)) {
        return false;
      }
      Offset = static_cast<UINT16>(Field.Element.Offset + Element * Field.Element.Width);
      Width = Field.Element.Width;
      return true;
    }
  }
  return false;
}

bool ParseCondition(const std::string &Text, CONDITION &Condition) {
  const size_t Differs = Text.find("!=");
  const size_t Equals = Text.find('=');
  const size_t At = Differs != std::string::npos ? Differs : Equals;
  if (At == std::string::npos || At == 0) {
    return false;
  }
  Condition.Field = Text.substr(0, At);
  Condition.Equals = Differs == std::string::npos;
  return ParseNumber(Text.substr(At + (Condition.Equals ? 1 : 2)), Condition.Value) &&
         ResolveField(Condition.Field, Condition.Offset, Condition.Width);
}

// "skip:V if:F=V if:F!=V value:C value:soc", or "-".
bool ParseRule(const std::string &Text, TOKEN &Token) {
  if (Text == "-") {
    return true;
  }
  std::stringstream Terms(Text);
  for (std::string Term; Terms >> Term;) {
    const size_t Colon = Term.find(':');
    if (Colon == std::string::npos) {
      return false;
    }
    const std::string Key = Term.substr(0, Colon);
    const std::string Value = Term.substr(Colon + 1);
    UINT32 Number = 0;
    if (Key == "skip" && !Token.Skip && ParseNumber(Value, Number)) {
      Token.Skip = Number;
    } else if (Key == "if") {
      CONDITION Condition;
      if (!ParseCondition(Value, Condition)) {
        return false;
      }
      Token.Conditions.push_back(Condition);
    } else if (Key == "value" && Value == "soc") {
      Token.Value = TOKEN_VALUE::SocCode;
    } else if (Key == "value" && ParseNumber(Value, Number)) {
      Token.Value = TOKEN_VALUE::Constant;
      Token.Constant = Number;
    } else {
      return false;
    }
  }
  return true;
}

bool ParseToken(const std::vector<std::string> &C, std::optional<TOKEN> &Token) {
  if (C[11] == "-") {
    return C[12] == "-" && C[13] == "-";
  }
  TOKEN Parsed;
  const std::map<std::string, SETTER> Setters = {
      {"bool", SETTER::Bool}, {"u8", SETTER::Uint8}, {"u16", SETTER::Uint16}};
  if (!ParseNumber(C[11], Parsed.Id) || Setters.count(C[12]) == 0) {
    return false;
  }
  Parsed.Setter = Setters.at(C[12]);
  if (!ParseRule(C[13], Parsed)) {
    return false;
  }
  Token = Parsed;
  return true;
}

// "V" or "V (stored S)".
bool ParseDefault(const std::string &Text, ROW &Row) {
  if (Text == "-") {
    return true;
  }
  UINT32 Value = 0;
  UINT32 Stored = 0;
  const size_t Open = Text.find(" (stored ");
  if (Open == std::string::npos) {
    if (!ParseNumber(Text, Value)) {
      return false;
    }
    Stored = Value;
  } else if (Text.back() != ')' || !ParseNumber(Text.substr(0, Open), Value) ||
             !ParseNumber(Text.substr(Open + 9, Text.size() - Open - 10), Stored)) {
    return false;
  }
  Row.Default = Value;
  Row.StoredDefault = Stored;
  return true;
}

bool ParseQuestionColumns(const std::vector<std::string> &C, ROW &Row) {
  if (C[4] == "one-of") {
    Row.OpCode = EFI_IFR_ONE_OF_OP;
  } else if (C[4] == "numeric") {
    Row.OpCode = EFI_IFR_NUMERIC_OP;
  } else {
    return false;
  }
  if (!ParseSmall(C[5], Row.Flags) || !ParseSmall(C[6], Row.QuestionFlags) || !Row.Default) {
    return false;
  }
  if (Row.OpCode == EFI_IFR_ONE_OF_OP) {
    return C[8] == "-" && C[9] == "-" && C[10] == "-";
  }
  return ParseNumber(C[8], Row.Minimum) && ParseNumber(C[9], Row.Maximum) &&
         ParseNumber(C[10], Row.Step);
}

bool ParseRow(const std::vector<std::string> &C, ROW &Row) {
  const std::map<std::string, KIND> Kinds = {{"question", KIND::Question},
                                             {"link", KIND::Link},
                                             {"setting", KIND::Setting},
                                             {"derived", KIND::Derived},
                                             {"token", KIND::Token}};
  if (C.size() != COLUMNS || Kinds.count(C[0]) == 0) {
    return false;
  }
  Row.Kind = Kinds.at(C[0]);
  const bool HasId = Row.Kind == KIND::Question || Row.Kind == KIND::Link;
  if (HasId != (C[1] != "-") || (HasId && !ParseSmall(C[1], Row.Id))) {
    return false;
  }
  if (HasId && (!Unquote(C[14], Row.Prompt) || !Unquote(C[15], Row.Help))) {
    return false;
  }
  if (!HasId && (C[14] != "-" || C[15] != "-")) {
    return false;
  }
  Row.Field = C[2];
  if (Row.Kind == KIND::Link) {
    for (size_t I = 2; I < 14; I++) {
      if (C[I] != "-") {
        return false;
      }
    }
    return true;
  }
  UINT8 Width = 0;
  if (!ParseSmall(C[3], Row.Width) || !ResolveField(Row.Field, Row.Offset, Width) ||
      Width != Row.Width || !ParseDefault(C[7], Row) || !ParseToken(C, Row.Token)) {
    return false;
  }
  switch (Row.Kind) {
    case KIND::Question:
      return ParseQuestionColumns(C, Row);
    case KIND::Token:
      return Row.Token && !Row.Default && C[4] == "-";
    default:
      return Row.Default && C[4] == "-" && C[5] == "-" && C[6] == "-" && C[8] == "-";
  }
}

struct READ {
  std::vector<ROW> Rows;
  std::vector<std::string> Errors;
};

READ ReadRows() {
  READ Read;
  std::vector<ROW> &Rows = Read.Rows;
  const std::string Path = std::string(KRX_SOURCE_DIR) + "/" + FILE_NAME;
  std::ifstream File(Path);
  if (!File.good()) {
    Read.Errors.push_back(Path + ": cannot be read");
  }
  std::map<EFI_QUESTION_ID, int> Ids;
  std::string Text;
  for (int Line = 1; std::getline(File, Text); Line++) {
    if (Text.empty() || Text[0] == '#') {
      continue;
    }
    std::vector<std::string> Columns;
    std::stringstream Split(Text);
    for (std::string Column; std::getline(Split, Column, '\t');) {
      Columns.push_back(Column);
    }
    ROW Row;
    Row.Line = Line;
    if (!ParseRow(Columns, Row)) {
      Read.Errors.push_back(Where(Row) +
                            ": not a row of the columns the file's head gives, or a field the "
                            "record does not have (or not of that width)");
      continue;
    }
    if (Row.Id != 0 && !Ids.emplace(Row.Id, Line).second) {
      Read.Errors.push_back(Where(Row) + ": question " + std::to_string(Row.Id) + " again (line " +
                            std::to_string(Ids[Row.Id]) + ")");
      continue;
    }
    Rows.push_back(Row);
  }
  return Read;
}

const READ &Read() {
  static const READ READ_ONCE = ReadRows();
  return READ_ONCE;
}

}  // namespace

std::string Where(const ROW &Row) {
  return std::string(FILE_NAME) + ":" + std::to_string(Row.Line);
}

const std::vector<ROW> &Rows() {
  return Read().Rows;
}

const std::vector<std::string> &ReadErrors() {
  return Read().Errors;
}

std::vector<const ROW *> TokenRows() {
  std::vector<const ROW *> Entries;
  for (const ROW &Row : Rows()) {
    if (Row.Token) {
      Entries.push_back(&Row);
    }
  }
  return Entries;
}

std::optional<TOKEN_WRITE> RuleWrite(const ROW &Row, const UINT8 *Record) {
  const TOKEN &Token = *Row.Token;
  for (const CONDITION &Condition : Token.Conditions) {
    if ((Get(Record, Condition.Offset, Condition.Width) == Condition.Value) != Condition.Equals) {
      return std::nullopt;
    }
  }
  const UINT32 Field = Get(Record, Row.Offset, Row.Width);
  if (Token.Skip && Field == *Token.Skip) {
    return std::nullopt;
  }
  UINT32 Value = Field;
  if (Token.Value == TOKEN_VALUE::Constant) {
    Value = Token.Constant;
  } else if (Token.Value == TOKEN_VALUE::SocCode) {
    // The 6.25 mV steps below 1550 mV; a voltage above has no code.
    if (Field > 1550) {
      return std::nullopt;
    }
    Value = ((1550 - Field) * 160 / 1000) & 0xFF;
  }
  // A value wider than the setter would arrive as another value: it is not written.
  const UINT32 Limits[] = {1, 0xFF, 0xFFFF};  // by SETTER
  if (Value > Limits[static_cast<size_t>(Token.Setter)]) {
    return std::nullopt;
  }
  return TOKEN_WRITE{Token.Setter, Token.Id, Value};
}

std::vector<TOKEN_WRITE> RuleWrites(const UINT8 *Record) {
  std::vector<TOKEN_WRITE> Writes;
  for (const ROW *Row : TokenRows()) {
    if (std::optional<TOKEN_WRITE> Write = RuleWrite(*Row, Record)) {
      Writes.push_back(*Write);
    }
  }
  return Writes;
}

void Put(UINT8 *Record, UINT16 Offset, UINT8 Width, UINT32 Value) {
  for (UINT8 I = 0; I < Width; I++) {
    Record[Offset + I] = static_cast<UINT8>(I < 4 ? Value >> (8 * I) : 0);
  }
}

UINT32 Get(const UINT8 *Record, UINT16 Offset, UINT8 Width) {
  UINT32 Value = 0;
  for (UINT8 I = 0; I < Width && I < 4; I++) {
    Value |= static_cast<UINT32>(Record[Offset + I]) << (8 * I);
  }
  return Value;
}

}  // namespace pagequestions
