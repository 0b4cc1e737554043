// Small hand-built IFR and string packages for the decoder, evaluator and page tests: each
// call appends one opcode (or block) in its standard layout, so a test spells out exactly
// the bytes it feeds in, including malformed ones.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "uefi/Ifr.h"

namespace ifrfixture {

// Builds HII form and string packages as byte vectors. BYTES appends little-endian fields to one
// growing vector; IFR builds each opcode's body in a temporary and then writes header and body,
// and STRINGS appends string blocks. Appenders return the object itself, so calls chain and their
// order is the byte order. Scopes are not balanced automatically: a caller closes what it leaves
// open with End(). Package() is const and puts a header in front of a copy, so building can go on
// afterwards. HasError and Errors read the results a decoder gives back.
inline constexpr EFI_GUID FIXTURE_FORMSET_GUID = {
    0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};
inline constexpr EFI_VARSTORE_ID FIXTURE_VARSTORE = 0xF000;

class BYTES {
 public:
  std::vector<UINT8> Data;

  // Keeps the low byte alone, so the wider appenders can pass their whole value: U16(0x1234)
  // appends 34 12.
  BYTES &U8(UINT64 V) {
    Data.push_back(static_cast<UINT8>(V));
    return *this;
  }
  BYTES &U16(UINT64 V) { return U8(V).U8(V >> 8); }
  BYTES &U32(UINT64 V) { return U16(V).U16(V >> 16); }
  BYTES &U64(UINT64 V) { return U32(V).U32(V >> 32); }
  // Width may be 0 to 8, as a shift by 64 is undefined; Uint(0x1234, 4) appends 34 12 00 00.
  BYTES &Uint(UINT64 V, size_t Width) {
    for (size_t I = 0; I < Width; I++) {
      U8(V >> (8 * I));
    }
    return *this;
  }
  BYTES &Guid(const EFI_GUID &G) {
    U32(G.Data1).U16(G.Data2).U16(G.Data3);
    for (UINT8 B : G.Data4) {
      U8(B);
    }
    return *this;
  }
  BYTES &Raw(std::initializer_list<UINT8> Bytes) {
    Data.insert(Data.end(), Bytes.begin(), Bytes.end());
    return *this;
  }
  BYTES &Append(const std::vector<UINT8> &Bytes) {
    Data.insert(Data.end(), Bytes.begin(), Bytes.end());
    return *this;
  }
};

// Opcodes; the header's length is computed from the body.
class IFR : public BYTES {
 public:
  IFR &Op(UINT8 OpCode, const BYTES &Body, bool Scope = false) {
    // The length shares its byte with the scope bit, so a body may hold at most 125 bytes.
    // EqIdVal's 4-byte body gives length 6, or 0x86 when it opens a scope.
    U8(OpCode).U8((Body.Data.size() + 2) | (Scope ? EFI_IFR_SCOPE_BIT : 0));
    Append(Body.Data);
    return *this;
  }
  IFR &FormSet(EFI_STRING_ID Title, EFI_STRING_ID Help) {
    return Op(EFI_IFR_FORM_SET_OP,
              BYTES()
                  .Guid(FIXTURE_FORMSET_GUID)
                  .U16(Title)
                  .U16(Help)
                  .U8(1)
                  .Guid(EFI_HII_PLATFORM_SETUP_FORMSET_GUID),
              true);
  }
  IFR &VarStore(EFI_VARSTORE_ID Id, UINT16 Size, const std::string &Name) {
    BYTES B;
    B.Guid(FIXTURE_FORMSET_GUID).U16(Id).U16(Size);
    for (char C : Name) {
      B.U8(static_cast<UINT8>(C));
    }
    return Op(EFI_IFR_VARSTORE_OP, B.U8(0));
  }
  IFR &Form(EFI_FORM_ID Id, EFI_STRING_ID Title) {
    return Op(EFI_IFR_FORM_OP, BYTES().U16(Id).U16(Title), true);
  }
  // Opens a scope and closes it at once, so this one call adds two opcodes, which matters when a
  // test counts offsets.
  IFR &Subtitle(EFI_STRING_ID Prompt) {
    return Op(EFI_IFR_SUBTITLE_OP, BYTES().U16(Prompt).U16(0).U8(0), true).End();
  }
  IFR &Text(EFI_STRING_ID Prompt, EFI_STRING_ID Two) {
    return Op(EFI_IFR_TEXT_OP, BYTES().U16(Prompt).U16(0).U16(Two));
  }
  IFR &Ref(EFI_QUESTION_ID Id, EFI_STRING_ID Prompt, EFI_FORM_ID Target) {
    return Op(EFI_IFR_REF_OP,
              Question(Id, Prompt, EFI_IFR_NO_VARSTORE, EFI_IFR_NO_VAR_OFFSET, 0).U16(Target));
  }
  // A one-of or numeric; Width 1, 2, 4 or 8 picks the size code. Opens a scope.
  IFR &Numeric(EFI_QUESTION_ID Id, EFI_STRING_ID Prompt, UINT16 Offset, size_t Width, UINT8 Display,
               UINT64 Min, UINT64 Max, UINT64 Step, UINT8 QuestionFlags = 0) {
    return MinMax(EFI_IFR_NUMERIC_OP, Id, Prompt, Offset, Width, Display, Min, Max, Step,
                  QuestionFlags);
  }
  IFR &OneOf(EFI_QUESTION_ID Id, EFI_STRING_ID Prompt, UINT16 Offset, size_t Width, UINT64 Min,
             UINT64 Max, UINT8 QuestionFlags = 0) {
    return MinMax(EFI_IFR_ONE_OF_OP, Id, Prompt, Offset, Width, EFI_IFR_DISPLAY_UINT_DEC, Min, Max,
                  0, QuestionFlags);
  }
  IFR &Option(EFI_STRING_ID Text, UINT64 Value, UINT8 Type, UINT8 Flags) {
    // The type decides how many bytes the value takes, and higher bytes are dropped: 0x102 is
    // written as 02 01 for a 16-bit type and as 02 for an 8-bit one.
    return Op(EFI_IFR_ONE_OF_OPTION_OP,
              BYTES().U16(Text).U8(Flags).U8(Type).Uint(Value, TypeWidth(Type)));
  }
  IFR &Default(UINT16 DefaultId, UINT8 Type, UINT64 Value) {
    return Op(EFI_IFR_DEFAULT_OP, BYTES().U16(DefaultId).U8(Type).Uint(Value, TypeWidth(Type)));
  }
  IFR &Label(UINT16 Number) {
    return Op(EFI_IFR_GUID_OP,
              BYTES().Guid(EFI_IFR_TIANO_GUID).U8(EFI_IFR_EXTEND_OP_LABEL).U16(Number));
  }
  // The scope first holds the condition's opcodes and then the statements it governs; the caller's
  // End() closes it.
  IFR &SuppressIf() { return Op(EFI_IFR_SUPPRESS_IF_OP, BYTES(), true); }
  IFR &GrayOutIf() { return Op(EFI_IFR_GRAY_OUT_IF_OP, BYTES(), true); }
  IFR &DisableIf() { return Op(EFI_IFR_DISABLE_IF_OP, BYTES(), true); }
  // Scope is set on the first opcode of a condition made of several, whose own End() then marks
  // where the condition stops.
  IFR &EqIdVal(EFI_QUESTION_ID Id, UINT16 Value, bool Scope = false) {
    return Op(EFI_IFR_EQ_ID_VAL_OP, BYTES().U16(Id).U16(Value), Scope);
  }
  IFR &QuestionRef1(EFI_QUESTION_ID Id, bool Scope = false) {
    return Op(EFI_IFR_QUESTION_REF1_OP, BYTES().U16(Id), Scope);
  }
  IFR &Uint8(UINT8 Value, bool Scope = false) {
    return Op(EFI_IFR_UINT8_OP, BYTES().U8(Value), Scope);
  }
  // Operators take their operands from the opcodes before them:
  // QuestionRef1(5).Uint8(2).GreaterEqual() tests whether question 5 is at least 2.
  IFR &Not() { return Op(EFI_IFR_NOT_OP, BYTES()); }
  IFR &Or() { return Op(EFI_IFR_OR_OP, BYTES()); }
  IFR &And() { return Op(EFI_IFR_AND_OP, BYTES()); }
  IFR &True(bool Scope = false) { return Op(EFI_IFR_TRUE_OP, BYTES(), Scope); }
  IFR &GreaterEqual() { return Op(EFI_IFR_GREATER_EQUAL_OP, BYTES()); }
  IFR &End() { return Op(EFI_IFR_END_OP, BYTES()); }

