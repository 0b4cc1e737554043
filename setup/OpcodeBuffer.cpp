#include "setup/OpcodeBuffer.h"

#include "lib/Memory.h"
#include "platform/Pool.h"
#include "setup/FormSetIds.h"

// Makes two allocations, one for the bookkeeping structure and one for the opcode bytes.
// AllocatePool does not clear memory, so each field has to be set before the buffer is returned.
OpcodeBuffer *NewOpcodeBuffer(VOID) {
  OpcodeBuffer *Buffer = static_cast<OpcodeBuffer *>(AllocatePool(sizeof(OpcodeBuffer)));
  if (Buffer == NULL) {
    return NULL;
  }
  Buffer->Data = static_cast<UINT8 *>(AllocatePool(OPCODE_BUFFER_INITIAL_CAPACITY));
  if (Buffer->Data == NULL) {
    // The structure is already allocated at this point and would leak if only NULL were returned.
    FreePool(Buffer);
    return NULL;
  }
  Buffer->Capacity = OPCODE_BUFFER_INITIAL_CAPACITY;
  Buffer->Used = 0;
  Buffer->Failed = FALSE;
  return Buffer;
}

// Data must be released before the structure that holds its address. A failed buffer is released
// the same way, because a failed growth keeps the old storage in place.
VOID FreeOpcodeBuffer(IN OpcodeBuffer *Buffer) {
  if (Buffer == NULL) {
    return;
  }
  FreePool(Buffer->Data);
  FreePool(Buffer);
}

namespace {

// Sets the sticky flag and returns NULL, so that a failing path can mark the buffer and leave in
// one statement.
UINT8 *FailOpcodeBuffer(IN OUT OpcodeBuffer *Buffer) {
  Buffer->Failed = TRUE;
  return NULL;
}

}  // namespace

// Hands out the next Size bytes and advances Used; filling them is the caller's job. Bytes from
// the first storage hold whatever pool contained, so the caller must write each one.
UINT8 *ReserveOpcodeSpace(IN OUT OpcodeBuffer *Buffer, IN UINTN Size) {
  if (Buffer->Failed) {
    return NULL;
  }
  // Used never exceeds Capacity, so the subtraction cannot wrap, whereas adding Size to Used
  // could. With 512 bytes of storage and 500 used, a 21-byte label does not fit in the remaining
  // 12, and the new capacity becomes 512 + 21 + 512 = 1045.
  if (Size > Buffer->Capacity - Buffer->Used) {
    // Growth by the request plus slack; the sum cannot wrap for any size that pool could
    // ever satisfy, but a wrapped sum must not shrink the buffer either.
    const UINTN NewCapacity = Buffer->Capacity + Size + OPCODE_BUFFER_GROWTH_SLACK;
    if (NewCapacity < Buffer->Capacity) {
      return FailOpcodeBuffer(Buffer);
    }
    // Data and Capacity are left alone until the new storage exists, so a failed allocation leaves
    // the opcodes added so far intact.
    UINT8 *NewData = static_cast<UINT8 *>(AllocateZeroPool(NewCapacity));
    if (NewData == NULL) {
      return FailOpcodeBuffer(Buffer);
    }
    CopyMem(NewData, Buffer->Data, Buffer->Used);
    // The old bytes can go only after the copy. From here on, opcode addresses that were handed
    // out earlier are invalid.
    FreePool(Buffer->Data);
    Buffer->Data = NewData;
    Buffer->Capacity = NewCapacity;
  }
  UINT8 *Reserved = Buffer->Data + Buffer->Used;
  Buffer->Used += Size;
  return Reserved;
}

// The common path of the single-opcode builders. The bytes reserved as extension count towards the
// encoded length but are not written here.
UINT8 *AppendOpcode(IN OUT OpcodeBuffer *Buffer, IN UINT8 OpCode, IN const VOID *Body,
                    IN UINTN BodySize, IN UINTN ExtensionSize, IN BOOLEAN Scope) {
  // A body shorter than the header would leave no room for the two bytes written below.
  // ExtensionSize is checked against the 7-bit length limit first, so that the subtraction in the
  // last test cannot wrap.
  if (BodySize < sizeof(EFI_IFR_OP_HEADER) || ExtensionSize > EFI_IFR_LENGTH_MASK ||
      BodySize > EFI_IFR_LENGTH_MASK - ExtensionSize) {
    return FailOpcodeBuffer(Buffer);
  }
  const UINTN Length = BodySize + ExtensionSize;
  UINT8 *Opcode = ReserveOpcodeSpace(Buffer, Length);
  if (Opcode == NULL) {
    return NULL;
  }
  // The copy includes the body's own header bytes, which the builders leave zero, so the real
  // header has to be written after it.
  CopyMem(Opcode, Body, BodySize);
  Opcode[0] = OpCode;
  // Length and scope share one byte, with the scope bit on top. A 17-byte one-of that opens a
  // scope is stored as 17 | 0x80 = 0x91.
  Opcode[1] = static_cast<UINT8>(Length | (Scope ? EFI_IFR_SCOPE_BIT : 0));
  return Opcode;
}

