// A growable buffer of IFR opcodes built at run time, and the few opcodes the driver builds
// into it: labels, one-of questions with their options, and END.
//
// Storage comes from boot-services pool. Every Add/Append function returns the address of
// the bytes it added, or NULL when nothing was added. A failure is sticky: once an opcode
// could not be added (pool short, an opcode too long), the buffer is marked failed and every
// later Add/Append is a no-op that allocates nothing, so a builder adds all its opcodes and
// checks Failed once at the end.
#pragma once

#include "uefi/Ifr.h"

struct OpcodeBuffer {
  UINT8 *Data;     // boot-services pool; not zero-filled when first allocated
  UINTN Capacity;  // bytes of storage
  UINTN Used;      // bytes holding opcodes; the next opcode goes at Data + Used
  BOOLEAN Failed;  // an Add/Append failed; the opcodes are incomplete
};

// First storage of a new buffer, and the slack added on every growth.
inline constexpr UINTN OPCODE_BUFFER_INITIAL_CAPACITY = 512;
inline constexpr UINTN OPCODE_BUFFER_GROWTH_SLACK = 512;

// A new empty buffer with 512 bytes of storage, or NULL when pool is short.
OpcodeBuffer *NewOpcodeBuffer(VOID);

// Releases the storage and the buffer. NULL is ignored.
VOID FreeOpcodeBuffer(IN OpcodeBuffer *Buffer);

// Reserves Size bytes at the end of the used part. When they do not fit, the storage is
// replaced by a zero-filled one of Capacity + Size + 512 bytes holding the old contents.
// Returns the reserved bytes, or NULL when pool is short (the buffer is then marked failed
// and its storage left unchanged).
UINT8 *ReserveOpcodeSpace(IN OUT OpcodeBuffer *Buffer, IN UINTN Size);

// Appends one opcode: Body holds BodySize bytes laid out as the opcode's structure, its
// two-byte header first; ExtensionSize further bytes are reserved behind it for the caller
// to fill. The header is written with OpCode, the total length and the scope bit. Returns
// the opcode, or NULL when the total length exceeds 127 bytes or pool is short.
UINT8 *AppendOpcode(IN OUT OpcodeBuffer *Buffer, IN UINT8 OpCode, IN const VOID *Body,
                    IN UINTN BodySize, IN UINTN ExtensionSize, IN BOOLEAN Scope);

// Appends the used bytes of Source. Returns where they start, or NULL when pool is short or
// Source itself failed: an incomplete option list fails the buffer it is appended to.
UINT8 *AppendOpcodeBuffer(IN OUT OpcodeBuffer *Buffer, IN const OpcodeBuffer *Source);

// EFI_IFR_GUID_LABEL: a label under the browser's extension GUID EFI_IFR_TIANO_GUID (21 bytes).
UINT8 *AddLabelOpcode(IN OUT OpcodeBuffer *Buffer, IN UINT16 LabelNumber);

// EFI_IFR_ONE_OF_OPTION with a one-byte value (7 bytes). Flags is masked to the default
// flags EFI_IFR_OPTION_DEFAULT and EFI_IFR_OPTION_DEFAULT_MFG.
UINT8 *AddOneOfOptionOpcode(IN OUT OpcodeBuffer *Buffer, IN EFI_STRING_ID StringId, IN UINT8 Flags,
                            IN UINT8 Value);

// A one-byte EFI_IFR_ONE_OF on the settings store (17 bytes, reset required, bounds 0),
// then the used bytes of Options, then END. Returns the one-of, or NULL when pool is short or
// Options failed (the buffer is then marked failed; the caller discards it).
UINT8 *AddOneOfOpcode(IN OUT OpcodeBuffer *Buffer, IN EFI_QUESTION_ID QuestionId,
                      IN UINT16 VarOffset, IN EFI_STRING_ID Prompt, IN EFI_STRING_ID Help,
                      IN const OpcodeBuffer *Options);

// EFI_IFR_END (2 bytes).
UINT8 *AddEndOpcode(IN OUT OpcodeBuffer *Buffer);
