// IFR decoding: the standard UEFI opcode layouts, read byte by byte with bounds checks
// so that no opcode can make the decoder read outside its buffer.
#include "pagereaders/IfrDecode.h"

#include <array>
#include <cstddef>
#include <iterator>
#include <optional>

#include "pagereaders/ByteReader.h"

namespace hostifr {
namespace {

enum class OPCODE_KIND : UINT8 {
  Other,       // header only, or fields the decoder does not spell out
  Statement,   // displayed by a form
  Question,    // a statement with a question header (REF, ONE_OF, CHECKBOX, ...)
  Expression,  // stands inside an expression
  Condition,   // SUPPRESS_IF, GRAY_OUT_IF, DISABLE_IF
};

struct OPCODE_INFO {
  UINT8 OpCode;
  const char *Name;
  UINT8 MinLength;  // shortest stored form of the layout
  OPCODE_KIND Kind;
};

// Every standard UEFI opcode with its shortest layout.
constexpr OPCODE_INFO OpcodeInfoTable[] = {
    {EFI_IFR_FORM_OP, "FORM", 6, OPCODE_KIND::Other},
    {EFI_IFR_SUBTITLE_OP, "SUBTITLE", 7, OPCODE_KIND::Statement},
    {EFI_IFR_TEXT_OP, "TEXT", 8, OPCODE_KIND::Statement},
    {EFI_IFR_IMAGE_OP, "IMAGE", 4, OPCODE_KIND::Other},
    {EFI_IFR_ONE_OF_OP, "ONE_OF", 17, OPCODE_KIND::Question},
    {EFI_IFR_CHECKBOX_OP, "CHECKBOX", 14, OPCODE_KIND::Question},
    {EFI_IFR_NUMERIC_OP, "NUMERIC", 17, OPCODE_KIND::Question},
    {EFI_IFR_PASSWORD_OP, "PASSWORD", 17, OPCODE_KIND::Question},
    {EFI_IFR_ONE_OF_OPTION_OP, "ONE_OF_OPTION", 6, OPCODE_KIND::Other},
    {EFI_IFR_SUPPRESS_IF_OP, "SUPPRESS_IF", 2, OPCODE_KIND::Condition},
    {EFI_IFR_LOCKED_OP, "LOCKED", 2, OPCODE_KIND::Other},
    {EFI_IFR_ACTION_OP, "ACTION", 13, OPCODE_KIND::Question},
    {EFI_IFR_RESET_BUTTON_OP, "RESET_BUTTON", 8, OPCODE_KIND::Statement},
    {EFI_IFR_FORM_SET_OP, "FORM_SET", 23, OPCODE_KIND::Other},
    {EFI_IFR_REF_OP, "REF", 13, OPCODE_KIND::Question},
    {EFI_IFR_NO_SUBMIT_IF_OP, "NO_SUBMIT_IF", 4, OPCODE_KIND::Other},
    {EFI_IFR_INCONSISTENT_IF_OP, "INCONSISTENT_IF", 4, OPCODE_KIND::Other},
    {EFI_IFR_EQ_ID_VAL_OP, "EQ_ID_VAL", 6, OPCODE_KIND::Expression},
    {EFI_IFR_EQ_ID_ID_OP, "EQ_ID_ID", 6, OPCODE_KIND::Expression},
    {EFI_IFR_EQ_ID_VAL_LIST_OP, "EQ_ID_VAL_LIST", 6, OPCODE_KIND::Expression},
    {EFI_IFR_AND_OP, "AND", 2, OPCODE_KIND::Expression},
    {EFI_IFR_OR_OP, "OR", 2, OPCODE_KIND::Expression},
    {EFI_IFR_NOT_OP, "NOT", 2, OPCODE_KIND::Expression},
    {EFI_IFR_RULE_OP, "RULE", 3, OPCODE_KIND::Other},
    {EFI_IFR_GRAY_OUT_IF_OP, "GRAY_OUT_IF", 2, OPCODE_KIND::Condition},
    {EFI_IFR_DATE_OP, "DATE", 14, OPCODE_KIND::Question},
    {EFI_IFR_TIME_OP, "TIME", 14, OPCODE_KIND::Question},
    {EFI_IFR_STRING_OP, "STRING", 16, OPCODE_KIND::Question},
    {EFI_IFR_REFRESH_OP, "REFRESH", 3, OPCODE_KIND::Other},
    {EFI_IFR_DISABLE_IF_OP, "DISABLE_IF", 2, OPCODE_KIND::Condition},
    {EFI_IFR_ANIMATION_OP, "ANIMATION", 4, OPCODE_KIND::Other},
    {EFI_IFR_TO_LOWER_OP, "TO_LOWER", 2, OPCODE_KIND::Expression},
    {EFI_IFR_TO_UPPER_OP, "TO_UPPER", 2, OPCODE_KIND::Expression},
    {EFI_IFR_MAP_OP, "MAP", 2, OPCODE_KIND::Expression},
    {EFI_IFR_ORDERED_LIST_OP, "ORDERED_LIST", 15, OPCODE_KIND::Question},
    {EFI_IFR_VARSTORE_OP, "VARSTORE", 22, OPCODE_KIND::Other},
    {EFI_IFR_VARSTORE_NAME_VALUE_OP, "VARSTORE_NAME_VALUE", 20, OPCODE_KIND::Other},
    {EFI_IFR_VARSTORE_EFI_OP, "VARSTORE_EFI", 24, OPCODE_KIND::Other},
    {EFI_IFR_VARSTORE_DEVICE_OP, "VARSTORE_DEVICE", 4, OPCODE_KIND::Other},
    {EFI_IFR_VERSION_OP, "VERSION", 2, OPCODE_KIND::Expression},
    {EFI_IFR_END_OP, "END", 2, OPCODE_KIND::Other},
    {EFI_IFR_MATCH_OP, "MATCH", 2, OPCODE_KIND::Expression},
    {EFI_IFR_GET_OP, "GET", 2, OPCODE_KIND::Expression},
    {EFI_IFR_SET_OP, "SET", 2, OPCODE_KIND::Expression},
    {EFI_IFR_READ_OP, "READ", 2, OPCODE_KIND::Expression},
    {EFI_IFR_WRITE_OP, "WRITE", 2, OPCODE_KIND::Expression},
    {EFI_IFR_EQUAL_OP, "EQUAL", 2, OPCODE_KIND::Expression},
    {EFI_IFR_NOT_EQUAL_OP, "NOT_EQUAL", 2, OPCODE_KIND::Expression},
    {EFI_IFR_GREATER_THAN_OP, "GREATER_THAN", 2, OPCODE_KIND::Expression},
    {EFI_IFR_GREATER_EQUAL_OP, "GREATER_EQUAL", 2, OPCODE_KIND::Expression},
    {EFI_IFR_LESS_THAN_OP, "LESS_THAN", 2, OPCODE_KIND::Expression},
    {EFI_IFR_LESS_EQUAL_OP, "LESS_EQUAL", 2, OPCODE_KIND::Expression},
    {EFI_IFR_BITWISE_AND_OP, "BITWISE_AND", 2, OPCODE_KIND::Expression},
    {EFI_IFR_BITWISE_OR_OP, "BITWISE_OR", 2, OPCODE_KIND::Expression},
    {EFI_IFR_BITWISE_NOT_OP, "BITWISE_NOT", 2, OPCODE_KIND::Expression},
    {EFI_IFR_SHIFT_LEFT_OP, "SHIFT_LEFT", 2, OPCODE_KIND::Expression},
    {EFI_IFR_SHIFT_RIGHT_OP, "SHIFT_RIGHT", 2, OPCODE_KIND::Expression},
    {EFI_IFR_ADD_OP, "ADD", 2, OPCODE_KIND::Expression},
    {EFI_IFR_SUBTRACT_OP, "SUBTRACT", 2, OPCODE_KIND::Expression},
    {EFI_IFR_MULTIPLY_OP, "MULTIPLY", 2, OPCODE_KIND::Expression},
    {EFI_IFR_DIVIDE_OP, "DIVIDE", 2, OPCODE_KIND::Expression},
    {EFI_IFR_MODULO_OP, "MODULO", 2, OPCODE_KIND::Expression},
    {EFI_IFR_RULE_REF_OP, "RULE_REF", 3, OPCODE_KIND::Expression},
    {EFI_IFR_QUESTION_REF1_OP, "QUESTION_REF1", 4, OPCODE_KIND::Expression},
    {EFI_IFR_QUESTION_REF2_OP, "QUESTION_REF2", 2, OPCODE_KIND::Expression},
    {EFI_IFR_UINT8_OP, "UINT8", 3, OPCODE_KIND::Expression},
    {EFI_IFR_UINT16_OP, "UINT16", 4, OPCODE_KIND::Expression},
    {EFI_IFR_UINT32_OP, "UINT32", 6, OPCODE_KIND::Expression},
    {EFI_IFR_UINT64_OP, "UINT64", 10, OPCODE_KIND::Expression},
    {EFI_IFR_TRUE_OP, "TRUE", 2, OPCODE_KIND::Expression},
    {EFI_IFR_FALSE_OP, "FALSE", 2, OPCODE_KIND::Expression},
    {EFI_IFR_TO_UINT_OP, "TO_UINT", 2, OPCODE_KIND::Expression},
    {EFI_IFR_TO_STRING_OP, "TO_STRING", 3, OPCODE_KIND::Expression},
    {EFI_IFR_TO_BOOLEAN_OP, "TO_BOOLEAN", 2, OPCODE_KIND::Expression},
    {EFI_IFR_MID_OP, "MID", 2, OPCODE_KIND::Expression},
    {EFI_IFR_FIND_OP, "FIND", 3, OPCODE_KIND::Expression},
    {EFI_IFR_TOKEN_OP, "TOKEN", 2, OPCODE_KIND::Expression},
    {EFI_IFR_STRING_REF1_OP, "STRING_REF1", 4, OPCODE_KIND::Expression},
    {EFI_IFR_STRING_REF2_OP, "STRING_REF2", 2, OPCODE_KIND::Expression},
    {EFI_IFR_CONDITIONAL_OP, "CONDITIONAL", 2, OPCODE_KIND::Expression},
    {EFI_IFR_QUESTION_REF3_OP, "QUESTION_REF3", 2, OPCODE_KIND::Expression},
    {EFI_IFR_ZERO_OP, "ZERO", 2, OPCODE_KIND::Expression},
    {EFI_IFR_ONE_OP, "ONE", 2, OPCODE_KIND::Expression},
    {EFI_IFR_ONES_OP, "ONES", 2, OPCODE_KIND::Expression},
    {EFI_IFR_UNDEFINED_OP, "UNDEFINED", 2, OPCODE_KIND::Expression},
    {EFI_IFR_LENGTH_OP, "LENGTH", 2, OPCODE_KIND::Expression},
    {EFI_IFR_DUP_OP, "DUP", 2, OPCODE_KIND::Expression},
    {EFI_IFR_THIS_OP, "THIS", 2, OPCODE_KIND::Expression},
    {EFI_IFR_SPAN_OP, "SPAN", 3, OPCODE_KIND::Expression},
    {EFI_IFR_VALUE_OP, "VALUE", 2, OPCODE_KIND::Other},
    {EFI_IFR_DEFAULT_OP, "DEFAULT", 5, OPCODE_KIND::Other},
    {EFI_IFR_DEFAULTSTORE_OP, "DEFAULTSTORE", 6, OPCODE_KIND::Other},
    {EFI_IFR_FORM_MAP_OP, "FORM_MAP", 4, OPCODE_KIND::Other},
    {EFI_IFR_CATENATE_OP, "CATENATE", 2, OPCODE_KIND::Expression},
    {EFI_IFR_GUID_OP, "GUID", 18, OPCODE_KIND::Other},
    {EFI_IFR_SECURITY_OP, "SECURITY", 18, OPCODE_KIND::Expression},
    {EFI_IFR_MODAL_TAG_OP, "MODAL_TAG", 2, OPCODE_KIND::Other},
    {EFI_IFR_REFRESH_ID_OP, "REFRESH_ID", 18, OPCODE_KIND::Other},
    {EFI_IFR_WARNING_IF_OP, "WARNING_IF", 5, OPCODE_KIND::Other},
    {EFI_IFR_MATCH2_OP, "MATCH2", 18, OPCODE_KIND::Expression},
};

// Opcode number -> 1 + its row in OpcodeInfoTable (0: not a UEFI opcode).
constexpr std::array<UINT8, 256> OpcodeRows = [] {
  std::array<UINT8, 256> Rows{};
  for (size_t I = 0; I < std::size(OpcodeInfoTable); I++) {
    Rows[OpcodeInfoTable[I].OpCode] = static_cast<UINT8>(I + 1);
  }
  return Rows;
}();
static_assert(std::size(OpcodeInfoTable) < 255);

const OPCODE_INFO *FindOpcodeInfo(UINT8 OpCode) {
  UINT8 Row = OpcodeRows[OpCode];
  return Row == 0 ? nullptr : &OpcodeInfoTable[Row - 1];
}

// Bytes a value of the given type occupies in an option or default; nullopt for the buffer
// type, whose value runs to the end of the opcode.
std::optional<size_t> ValueSize(UINT8 Type) {
  switch (Type) {
    case EFI_IFR_TYPE_NUM_SIZE_8:
    case EFI_IFR_TYPE_BOOLEAN:
      return 1;
    case EFI_IFR_TYPE_NUM_SIZE_16:
    case EFI_IFR_TYPE_STRING:
    case EFI_IFR_TYPE_ACTION:
      return 2;
    case EFI_IFR_TYPE_TIME:
      return 3;
    case EFI_IFR_TYPE_NUM_SIZE_32:
    case EFI_IFR_TYPE_DATE:
      return 4;
    case EFI_IFR_TYPE_NUM_SIZE_64:
      return 8;
    case EFI_IFR_TYPE_REF:
      return sizeof(EFI_HII_REF);
    case EFI_IFR_TYPE_BUFFER:
      return std::nullopt;
    default:
      return 0;
  }
}

// Fields are read at the offsets of the typed layouts, counted from the opcode's first byte.
// The statement header stands right behind the opcode header in every statement, and so does
// the question header in every question.
constexpr size_t STATEMENT_AT = sizeof(EFI_IFR_OP_HEADER);
constexpr size_t QUESTION_AT = sizeof(EFI_IFR_OP_HEADER);
constexpr size_t QUESTION_END = QUESTION_AT + sizeof(EFI_IFR_QUESTION_HEADER);

// Reads the statement header that follows the opcode header.
void DecodeStatementHeader(const BYTE_READER &R, IFR_OPCODE &Op) {
  Op.IsStatement = true;
  Op.Prompt = R.U16(STATEMENT_AT + offsetof(EFI_IFR_STATEMENT_HEADER, Prompt));
  Op.Help = R.U16(STATEMENT_AT + offsetof(EFI_IFR_STATEMENT_HEADER, Help));
}

// Reads the statement and question headers that follow the opcode header.
void DecodeQuestionHeader(const BYTE_READER &R, IFR_OPCODE &Op) {
  DecodeStatementHeader(R, Op);
  Op.IsQuestion = true;
  Op.QuestionId = R.U16(QUESTION_AT + offsetof(EFI_IFR_QUESTION_HEADER, QuestionId));
  Op.VarStoreId = R.U16(QUESTION_AT + offsetof(EFI_IFR_QUESTION_HEADER, VarStoreId));
  Op.VarOffset = R.U16(QUESTION_AT + offsetof(EFI_IFR_QUESTION_HEADER, VarStoreInfo));
  Op.QuestionFlags = R.U8(QUESTION_AT + offsetof(EFI_IFR_QUESTION_HEADER, Flags));
}

// A value of a numeric type (or the first bytes of any other) after the type byte.
void DecodeTypedValue(const BYTE_READER &R, size_t At, IFR_OPCODE &Op,
                      std::vector<IFR_DIAGNOSTIC> &Errors) {
  std::optional<size_t> Size = ValueSize(Op.ValueType);
  size_t Need = At + Size.value_or(0);
  if (Need > R.Size()) {
    Errors.push_back({Op.Offset, OpcodeName(Op.OpCode) + ": " + std::to_string(Op.Length) +
                                     " bytes, its value type needs " + std::to_string(Need)});
    Op.Decoded = false;
    return;
  }
  if (Size && *Size <= 8) {
    Op.Value = R.Uint(At, *Size);
  }
}

void DecodeMinMaxStep(const BYTE_READER &R, IFR_OPCODE &Op, std::vector<IFR_DIAGNOSTIC> &Errors) {
  // ONE_OF and NUMERIC share the layout: flags, then the bounds in the width of the size code.
  static_assert(offsetof(EFI_IFR_ONE_OF, Flags) == offsetof(EFI_IFR_NUMERIC, Flags) &&
                offsetof(EFI_IFR_ONE_OF, data) == offsetof(EFI_IFR_NUMERIC, data));
  constexpr size_t BoundsAt = offsetof(EFI_IFR_NUMERIC, data);
  Op.Flags = R.U8(offsetof(EFI_IFR_NUMERIC, Flags));
  Op.Width = static_cast<UINT8>(1u << (Op.Flags & EFI_IFR_NUMERIC_SIZE));
  size_t Need = BoundsAt + 3u * Op.Width;
  if (R.Size() < Need) {
    Errors.push_back({Op.Offset, OpcodeName(Op.OpCode) + ": " + std::to_string(Op.Length) +
                                     " bytes, its size code needs " + std::to_string(Need)});
    Op.Decoded = false;
    return;
  }
  Op.Minimum = R.Uint(BoundsAt, Op.Width);
  Op.Maximum = R.Uint(BoundsAt + Op.Width, Op.Width);
  Op.Step = R.Uint(BoundsAt + 2u * Op.Width, Op.Width);
}

// Zero-terminated ASCII name from At to the end of the opcode.
void DecodeName(const BYTE_READER &R, size_t At, IFR_OPCODE &Op,
                std::vector<IFR_DIAGNOSTIC> &Errors) {
  if (!R.ReadAsciiZ(At, R.Size(), Op.Name)) {
    Errors.push_back({Op.Offset, OpcodeName(Op.OpCode) + ": name is not zero-terminated"});
  }
}

// Fills the fields of one opcode whose bytes are already in Op.Bytes.
void DecodeFields(IFR_OPCODE &Op, std::vector<IFR_DIAGNOSTIC> &Errors) {
  const OPCODE_INFO *Info = FindOpcodeInfo(Op.OpCode);
  if (Info == nullptr) {
    Errors.push_back({Op.Offset, "unknown opcode " + OpcodeName(Op.OpCode)});
    return;
  }
  if (Op.Length < Info->MinLength) {
    Errors.push_back({Op.Offset, std::string(Info->Name) + ": " + std::to_string(Op.Length) +
                                     " bytes, its layout needs " +
                                     std::to_string(Info->MinLength)});
    return;
  }
  BYTE_READER R(Op.Bytes);
  Op.Decoded = true;
  if (Info->Kind == OPCODE_KIND::Question) {
    DecodeQuestionHeader(R, Op);
  }
  switch (Op.OpCode) {
    case EFI_IFR_FORM_SET_OP: {
      Op.Guid = R.Guid(offsetof(EFI_IFR_FORM_SET, Guid));
      Op.Text = R.U16(offsetof(EFI_IFR_FORM_SET, FormSetTitle));
      Op.Help = R.U16(offsetof(EFI_IFR_FORM_SET, Help));
      Op.Flags = R.U8(offsetof(EFI_IFR_FORM_SET, Flags));
      // The class GUIDs follow the fixed part.
      constexpr size_t ClassGuidsAt = sizeof(EFI_IFR_FORM_SET);
      size_t Count = Op.Flags & EFI_IFR_FORM_SET_CLASS_GUID_COUNT;
      if (R.Size() < ClassGuidsAt + sizeof(EFI_GUID) * Count) {
        Errors.push_back({Op.Offset, "FORM_SET: " + std::to_string(Op.Length) +
                                         " bytes, too short for " + std::to_string(Count) +
                                         " class GUIDs"});
        Op.Decoded = false;
        break;
      }
      for (size_t I = 0; I < Count; I++) {
        Op.ClassGuids.push_back(R.Guid(ClassGuidsAt + sizeof(EFI_GUID) * I));
      }
      break;
    }
    case EFI_IFR_FORM_OP:
      Op.FormId = R.U16(offsetof(EFI_IFR_FORM, FormId));
      Op.Text = R.U16(offsetof(EFI_IFR_FORM, FormTitle));
      break;
    case EFI_IFR_SUBTITLE_OP:
      DecodeStatementHeader(R, Op);
      Op.Flags = R.U8(offsetof(EFI_IFR_SUBTITLE, Flags));
      break;
    case EFI_IFR_TEXT_OP:
      DecodeStatementHeader(R, Op);
      Op.Text = R.U16(offsetof(EFI_IFR_TEXT, TextTwo));
      break;
    case EFI_IFR_RESET_BUTTON_OP:
      // The default store id follows the statement header.
      DecodeStatementHeader(R, Op);
      Op.DefaultId = R.U16(STATEMENT_AT + sizeof(EFI_IFR_STATEMENT_HEADER));
      break;
    case EFI_IFR_REF_OP:
      // The short forms end after the question header; each longer one adds a field:
      // the form id, the question id, the form set GUID.
      if (R.Size() >= sizeof(EFI_IFR_REF)) {
        Op.FormId = R.U16(offsetof(EFI_IFR_REF, FormId));
      }
      if (R.Size() >= 17) {
        Op.RefQuestionId = R.U16(15);
      }
      if (R.Size() >= 33) {
        Op.Guid = R.Guid(17);
      }
      break;
    case EFI_IFR_ONE_OF_OP:
    case EFI_IFR_NUMERIC_OP:
      DecodeMinMaxStep(R, Op, Errors);
      break;
    case EFI_IFR_CHECKBOX_OP:
      Op.Flags = R.U8(QUESTION_END);
      Op.Width = 1;
      break;
    case EFI_IFR_ONE_OF_OPTION_OP:
      Op.Text = R.U16(offsetof(EFI_IFR_ONE_OF_OPTION, Option));
      Op.Flags = R.U8(offsetof(EFI_IFR_ONE_OF_OPTION, Flags));
      Op.ValueType = R.U8(offsetof(EFI_IFR_ONE_OF_OPTION, Type));
      DecodeTypedValue(R, offsetof(EFI_IFR_ONE_OF_OPTION, Value), Op, Errors);
      break;
    case EFI_IFR_DEFAULT_OP:
      Op.DefaultId = R.U16(offsetof(EFI_IFR_DEFAULT, DefaultId));
      Op.ValueType = R.U8(offsetof(EFI_IFR_DEFAULT, Type));
      DecodeTypedValue(R, offsetof(EFI_IFR_DEFAULT, Value), Op, Errors);
      break;
    case EFI_IFR_DEFAULTSTORE_OP:
      Op.Text = R.U16(offsetof(EFI_IFR_DEFAULTSTORE, DefaultName));
      Op.DefaultId = R.U16(offsetof(EFI_IFR_DEFAULTSTORE, DefaultId));
      break;
    case EFI_IFR_VARSTORE_OP:
      Op.Guid = R.Guid(offsetof(EFI_IFR_VARSTORE, Guid));
      Op.VarStoreId = R.U16(offsetof(EFI_IFR_VARSTORE, VarStoreId));
      Op.Size = R.U16(offsetof(EFI_IFR_VARSTORE, Size));
      DecodeName(R, offsetof(EFI_IFR_VARSTORE, Name), Op, Errors);
      break;
    case EFI_IFR_VARSTORE_EFI_OP:
      Op.VarStoreId = R.U16(2);
      Op.Guid = R.Guid(4);
      if (R.Size() >= 26) {
        Op.Size = R.U16(24);
        DecodeName(R, 26, Op, Errors);
      }
      break;
    case EFI_IFR_VARSTORE_NAME_VALUE_OP:
      Op.VarStoreId = R.U16(2);
      Op.Guid = R.Guid(4);
      break;
    case EFI_IFR_GUID_OP:
      Op.Guid = R.Guid(offsetof(EFI_IFR_GUID, Guid));
      // The extension opcode byte, then its 16-bit value (label number, class or subclass).
      if (GuidEquals(Op.Guid, EFI_IFR_TIANO_GUID) &&
          R.Size() > offsetof(EFI_IFR_GUID_LABEL, ExtendOpCode)) {
        Op.IsExtension = true;
        Op.ExtendOp = R.U8(offsetof(EFI_IFR_GUID_LABEL, ExtendOpCode));
        if (R.Size() >= sizeof(EFI_IFR_GUID_LABEL)) {
          Op.ExtendValue = R.U16(offsetof(EFI_IFR_GUID_LABEL, Number));
        }
      }
      break;
    case EFI_IFR_EQ_ID_VAL_OP:
      Op.RefQuestionId = R.U16(offsetof(EFI_IFR_EQ_ID_VAL, QuestionId));
      Op.Value = R.U16(offsetof(EFI_IFR_EQ_ID_VAL, Value));
      break;
    case EFI_IFR_EQ_ID_ID_OP:
      Op.RefQuestionId = R.U16(2);
      Op.RefQuestionId2 = R.U16(4);
      break;
    case EFI_IFR_EQ_ID_VAL_LIST_OP: {
      Op.RefQuestionId = R.U16(2);
      size_t Count = R.U16(4);
      if (R.Size() < 6 + 2 * Count) {
        Errors.push_back({Op.Offset, "EQ_ID_VAL_LIST: " + std::to_string(Op.Length) +
                                         " bytes, too short for " + std::to_string(Count) +
                                         " values"});
        Op.Decoded = false;
        break;
      }
      for (size_t I = 0; I < Count; I++) {
        Op.ValueList.push_back(R.U16(6 + 2 * I));
      }
      break;
    }
    case EFI_IFR_QUESTION_REF1_OP:
      Op.RefQuestionId = R.U16(offsetof(EFI_IFR_QUESTION_REF1, QuestionId));
      break;
    case EFI_IFR_UINT8_OP:
      Op.Value = R.U8(offsetof(EFI_IFR_UINT8, Value));
      break;
    case EFI_IFR_UINT16_OP:
      Op.Value = R.U16(2);
      break;
    case EFI_IFR_UINT32_OP:
      Op.Value = R.Uint(2, 4);
      break;
    case EFI_IFR_UINT64_OP:
      Op.Value = R.Uint(2, 8);
      break;
    default:
      break;
  }
}

}  // namespace

std::string OpcodeName(UINT8 OpCode) {
  if (const OPCODE_INFO *Info = FindOpcodeInfo(OpCode)) {
    return Info->Name;
  }
  static const char Digits[] = "0123456789ABCDEF";
  return std::string("OPCODE_0x") + Digits[OpCode >> 4] + Digits[OpCode & 0xF];
}

bool IsExpressionOpcode(UINT8 OpCode) {
  const OPCODE_INFO *Info = FindOpcodeInfo(OpCode);
  return Info != nullptr && Info->Kind == OPCODE_KIND::Expression;
}

bool IsStatementOpcode(UINT8 OpCode) {
  const OPCODE_INFO *Info = FindOpcodeInfo(OpCode);
  return Info != nullptr &&
         (Info->Kind == OPCODE_KIND::Statement || Info->Kind == OPCODE_KIND::Question);
}

bool IsConditionOpcode(UINT8 OpCode) {
  const OPCODE_INFO *Info = FindOpcodeInfo(OpCode);
  return Info != nullptr && Info->Kind == OPCODE_KIND::Condition;
}

UINT8 QuestionWidth(const IFR_OPCODE &Op) {
  return Op.IsQuestion ? Op.Width : 0;
}

IFR_DECODE DecodeOpcodes(std::span<const UINT8> Opcodes, size_t BaseOffset) {
  IFR_DECODE Result;
  std::vector<size_t> Open;  // openers whose scope has not been closed yet
  size_t At = 0;
  while (At < Opcodes.size()) {
    size_t Offset = BaseOffset + At;
    if (Opcodes.size() - At < sizeof(EFI_IFR_OP_HEADER)) {
      Result.Errors.push_back({Offset, "opcode header cut off by the end of the buffer"});
      break;
    }
    UINT8 Length = Opcodes[At + 1] & EFI_IFR_LENGTH_MASK;
    if (Length < sizeof(EFI_IFR_OP_HEADER)) {
      Result.Errors.push_back({Offset, OpcodeName(Opcodes[At]) + ": length " +
                                           std::to_string(Length) + " is below the header"});
      break;
    }
    if (Length > Opcodes.size() - At) {
      Result.Errors.push_back({Offset, OpcodeName(Opcodes[At]) + ": length " +
                                           std::to_string(Length) + " runs past the end (" +
                                           std::to_string(Opcodes.size() - At) + " bytes left)"});
      break;
    }

    IFR_OPCODE Op;
    Op.Offset = Offset;
    Op.OpCode = Opcodes[At];
    Op.Length = Length;
    Op.Scope = (Opcodes[At + 1] & EFI_IFR_SCOPE_BIT) != 0;
    Op.Bytes.assign(Opcodes.begin() + static_cast<std::ptrdiff_t>(At),
                    Opcodes.begin() + static_cast<std::ptrdiff_t>(At + Length));
    DecodeFields(Op, Result.Errors);

    size_t Index = Result.Opcodes.size();
    if (Op.OpCode == EFI_IFR_END_OP) {
      if (Open.empty()) {
        Result.Errors.push_back({Offset, "END with no open scope"});
      } else {
        size_t Opener = Open.back();
        Open.pop_back();
        Op.Depth = Result.Opcodes[Opener].Depth;
        Op.Parent = Opener;
        Result.Opcodes[Opener].ScopeEnd = Index;
      }
      if (Op.Scope) {
        Result.Errors.push_back({Offset, "END carries the scope bit"});
      }
      Result.Opcodes.push_back(std::move(Op));
    } else {
      Op.Depth = static_cast<unsigned>(Open.size());
      Op.Parent = Open.empty() ? NO_INDEX : Open.back();
      bool Opens = Op.Scope;
      Result.Opcodes.push_back(std::move(Op));
      if (Opens) {
        Open.push_back(Index);
      }
    }
    At += Length;
  }
  for (size_t Opener : Open) {
    const IFR_OPCODE &Op = Result.Opcodes[Opener];
    Result.Errors.push_back({Op.Offset, "scope of " + OpcodeName(Op.OpCode) + " is never closed"});
  }
  return Result;
}

IFR_DECODE DecodeFormPackage(std::span<const UINT8> Package) {
  IFR_DECODE Result;
  if (Package.size() < sizeof(EFI_HII_PACKAGE_HEADER)) {
    Result.Errors.push_back({0, "buffer of " + std::to_string(Package.size()) +
                                    " bytes is shorter than a package header"});
    return Result;
  }
  BYTE_READER R(Package);
  Result.PackageLength = static_cast<UINT32>(R.Uint(0, 3));
  Result.PackageType = R.U8(3);
  if (Result.PackageType != EFI_HII_PACKAGE_FORMS) {
    Result.Errors.push_back(
        {0, "package type " + std::to_string(Result.PackageType) + " is not a form package"});
    return Result;
  }
  size_t Length = Result.PackageLength;
  if (Length < sizeof(EFI_HII_PACKAGE_HEADER)) {
    Result.Errors.push_back(
        {0, "package length " + std::to_string(Length) + " is below the package header"});
    return Result;
  }
  if (Length > Package.size()) {
    Result.Errors.push_back({0, "package length " + std::to_string(Length) +
                                    " runs past the buffer of " + std::to_string(Package.size()) +
                                    " bytes"});
    Length = Package.size();
  } else if (Length < Package.size()) {
    Result.Errors.push_back(
        {Length, std::to_string(Package.size() - Length) + " bytes follow the end of the package"});
  }
  IFR_DECODE Body = DecodeOpcodes(
      Package.subspan(sizeof(EFI_HII_PACKAGE_HEADER), Length - sizeof(EFI_HII_PACKAGE_HEADER)),
      sizeof(EFI_HII_PACKAGE_HEADER));
  Result.Opcodes = std::move(Body.Opcodes);
  Result.Errors.insert(Result.Errors.end(), Body.Errors.begin(), Body.Errors.end());
  return Result;
}

}  // namespace hostifr
