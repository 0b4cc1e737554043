/*
 * Serializes UEFI form opcodes into one growing byte buffer and wraps the result in a form package
 * header. Each Add function fills a zeroed opcode structure and hands it to Append, which writes
 * the opcode header, copies the used bytes and counts opened scopes. Call order is the output
 * order, so a scope's contents must be added between its opener and the matching AddEnd. All
 * functions share one failure flag, and FinishFormPackage yields bytes only when it is clear and
 * the scopes balance.
 */
#include "pagegen/IfrBuilder.h"

#include <cstring>

namespace krxgen {

namespace {

// A package length is 24 bits.
constexpr size_t MAX_PACKAGE_LENGTH = 0xFFFFFF;

// Bytes of a one-of or numeric with the bounds of size code SizeCode.
size_t MinMaxStepLength(UINT8 SizeCode) {
  // The codes are the four values of a two-bit field, so the default case is the 8-byte one.
  switch (SizeCode) {
    case EFI_IFR_NUMERIC_SIZE_1:
      return EFI_IFR_MINMAXSTEP_LENGTH_1;
    case EFI_IFR_NUMERIC_SIZE_2:
      return EFI_IFR_MINMAXSTEP_LENGTH_2;
    case EFI_IFR_NUMERIC_SIZE_4:
      return EFI_IFR_MINMAXSTEP_LENGTH_4;
    default:
      return EFI_IFR_MINMAXSTEP_LENGTH_8;
  }
}

// A full 8-byte width is accepted first because shifting a 64-bit value by 64 is undefined. For 1
// byte the limit is 256, so 255 fits and 256 does not.
bool FitsIn(UINT64 Value, size_t Bytes) {
  return Bytes >= 8 || Value < (UINT64{1} << (8 * Bytes));
}

// Stores Value in the member of EFI_IFR_TYPE_VALUE that Type names and gives the member's
// width in Size. Returns false when Type is not a number type or Value does not fit it.
bool StoreValue(IN UINT8 Type, IN UINT64 Value, OUT EFI_IFR_TYPE_VALUE *Stored, OUT size_t *Size) {
  // The value is narrowed into its member before the fit test at the end, so Stored may hold a
  // truncated value when this returns false; callers must then drop the structure. An unknown type
  // leaves Size as it was.
  switch (Type) {
    case EFI_IFR_TYPE_NUM_SIZE_8:
      *Size = 1;
      Stored->u8 = static_cast<UINT8>(Value);
      break;
    case EFI_IFR_TYPE_NUM_SIZE_16:
      *Size = 2;
      Stored->u16 = static_cast<UINT16>(Value);
      break;
    case EFI_IFR_TYPE_NUM_SIZE_32:
      *Size = 4;
      Stored->u32 = static_cast<UINT32>(Value);
      break;
    case EFI_IFR_TYPE_NUM_SIZE_64:
      *Size = 8;
      Stored->u64 = Value;
      break;
    default:
      return false;
  }
  return FitsIn(Value, *Size);
}

}  // namespace

// Returns the header; no failure.
EFI_IFR_QUESTION_HEADER QuestionHeader(IN EFI_STRING_ID Prompt, IN EFI_STRING_ID Help,
                                       IN EFI_QUESTION_ID QuestionId, IN EFI_VARSTORE_ID VarStoreId,
                                       IN UINT16 VarOffset, IN UINT8 Flags) {
  // Only the question part is filled; the opcode header in front of it belongs to the enclosing
  // structure and is written by Append.
  EFI_IFR_QUESTION_HEADER Header{};
  Header.Header.Prompt = Prompt;
  Header.Header.Help = Help;
  Header.QuestionId = QuestionId;
  Header.VarStoreId = VarStoreId;
  Header.VarStoreInfo.VarOffset = VarOffset;
  Header.Flags = Flags;
  return Header;
}

// Fails when the opcode is longer than a header can say or the package would pass 24 bits.
VOID IFR_BUILDER::Append(IN VOID *Opcode, IN size_t Length, IN UINT8 OpCode, IN bool Scope) {
  if (Failed) {
    return;
  }
  // The opcode length is a 7-bit field, so 127 bytes is the most one opcode can take. The package
  // header is counted here so that FinishFormPackage can store the total in 24 bits without a
  // check of its own.
  if (Length > EFI_IFR_LENGTH_MASK ||
      Bytes.size() + Length + sizeof(EFI_HII_FORM_PACKAGE_HDR) > MAX_PACKAGE_LENGTH) {
    Failed = true;
    return;
  }
  // Every opcode structure passed in must begin with this header, since it is written through the
  // untyped pointer.
  auto *Header = static_cast<EFI_IFR_OP_HEADER *>(Opcode);
  Header->OpCode = OpCode;
  // Length and Scope share one byte, with Scope in the top bit.
  Header->Length = static_cast<UINT8>(Length) & EFI_IFR_LENGTH_MASK;
  Header->Scope = Scope ? 1 : 0;
  const auto *Data = static_cast<const UINT8 *>(Opcode);
  Bytes.insert(Bytes.end(), Data, Data + Length);
  Opcodes++;
  // Each opener adds one here and AddEnd takes one off, so the count is the current nesting depth.
  if (Scope) {
    OpenScopes++;
  }
}

VOID IFR_BUILDER::AddFormSet(IN const EFI_GUID &Guid, IN EFI_STRING_ID Title, IN EFI_STRING_ID Help,
                             IN const EFI_GUID &ClassGuid) {
  // The fixed part, then one class GUID (the count is in the low bits of Flags).
  struct {
    EFI_IFR_FORM_SET FormSet;
    EFI_GUID ClassGuid;
  } __attribute__((packed)) Op{};
  Op.FormSet.Guid = Guid;
  Op.FormSet.FormSetTitle = Title;
  Op.FormSet.Help = Help;
  Op.FormSet.Flags = 1;
  Op.ClassGuid = ClassGuid;
  // The sum is 2 for the header, 16 for the GUID, 2 each for title and help, 1 for the flags and
  // 16 for the class GUID. Padding would shift the class GUID away from where a parser reads it.
  static_assert(sizeof(Op) == 39);
  Append(&Op, sizeof(Op), EFI_IFR_FORM_SET_OP, true);
}

VOID IFR_BUILDER::AddGuidClass(IN UINT16 Class) {
  EFI_IFR_GUID_CLASS Op{};
  // A GUID opcode is a vendor extension: this GUID tells the browser how to read ExtendOpCode and
  // the data after it.
  Op.Guid = EFI_IFR_TIANO_GUID;
  Op.ExtendOpCode = EFI_IFR_EXTEND_OP_CLASS;
  Op.Class = Class;
  Append(&Op, sizeof(Op), EFI_IFR_GUID_OP, false);
}

VOID IFR_BUILDER::AddGuidSubclass(IN UINT16 SubClass) {
  EFI_IFR_GUID_SUBCLASS Op{};
  Op.Guid = EFI_IFR_TIANO_GUID;
  Op.ExtendOpCode = EFI_IFR_EXTEND_OP_SUBCLASS;
  Op.SubClass = SubClass;
  Append(&Op, sizeof(Op), EFI_IFR_GUID_OP, false);
}

VOID IFR_BUILDER::AddGuidLabel(IN UINT16 Number) {
  EFI_IFR_GUID_LABEL Op{};
  Op.Guid = EFI_IFR_TIANO_GUID;
  Op.ExtendOpCode = EFI_IFR_EXTEND_OP_LABEL;
  Op.Number = Number;
  Append(&Op, sizeof(Op), EFI_IFR_GUID_OP, false);
}

VOID IFR_BUILDER::AddDefaultStore(IN EFI_STRING_ID Name, IN EFI_DEFAULT_ID DefaultId) {
  EFI_IFR_DEFAULTSTORE Op{};
  Op.DefaultName = Name;
  Op.DefaultId = DefaultId;
  Append(&Op, sizeof(Op), EFI_IFR_DEFAULTSTORE_OP, false);
}

// Fails when the name does not fit an opcode.
VOID IFR_BUILDER::AddVarStore(IN const EFI_GUID &Guid, IN EFI_VARSTORE_ID VarStoreId,
                              IN UINT16 Size, IN const char *Name) {
  struct {
    EFI_IFR_VARSTORE VarStore;
    UINT8 MoreName[EFI_IFR_LENGTH_MASK];
  } __attribute__((packed)) Op{};
  size_t NameSize = std::strlen(Name) + 1;
  // This only keeps the copy inside the structure; Append sets the tighter limit. The name starts
  // at byte 22, so at most 105 bytes fit in an opcode, which is 104 characters and the zero.
  if (NameSize > sizeof(Op.MoreName)) {
    Failed = true;
    return;
  }
  Op.VarStore.Guid = Guid;
  Op.VarStore.VarStoreId = VarStoreId;
  Op.VarStore.Size = Size;
  std::memcpy(Op.VarStore.Name, Name, NameSize);
  // The length stops at the name's terminator, leaving the unused rest of MoreName out of the
  // package.
  Append(&Op, offsetof(EFI_IFR_VARSTORE, Name) + NameSize, EFI_IFR_VARSTORE_OP, false);
}

VOID IFR_BUILDER::AddForm(IN EFI_FORM_ID FormId, IN EFI_STRING_ID Title) {
  EFI_IFR_FORM Op{};
  Op.FormId = FormId;
  Op.FormTitle = Title;
  Append(&Op, sizeof(Op), EFI_IFR_FORM_OP, true);
}

VOID IFR_BUILDER::AddSubtitle(IN EFI_STRING_ID Prompt, IN EFI_STRING_ID Help, IN UINT8 Flags) {
  EFI_IFR_SUBTITLE Op{};
  Op.Statement.Prompt = Prompt;
  Op.Statement.Help = Help;
  Op.Flags = Flags;
  // A subtitle opens a scope even when nothing is nested in it, so the caller must still follow it
  // with AddEnd.
  Append(&Op, sizeof(Op), EFI_IFR_SUBTITLE_OP, true);
}

VOID IFR_BUILDER::AddText(IN EFI_STRING_ID Prompt, IN EFI_STRING_ID Help,
                          IN EFI_STRING_ID TextTwo) {
  EFI_IFR_TEXT Op{};
  Op.Statement.Prompt = Prompt;
  Op.Statement.Help = Help;
  Op.TextTwo = TextTwo;
  Append(&Op, sizeof(Op), EFI_IFR_TEXT_OP, false);
}

VOID IFR_BUILDER::AddRef(IN const EFI_IFR_QUESTION_HEADER &Question, IN EFI_FORM_ID FormId) {
  EFI_IFR_REF Op{};
  Op.Question = Question;
  Op.FormId = FormId;
  Append(&Op, sizeof(Op), EFI_IFR_REF_OP, false);
}

// Fails when a bound does not fit the width of the size code.
VOID IFR_BUILDER::AppendMinMaxStep(IN UINT8 OpCode, IN const EFI_IFR_QUESTION_HEADER &Question,
                                   IN UINT8 Flags, IN UINT64 Minimum, IN UINT64 Maximum,
                                   IN UINT64 Step) {
  // EFI_IFR_ONE_OF and EFI_IFR_NUMERIC share one layout.
  EFI_IFR_NUMERIC Op{};
  Op.Question = Question;
  Op.Flags = Flags;
  UINT8 SizeCode = Flags & EFI_IFR_NUMERIC_SIZE;
  // Codes 0 to 3 give widths of 1, 2, 4 and 8 bytes. The other bits of Flags, such as the display
  // mode, pass through unchanged.
  size_t Width = size_t{1} << SizeCode;
  if (!FitsIn(Minimum, Width) || !FitsIn(Maximum, Width) || !FitsIn(Step, Width)) {
    Failed = true;
    return;
  }
  // The bounds must go through the member of the right width, as their positions depend on it: the
  // maximum is at byte 1 of the data for 1-byte bounds and at byte 4 for 4-byte bounds.
  switch (SizeCode) {
    case EFI_IFR_NUMERIC_SIZE_1:
      Op.data.u8 = {static_cast<UINT8>(Minimum), static_cast<UINT8>(Maximum),
                    static_cast<UINT8>(Step)};
      break;
    case EFI_IFR_NUMERIC_SIZE_2:
      Op.data.u16 = {static_cast<UINT16>(Minimum), static_cast<UINT16>(Maximum),
                     static_cast<UINT16>(Step)};
      break;
    case EFI_IFR_NUMERIC_SIZE_4:
      Op.data.u32 = {static_cast<UINT32>(Minimum), static_cast<UINT32>(Maximum),
                     static_cast<UINT32>(Step)};
      break;
    default:
      Op.data.u64 = {Minimum, Maximum, Step};
      break;
  }
  // The data is as large as its widest member, so the length is cut to the bounds in use. The
  // scope stays open for the options or defaults that follow, until the caller's AddEnd.
  Append(&Op, MinMaxStepLength(SizeCode), OpCode, true);
}

VOID IFR_BUILDER::AddOneOf(IN const EFI_IFR_QUESTION_HEADER &Question, IN UINT8 Flags,
                           IN UINT64 Minimum, IN UINT64 Maximum, IN UINT64 Step) {
  AppendMinMaxStep(EFI_IFR_ONE_OF_OP, Question, Flags, Minimum, Maximum, Step);
}

VOID IFR_BUILDER::AddNumeric(IN const EFI_IFR_QUESTION_HEADER &Question, IN UINT8 Flags,
                             IN UINT64 Minimum, IN UINT64 Maximum, IN UINT64 Step) {
  AppendMinMaxStep(EFI_IFR_NUMERIC_OP, Question, Flags, Minimum, Maximum, Step);
}

// Fails when Type is not a number type or Value does not fit it.
VOID IFR_BUILDER::AddOneOfOption(IN EFI_STRING_ID Text, IN UINT8 Flags, IN UINT8 Type,
                                 IN UINT64 Value) {
  EFI_IFR_ONE_OF_OPTION Op{};
  size_t Size = 0;
  if (!StoreValue(Type, Value, &Op.Value, &Size)) {
    Failed = true;
    return;
  }
  Op.Option = Text;
  Op.Flags = Flags;
  Op.Type = Type;
  // The value is the last member, so the opcode ends after the bytes its type uses: 6 fixed bytes
  // plus 1 make 7 for an 8-bit option, and 14 for a 64-bit one.
  Append(&Op, offsetof(EFI_IFR_ONE_OF_OPTION, Value) + Size, EFI_IFR_ONE_OF_OPTION_OP, false);
}

// Fails when Type is not a number type or Value does not fit it.
VOID IFR_BUILDER::AddDefault(IN EFI_DEFAULT_ID DefaultId, IN UINT8 Type, IN UINT64 Value) {
  EFI_IFR_DEFAULT Op{};
  size_t Size = 0;
  if (!StoreValue(Type, Value, &Op.Value, &Size)) {
    Failed = true;
    return;
  }
  Op.DefaultId = DefaultId;
  Op.Type = Type;
  // Cut after the used value bytes as for an option, here with 5 fixed bytes: 6 in all for an
  // 8-bit default.
  Append(&Op, offsetof(EFI_IFR_DEFAULT, Value) + Size, EFI_IFR_DEFAULT_OP, false);
}

VOID IFR_BUILDER::AddSuppressIf() {
  // The opcode carries no condition itself. The expression added next is the condition, and the
  // statements after that are governed by it until the matching AddEnd.
  EFI_IFR_SUPPRESS_IF Op{};
  Append(&Op, sizeof(Op), EFI_IFR_SUPPRESS_IF_OP, true);
}

VOID IFR_BUILDER::AddGrayOutIf() {
  EFI_IFR_GRAY_OUT_IF Op{};
  Append(&Op, sizeof(Op), EFI_IFR_GRAY_OUT_IF_OP, true);
}

VOID IFR_BUILDER::AddDisableIf() {
  EFI_IFR_DISABLE_IF Op{};
  Append(&Op, sizeof(Op), EFI_IFR_DISABLE_IF_OP, true);
}

// Expression opcodes work on a stack, so operands are added before their operator. Scope is true
// on the first opcode of an expression of several opcodes, which then needs its own AddEnd; a lone
// opcode passes false.
VOID IFR_BUILDER::AddEqIdVal(IN EFI_QUESTION_ID QuestionId, IN UINT16 Value, IN bool Scope) {
  EFI_IFR_EQ_ID_VAL Op{};
  Op.QuestionId = QuestionId;
  Op.Value = Value;
  Append(&Op, sizeof(Op), EFI_IFR_EQ_ID_VAL_OP, Scope);
}

VOID IFR_BUILDER::AddQuestionRef1(IN EFI_QUESTION_ID QuestionId, IN bool Scope) {
  EFI_IFR_QUESTION_REF1 Op{};
  Op.QuestionId = QuestionId;
  Append(&Op, sizeof(Op), EFI_IFR_QUESTION_REF1_OP, Scope);
}

VOID IFR_BUILDER::AddUint8(IN UINT8 Value, IN bool Scope) {
  EFI_IFR_UINT8 Op{};
  Op.Value = Value;
  Append(&Op, sizeof(Op), EFI_IFR_UINT8_OP, Scope);
}

VOID IFR_BUILDER::AddTrue(IN bool Scope) {
  EFI_IFR_TRUE Op{};
  Append(&Op, sizeof(Op), EFI_IFR_TRUE_OP, Scope);
}

VOID IFR_BUILDER::AddNot(IN bool Scope) {
  EFI_IFR_NOT Op{};
  Append(&Op, sizeof(Op), EFI_IFR_NOT_OP, Scope);
}

VOID IFR_BUILDER::AddOr(IN bool Scope) {
  EFI_IFR_OR Op{};
  Append(&Op, sizeof(Op), EFI_IFR_OR_OP, Scope);
}

// Compares the operand added first with the one added second: a question reference, then the
// constant 3, then this opcode tests whether the question's value is at least 3.
VOID IFR_BUILDER::AddGreaterEqual(IN bool Scope) {
  EFI_IFR_GREATER_EQUAL Op{};
  Append(&Op, sizeof(Op), EFI_IFR_GREATER_EQUAL_OP, Scope);
}

// Fails when no scope is open.
VOID IFR_BUILDER::AddEnd() {
  if (Failed) {
    return;
  }
  // Checked before anything is written, as the count is unsigned and would wrap below zero.
  if (OpenScopes == 0) {
    Failed = true;
    return;
  }
  EFI_IFR_END Op{};
  // END passes false for Scope, so Append leaves the depth alone and the line below lowers it.
  Append(&Op, sizeof(Op), EFI_IFR_END_OP, false);
  OpenScopes--;
}

// Returns the package, or an empty buffer after a failure or with a scope still open.
std::vector<UINT8> IFR_BUILDER::FinishFormPackage() const {
  if (Failed || OpenScopes != 0) {
    return {};
  }
  // The stored length covers the 4-byte header too and is written low byte first: 0x012345 becomes
  // 45 23 01, followed by the package type.
  size_t Length = sizeof(EFI_HII_FORM_PACKAGE_HDR) + Bytes.size();
  std::vector<UINT8> Package = {static_cast<UINT8>(Length), static_cast<UINT8>(Length >> 8),
                                static_cast<UINT8>(Length >> 16), EFI_HII_PACKAGE_FORMS};
  Package.insert(Package.end(), Bytes.begin(), Bytes.end());
  return Package;
}

}  // namespace krxgen
