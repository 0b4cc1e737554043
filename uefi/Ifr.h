// Internal Forms Representation (UEFI specification, HII chapter "Forms"): opcode numbers,
// opcode layouts, question and option flags, value type codes, the GUID-opcode extensions of
// the setup browser (class, subclass, label) and the string package layout.
// Every structure is byte-packed exactly as stored in a form or string package.
#pragma once

#include "uefi/Base.h"
#include "uefi/Hii.h"

typedef UINT16 EFI_VARSTORE_ID;

// ---- Opcode numbers ----
typedef UINT8 EFI_IFR_OPCODE;
inline constexpr EFI_IFR_OPCODE EFI_IFR_FORM_OP = 0x01;
inline constexpr EFI_IFR_OPCODE EFI_IFR_SUBTITLE_OP = 0x02;
inline constexpr EFI_IFR_OPCODE EFI_IFR_TEXT_OP = 0x03;
inline constexpr EFI_IFR_OPCODE EFI_IFR_IMAGE_OP = 0x04;
inline constexpr EFI_IFR_OPCODE EFI_IFR_ONE_OF_OP = 0x05;
inline constexpr EFI_IFR_OPCODE EFI_IFR_CHECKBOX_OP = 0x06;
inline constexpr EFI_IFR_OPCODE EFI_IFR_NUMERIC_OP = 0x07;
inline constexpr EFI_IFR_OPCODE EFI_IFR_PASSWORD_OP = 0x08;
inline constexpr EFI_IFR_OPCODE EFI_IFR_ONE_OF_OPTION_OP = 0x09;
inline constexpr EFI_IFR_OPCODE EFI_IFR_SUPPRESS_IF_OP = 0x0A;
inline constexpr EFI_IFR_OPCODE EFI_IFR_LOCKED_OP = 0x0B;
inline constexpr EFI_IFR_OPCODE EFI_IFR_ACTION_OP = 0x0C;
inline constexpr EFI_IFR_OPCODE EFI_IFR_RESET_BUTTON_OP = 0x0D;
inline constexpr EFI_IFR_OPCODE EFI_IFR_FORM_SET_OP = 0x0E;
inline constexpr EFI_IFR_OPCODE EFI_IFR_REF_OP = 0x0F;
inline constexpr EFI_IFR_OPCODE EFI_IFR_NO_SUBMIT_IF_OP = 0x10;
inline constexpr EFI_IFR_OPCODE EFI_IFR_INCONSISTENT_IF_OP = 0x11;
inline constexpr EFI_IFR_OPCODE EFI_IFR_EQ_ID_VAL_OP = 0x12;
inline constexpr EFI_IFR_OPCODE EFI_IFR_EQ_ID_ID_OP = 0x13;
inline constexpr EFI_IFR_OPCODE EFI_IFR_EQ_ID_VAL_LIST_OP = 0x14;
inline constexpr EFI_IFR_OPCODE EFI_IFR_AND_OP = 0x15;
inline constexpr EFI_IFR_OPCODE EFI_IFR_OR_OP = 0x16;
inline constexpr EFI_IFR_OPCODE EFI_IFR_NOT_OP = 0x17;
inline constexpr EFI_IFR_OPCODE EFI_IFR_RULE_OP = 0x18;
inline constexpr EFI_IFR_OPCODE EFI_IFR_GRAY_OUT_IF_OP = 0x19;
inline constexpr EFI_IFR_OPCODE EFI_IFR_DATE_OP = 0x1A;
inline constexpr EFI_IFR_OPCODE EFI_IFR_TIME_OP = 0x1B;
inline constexpr EFI_IFR_OPCODE EFI_IFR_STRING_OP = 0x1C;
inline constexpr EFI_IFR_OPCODE EFI_IFR_REFRESH_OP = 0x1D;
inline constexpr EFI_IFR_OPCODE EFI_IFR_DISABLE_IF_OP = 0x1E;
inline constexpr EFI_IFR_OPCODE EFI_IFR_ANIMATION_OP = 0x1F;
inline constexpr EFI_IFR_OPCODE EFI_IFR_TO_LOWER_OP = 0x20;
inline constexpr EFI_IFR_OPCODE EFI_IFR_TO_UPPER_OP = 0x21;
inline constexpr EFI_IFR_OPCODE EFI_IFR_MAP_OP = 0x22;
inline constexpr EFI_IFR_OPCODE EFI_IFR_ORDERED_LIST_OP = 0x23;
inline constexpr EFI_IFR_OPCODE EFI_IFR_VARSTORE_OP = 0x24;
inline constexpr EFI_IFR_OPCODE EFI_IFR_VARSTORE_NAME_VALUE_OP = 0x25;
inline constexpr EFI_IFR_OPCODE EFI_IFR_VARSTORE_EFI_OP = 0x26;
inline constexpr EFI_IFR_OPCODE EFI_IFR_VARSTORE_DEVICE_OP = 0x27;
inline constexpr EFI_IFR_OPCODE EFI_IFR_VERSION_OP = 0x28;
inline constexpr EFI_IFR_OPCODE EFI_IFR_END_OP = 0x29;
inline constexpr EFI_IFR_OPCODE EFI_IFR_MATCH_OP = 0x2A;
inline constexpr EFI_IFR_OPCODE EFI_IFR_GET_OP = 0x2B;
inline constexpr EFI_IFR_OPCODE EFI_IFR_SET_OP = 0x2C;
inline constexpr EFI_IFR_OPCODE EFI_IFR_READ_OP = 0x2D;
inline constexpr EFI_IFR_OPCODE EFI_IFR_WRITE_OP = 0x2E;
inline constexpr EFI_IFR_OPCODE EFI_IFR_EQUAL_OP = 0x2F;
inline constexpr EFI_IFR_OPCODE EFI_IFR_NOT_EQUAL_OP = 0x30;
inline constexpr EFI_IFR_OPCODE EFI_IFR_GREATER_THAN_OP = 0x31;
inline constexpr EFI_IFR_OPCODE EFI_IFR_GREATER_EQUAL_OP = 0x32;
inline constexpr EFI_IFR_OPCODE EFI_IFR_LESS_THAN_OP = 0x33;
inline constexpr EFI_IFR_OPCODE EFI_IFR_LESS_EQUAL_OP = 0x34;
inline constexpr EFI_IFR_OPCODE EFI_IFR_BITWISE_AND_OP = 0x35;
inline constexpr EFI_IFR_OPCODE EFI_IFR_BITWISE_OR_OP = 0x36;
inline constexpr EFI_IFR_OPCODE EFI_IFR_BITWISE_NOT_OP = 0x37;
inline constexpr EFI_IFR_OPCODE EFI_IFR_SHIFT_LEFT_OP = 0x38;
inline constexpr EFI_IFR_OPCODE EFI_IFR_SHIFT_RIGHT_OP = 0x39;
inline constexpr EFI_IFR_OPCODE EFI_IFR_ADD_OP = 0x3A;
inline constexpr EFI_IFR_OPCODE EFI_IFR_SUBTRACT_OP = 0x3B;
inline constexpr EFI_IFR_OPCODE EFI_IFR_MULTIPLY_OP = 0x3C;
inline constexpr EFI_IFR_OPCODE EFI_IFR_DIVIDE_OP = 0x3D;
inline constexpr EFI_IFR_OPCODE EFI_IFR_MODULO_OP = 0x3E;
inline constexpr EFI_IFR_OPCODE EFI_IFR_RULE_REF_OP = 0x3F;
inline constexpr EFI_IFR_OPCODE EFI_IFR_QUESTION_REF1_OP = 0x40;
inline constexpr EFI_IFR_OPCODE EFI_IFR_QUESTION_REF2_OP = 0x41;
inline constexpr EFI_IFR_OPCODE EFI_IFR_UINT8_OP = 0x42;
inline constexpr EFI_IFR_OPCODE EFI_IFR_UINT16_OP = 0x43;
inline constexpr EFI_IFR_OPCODE EFI_IFR_UINT32_OP = 0x44;
inline constexpr EFI_IFR_OPCODE EFI_IFR_UINT64_OP = 0x45;
inline constexpr EFI_IFR_OPCODE EFI_IFR_TRUE_OP = 0x46;
inline constexpr EFI_IFR_OPCODE EFI_IFR_FALSE_OP = 0x47;
inline constexpr EFI_IFR_OPCODE EFI_IFR_TO_UINT_OP = 0x48;
inline constexpr EFI_IFR_OPCODE EFI_IFR_TO_STRING_OP = 0x49;
inline constexpr EFI_IFR_OPCODE EFI_IFR_TO_BOOLEAN_OP = 0x4A;
inline constexpr EFI_IFR_OPCODE EFI_IFR_MID_OP = 0x4B;
inline constexpr EFI_IFR_OPCODE EFI_IFR_FIND_OP = 0x4C;
inline constexpr EFI_IFR_OPCODE EFI_IFR_TOKEN_OP = 0x4D;
inline constexpr EFI_IFR_OPCODE EFI_IFR_STRING_REF1_OP = 0x4E;
inline constexpr EFI_IFR_OPCODE EFI_IFR_STRING_REF2_OP = 0x4F;
inline constexpr EFI_IFR_OPCODE EFI_IFR_CONDITIONAL_OP = 0x50;
inline constexpr EFI_IFR_OPCODE EFI_IFR_QUESTION_REF3_OP = 0x51;
inline constexpr EFI_IFR_OPCODE EFI_IFR_ZERO_OP = 0x52;
inline constexpr EFI_IFR_OPCODE EFI_IFR_ONE_OP = 0x53;
inline constexpr EFI_IFR_OPCODE EFI_IFR_ONES_OP = 0x54;
inline constexpr EFI_IFR_OPCODE EFI_IFR_UNDEFINED_OP = 0x55;
inline constexpr EFI_IFR_OPCODE EFI_IFR_LENGTH_OP = 0x56;
inline constexpr EFI_IFR_OPCODE EFI_IFR_DUP_OP = 0x57;
inline constexpr EFI_IFR_OPCODE EFI_IFR_THIS_OP = 0x58;
inline constexpr EFI_IFR_OPCODE EFI_IFR_SPAN_OP = 0x59;
inline constexpr EFI_IFR_OPCODE EFI_IFR_VALUE_OP = 0x5A;
inline constexpr EFI_IFR_OPCODE EFI_IFR_DEFAULT_OP = 0x5B;
inline constexpr EFI_IFR_OPCODE EFI_IFR_DEFAULTSTORE_OP = 0x5C;
inline constexpr EFI_IFR_OPCODE EFI_IFR_FORM_MAP_OP = 0x5D;
inline constexpr EFI_IFR_OPCODE EFI_IFR_CATENATE_OP = 0x5E;
inline constexpr EFI_IFR_OPCODE EFI_IFR_GUID_OP = 0x5F;
inline constexpr EFI_IFR_OPCODE EFI_IFR_SECURITY_OP = 0x60;
inline constexpr EFI_IFR_OPCODE EFI_IFR_MODAL_TAG_OP = 0x61;
inline constexpr EFI_IFR_OPCODE EFI_IFR_REFRESH_ID_OP = 0x62;
inline constexpr EFI_IFR_OPCODE EFI_IFR_WARNING_IF_OP = 0x63;
inline constexpr EFI_IFR_OPCODE EFI_IFR_MATCH2_OP = 0x64;

