// IFR_BUILDER: writes a form package opcode by opcode, one function per opcode, each writing
// exactly the opcode's standard layout. A failed flag is sticky: after the first failure
// (a value that does not fit, an END without an open scope, a package past 16 MiB) every call
// is a no-op, and the caller checks once, when it takes the finished package.
#pragma once

#include <cstddef>
#include <vector>

#include "uefi/Ifr.h"

namespace krxgen {

class IFR_BUILDER {
 public:
  // ---- Form set, forms and statements ----
  VOID AddFormSet(IN const EFI_GUID &Guid, IN EFI_STRING_ID Title, IN EFI_STRING_ID Help,
                  IN const EFI_GUID &ClassGuid);
  VOID AddGuidClass(IN UINT16 Class);
  VOID AddGuidSubclass(IN UINT16 SubClass);
  VOID AddGuidLabel(IN UINT16 Number);
  VOID AddDefaultStore(IN EFI_STRING_ID Name, IN EFI_DEFAULT_ID DefaultId);
  // Name is ASCII; it is stored with its terminating zero.
  VOID AddVarStore(IN const EFI_GUID &Guid, IN EFI_VARSTORE_ID VarStoreId, IN UINT16 Size,
                   IN const char *Name);
  VOID AddForm(IN EFI_FORM_ID FormId, IN EFI_STRING_ID Title);
  VOID AddSubtitle(IN EFI_STRING_ID Prompt, IN EFI_STRING_ID Help, IN UINT8 Flags);
  VOID AddText(IN EFI_STRING_ID Prompt, IN EFI_STRING_ID Help, IN EFI_STRING_ID TextTwo);
  VOID AddRef(IN const EFI_IFR_QUESTION_HEADER &Question, IN EFI_FORM_ID FormId);

  // ---- Questions ----
  // Flags carries the size code (EFI_IFR_NUMERIC_SIZE_1/_2/_4/_8) that fixes the opcode's
  // length and the width of the bounds; a bound that does not fit that width fails.
  VOID AddOneOf(IN const EFI_IFR_QUESTION_HEADER &Question, IN UINT8 Flags, IN UINT64 Minimum,
                IN UINT64 Maximum, IN UINT64 Step);
  VOID AddNumeric(IN const EFI_IFR_QUESTION_HEADER &Question, IN UINT8 Flags, IN UINT64 Minimum,
                  IN UINT64 Maximum, IN UINT64 Step);
  // Type is one of EFI_IFR_TYPE_NUM_SIZE_8.._64; a value that does not fit it fails.
  VOID AddOneOfOption(IN EFI_STRING_ID Text, IN UINT8 Flags, IN UINT8 Type, IN UINT64 Value);
  VOID AddDefault(IN EFI_DEFAULT_ID DefaultId, IN UINT8 Type, IN UINT64 Value);

  // ---- Conditions and expressions ----
  // The condition opcodes always open a scope.
  VOID AddSuppressIf();
  VOID AddGrayOutIf();
  VOID AddDisableIf();
  VOID AddEqIdVal(IN EFI_QUESTION_ID QuestionId, IN UINT16 Value, IN bool Scope);
  VOID AddQuestionRef1(IN EFI_QUESTION_ID QuestionId, IN bool Scope);
  VOID AddUint8(IN UINT8 Value, IN bool Scope);
  VOID AddTrue(IN bool Scope);
  VOID AddNot(IN bool Scope);
  VOID AddOr(IN bool Scope);
  VOID AddGreaterEqual(IN bool Scope);
  // Closes the innermost open scope; fails when none is open.
  VOID AddEnd();

  // Marks the build failed (used by callers that find a fault in their own input).
  VOID Fail() { Failed = true; }
  bool HasFailed() const { return Failed; }
  size_t OpcodeCount() const { return Opcodes; }

  // The form package: its header, then every opcode added. Empty when any call failed or a
  // scope is still open.
  std::vector<UINT8> FinishFormPackage() const;

 private:
  // Appends the first Length bytes of an opcode structure whose header is filled here.
  VOID Append(IN VOID *Opcode, IN size_t Length, IN UINT8 OpCode, IN bool Scope);
  // Appends a one-of or numeric (same layout) with bounds in the width of its size code.
  VOID AppendMinMaxStep(IN UINT8 OpCode, IN const EFI_IFR_QUESTION_HEADER &Question, IN UINT8 Flags,
                        IN UINT64 Minimum, IN UINT64 Maximum, IN UINT64 Step);

  std::vector<UINT8> Bytes;
  size_t Opcodes = 0;
  size_t OpenScopes = 0;
  bool Failed = false;
};

// The question header of a question stored in a buffer varstore.
EFI_IFR_QUESTION_HEADER QuestionHeader(IN EFI_STRING_ID Prompt, IN EFI_STRING_ID Help,
                                       IN EFI_QUESTION_ID QuestionId, IN EFI_VARSTORE_ID VarStoreId,
                                       IN UINT16 VarOffset, IN UINT8 Flags);

}  // namespace krxgen
