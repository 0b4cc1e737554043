// IFR decoding: the standard UEFI opcode layouts, read byte by byte with bounds checks
// so that no opcode can make the decoder read outside its buffer.
#include "pagereaders/IfrDecode.h"

#include <cstddef>
#include <optional>

#include "pagereaders/ByteReader.h"
#include "pagereaders/IfrOpcodeTable.h"

namespace hostifr {
namespace {

// Bytes a value of the given type occupies in an option or default; nullopt for the buffer
// type, whose value runs to the end of the opcode.
std::optional<size_t> ValueSize(UINT8 Type) {
  // Zero here means a type this decoder does not know, which is a different answer from nullopt:
  // zero asks for no value bytes at all, while nullopt says the length cannot be told from the
  // type. DecodeTypedValue relies on the difference.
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

// A value of a numeric type (or the first bytes of any other) after the type byte.
void DecodeTypedValue(const BYTE_READER &R, size_t At, IFR_OPCODE &Op,
                      std::vector<IFR_DIAGNOSTIC> &Errors) {
  // The type byte must already be in Op.ValueType, which is why typed values are read in the
  // second pass of DecodeFields.
  std::optional<size_t> Size = ValueSize(Op.ValueType);
  // For the buffer type this only demands that the opcode reaches At. For a 32-bit value at offset
  // 6, Need is 10, so a 9-byte opcode is reported.
  size_t Need = At + Size.value_or(0);
  if (Need > R.Size()) {
    Errors.push_back({Op.Offset, OpcodeName(Op.OpCode) + ": " + std::to_string(Op.Length) +
                                     " bytes, its value type needs " + std::to_string(Need)});
    Op.Decoded = false;
    return;
  }
  // Op.Value holds eight bytes at most, so a reference value, larger than that, is checked for
  // length but not stored. A buffer value is not stored either; both remain readable in Op.Bytes.
  if (Size && *Size <= 8) {
    Op.Value = R.Uint(At, *Size);
  }
}

// Zero-terminated ASCII name from At to the end of the opcode.
void DecodeName(const BYTE_READER &R, size_t At, IFR_OPCODE &Op,
                std::vector<IFR_DIAGNOSTIC> &Errors) {
  // A bad name is reported but leaves Op.Decoded set, unlike the other length errors here, so the
  // remaining fields of the store are still listed.
  if (!R.ReadAsciiZ(At, R.Size(), Op.Name)) {
    Errors.push_back({Op.Offset, OpcodeName(Op.OpCode) + ": name is not zero-terminated"});
  }
}

// Minimum, maximum and step at At, in the width of the size code in Op.Flags.
void DecodeBounds(const BYTE_READER &R, size_t At, IFR_OPCODE &Op,
                  std::vector<IFR_DIAGNOSTIC> &Errors) {
  // The size code is the power of two of the width: codes 0, 1, 2 and 3 give 1, 2, 4 and 8 bytes.
  // This replaces the zero that the opcode table holds for ONE_OF and NUMERIC.
  Op.Width = static_cast<UINT8>(1u << (Op.Flags & EFI_IFR_NUMERIC_SIZE));
  // The three values lie back to back. With size code 1 the minimum is at At, the maximum at At +
  // 2 and the step at At + 4, so the opcode must hold At + 6 bytes.
  size_t Need = At + size_t{3} * Op.Width;
  if (R.Size() < Need) {
    Errors.push_back({Op.Offset, OpcodeName(Op.OpCode) + ": " + std::to_string(Op.Length) +
                                     " bytes, its size code needs " + std::to_string(Need)});
    Op.Decoded = false;
    return;
  }
  Op.Minimum = R.Uint(At, Op.Width);
  Op.Maximum = R.Uint(At + Op.Width, Op.Width);
  Op.Step = R.Uint(At + size_t{2} * Op.Width, Op.Width);
}

// As many class GUIDs at At as the form-set flags count.
void DecodeClassGuids(const BYTE_READER &R, size_t At, IFR_OPCODE &Op,
                      std::vector<IFR_DIAGNOSTIC> &Errors) {
  size_t Count = Op.Flags & EFI_IFR_FORM_SET_CLASS_GUID_COUNT;
  // The GUIDs follow the fixed layout directly. A count of 2 needs 32 more bytes; when they are
  // not all there, none is stored.
  if (R.Size() < At + sizeof(EFI_GUID) * Count) {
    Errors.push_back({Op.Offset, OpcodeName(Op.OpCode) + ": " + std::to_string(Op.Length) +
                                     " bytes, too short for " + std::to_string(Count) +
                                     " class GUIDs"});
    Op.Decoded = false;
    return;
  }
  for (size_t I = 0; I < Count; I++) {
    Op.ClassGuids.push_back(R.Guid(At + sizeof(EFI_GUID) * I));
  }
}

// The 16-bit count at At, then that many 16-bit values.
void DecodeValueList(const BYTE_READER &R, size_t At, IFR_OPCODE &Op,
                     std::vector<IFR_DIAGNOSTIC> &Errors) {
  // The reader takes the values from right behind the count, so the build must stop if the layout
  // ever puts a gap between them.
  static_assert(offsetof(EFI_IFR_EQ_ID_VAL_LIST, ValueList) ==
                offsetof(EFI_IFR_EQ_ID_VAL_LIST, ListLength) + sizeof(UINT16));
  // The count itself is sure to be inside the opcode, because the table's minimum length for
  // EQ_ID_VAL_LIST ends where the values begin.
  size_t Count = R.U16(At);
  size_t ValuesAt = At + sizeof(UINT16);
  // The count comes from the data and can reach 65535, while an opcode is at most 127 bytes long,
  // so it is checked before the loop. A count of 3 needs 8 bytes from At: two for itself and six
  // for the values.
  if (R.Size() < ValuesAt + sizeof(UINT16) * Count) {
    Errors.push_back({Op.Offset, OpcodeName(Op.OpCode) + ": " + std::to_string(Op.Length) +
                                     " bytes, too short for " + std::to_string(Count) + " values"});
    Op.Decoded = false;
    return;
  }
  for (size_t I = 0; I < Count; I++) {
    Op.ValueList.push_back(R.U16(ValuesAt + sizeof(UINT16) * I));
  }
}

// The GUID at At; under the extension GUID, the extension opcode byte and its 16-bit value
// (label number, class or subclass) follow it.
void DecodeExtension(const BYTE_READER &R, size_t At, IFR_OPCODE &Op) {
  // The extension bytes below are read at absolute offsets of the label layout and not relative to
  // At, so both layouts must keep the GUID in the same place.
  static_assert(offsetof(EFI_IFR_GUID_LABEL, Guid) == offsetof(EFI_IFR_GUID, Guid));
  // One read serves label, class and subclass alike only while their 16-bit values share an
  // offset.
  static_assert(offsetof(EFI_IFR_GUID_CLASS, Class) == offsetof(EFI_IFR_GUID_LABEL, Number) &&
                offsetof(EFI_IFR_GUID_SUBCLASS, SubClass) == offsetof(EFI_IFR_GUID_LABEL, Number));
  Op.Guid = R.Guid(At);
  // An opcode that ends right after the GUID is valid; it just has no extension byte, and
  // IsExtension stays false.
  if (GuidEquals(Op.Guid, EFI_IFR_TIANO_GUID) &&
      R.Size() > offsetof(EFI_IFR_GUID_LABEL, ExtendOpCode)) {
    Op.IsExtension = true;
    Op.ExtendOp = R.U8(offsetof(EFI_IFR_GUID_LABEL, ExtendOpCode));
    // With the extension byte present but the 16-bit value cut short, ExtendOp is set and
    // ExtendValue stays 0, without an error.
    if (R.Size() >= sizeof(EFI_IFR_GUID_LABEL)) {
      Op.ExtendValue = R.U16(offsetof(EFI_IFR_GUID_LABEL, Number));
    }
  }
}

// Depends on the order of FIELD_KIND: ClassGuids is the first variable kind. A new fixed kind has
// to be declared before it and a new variable kind after it, or the field is read in the wrong
// pass.
bool IsVariablePart(FIELD_KIND Kind) {
  return Kind >= FIELD_KIND::ClassGuids;
}

// Reads one fixed field the opcode holds.
void DecodeFixedField(const BYTE_READER &R, const IFR_FIELD &F, IFR_OPCODE &Op) {
  // GUID fields carry no Store function and a width of 0, so they cannot take the numeric path.
  if (F.Kind == FIELD_KIND::Guid) {
    Op.Guid = R.Guid(F.At);
  } else {
    F.Store(Op, R.Uint(F.At, F.Width));
  }
}

// Reads one variable part; it may find the opcode too short and mark it undecoded.
void DecodeVariablePart(const BYTE_READER &R, const IFR_FIELD &F, IFR_OPCODE &Op,
                        std::vector<IFR_DIAGNOSTIC> &Errors) {
  switch (F.Kind) {
    case FIELD_KIND::ClassGuids:
      DecodeClassGuids(R, F.At, Op, Errors);
      break;
    case FIELD_KIND::Bounds:
      DecodeBounds(R, F.At, Op, Errors);
      break;
    case FIELD_KIND::TypedValue:
      DecodeTypedValue(R, F.At, Op, Errors);
      break;
    case FIELD_KIND::Name:
      DecodeName(R, F.At, Op, Errors);
      break;
    case FIELD_KIND::ValueList:
      DecodeValueList(R, F.At, Op, Errors);
      break;
    case FIELD_KIND::Extension:
      DecodeExtension(R, F.At, Op);
      break;
    default:  // fixed fields are read before
      break;
  }
}

// Fills the fields of one opcode whose bytes are already in Op.Bytes: the fixed fields the
// opcode holds first, then the variable parts that depend on them.
void DecodeFields(IFR_OPCODE &Op, std::vector<IFR_DIAGNOSTIC> &Errors) {
  const OPCODE_INFO *Info = FindOpcodeInfo(Op.OpCode);
  // The opcode stays undecoded but is still kept in the list by DecodeOpcodes, which steps over it
  // by its stored length.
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
  // The reader covers this opcode alone, so R.Size() is the opcode's length and the table's
  // offsets count from its first byte.
  BYTE_READER R(Op.Bytes);
  // Set before the variable parts run, because they clear it again when the opcode turns out too
  // short for what its own fields announce.
  Op.Decoded = true;
  Op.IsQuestion = Info->Kind == OPCODE_KIND::Question;
  Op.IsStatement = Op.IsQuestion || Info->Kind == OPCODE_KIND::Statement;
  // This is final for a CHECKBOX (1); DecodeBounds overwrites it for ONE_OF and NUMERIC.
  Op.Width = Info->Width;
  for (std::span<const IFR_FIELD> Fields : {HeaderFields(*Info), Info->Fields}) {
    for (const IFR_FIELD &F : Fields) {
      // Some layouts have shorter stored forms, so a missing numeric field is skipped without an
      // error and keeps its zero. A 15-byte REF holds the form id at offset 13, but not the
      // question id at offset 15.
      if (!IsVariablePart(F.Kind) && R.Has(F.At, F.Width)) {
        DecodeFixedField(R, F, Op);
      }
    }
  }
  // A second pass is needed because the table is in listing order, not in order of dependence:
  // ONE_OF_OPTION lists its value before the type that decides the value's size.
  for (const IFR_FIELD &F : Info->Fields) {
    if (IsVariablePart(F.Kind) && R.Has(F.At, 0) && Op.Decoded) {
      DecodeVariablePart(R, F, Op, Errors);
    }
  }
}

}  // namespace

std::string OpcodeName(UINT8 OpCode) {
  if (const OPCODE_INFO *Info = FindOpcodeInfo(OpCode)) {
    return Info->Name;
  }
  static const char DIGITS[] = "0123456789ABCDEF";
  // The two halves of the byte become one digit each, so 0x7A gives "OPCODE_0x7A".
  return std::string("OPCODE_0x") + DIGITS[OpCode >> 4] + DIGITS[OpCode & 0xF];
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

// NO_SUBMIT_IF, INCONSISTENT_IF and WARNING_IF have the kind Other in the table, so they yield
// false despite their names.
bool IsConditionOpcode(UINT8 OpCode) {
  const OPCODE_INFO *Info = FindOpcodeInfo(OpCode);
  return Info != nullptr && Info->Kind == OPCODE_KIND::Condition;
}

UINT8 QuestionWidth(const IFR_OPCODE &Op) {
  return Op.IsQuestion ? Op.Width : 0;
}

IFR_DECODE DecodeOpcodes(std::span<const UINT8> Opcodes, size_t BaseOffset) {
  IFR_DECODE Result;
  // Holds indexes into Result.Opcodes, not pointers, since the vector may move its elements as it
  // grows. The innermost scope is at the back.
  std::vector<size_t> Open;  // openers whose scope has not been closed yet
  size_t At = 0;
  while (At < Opcodes.size()) {
    size_t Offset = BaseOffset + At;
    // Has to come before the length byte at At + 1 is read, which a single leftover byte would not
    // have.
    if (Opcodes.size() - At < sizeof(EFI_IFR_OP_HEADER)) {
      Result.Errors.push_back({Offset, "opcode header cut off by the end of the buffer"});
      break;
    }
    // The second header byte packs the length into the low seven bits and the scope flag into the
    // top one: 0x82 is a two-byte opcode that opens a scope.
    UINT8 Length = Opcodes[At + 1] & EFI_IFR_LENGTH_MASK;
    // A length of 0 would keep the loop on the same opcode forever, and 1 would continue inside
    // the header. With no usable length the next opcode cannot be found, so the walk ends.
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
    // Problems inside one opcode do not stop the walk, since its length is already known to be
    // good.
    DecodeFields(Op, Result.Errors);

    // Taken before the push, so it is the position this opcode will have in the list.
    size_t Index = Result.Opcodes.size();
    if (Op.OpCode == EFI_IFR_END_OP) {
      if (Open.empty()) {
        Result.Errors.push_back({Offset, "END with no open scope"});
      } else {
        // For SUPPRESS_IF, TRUE, END at indexes 0, 1, 2, with the first opening a scope, TRUE gets
        // depth 1 and parent 0; END takes depth 0 and parent 0 from its opener, whose ScopeEnd
        // becomes 2.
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
      // Read before Op is moved into the list. The opener joins the stack only after its own depth
      // and parent are set, so it does not count as its own parent.
      bool Opens = Op.Scope;
      Result.Opcodes.push_back(std::move(Op));
      if (Opens) {
        Open.push_back(Index);
      }
    }
    At += Length;
  }
  // Also runs after an early stop, so a buffer cut off in mid-scope reports both the cut and each
  // open scope, outermost first.
  for (size_t Opener : Open) {
    const IFR_OPCODE &Op = Result.Opcodes[Opener];
    Result.Errors.push_back({Op.Offset, "scope of " + OpcodeName(Op.OpCode) + " is never closed"});
  }
  return Result;
}

bool ReadPackageHeader(std::span<const UINT8> Package, UINT8 Expected, const char *What,
                       UINT32 &Length, UINT8 &Type, std::vector<IFR_DIAGNOSTIC> &Errors) {
  if (Package.size() < sizeof(EFI_HII_PACKAGE_HEADER)) {
    Errors.push_back({0, "buffer of " + std::to_string(Package.size()) +
                             " bytes is shorter than a package header"});
    return false;
  }
  BYTE_READER R(Package);
  // The header packs a 24-bit length into its first three bytes and the type into the fourth. Both
  // are handed to the caller even when the type is then rejected; a buffer too short leaves them
  // untouched.
  Length = static_cast<UINT32>(R.Uint(0, 3));
  Type = R.U8(3);
  if (Type != Expected) {
    Errors.push_back(
        {0, "package type " + std::to_string(Type) + " is not a " + What + " package"});
    return false;
  }
  return true;
}

IFR_DECODE DecodeFormPackage(std::span<const UINT8> Package) {
  IFR_DECODE Result;
  if (!ReadPackageHeader(Package, EFI_HII_PACKAGE_FORMS, "form", Result.PackageLength,
                         Result.PackageType, Result.Errors)) {
    return Result;
  }
  size_t Length = Result.PackageLength;
  // Without this check the subtraction in the subspan below would wrap around to a huge size.
  if (Length < sizeof(EFI_HII_PACKAGE_HEADER)) {
    Result.Errors.push_back(
        {0, "package length " + std::to_string(Length) + " is below the package header"});
    return Result;
  }
  if (Length > Package.size()) {
    Result.Errors.push_back({0, "package length " + std::to_string(Length) +
                                    " runs past the buffer of " + std::to_string(Package.size()) +
                                    " bytes"});
    // Decodes what is there instead of giving up: a stated length of 100 in a 60-byte buffer still
    // has the 56 bytes after the header decoded.
    Length = Package.size();
  } else if (Length < Package.size()) {
    Result.Errors.push_back(
        {Length, std::to_string(Package.size() - Length) + " bytes follow the end of the package"});
  }
  // The base offset makes positions count from the package start, so the first opcode is reported
  // at 4 and not at 0.
  IFR_DECODE Body = DecodeOpcodes(
      Package.subspan(sizeof(EFI_HII_PACKAGE_HEADER), Length - sizeof(EFI_HII_PACKAGE_HEADER)),
      sizeof(EFI_HII_PACKAGE_HEADER));
  // Only the opcodes and errors are taken over; Body's own package length and type are zero and
  // would wipe out the ones read above.
  Result.Opcodes = std::move(Body.Opcodes);
  Result.Errors.insert(Result.Errors.end(), Body.Errors.begin(), Body.Errors.end());
  return Result;
}

}  // namespace hostifr