// ---- Flags and codes ----

// The scope bit of EFI_IFR_OP_HEADER as it stands in the second byte of every opcode.
inline constexpr UINT8 EFI_IFR_SCOPE_BIT = 0x80;
inline constexpr UINT8 EFI_IFR_LENGTH_MASK = 0x7F;

// Question flags (EFI_IFR_QUESTION_HEADER.Flags).
inline constexpr UINT8 EFI_IFR_FLAG_READ_ONLY = 0x01;
inline constexpr UINT8 EFI_IFR_FLAG_CALLBACK = 0x04;
inline constexpr UINT8 EFI_IFR_FLAG_RESET_REQUIRED = 0x10;
inline constexpr UINT8 EFI_IFR_FLAG_REST_STYLE = 0x20;
inline constexpr UINT8 EFI_IFR_FLAG_RECONNECT_REQUIRED = 0x40;
inline constexpr UINT8 EFI_IFR_FLAG_OPTIONS_ONLY = 0x80;

// One-of and numeric flags: size code in bits 0..1, display mode in bits 4..5.
inline constexpr UINT8 EFI_IFR_NUMERIC_SIZE = 0x03;
inline constexpr UINT8 EFI_IFR_NUMERIC_SIZE_1 = 0x00;
inline constexpr UINT8 EFI_IFR_NUMERIC_SIZE_2 = 0x01;
inline constexpr UINT8 EFI_IFR_NUMERIC_SIZE_4 = 0x02;
inline constexpr UINT8 EFI_IFR_NUMERIC_SIZE_8 = 0x03;
inline constexpr UINT8 EFI_IFR_DISPLAY = 0x30;
inline constexpr UINT8 EFI_IFR_DISPLAY_INT_DEC = 0x00;
inline constexpr UINT8 EFI_IFR_DISPLAY_UINT_DEC = 0x10;
inline constexpr UINT8 EFI_IFR_DISPLAY_UINT_HEX = 0x20;

