// The opcode table of the host IFR readers: for every standard UEFI opcode its name, the
// shortest stored form of its layout, its kind, and the fields the decoder reads and the
// listing prints, each at its offset in the typed layout. The decoder and the listing both
// walk this table, so an opcode's fields are spelled out once.
#pragma once

#include <array>
#include <cstddef>
#include <iterator>
#include <span>
#include <type_traits>

#include "pagereaders/IfrDecode.h"

namespace hostifr {

enum class OPCODE_KIND : UINT8 {
  Other,       // header only, or fields the readers do not spell out
  Statement,   // displayed by a form
  Question,    // a statement with a question header (REF, ONE_OF, CHECKBOX, ...)
  Expression,  // stands inside an expression
  Condition,   // SUPPRESS_IF, GRAY_OUT_IF, DISABLE_IF
};

// How a field is read and printed.
enum class FIELD_KIND : UINT8 {
  Number,         // decimal
  Hex16,          // four hex digits
  String,         // a string id; a listing adds the text
  Flags,          // a flags byte in hex
  NumericFlags,   // ... with the size code and display mode spelled out
  OptionFlags,    // ... with the value type and default bits spelled out
  QuestionFlags,  // ... with the names of the question flags
  VarOffset,      // decimal, or hex when it is EFI_IFR_NO_VAR_OFFSET
  Guid,           // into IFR_OPCODE::Guid
  // Variable parts: their size depends on fixed fields, so they are read after those.
  ClassGuids,  // the class GUIDs the form-set flags count
  Bounds,      // minimum, maximum and step in the width of the size code in Flags
  TypedValue,  // a value of ValueType
  Name,        // zero-terminated ASCII to the end of the opcode
  ValueList,   // a count, then that many 16-bit values
  Extension,   // the GUID, and under EFI_IFR_TIANO_GUID the extension opcode and its value
};

struct IFR_FIELD {
  const char *Label;  // nullptr: decoded but not listed
  UINT8 At;           // offset from the opcode's first byte
  UINT8 Width;        // stored bytes of a fixed field; 0 for a variable part
  FIELD_KIND Kind;
  // The IFR_OPCODE member of a numeric field (nullptr for GUIDs and variable parts).
  UINT64 (*Load)(const IFR_OPCODE &Op);
  void (*Store)(IFR_OPCODE &Op, UINT64 Value);
};

template <auto Member>
UINT64 LoadMember(const IFR_OPCODE &Op) {
  return Op.*Member;
}

template <auto Member>
void StoreMember(IFR_OPCODE &Op, UINT64 Value) {
  Op.*Member = static_cast<std::remove_reference_t<decltype(Op.*Member)>>(Value);
}

// A numeric field stored in Member.
template <auto Member>
constexpr IFR_FIELD Field(const char *Label, size_t At, size_t Width, FIELD_KIND Kind) {
  return {Label, static_cast<UINT8>(At), static_cast<UINT8>(Width),
          Kind,  &LoadMember<Member>,    &StoreMember<Member>};
}

// A GUID or a variable part, whose kind names where it is stored.
constexpr IFR_FIELD Part(const char *Label, size_t At, FIELD_KIND Kind) {
  return {Label, static_cast<UINT8>(At), 0, Kind, nullptr, nullptr};
}

// The statement header follows the opcode header in every statement, and so does the
// question header in every question.
inline constexpr size_t STATEMENT_AT = sizeof(EFI_IFR_OP_HEADER);
inline constexpr size_t QUESTION_AT = sizeof(EFI_IFR_OP_HEADER);

inline constexpr IFR_FIELD STATEMENT_HEADER_FIELDS[] = {
    Field<&IFR_OPCODE::Prompt>("prompt", STATEMENT_AT + offsetof(EFI_IFR_STATEMENT_HEADER, Prompt),
                               sizeof(EFI_STRING_ID), FIELD_KIND::String),
    Field<&IFR_OPCODE::Help>("help", STATEMENT_AT + offsetof(EFI_IFR_STATEMENT_HEADER, Help),
                             sizeof(EFI_STRING_ID), FIELD_KIND::String),
};

inline constexpr IFR_FIELD QUESTION_HEADER_FIELDS[] = {
    Field<&IFR_OPCODE::QuestionId>("id",
                                   QUESTION_AT + offsetof(EFI_IFR_QUESTION_HEADER, QuestionId),
                                   sizeof(EFI_QUESTION_ID), FIELD_KIND::Number),
    STATEMENT_HEADER_FIELDS[0],
    STATEMENT_HEADER_FIELDS[1],
    Field<&IFR_OPCODE::VarStoreId>("varstore",
                                   QUESTION_AT + offsetof(EFI_IFR_QUESTION_HEADER, VarStoreId),
                                   sizeof(EFI_VARSTORE_ID), FIELD_KIND::Hex16),
    Field<&IFR_OPCODE::VarOffset>("offset",
                                  QUESTION_AT + offsetof(EFI_IFR_QUESTION_HEADER, VarStoreInfo),
                                  sizeof(UINT16), FIELD_KIND::VarOffset),
    Field<&IFR_OPCODE::QuestionFlags>("qflags",
                                      QUESTION_AT + offsetof(EFI_IFR_QUESTION_HEADER, Flags),
                                      sizeof(UINT8), FIELD_KIND::QuestionFlags),
};

// The fields of each opcode beyond its statement or question header, in listing order.
inline constexpr IFR_FIELD FORM_SET_FIELDS[] = {
    Part("guid", offsetof(EFI_IFR_FORM_SET, Guid), FIELD_KIND::Guid),
    Field<&IFR_OPCODE::Text>("title", offsetof(EFI_IFR_FORM_SET, FormSetTitle),
                             sizeof(EFI_STRING_ID), FIELD_KIND::String),
    Field<&IFR_OPCODE::Help>("help", offsetof(EFI_IFR_FORM_SET, Help), sizeof(EFI_STRING_ID),
                             FIELD_KIND::String),
    Field<&IFR_OPCODE::Flags>(nullptr, offsetof(EFI_IFR_FORM_SET, Flags), sizeof(UINT8),
                              FIELD_KIND::Flags),
    Part("class", sizeof(EFI_IFR_FORM_SET), FIELD_KIND::ClassGuids),
};
inline constexpr IFR_FIELD FORM_FIELDS[] = {
    Field<&IFR_OPCODE::FormId>("id", offsetof(EFI_IFR_FORM, FormId), sizeof(EFI_FORM_ID),
                               FIELD_KIND::Number),
    Field<&IFR_OPCODE::Text>("title", offsetof(EFI_IFR_FORM, FormTitle), sizeof(EFI_STRING_ID),
                             FIELD_KIND::String),
};
inline constexpr IFR_FIELD SUBTITLE_FIELDS[] = {
    Field<&IFR_OPCODE::Flags>("flags", offsetof(EFI_IFR_SUBTITLE, Flags), sizeof(UINT8),
                              FIELD_KIND::Flags),
};
inline constexpr IFR_FIELD TEXT_FIELDS[] = {
    Field<&IFR_OPCODE::Text>("text", offsetof(EFI_IFR_TEXT, TextTwo), sizeof(EFI_STRING_ID),
                             FIELD_KIND::String),
};
inline constexpr IFR_FIELD RESET_BUTTON_FIELDS[] = {
    Field<&IFR_OPCODE::DefaultId>("default-id", offsetof(EFI_IFR_RESET_BUTTON, DefaultId),
                                  sizeof(EFI_DEFAULT_ID), FIELD_KIND::Number),
};
// The shortest reference ends after the question header; each longer form adds a field.
inline constexpr IFR_FIELD REF_FIELDS[] = {
    Field<&IFR_OPCODE::FormId>("form", offsetof(EFI_IFR_REF, FormId), sizeof(EFI_FORM_ID),
                               FIELD_KIND::Number),
    Field<&IFR_OPCODE::RefQuestionId>(nullptr, offsetof(EFI_IFR_REF2, QuestionId),
                                      sizeof(EFI_QUESTION_ID), FIELD_KIND::Number),
    Part(nullptr, offsetof(EFI_IFR_REF3, FormSetId), FIELD_KIND::Guid),
};
// ONE_OF and NUMERIC share the layout.
static_assert(offsetof(EFI_IFR_ONE_OF, Flags) == offsetof(EFI_IFR_NUMERIC, Flags) &&
              offsetof(EFI_IFR_ONE_OF, data) == offsetof(EFI_IFR_NUMERIC, data));
inline constexpr IFR_FIELD MIN_MAX_STEP_FIELDS[] = {
    Field<&IFR_OPCODE::Flags>("flags", offsetof(EFI_IFR_NUMERIC, Flags), sizeof(UINT8),
                              FIELD_KIND::NumericFlags),
    Part("min", offsetof(EFI_IFR_NUMERIC, data), FIELD_KIND::Bounds),
};
inline constexpr IFR_FIELD CHECKBOX_FIELDS[] = {
    Field<&IFR_OPCODE::Flags>("flags", offsetof(EFI_IFR_CHECKBOX, Flags), sizeof(UINT8),
                              FIELD_KIND::Flags),
};
inline constexpr IFR_FIELD ONE_OF_OPTION_FIELDS[] = {
    Field<&IFR_OPCODE::Text>("text", offsetof(EFI_IFR_ONE_OF_OPTION, Option), sizeof(EFI_STRING_ID),
                             FIELD_KIND::String),
    Part("value", offsetof(EFI_IFR_ONE_OF_OPTION, Value), FIELD_KIND::TypedValue),
    Field<&IFR_OPCODE::ValueType>("type", offsetof(EFI_IFR_ONE_OF_OPTION, Type), sizeof(UINT8),
                                  FIELD_KIND::Number),
    Field<&IFR_OPCODE::Flags>("flags", offsetof(EFI_IFR_ONE_OF_OPTION, Flags), sizeof(UINT8),
                              FIELD_KIND::OptionFlags),
};
inline constexpr IFR_FIELD DEFAULT_FIELDS[] = {
    Field<&IFR_OPCODE::DefaultId>("default-id", offsetof(EFI_IFR_DEFAULT, DefaultId),
                                  sizeof(UINT16), FIELD_KIND::Number),
    Field<&IFR_OPCODE::ValueType>("type", offsetof(EFI_IFR_DEFAULT, Type), sizeof(UINT8),
                                  FIELD_KIND::Number),
    Part("value", offsetof(EFI_IFR_DEFAULT, Value), FIELD_KIND::TypedValue),
};
inline constexpr IFR_FIELD DEFAULT_STORE_FIELDS[] = {
    Field<&IFR_OPCODE::Text>("name", offsetof(EFI_IFR_DEFAULTSTORE, DefaultName),
                             sizeof(EFI_STRING_ID), FIELD_KIND::String),
    Field<&IFR_OPCODE::DefaultId>("default-id", offsetof(EFI_IFR_DEFAULTSTORE, DefaultId),
                                  sizeof(UINT16), FIELD_KIND::Number),
};
// VARSTORE and VARSTORE_EFI list the same fields, each at the offsets of its own layout.
template <typename LAYOUT>
inline constexpr IFR_FIELD BUFFER_STORE_FIELDS[] = {
    Part("guid", offsetof(LAYOUT, Guid), FIELD_KIND::Guid),
    Field<&IFR_OPCODE::VarStoreId>("id", offsetof(LAYOUT, VarStoreId), sizeof(EFI_VARSTORE_ID),
                                   FIELD_KIND::Hex16),
    Field<&IFR_OPCODE::Size>("size", offsetof(LAYOUT, Size), sizeof(UINT16), FIELD_KIND::Number),
    Part("name", offsetof(LAYOUT, Name), FIELD_KIND::Name),
};
inline constexpr IFR_FIELD VAR_STORE_NAME_VALUE_FIELDS[] = {
    Part("guid", offsetof(EFI_IFR_VARSTORE_NAME_VALUE, Guid), FIELD_KIND::Guid),
    Field<&IFR_OPCODE::VarStoreId>("id", offsetof(EFI_IFR_VARSTORE_NAME_VALUE, VarStoreId),
                                   sizeof(EFI_VARSTORE_ID), FIELD_KIND::Hex16),
};
inline constexpr IFR_FIELD GUID_FIELDS[] = {
    Part("guid", offsetof(EFI_IFR_GUID, Guid), FIELD_KIND::Extension),
};
inline constexpr IFR_FIELD EQ_ID_VAL_FIELDS[] = {
    Field<&IFR_OPCODE::RefQuestionId>("question", offsetof(EFI_IFR_EQ_ID_VAL, QuestionId),
                                      sizeof(EFI_QUESTION_ID), FIELD_KIND::Number),
    Field<&IFR_OPCODE::Value>("value", offsetof(EFI_IFR_EQ_ID_VAL, Value), sizeof(UINT16),
                              FIELD_KIND::Number),
};
inline constexpr IFR_FIELD EQ_ID_ID_FIELDS[] = {
    Field<&IFR_OPCODE::RefQuestionId>("question", offsetof(EFI_IFR_EQ_ID_ID, QuestionId1),
                                      sizeof(EFI_QUESTION_ID), FIELD_KIND::Number),
    Field<&IFR_OPCODE::RefQuestionId2>("question", offsetof(EFI_IFR_EQ_ID_ID, QuestionId2),
                                       sizeof(EFI_QUESTION_ID), FIELD_KIND::Number),
};
inline constexpr IFR_FIELD EQ_ID_VAL_LIST_FIELDS[] = {
    Field<&IFR_OPCODE::RefQuestionId>("question", offsetof(EFI_IFR_EQ_ID_VAL_LIST, QuestionId),
                                      sizeof(EFI_QUESTION_ID), FIELD_KIND::Number),
    Part("values", offsetof(EFI_IFR_EQ_ID_VAL_LIST, ListLength), FIELD_KIND::ValueList),
};
inline constexpr IFR_FIELD QUESTION_REF1_FIELDS[] = {
    Field<&IFR_OPCODE::RefQuestionId>("question", offsetof(EFI_IFR_QUESTION_REF1, QuestionId),
                                      sizeof(EFI_QUESTION_ID), FIELD_KIND::Number),
};
// UINT8, UINT16, UINT32, UINT64: the constant in the width of the layout.
template <typename LAYOUT>
inline constexpr IFR_FIELD CONSTANT_FIELDS[] = {
    Field<&IFR_OPCODE::Value>("value", offsetof(LAYOUT, Value), sizeof(LAYOUT::Value),
                              FIELD_KIND::Number),
};
inline constexpr std::span<const IFR_FIELD> NO_FIELDS{};

struct OPCODE_INFO {
  UINT8 OpCode;
  const char *Name;
  UINT8 MinLength;  // shortest stored form of the layout
  OPCODE_KIND Kind;
  UINT8 Width;  // fixed storage width of a question (one-of and numeric widths come from Flags)
  std::span<const IFR_FIELD> Fields;
};

// Every standard UEFI opcode.
inline constexpr OPCODE_INFO OPCODE_INFO_TABLE[] = {
    {EFI_IFR_FORM_OP, "FORM", sizeof(EFI_IFR_FORM), OPCODE_KIND::Other, 0, FORM_FIELDS},
    {EFI_IFR_SUBTITLE_OP, "SUBTITLE", sizeof(EFI_IFR_SUBTITLE), OPCODE_KIND::Statement, 0,
     SUBTITLE_FIELDS},
    {EFI_IFR_TEXT_OP, "TEXT", sizeof(EFI_IFR_TEXT), OPCODE_KIND::Statement, 0, TEXT_FIELDS},
    {EFI_IFR_IMAGE_OP, "IMAGE", 4, OPCODE_KIND::Other, 0, NO_FIELDS},
    {EFI_IFR_ONE_OF_OP, "ONE_OF", EFI_IFR_MINMAXSTEP_LENGTH_1, OPCODE_KIND::Question, 0,
     MIN_MAX_STEP_FIELDS},
    {EFI_IFR_CHECKBOX_OP, "CHECKBOX", sizeof(EFI_IFR_CHECKBOX), OPCODE_KIND::Question, 1,
     CHECKBOX_FIELDS},
    {EFI_IFR_NUMERIC_OP, "NUMERIC", EFI_IFR_MINMAXSTEP_LENGTH_1, OPCODE_KIND::Question, 0,
     MIN_MAX_STEP_FIELDS},
    {EFI_IFR_PASSWORD_OP, "PASSWORD", 17, OPCODE_KIND::Question, 0, NO_FIELDS},
    {EFI_IFR_ONE_OF_OPTION_OP, "ONE_OF_OPTION", offsetof(EFI_IFR_ONE_OF_OPTION, Value),
     OPCODE_KIND::Other, 0, ONE_OF_OPTION_FIELDS},
    {EFI_IFR_SUPPRESS_IF_OP, "SUPPRESS_IF", sizeof(EFI_IFR_SUPPRESS_IF), OPCODE_KIND::Condition, 0,
     NO_FIELDS},
    {EFI_IFR_LOCKED_OP, "LOCKED", 2, OPCODE_KIND::Other, 0, NO_FIELDS},
    {EFI_IFR_ACTION_OP, "ACTION", 13, OPCODE_KIND::Question, 0, NO_FIELDS},
    {EFI_IFR_RESET_BUTTON_OP, "RESET_BUTTON", sizeof(EFI_IFR_RESET_BUTTON), OPCODE_KIND::Statement,
     0, RESET_BUTTON_FIELDS},
    {EFI_IFR_FORM_SET_OP, "FORM_SET", sizeof(EFI_IFR_FORM_SET), OPCODE_KIND::Other, 0,
     FORM_SET_FIELDS},
    {EFI_IFR_REF_OP, "REF", sizeof(EFI_IFR_REF5), OPCODE_KIND::Question, 0, REF_FIELDS},
    {EFI_IFR_NO_SUBMIT_IF_OP, "NO_SUBMIT_IF", 4, OPCODE_KIND::Other, 0, NO_FIELDS},
    {EFI_IFR_INCONSISTENT_IF_OP, "INCONSISTENT_IF", 4, OPCODE_KIND::Other, 0, NO_FIELDS},
    {EFI_IFR_EQ_ID_VAL_OP, "EQ_ID_VAL", sizeof(EFI_IFR_EQ_ID_VAL), OPCODE_KIND::Expression, 0,
     EQ_ID_VAL_FIELDS},
    {EFI_IFR_EQ_ID_ID_OP, "EQ_ID_ID", sizeof(EFI_IFR_EQ_ID_ID), OPCODE_KIND::Expression, 0,
     EQ_ID_ID_FIELDS},
    {EFI_IFR_EQ_ID_VAL_LIST_OP, "EQ_ID_VAL_LIST", offsetof(EFI_IFR_EQ_ID_VAL_LIST, ValueList),
     OPCODE_KIND::Expression, 0, EQ_ID_VAL_LIST_FIELDS},
    {EFI_IFR_AND_OP, "AND", 2, OPCODE_KIND::Expression, 0, NO_FIELDS},
    {EFI_IFR_OR_OP, "OR", sizeof(EFI_IFR_OR), OPCODE_KIND::Expression, 0, NO_FIELDS},
    {EFI_IFR_NOT_OP, "NOT", sizeof(EFI_IFR_NOT), OPCODE_KIND::Expression, 0, NO_FIELDS},
    {EFI_IFR_RULE_OP, "RULE", 3, OPCODE_KIND::Other, 0, NO_FIELDS},
    {EFI_IFR_GRAY_OUT_IF_OP, "GRAY_OUT_IF", sizeof(EFI_IFR_GRAY_OUT_IF), OPCODE_KIND::Condition, 0,
     NO_FIELDS},
    {EFI_IFR_DATE_OP, "DATE", 14, OPCODE_KIND::Question, 0, NO_FIELDS},
    {EFI_IFR_TIME_OP, "TIME", 14, OPCODE_KIND::Question, 0, NO_FIELDS},
    {EFI_IFR_STRING_OP, "STRING", 16, OPCODE_KIND::Question, 0, NO_FIELDS},
    {EFI_IFR_REFRESH_OP, "REFRESH", 3, OPCODE_KIND::Other, 0, NO_FIELDS},
    {EFI_IFR_DISABLE_IF_OP, "DISABLE_IF", sizeof(EFI_IFR_DISABLE_IF), OPCODE_KIND::Condition, 0,
     NO_FIELDS},
    {EFI_IFR_ANIMATION_OP, "ANIMATION", 4, OPCODE_KIND::Other, 0, NO_FIELDS},
    {EFI_IFR_TO_LOWER_OP, "TO_LOWER", 2, OPCODE_KIND::Expression, 0, NO_FIELDS},
    {EFI_IFR_TO_UPPER_OP, "TO_UPPER", 2, OPCODE_KIND::Expression, 0, NO_FIELDS},
    {EFI_IFR_MAP_OP, "MAP", 2, OPCODE_KIND::Expression, 0, NO_FIELDS},
    {EFI_IFR_ORDERED_LIST_OP, "ORDERED_LIST", 15, OPCODE_KIND::Question, 0, NO_FIELDS},
    {EFI_IFR_VARSTORE_OP, "VARSTORE", offsetof(EFI_IFR_VARSTORE, Name), OPCODE_KIND::Other, 0,
     BUFFER_STORE_FIELDS<EFI_IFR_VARSTORE>},
    {EFI_IFR_VARSTORE_NAME_VALUE_OP, "VARSTORE_NAME_VALUE", sizeof(EFI_IFR_VARSTORE_NAME_VALUE),
     OPCODE_KIND::Other, 0, VAR_STORE_NAME_VALUE_FIELDS},
    {EFI_IFR_VARSTORE_EFI_OP, "VARSTORE_EFI", offsetof(EFI_IFR_VARSTORE_EFI, Size),
     OPCODE_KIND::Other, 0, BUFFER_STORE_FIELDS<EFI_IFR_VARSTORE_EFI>},
    {EFI_IFR_VARSTORE_DEVICE_OP, "VARSTORE_DEVICE", 4, OPCODE_KIND::Other, 0, NO_FIELDS},
    {EFI_IFR_VERSION_OP, "VERSION", 2, OPCODE_KIND::Expression, 0, NO_FIELDS},
    {EFI_IFR_END_OP, "END", sizeof(EFI_IFR_END), OPCODE_KIND::Other, 0, NO_FIELDS},
    {EFI_IFR_MATCH_OP, "MATCH", 2, OPCODE_KIND::Expression, 0, NO_FIELDS},
    {EFI_IFR_GET_OP, "GET", 2, OPCODE_KIND::Expression, 0, NO_FIELDS},
    {EFI_IFR_SET_OP, "SET", 2, OPCODE_KIND::Expression, 0, NO_FIELDS},
    {EFI_IFR_READ_OP, "READ", 2, OPCODE_KIND::Expression, 0, NO_FIELDS},
    {EFI_IFR_WRITE_OP, "WRITE", 2, OPCODE_KIND::Expression, 0, NO_FIELDS},
    {EFI_IFR_EQUAL_OP, "EQUAL", 2, OPCODE_KIND::Expression, 0, NO_FIELDS},
    {EFI_IFR_NOT_EQUAL_OP, "NOT_EQUAL", 2, OPCODE_KIND::Expression, 0, NO_FIELDS},
    {EFI_IFR_GREATER_THAN_OP, "GREATER_THAN", 2, OPCODE_KIND::Expression, 0, NO_FIELDS},
    {EFI_IFR_GREATER_EQUAL_OP, "GREATER_EQUAL", sizeof(EFI_IFR_GREATER_EQUAL),
     OPCODE_KIND::Expression, 0, NO_FIELDS},
    {EFI_IFR_LESS_THAN_OP, "LESS_THAN", 2, OPCODE_KIND::Expression, 0, NO_FIELDS},
    {EFI_IFR_LESS_EQUAL_OP, "LESS_EQUAL", 2, OPCODE_KIND::Expression, 0, NO_FIELDS},
    {EFI_IFR_BITWISE_AND_OP, "BITWISE_AND", 2, OPCODE_KIND::Expression, 0, NO_FIELDS},
    {EFI_IFR_BITWISE_OR_OP, "BITWISE_OR", 2, OPCODE_KIND::Expression, 0, NO_FIELDS},
    {EFI_IFR_BITWISE_NOT_OP, "BITWISE_NOT", 2, OPCODE_KIND::Expression, 0, NO_FIELDS},
    {EFI_IFR_SHIFT_LEFT_OP, "SHIFT_LEFT", 2, OPCODE_KIND::Expression, 0, NO_FIELDS},
    {EFI_IFR_SHIFT_RIGHT_OP, "SHIFT_RIGHT", 2, OPCODE_KIND::Expression, 0, NO_FIELDS},
    {EFI_IFR_ADD_OP, "ADD", 2, OPCODE_KIND::Expression, 0, NO_FIELDS},
    {EFI_IFR_SUBTRACT_OP, "SUBTRACT", 2, OPCODE_KIND::Expression, 0, NO_FIELDS},
    {EFI_IFR_MULTIPLY_OP, "MULTIPLY", 2, OPCODE_KIND::Expression, 0, NO_FIELDS},
    {EFI_IFR_DIVIDE_OP, "DIVIDE", 2, OPCODE_KIND::Expression, 0, NO_FIELDS},
    {EFI_IFR_MODULO_OP, "MODULO", 2, OPCODE_KIND::Expression, 0, NO_FIELDS},
    {EFI_IFR_RULE_REF_OP, "RULE_REF", 3, OPCODE_KIND::Expression, 0, NO_FIELDS},
    {EFI_IFR_QUESTION_REF1_OP, "QUESTION_REF1", sizeof(EFI_IFR_QUESTION_REF1),
     OPCODE_KIND::Expression, 0, QUESTION_REF1_FIELDS},
    {EFI_IFR_QUESTION_REF2_OP, "QUESTION_REF2", 2, OPCODE_KIND::Expression, 0, NO_FIELDS},
    {EFI_IFR_UINT8_OP, "UINT8", sizeof(EFI_IFR_UINT8), OPCODE_KIND::Expression, 0,
     CONSTANT_FIELDS<EFI_IFR_UINT8>},
    {EFI_IFR_UINT16_OP, "UINT16", sizeof(EFI_IFR_UINT16), OPCODE_KIND::Expression, 0,
     CONSTANT_FIELDS<EFI_IFR_UINT16>},
    {EFI_IFR_UINT32_OP, "UINT32", sizeof(EFI_IFR_UINT32), OPCODE_KIND::Expression, 0,
     CONSTANT_FIELDS<EFI_IFR_UINT32>},
    {EFI_IFR_UINT64_OP, "UINT64", sizeof(EFI_IFR_UINT64), OPCODE_KIND::Expression, 0,
     CONSTANT_FIELDS<EFI_IFR_UINT64>},
    {EFI_IFR_TRUE_OP, "TRUE", sizeof(EFI_IFR_TRUE), OPCODE_KIND::Expression, 0, NO_FIELDS},
    {EFI_IFR_FALSE_OP, "FALSE", 2, OPCODE_KIND::Expression, 0, NO_FIELDS},
    {EFI_IFR_TO_UINT_OP, "TO_UINT", 2, OPCODE_KIND::Expression, 0, NO_FIELDS},
    {EFI_IFR_TO_STRING_OP, "TO_STRING", 3, OPCODE_KIND::Expression, 0, NO_FIELDS},
    {EFI_IFR_TO_BOOLEAN_OP, "TO_BOOLEAN", 2, OPCODE_KIND::Expression, 0, NO_FIELDS},
    {EFI_IFR_MID_OP, "MID", 2, OPCODE_KIND::Expression, 0, NO_FIELDS},
    {EFI_IFR_FIND_OP, "FIND", 3, OPCODE_KIND::Expression, 0, NO_FIELDS},
    {EFI_IFR_TOKEN_OP, "TOKEN", 2, OPCODE_KIND::Expression, 0, NO_FIELDS},
    {EFI_IFR_STRING_REF1_OP, "STRING_REF1", 4, OPCODE_KIND::Expression, 0, NO_FIELDS},
    {EFI_IFR_STRING_REF2_OP, "STRING_REF2", 2, OPCODE_KIND::Expression, 0, NO_FIELDS},
    {EFI_IFR_CONDITIONAL_OP, "CONDITIONAL", 2, OPCODE_KIND::Expression, 0, NO_FIELDS},
    {EFI_IFR_QUESTION_REF3_OP, "QUESTION_REF3", 2, OPCODE_KIND::Expression, 0, NO_FIELDS},
    {EFI_IFR_ZERO_OP, "ZERO", 2, OPCODE_KIND::Expression, 0, NO_FIELDS},
    {EFI_IFR_ONE_OP, "ONE", 2, OPCODE_KIND::Expression, 0, NO_FIELDS},
    {EFI_IFR_ONES_OP, "ONES", 2, OPCODE_KIND::Expression, 0, NO_FIELDS},
    {EFI_IFR_UNDEFINED_OP, "UNDEFINED", 2, OPCODE_KIND::Expression, 0, NO_FIELDS},
    {EFI_IFR_LENGTH_OP, "LENGTH", 2, OPCODE_KIND::Expression, 0, NO_FIELDS},
    {EFI_IFR_DUP_OP, "DUP", 2, OPCODE_KIND::Expression, 0, NO_FIELDS},
    {EFI_IFR_THIS_OP, "THIS", 2, OPCODE_KIND::Expression, 0, NO_FIELDS},
    {EFI_IFR_SPAN_OP, "SPAN", 3, OPCODE_KIND::Expression, 0, NO_FIELDS},
    {EFI_IFR_VALUE_OP, "VALUE", 2, OPCODE_KIND::Other, 0, NO_FIELDS},
    {EFI_IFR_DEFAULT_OP, "DEFAULT", offsetof(EFI_IFR_DEFAULT, Value), OPCODE_KIND::Other, 0,
     DEFAULT_FIELDS},
    {EFI_IFR_DEFAULTSTORE_OP, "DEFAULTSTORE", sizeof(EFI_IFR_DEFAULTSTORE), OPCODE_KIND::Other, 0,
     DEFAULT_STORE_FIELDS},
    {EFI_IFR_FORM_MAP_OP, "FORM_MAP", 4, OPCODE_KIND::Other, 0, NO_FIELDS},
    {EFI_IFR_CATENATE_OP, "CATENATE", 2, OPCODE_KIND::Expression, 0, NO_FIELDS},
    {EFI_IFR_GUID_OP, "GUID", sizeof(EFI_IFR_GUID), OPCODE_KIND::Other, 0, GUID_FIELDS},
    {EFI_IFR_SECURITY_OP, "SECURITY", 18, OPCODE_KIND::Expression, 0, NO_FIELDS},
    {EFI_IFR_MODAL_TAG_OP, "MODAL_TAG", 2, OPCODE_KIND::Other, 0, NO_FIELDS},
    {EFI_IFR_REFRESH_ID_OP, "REFRESH_ID", 18, OPCODE_KIND::Other, 0, NO_FIELDS},
    {EFI_IFR_WARNING_IF_OP, "WARNING_IF", 5, OPCODE_KIND::Other, 0, NO_FIELDS},
    {EFI_IFR_MATCH2_OP, "MATCH2", 18, OPCODE_KIND::Expression, 0, NO_FIELDS},
};

// Opcode number -> 1 + its row in OPCODE_INFO_TABLE (0: not a UEFI opcode).
inline constexpr std::array<UINT8, 256> OPCODE_ROWS = [] {
  std::array<UINT8, 256> Rows{};
  for (size_t I = 0; I < std::size(OPCODE_INFO_TABLE); I++) {
    Rows[OPCODE_INFO_TABLE[I].OpCode] = static_cast<UINT8>(I + 1);
  }
  return Rows;
}();
static_assert(std::size(OPCODE_INFO_TABLE) < 255);

inline const OPCODE_INFO *FindOpcodeInfo(UINT8 OpCode) {
  UINT8 Row = OPCODE_ROWS[OpCode];
  return Row == 0 ? nullptr : &OPCODE_INFO_TABLE[Row - 1];
}

// The fields of an opcode's header: the question header of a question, the statement header
// of any other statement, none otherwise.
inline std::span<const IFR_FIELD> HeaderFields(const OPCODE_INFO &Info) {
  switch (Info.Kind) {
    case OPCODE_KIND::Question:
      return QUESTION_HEADER_FIELDS;
    case OPCODE_KIND::Statement:
      return STATEMENT_HEADER_FIELDS;
    default:
      return NO_FIELDS;
  }
}

}  // namespace hostifr