// Source must be a different buffer, because reserving space changes Buffer's Data and Used before
// Source is read for the copy. An empty Source adds nothing but still returns the current end, not
// NULL.
UINT8 *AppendOpcodeBuffer(IN OUT OpcodeBuffer *Buffer, IN const OpcodeBuffer *Source) {
  if (Source->Failed) {
    return FailOpcodeBuffer(Buffer);
  }
  UINT8 *Target = ReserveOpcodeSpace(Buffer, Source->Used);
  if (Target == NULL) {
    return NULL;
  }
  CopyMem(Target, Source->Data, Source->Used);
  return Target;
}

UINT8 *AddLabelOpcode(IN OUT OpcodeBuffer *Buffer, IN UINT16 LabelNumber) {
  EFI_IFR_GUID_LABEL Label = {};
  Label.Guid = EFI_IFR_TIANO_GUID;
  Label.ExtendOpCode = EFI_IFR_EXTEND_OP_LABEL;
  Label.Number = LabelNumber;
  return AppendOpcode(Buffer, EFI_IFR_GUID_OP, &Label, sizeof Label, 0, FALSE);
}

UINT8 *AddOneOfOptionOpcode(IN OUT OpcodeBuffer *Buffer, IN EFI_STRING_ID StringId, IN UINT8 Flags,
                            IN UINT8 Value) {
  EFI_IFR_ONE_OF_OPTION Option = {};
  Option.Option = StringId;
  Option.Flags = static_cast<UINT8>(Flags & (EFI_IFR_OPTION_DEFAULT | EFI_IFR_OPTION_DEFAULT_MFG));
  Option.Type = EFI_IFR_TYPE_NUM_SIZE_8;
  Option.Value.u8 = Value;
  return AppendOpcode(Buffer, EFI_IFR_ONE_OF_OPTION_OP, &Option,
                      offsetof(EFI_IFR_ONE_OF_OPTION, Value) + sizeof(UINT8), 0, FALSE);
}

UINT8 *AddOneOfOpcode(IN OUT OpcodeBuffer *Buffer, IN EFI_QUESTION_ID QuestionId,
                      IN UINT16 VarOffset, IN EFI_STRING_ID Prompt, IN EFI_STRING_ID Help,
                      IN const OpcodeBuffer *Options) {
  // Checked before anything is appended, so a broken option list does not leave a one-of without
  // its options in the buffer.
  if (Options->Failed) {
    return FailOpcodeBuffer(Buffer);
  }
  EFI_IFR_ONE_OF OneOf;
  ZeroMem(&OneOf, sizeof OneOf);
  OneOf.Question.Header.Prompt = Prompt;
  OneOf.Question.Header.Help = Help;
  OneOf.Question.QuestionId = QuestionId;
  OneOf.Question.VarStoreId = KRX_SETUP_VARSTORE_ID;
  OneOf.Question.VarStoreInfo.VarOffset = VarOffset;
  OneOf.Question.Flags = EFI_IFR_FLAG_RESET_REQUIRED;
  OneOf.Flags = EFI_IFR_NUMERIC_SIZE_1;
  // Only the part of the structure that one-byte bounds occupy is appended, 17 bytes in all. Scope
  // is TRUE because the options that follow belong to this question until END closes it.
  UINT8 *Opcode =
      AppendOpcode(Buffer, EFI_IFR_ONE_OF_OP, &OneOf, EFI_IFR_MINMAXSTEP_LENGTH_1, 0, TRUE);
  // Must come before the offset is computed, since a NULL address has no position in the storage.
  if (Opcode == NULL) {
    return NULL;
  }
  // The storage may move while the options and END are appended: hand back an offset-stable
  // address by recomputing it afterwards.
  const UINTN Offset = static_cast<UINTN>(Opcode - Buffer->Data);
  // The results of this call and the next are ignored on purpose: if the options do not fit,
  // Failed makes the END call do nothing, and the return below reports both cases.
  AppendOpcodeBuffer(Buffer, Options);
  AddEndOpcode(Buffer);
  return Buffer->Failed ? NULL : Buffer->Data + Offset;
}

UINT8 *AddEndOpcode(IN OUT OpcodeBuffer *Buffer) {
  const EFI_IFR_END End = {};
  return AppendOpcode(Buffer, EFI_IFR_END_OP, &End, sizeof End, 0, FALSE);
}