// One-of option flags; the low bits of the flags byte repeat the value type.
inline constexpr UINT8 EFI_IFR_OPTION_DEFAULT = 0x10;
inline constexpr UINT8 EFI_IFR_OPTION_DEFAULT_MFG = 0x20;

// Value type codes (EFI_IFR_ONE_OF_OPTION.Type, EFI_IFR_DEFAULT.Type).
inline constexpr UINT8 EFI_IFR_TYPE_NUM_SIZE_8 = 0x00;
inline constexpr UINT8 EFI_IFR_TYPE_NUM_SIZE_16 = 0x01;
inline constexpr UINT8 EFI_IFR_TYPE_NUM_SIZE_32 = 0x02;
inline constexpr UINT8 EFI_IFR_TYPE_NUM_SIZE_64 = 0x03;
inline constexpr UINT8 EFI_IFR_TYPE_BOOLEAN = 0x04;
inline constexpr UINT8 EFI_IFR_TYPE_TIME = 0x05;
inline constexpr UINT8 EFI_IFR_TYPE_DATE = 0x06;
inline constexpr UINT8 EFI_IFR_TYPE_STRING = 0x07;
inline constexpr UINT8 EFI_IFR_TYPE_OTHER = 0x08;
inline constexpr UINT8 EFI_IFR_TYPE_UNDEFINED = 0x09;
inline constexpr UINT8 EFI_IFR_TYPE_ACTION = 0x0A;
inline constexpr UINT8 EFI_IFR_TYPE_BUFFER = 0x0B;
inline constexpr UINT8 EFI_IFR_TYPE_REF = 0x0C;

