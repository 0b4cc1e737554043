// Host-side decoder of IFR form packages: turns the bytes of any form package (or of a bare
// run of opcodes, such as the ones inserted at a label) into a flat list of opcodes with
// their byte offsets, lengths, scope structure and decoded fields. It never reads outside the
// buffer it is given: a malformed opcode ends the decode with an error, and the opcodes
// decoded before it are kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "uefi/Ifr.h"

namespace hostifr {

inline constexpr size_t NO_INDEX = SIZE_MAX;

// A problem found in the bytes, with the offset where it stands.
struct IFR_DIAGNOSTIC {
  size_t Offset = 0;
  std::string Message;
};

// One opcode as stored, with the fields of its layout decoded. Which fields hold meaning
// depends on OpCode (the opcode table in IfrOpcodeTable.h names them per opcode).
struct IFR_OPCODE {
  // Position and structure.
  size_t Offset = 0;  // from the start of the decoded buffer (package header at 0)
  UINT8 OpCode = 0;
  UINT8 Length = 0;            // whole opcode, header included
  bool Scope = false;          // the scope bit: the opcode opens a scope
  unsigned Depth = 0;          // scopes open around it; an END stands at its opener's depth
  size_t Parent = NO_INDEX;    // the opener whose scope holds it; for an END, the opener closed
  size_t ScopeEnd = NO_INDEX;  // for an opener, the END that closes its scope
  std::vector<UINT8> Bytes;    // the opcode's bytes as stored

  // False when the opcode is unknown to the decoder or shorter than its layout; the fields
  // below then keep their zero values.
  bool Decoded = false;

  // Statement header: SUBTITLE, TEXT, REF, questions, ACTION, ...
  bool IsStatement = false;
  EFI_STRING_ID Prompt = 0;
  EFI_STRING_ID Help = 0;

  // Question header: REF, ONE_OF, NUMERIC, CHECKBOX, STRING, ...
  bool IsQuestion = false;
  EFI_QUESTION_ID QuestionId = 0;
  EFI_VARSTORE_ID VarStoreId = 0;
  UINT16 VarOffset = 0;  // or the name string of a name/value store
  UINT8 QuestionFlags = 0;

  // The opcode's own flags byte: ONE_OF, NUMERIC, CHECKBOX, SUBTITLE, ONE_OF_OPTION, FORM_SET.
  UINT8 Flags = 0;
  // Storage width in bytes of a ONE_OF, NUMERIC (from the size code) or CHECKBOX.
  UINT8 Width = 0;
  UINT64 Minimum = 0;
  UINT64 Maximum = 0;
  UINT64 Step = 0;

  // FORM, REF: form id. FORM: title. FORM_SET: title. ONE_OF_OPTION: option text.
  // DEFAULTSTORE: name. TEXT: the second text.
  EFI_FORM_ID FormId = 0;
  EFI_STRING_ID Text = 0;

  // ONE_OF_OPTION, DEFAULT: value type and value. EQ_ID_VAL, UINT8..UINT64: the constant.
  UINT8 ValueType = 0;
  UINT64 Value = 0;
  // DEFAULT, DEFAULTSTORE.
  EFI_DEFAULT_ID DefaultId = 0;

  // EQ_ID_VAL, EQ_ID_ID (first), QUESTION_REF1: the question tested.
  EFI_QUESTION_ID RefQuestionId = 0;
  // EQ_ID_ID: the second question.
  EFI_QUESTION_ID RefQuestionId2 = 0;
  // EQ_ID_VAL_LIST: the values.
  std::vector<UINT16> ValueList;

  // FORM_SET, VARSTORE, VARSTORE_EFI, GUID.
  EFI_GUID Guid{};
  std::vector<EFI_GUID> ClassGuids;  // FORM_SET
  // GUID opcodes under the browser's extension GUID EFI_IFR_TIANO_GUID: label, class, ...
  bool IsExtension = false;
  UINT8 ExtendOp = 0;
  UINT16 ExtendValue = 0;  // label number, class or subclass
  // VARSTORE, VARSTORE_EFI: size and ASCII name.
  UINT16 Size = 0;
  std::string Name;
};

// The opcodes of a buffer in stored order, and what went wrong.
struct IFR_DECODE {
  UINT32 PackageLength = 0;  // from the package header (0 for a bare opcode run)
  UINT8 PackageType = 0;
  std::vector<IFR_OPCODE> Opcodes;
  std::vector<IFR_DIAGNOSTIC> Errors;
  bool Ok() const { return Errors.empty(); }
};

// Decodes a form package that begins with its EFI_HII_PACKAGE_HEADER. Errors: a buffer
// shorter than the header, a header length that disagrees with the buffer, a package type
// other than EFI_HII_PACKAGE_FORMS, and everything DecodeOpcodes reports.
IFR_DECODE DecodeFormPackage(std::span<const UINT8> Package);

// Reads the EFI_HII_PACKAGE_HEADER at the start of Package into Length and Type. FALSE, with
// the error noted, when the buffer is shorter than the header or the type is not Expected
// (What names the expected kind in the message: "form", "string").
bool ReadPackageHeader(std::span<const UINT8> Package, UINT8 Expected, const char *What,
                       UINT32 &Length, UINT8 &Type, std::vector<IFR_DIAGNOSTIC> &Errors);

// Decodes a bare run of opcodes; offsets are counted from BaseOffset. Errors: an opcode
// length below 2 or past the end of the buffer (the decode stops there), an opcode shorter
// than its layout, an END with no open scope, scopes left open at the end.
IFR_DECODE DecodeOpcodes(std::span<const UINT8> Opcodes, size_t BaseOffset = 0);

// "FORM_SET", "SUPPRESS_IF", ...; "OPCODE_0x7A" for a number the UEFI set does not define.
std::string OpcodeName(UINT8 OpCode);

// True for the opcodes that may stand in an expression (EQ_ID_VAL, NOT, TRUE, UINT8, ...).
bool IsExpressionOpcode(UINT8 OpCode);

// True for the opcodes a form displays (SUBTITLE, TEXT, REF, the question opcodes, ...).
bool IsStatementOpcode(UINT8 OpCode);

// True for SUPPRESS_IF, GRAY_OUT_IF and DISABLE_IF.
bool IsConditionOpcode(UINT8 OpCode);

// The storage width of a question (0 when it has no fixed-width storage).
UINT8 QuestionWidth(const IFR_OPCODE &Op);

}  // namespace hostifr