  // Visibility gate as the reference compiler encodes it: EQ_ID_VAL(Id, 1) opening the
  // expression scope, NOT, END.
  IFR &SuppressUnlessOne(EFI_QUESTION_ID Id) {
    // End() closes the scope of EqIdVal, not that of SuppressIf, which stays open for the gated
    // statements and needs an End() of its own.
    return SuppressIf().EqIdVal(Id, 1, true).Not().End();
  }

  // The opcodes behind an EFI_HII_PACKAGE_HEADER of type forms.
  std::vector<UINT8> Package() const { return WithPackageHeader(Data, EFI_HII_PACKAGE_FORMS); }

  static std::vector<UINT8> WithPackageHeader(const std::vector<UINT8> &Body, UINT8 Type) {
    // The 24-bit length counts the 4 header bytes too: a body of 0x1FD bytes gives 0x201, written
    // 01 02 00 before the type.
    size_t Length = Body.size() + 4;
    std::vector<UINT8> P{static_cast<UINT8>(Length), static_cast<UINT8>(Length >> 8),
                         static_cast<UINT8>(Length >> 16), Type};
    P.insert(P.end(), Body.begin(), Body.end());
    return P;
  }

 private:
  static size_t TypeWidth(UINT8 Type) {
    switch (Type) {
      case EFI_IFR_TYPE_NUM_SIZE_16:
        return 2;
      case EFI_IFR_TYPE_NUM_SIZE_32:
        return 4;
      case EFI_IFR_TYPE_NUM_SIZE_64:
        return 8;
      default:
        return 1;
    }
  }
  static BYTES Question(EFI_QUESTION_ID Id, EFI_STRING_ID Prompt, EFI_VARSTORE_ID Store,
                        UINT16 Offset, UINT8 Flags) {
    // The chain yields an lvalue reference to the temporary, so without std::move the vector would
    // be copied. The header is 11 bytes, its help string id 0.
    return std::move(BYTES().U16(Prompt).U16(0).U16(Id).U16(Store).U16(Offset).U8(Flags));
  }
  IFR &MinMax(UINT8 OpCode, EFI_QUESTION_ID Id, EFI_STRING_ID Prompt, UINT16 Offset, size_t Width,
              UINT8 Display, UINT64 Min, UINT64 Max, UINT64 Step, UINT8 QuestionFlags) {
    // Width must be 1, 2, 4 or 8: another width would get code 3 while the three limits were
    // written at that other width.
    UINT8 Size = Width == 1 ? 0 : Width == 2 ? 1 : Width == 4 ? 2 : 3;
    BYTES B = Question(Id, Prompt, FIXTURE_VARSTORE, Offset, QuestionFlags);
    B.U8(Size | Display).Uint(Min, Width).Uint(Max, Width).Uint(Step, Width);
    return Op(OpCode, B, true);
  }
};

// A string package: header with the language tag, then blocks added by the caller.
class STRINGS : public BYTES {
 public:
  STRINGS &Ucs2(const std::u16string &Text) {
    U8(EFI_HII_SIBT_STRING_UCS2);
    return Chars(Text);
  }
  STRINGS &Chars(const std::u16string &Text) {
    for (char16_t C : Text) {
      U16(C);
    }
    U16(0);
    return *this;
  }
  STRINGS &Block(std::initializer_list<UINT8> Bytes) {
    Raw(Bytes);
    return *this;
  }
  STRINGS &EndBlock() { return Block({EFI_HII_SIBT_END}); }