// Subtitle flags.
inline constexpr UINT8 EFI_IFR_FLAGS_HORIZONTAL = 0x01;

// Form-set flags: the number of class GUIDs that follow the fixed part.
inline constexpr UINT8 EFI_IFR_FORM_SET_CLASS_GUID_COUNT = 0x03;

// Default classes (EFI_IFR_DEFAULTSTORE.DefaultId, EFI_IFR_DEFAULT.DefaultId).
inline constexpr EFI_DEFAULT_ID EFI_HII_DEFAULT_CLASS_STANDARD = 0x0000;
inline constexpr EFI_DEFAULT_ID EFI_HII_DEFAULT_CLASS_MANUFACTURING = 0x0001;
inline constexpr EFI_DEFAULT_ID EFI_HII_DEFAULT_CLASS_SAFE = 0x0002;

// The varstore id and string id 0 carry no meaning.
inline constexpr EFI_VARSTORE_ID EFI_IFR_NO_VARSTORE = 0x0000;
inline constexpr EFI_STRING_ID EFI_STRING_ID_NONE = 0x0000;
inline constexpr UINT16 EFI_IFR_NO_VAR_OFFSET = 0xFFFF;

// ---- Opcode layouts ----
#pragma pack(push, 1)

// EFI_IFR_OP_HEADER: Length counts the whole opcode, header included.
struct EFI_IFR_OP_HEADER {
  UINT8 OpCode;
  UINT8 Length : 7;
  UINT8 Scope : 1;
};
static_assert(sizeof(EFI_IFR_OP_HEADER) == 2);

// EFI_IFR_STATEMENT_HEADER
struct EFI_IFR_STATEMENT_HEADER {
  EFI_STRING_ID Prompt;
  EFI_STRING_ID Help;
};
static_assert(sizeof(EFI_IFR_STATEMENT_HEADER) == 4);

// EFI_IFR_QUESTION_HEADER: VarStoreInfo is a byte offset for buffer varstores.
struct EFI_IFR_QUESTION_HEADER {
  EFI_IFR_STATEMENT_HEADER Header;
  EFI_QUESTION_ID QuestionId;
  EFI_VARSTORE_ID VarStoreId;
  union {
    EFI_STRING_ID VarName;
    UINT16 VarOffset;
  } VarStoreInfo;
  UINT8 Flags;
};
static_assert(sizeof(EFI_IFR_QUESTION_HEADER) == 11);
static_assert(offsetof(EFI_IFR_QUESTION_HEADER, QuestionId) == 4);
static_assert(offsetof(EFI_IFR_QUESTION_HEADER, VarStoreInfo) == 8);
static_assert(offsetof(EFI_IFR_QUESTION_HEADER, Flags) == 10);

// MINMAXSTEP_DATA: the one-of and numeric bounds, in the question's size.
union MINMAXSTEP_DATA {
  struct {
    UINT8 MinValue;
    UINT8 MaxValue;
    UINT8 Step;
  } u8;
  struct {
    UINT16 MinValue;
    UINT16 MaxValue;
    UINT16 Step;
  } u16;
  struct {
    UINT32 MinValue;
    UINT32 MaxValue;
    UINT32 Step;
  } u32;
  struct {
    UINT64 MinValue;
    UINT64 MaxValue;
    UINT64 Step;
  } u64;
};
static_assert(sizeof(MINMAXSTEP_DATA) == 24);

// EFI_IFR_FORM_SET: Flags (low two bits) class GUIDs follow the fixed part.
struct EFI_IFR_FORM_SET {
  EFI_IFR_OP_HEADER Header;
  EFI_GUID Guid;
  EFI_STRING_ID FormSetTitle;
  EFI_STRING_ID Help;
  UINT8 Flags;
};
static_assert(sizeof(EFI_IFR_FORM_SET) == 23);
static_assert(offsetof(EFI_IFR_FORM_SET, FormSetTitle) == 18);

// EFI_IFR_FORM
struct EFI_IFR_FORM {
  EFI_IFR_OP_HEADER Header;
  EFI_FORM_ID FormId;
  EFI_STRING_ID FormTitle;
};
static_assert(sizeof(EFI_IFR_FORM) == 6);

// EFI_IFR_SUBTITLE
struct EFI_IFR_SUBTITLE {
  EFI_IFR_OP_HEADER Header;
  EFI_IFR_STATEMENT_HEADER Statement;
  UINT8 Flags;
};
static_assert(sizeof(EFI_IFR_SUBTITLE) == 7);

// EFI_IFR_TEXT
struct EFI_IFR_TEXT {
  EFI_IFR_OP_HEADER Header;
  EFI_IFR_STATEMENT_HEADER Statement;
  EFI_STRING_ID TextTwo;
};
static_assert(sizeof(EFI_IFR_TEXT) == 8);

// EFI_IFR_REF: the shortest reference form, a form id of the same form set.
struct EFI_IFR_REF {
  EFI_IFR_OP_HEADER Header;
  EFI_IFR_QUESTION_HEADER Question;
  EFI_FORM_ID FormId;
};
static_assert(sizeof(EFI_IFR_REF) == 15);

// EFI_IFR_REF2..EFI_IFR_REF5: the longer reference forms add, in turn, a question id, a form
// set GUID and a device path string; the shortest (REF5) ends after the question header.
struct EFI_IFR_REF2 {
  EFI_IFR_OP_HEADER Header;
  EFI_IFR_QUESTION_HEADER Question;
  EFI_FORM_ID FormId;
  EFI_QUESTION_ID QuestionId;
};
struct EFI_IFR_REF3 {
  EFI_IFR_OP_HEADER Header;
  EFI_IFR_QUESTION_HEADER Question;
  EFI_FORM_ID FormId;
  EFI_QUESTION_ID QuestionId;
  EFI_GUID FormSetId;
};
struct EFI_IFR_REF4 {
  EFI_IFR_OP_HEADER Header;
  EFI_IFR_QUESTION_HEADER Question;
  EFI_FORM_ID FormId;
  EFI_QUESTION_ID QuestionId;
  EFI_GUID FormSetId;
  EFI_STRING_ID DevicePath;
};
struct EFI_IFR_REF5 {
  EFI_IFR_OP_HEADER Header;
  EFI_IFR_QUESTION_HEADER Question;
};
static_assert(sizeof(EFI_IFR_REF2) == 17);
static_assert(offsetof(EFI_IFR_REF2, QuestionId) == 15);
static_assert(sizeof(EFI_IFR_REF3) == 33);
static_assert(offsetof(EFI_IFR_REF3, FormSetId) == 17);
static_assert(sizeof(EFI_IFR_REF4) == 35);
static_assert(offsetof(EFI_IFR_REF4, DevicePath) == 33);
static_assert(sizeof(EFI_IFR_REF5) == 13);

// EFI_IFR_CHECKBOX: a one-byte boolean question.
struct EFI_IFR_CHECKBOX {
  EFI_IFR_OP_HEADER Header;
  EFI_IFR_QUESTION_HEADER Question;
  UINT8 Flags;
};
static_assert(offsetof(EFI_IFR_CHECKBOX, Flags) == 13);
static_assert(sizeof(EFI_IFR_CHECKBOX) == 14);

// EFI_IFR_RESET_BUTTON: restores the defaults of one default store.
struct EFI_IFR_RESET_BUTTON {
  EFI_IFR_OP_HEADER Header;
  EFI_IFR_STATEMENT_HEADER Statement;
  EFI_DEFAULT_ID DefaultId;
};
static_assert(offsetof(EFI_IFR_RESET_BUTTON, DefaultId) == 6);
static_assert(sizeof(EFI_IFR_RESET_BUTTON) == 8);

// EFI_IFR_ONE_OF: the stored length ends after the bounds of the question's size, so a
// one-byte one-of is 17 bytes, a two-byte one 20, a four-byte one 26, an eight-byte one 38.
struct EFI_IFR_ONE_OF {
  EFI_IFR_OP_HEADER Header;
  EFI_IFR_QUESTION_HEADER Question;
  UINT8 Flags;
  MINMAXSTEP_DATA data;
};
static_assert(offsetof(EFI_IFR_ONE_OF, Flags) == 13);
static_assert(offsetof(EFI_IFR_ONE_OF, data) == 14);
static_assert(sizeof(EFI_IFR_ONE_OF) == 38);

// EFI_IFR_NUMERIC: same layout and length rule as EFI_IFR_ONE_OF.
struct EFI_IFR_NUMERIC {
  EFI_IFR_OP_HEADER Header;
  EFI_IFR_QUESTION_HEADER Question;
  UINT8 Flags;
  MINMAXSTEP_DATA data;
};
static_assert(offsetof(EFI_IFR_NUMERIC, Flags) == 13);
static_assert(offsetof(EFI_IFR_NUMERIC, data) == 14);
static_assert(sizeof(EFI_IFR_NUMERIC) == 38);

// Stored lengths of one-of and numeric opcodes by size code.
inline constexpr UINT8 EFI_IFR_MINMAXSTEP_LENGTH_1 = 17;
inline constexpr UINT8 EFI_IFR_MINMAXSTEP_LENGTH_2 = 20;
inline constexpr UINT8 EFI_IFR_MINMAXSTEP_LENGTH_4 = 26;
inline constexpr UINT8 EFI_IFR_MINMAXSTEP_LENGTH_8 = 38;