  // Header (HdrSize = StringInfoOffset = 46 + tag + 1) and the blocks.
  std::vector<UINT8> Package(const std::string &Language = "en-US", EFI_STRING_ID Name = 1) const {
    BYTES H;
    // Both offsets count from the package start, including the 4 bytes that WithPackageHeader puts
    // in front: 4 + 4 + 4 + 32 + 2 is 46, and "en-US" with its zero makes 52.
    UINT32 HdrSize = static_cast<UINT32>(46 + Language.size() + 1);
    H.U32(HdrSize).U32(HdrSize);
    for (int I = 0; I < 16; I++) {
      H.U16(0);
    }
    H.U16(Name);
    for (char C : Language) {
      H.U8(static_cast<UINT8>(C));
    }
    H.U8(0).Append(Data);
    return IFR::WithPackageHeader(H.Data, EFI_HII_PACKAGE_STRINGS);
  }
};

// A string package with the given texts as ids 1, 2, ...
inline std::vector<UINT8> StringPackage(std::initializer_list<std::u16string> Texts) {
  // Each block takes the next id, so the first text has id 1, which is also the default language
  // name id.
  STRINGS S;
  for (const std::u16string &T : Texts) {
    S.Ucs2(T);
  }
  return S.EndBlock().Package();
}

// Whether a decode result (forms, strings, evaluation) reports an error containing Text.
template <class DECODE>
bool HasError(const DECODE &D, const std::string &Text) {
  for (const auto &E : D.Errors) {
    if (E.Message.find(Text) != std::string::npos) {
      return true;
    }
  }
  return false;
}

// A decode result's errors, one "offset: message" a line, for failure output.
template <class DECODE>
std::string Errors(const DECODE &D) {
  std::string Out;
  for (const auto &E : D.Errors) {
    Out += std::to_string(E.Offset) + ": " + E.Message + "\n";
  }
  return Out;
}

}  // namespace ifrfixture