// EFI_IFR_ONE_OF_OPTION: the stored length is 6 plus the size of the value's type
// (7 for EFI_IFR_TYPE_NUM_SIZE_8, 10 for EFI_IFR_TYPE_NUM_SIZE_32).
struct EFI_IFR_ONE_OF_OPTION {
  EFI_IFR_OP_HEADER Header;
  EFI_STRING_ID Option;
  UINT8 Flags;
  UINT8 Type;
  EFI_IFR_TYPE_VALUE Value;
};
static_assert(offsetof(EFI_IFR_ONE_OF_OPTION, Value) == 6);
static_assert(sizeof(EFI_IFR_ONE_OF_OPTION) == 28);

// EFI_IFR_DEFAULT: the stored length is 5 plus the size of the value's type.
struct EFI_IFR_DEFAULT {
  EFI_IFR_OP_HEADER Header;
  UINT16 DefaultId;
  UINT8 Type;
  EFI_IFR_TYPE_VALUE Value;
};
static_assert(offsetof(EFI_IFR_DEFAULT, Value) == 5);
static_assert(sizeof(EFI_IFR_DEFAULT) == 27);

// EFI_IFR_DEFAULTSTORE
struct EFI_IFR_DEFAULTSTORE {
  EFI_IFR_OP_HEADER Header;
  EFI_STRING_ID DefaultName;
  UINT16 DefaultId;
};
static_assert(sizeof(EFI_IFR_DEFAULTSTORE) == 6);

// EFI_IFR_VARSTORE: the zero-terminated ASCII name follows the fixed part; Name[0] is its
// first byte, so the stored length is 22 plus the name's length with its terminator.
struct EFI_IFR_VARSTORE {
  EFI_IFR_OP_HEADER Header;
  EFI_GUID Guid;
  EFI_VARSTORE_ID VarStoreId;
  UINT16 Size;
  UINT8 Name[1];
};
static_assert(offsetof(EFI_IFR_VARSTORE, Name) == 22);
static_assert(sizeof(EFI_IFR_VARSTORE) == 23);

// EFI_IFR_VARSTORE_EFI: a UEFI variable as a buffer store; the zero-terminated ASCII name
// follows the fixed part as in EFI_IFR_VARSTORE.
struct EFI_IFR_VARSTORE_EFI {
  EFI_IFR_OP_HEADER Header;
  EFI_VARSTORE_ID VarStoreId;
  EFI_GUID Guid;
  UINT32 Attributes;
  UINT16 Size;
  UINT8 Name[1];
};
static_assert(offsetof(EFI_IFR_VARSTORE_EFI, Guid) == 4);
static_assert(offsetof(EFI_IFR_VARSTORE_EFI, Attributes) == 20);
static_assert(offsetof(EFI_IFR_VARSTORE_EFI, Size) == 24);
static_assert(offsetof(EFI_IFR_VARSTORE_EFI, Name) == 26);
static_assert(sizeof(EFI_IFR_VARSTORE_EFI) == 27);

// EFI_IFR_VARSTORE_NAME_VALUE: questions name their values by string id.
struct EFI_IFR_VARSTORE_NAME_VALUE {
  EFI_IFR_OP_HEADER Header;
  EFI_VARSTORE_ID VarStoreId;
  EFI_GUID Guid;
};
static_assert(offsetof(EFI_IFR_VARSTORE_NAME_VALUE, Guid) == 4);
static_assert(sizeof(EFI_IFR_VARSTORE_NAME_VALUE) == 20);

// EFI_IFR_SUPPRESS_IF, EFI_IFR_GRAY_OUT_IF, EFI_IFR_DISABLE_IF: condition scopes; the
// expression is the first content of the scope.
struct EFI_IFR_SUPPRESS_IF {
  EFI_IFR_OP_HEADER Header;
};
struct EFI_IFR_GRAY_OUT_IF {
  EFI_IFR_OP_HEADER Header;
};
struct EFI_IFR_DISABLE_IF {
  EFI_IFR_OP_HEADER Header;
};
static_assert(sizeof(EFI_IFR_SUPPRESS_IF) == 2);
static_assert(sizeof(EFI_IFR_GRAY_OUT_IF) == 2);
static_assert(sizeof(EFI_IFR_DISABLE_IF) == 2);

// EFI_IFR_EQ_ID_VAL: true while question QuestionId holds Value.
struct EFI_IFR_EQ_ID_VAL {
  EFI_IFR_OP_HEADER Header;
  EFI_QUESTION_ID QuestionId;
  UINT16 Value;
};
static_assert(sizeof(EFI_IFR_EQ_ID_VAL) == 6);

// EFI_IFR_EQ_ID_ID: true while two questions hold the same value.
struct EFI_IFR_EQ_ID_ID {
  EFI_IFR_OP_HEADER Header;
  EFI_QUESTION_ID QuestionId1;
  EFI_QUESTION_ID QuestionId2;
};
static_assert(offsetof(EFI_IFR_EQ_ID_ID, QuestionId2) == 4);
static_assert(sizeof(EFI_IFR_EQ_ID_ID) == 6);

// EFI_IFR_EQ_ID_VAL_LIST: true while question QuestionId holds one of ListLength values;
// ValueList[0] is the first of them.
struct EFI_IFR_EQ_ID_VAL_LIST {
  EFI_IFR_OP_HEADER Header;
  EFI_QUESTION_ID QuestionId;
  UINT16 ListLength;
  UINT16 ValueList[1];
};
static_assert(offsetof(EFI_IFR_EQ_ID_VAL_LIST, ListLength) == 4);
static_assert(offsetof(EFI_IFR_EQ_ID_VAL_LIST, ValueList) == 6);
static_assert(sizeof(EFI_IFR_EQ_ID_VAL_LIST) == 8);

// EFI_IFR_QUESTION_REF1: pushes the value of question QuestionId.
struct EFI_IFR_QUESTION_REF1 {
  EFI_IFR_OP_HEADER Header;
  EFI_QUESTION_ID QuestionId;
};
static_assert(sizeof(EFI_IFR_QUESTION_REF1) == 4);

// EFI_IFR_UINT8, EFI_IFR_UINT16, EFI_IFR_UINT32, EFI_IFR_UINT64: push a constant.
struct EFI_IFR_UINT8 {
  EFI_IFR_OP_HEADER Header;
  UINT8 Value;
};
static_assert(sizeof(EFI_IFR_UINT8) == 3);
struct EFI_IFR_UINT16 {
  EFI_IFR_OP_HEADER Header;
  UINT16 Value;
};
struct EFI_IFR_UINT32 {
  EFI_IFR_OP_HEADER Header;
  UINT32 Value;
};
struct EFI_IFR_UINT64 {
  EFI_IFR_OP_HEADER Header;
  UINT64 Value;
};
static_assert(sizeof(EFI_IFR_UINT16) == 4);
static_assert(sizeof(EFI_IFR_UINT32) == 6);
static_assert(sizeof(EFI_IFR_UINT64) == 10);

// Header-only opcodes: EFI_IFR_TRUE, EFI_IFR_NOT, EFI_IFR_OR, EFI_IFR_GREATER_EQUAL, EFI_IFR_END.
struct EFI_IFR_TRUE {
  EFI_IFR_OP_HEADER Header;
};
struct EFI_IFR_NOT {
  EFI_IFR_OP_HEADER Header;
};
struct EFI_IFR_OR {
  EFI_IFR_OP_HEADER Header;
};
struct EFI_IFR_GREATER_EQUAL {
  EFI_IFR_OP_HEADER Header;
};
struct EFI_IFR_END {
  EFI_IFR_OP_HEADER Header;
};
static_assert(sizeof(EFI_IFR_TRUE) == 2);
static_assert(sizeof(EFI_IFR_NOT) == 2);
static_assert(sizeof(EFI_IFR_OR) == 2);
static_assert(sizeof(EFI_IFR_GREATER_EQUAL) == 2);
static_assert(sizeof(EFI_IFR_END) == 2);

// EFI_IFR_GUID: vendor data follows the GUID.
struct EFI_IFR_GUID {
  EFI_IFR_OP_HEADER Header;
  EFI_GUID Guid;
};
static_assert(sizeof(EFI_IFR_GUID) == 18);

// ---- GUID-opcode extensions of the setup browser ----

// Vendor GUID of the extensions: 0F0B1735-87A0-4193-B266-538C38AF48CE.
inline constexpr EFI_GUID EFI_IFR_TIANO_GUID = {
    0x0F0B1735, 0x87A0, 0x4193, {0xB2, 0x66, 0x53, 0x8C, 0x38, 0xAF, 0x48, 0xCE}};

// Extended opcodes (the byte after the GUID).
inline constexpr UINT8 EFI_IFR_EXTEND_OP_LABEL = 0x00;
inline constexpr UINT8 EFI_IFR_EXTEND_OP_BANNER = 0x01;
inline constexpr UINT8 EFI_IFR_EXTEND_OP_TIMEOUT = 0x02;
inline constexpr UINT8 EFI_IFR_EXTEND_OP_CLASS = 0x03;
inline constexpr UINT8 EFI_IFR_EXTEND_OP_SUBCLASS = 0x04;

// Class and subclass values.
inline constexpr UINT16 EFI_NON_DEVICE_CLASS = 0x0000;
inline constexpr UINT16 EFI_DISK_DEVICE_CLASS = 0x0001;
inline constexpr UINT16 EFI_SETUP_APPLICATION_SUBCLASS = 0x0000;
inline constexpr UINT16 EFI_GENERAL_APPLICATION_SUBCLASS = 0x0001;
inline constexpr UINT16 EFI_FRONT_PAGE_SUBCLASS = 0x0002;
inline constexpr UINT16 EFI_SINGLE_USE_SUBCLASS = 0x0003;

// EFI_IFR_GUID_LABEL: an insertion point for run-time opcodes.
struct EFI_IFR_GUID_LABEL {
  EFI_IFR_OP_HEADER Header;
  EFI_GUID Guid;
  UINT8 ExtendOpCode;
  UINT16 Number;
};
static_assert(sizeof(EFI_IFR_GUID_LABEL) == 21);

// EFI_IFR_GUID_CLASS
struct EFI_IFR_GUID_CLASS {
  EFI_IFR_OP_HEADER Header;
  EFI_GUID Guid;
  UINT8 ExtendOpCode;
  UINT16 Class;
};
static_assert(sizeof(EFI_IFR_GUID_CLASS) == 21);

// EFI_IFR_GUID_SUBCLASS
struct EFI_IFR_GUID_SUBCLASS {
  EFI_IFR_OP_HEADER Header;
  EFI_GUID Guid;
  UINT8 ExtendOpCode;
  UINT16 SubClass;
};
static_assert(sizeof(EFI_IFR_GUID_SUBCLASS) == 21);

// ---- Form package ----

// EFI_HII_FORM_PACKAGE_HDR: the opcodes follow the package header.
struct EFI_HII_FORM_PACKAGE_HDR {
  EFI_HII_PACKAGE_HEADER Header;
};
static_assert(sizeof(EFI_HII_FORM_PACKAGE_HDR) == 4);

// ---- String package ----

// EFI_HII_STRING_PACKAGE_HDR: Language is a zero-terminated ASCII RFC 4646 tag; HdrSize and
// StringInfoOffset count the header with that tag.
struct EFI_HII_STRING_PACKAGE_HDR {
  EFI_HII_PACKAGE_HEADER Header;
  UINT32 HdrSize;
  UINT32 StringInfoOffset;
  CHAR16 LanguageWindow[16];
  EFI_STRING_ID LanguageName;
  CHAR8 Language[1];
};
static_assert(offsetof(EFI_HII_STRING_PACKAGE_HDR, HdrSize) == 4);
static_assert(offsetof(EFI_HII_STRING_PACKAGE_HDR, StringInfoOffset) == 8);
static_assert(offsetof(EFI_HII_STRING_PACKAGE_HDR, LanguageWindow) == 12);
static_assert(offsetof(EFI_HII_STRING_PACKAGE_HDR, LanguageName) == 44);
static_assert(offsetof(EFI_HII_STRING_PACKAGE_HDR, Language) == 46);
static_assert(sizeof(EFI_HII_STRING_PACKAGE_HDR) == 47);

// String information block types (EFI_HII_STRING_BLOCK.BlockType).
inline constexpr UINT8 EFI_HII_SIBT_END = 0x00;
inline constexpr UINT8 EFI_HII_SIBT_STRING_SCSU = 0x10;
inline constexpr UINT8 EFI_HII_SIBT_STRING_SCSU_FONT = 0x11;
inline constexpr UINT8 EFI_HII_SIBT_STRINGS_SCSU = 0x12;
inline constexpr UINT8 EFI_HII_SIBT_STRINGS_SCSU_FONT = 0x13;
inline constexpr UINT8 EFI_HII_SIBT_STRING_UCS2 = 0x14;
inline constexpr UINT8 EFI_HII_SIBT_STRING_UCS2_FONT = 0x15;
inline constexpr UINT8 EFI_HII_SIBT_STRINGS_UCS2 = 0x16;
inline constexpr UINT8 EFI_HII_SIBT_STRINGS_UCS2_FONT = 0x17;
inline constexpr UINT8 EFI_HII_SIBT_DUPLICATE = 0x20;
inline constexpr UINT8 EFI_HII_SIBT_SKIP2 = 0x21;
inline constexpr UINT8 EFI_HII_SIBT_SKIP1 = 0x22;
inline constexpr UINT8 EFI_HII_SIBT_EXT1 = 0x30;
inline constexpr UINT8 EFI_HII_SIBT_EXT2 = 0x31;
inline constexpr UINT8 EFI_HII_SIBT_EXT4 = 0x32;
inline constexpr UINT8 EFI_HII_SIBT_FONT = 0x40;

// EFI_HII_STRING_BLOCK
struct EFI_HII_STRING_BLOCK {
  UINT8 BlockType;
};
static_assert(sizeof(EFI_HII_STRING_BLOCK) == 1);

// EFI_HII_SIBT_STRING_UCS2_BLOCK: a zero-terminated UCS-2 string follows the block type;
// StringText[0] is its first character.
struct EFI_HII_SIBT_STRING_UCS2_BLOCK {
  EFI_HII_STRING_BLOCK Header;
  CHAR16 StringText[1];
};
static_assert(offsetof(EFI_HII_SIBT_STRING_UCS2_BLOCK, StringText) == 1);
static_assert(sizeof(EFI_HII_SIBT_STRING_UCS2_BLOCK) == 3);

// EFI_HII_SIBT_END_BLOCK
struct EFI_HII_SIBT_END_BLOCK {
  EFI_HII_STRING_BLOCK Header;
};
static_assert(sizeof(EFI_HII_SIBT_END_BLOCK) == 1);

#pragma pack(pop)
