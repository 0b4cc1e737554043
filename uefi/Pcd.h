// The platform configuration database protocol (PCD_PROTOCOL): dynamic tokens by number.
// Members in their published order; the driver calls Get8, Get16, Get32 and GetBool.
#pragma once

#include "uefi/Base.h"

typedef VOID(EFIAPI *PCD_PROTOCOL_SET_SKU)(IN UINTN SkuId);
typedef UINT8(EFIAPI *PCD_PROTOCOL_GET8)(IN UINTN TokenNumber);
typedef UINT16(EFIAPI *PCD_PROTOCOL_GET16)(IN UINTN TokenNumber);
typedef UINT32(EFIAPI *PCD_PROTOCOL_GET32)(IN UINTN TokenNumber);
typedef UINT64(EFIAPI *PCD_PROTOCOL_GET64)(IN UINTN TokenNumber);
typedef VOID *(EFIAPI *PCD_PROTOCOL_GET_POINTER)(IN UINTN TokenNumber);
typedef BOOLEAN(EFIAPI *PCD_PROTOCOL_GET_BOOLEAN)(IN UINTN TokenNumber);
typedef UINTN(EFIAPI *PCD_PROTOCOL_GET_SIZE)(IN UINTN TokenNumber);
// The remaining members (the Ex forms, setters, callbacks and token enumeration) are
// never called by the driver; a wrapper that forwards them keeps their own signatures.
typedef VOID *PCD_PROTOCOL_OTHER;

// PCD_PROTOCOL
struct PCD_PROTOCOL {
  PCD_PROTOCOL_SET_SKU SetSku;
  PCD_PROTOCOL_GET8 Get8;
  PCD_PROTOCOL_GET16 Get16;
  PCD_PROTOCOL_GET32 Get32;
  PCD_PROTOCOL_GET64 Get64;
  PCD_PROTOCOL_GET_POINTER GetPtr;
  PCD_PROTOCOL_GET_BOOLEAN GetBool;
  PCD_PROTOCOL_GET_SIZE GetSize;
  PCD_PROTOCOL_OTHER Get8Ex;
  PCD_PROTOCOL_OTHER Get16Ex;
  PCD_PROTOCOL_OTHER Get32Ex;
  PCD_PROTOCOL_OTHER Get64Ex;
  PCD_PROTOCOL_OTHER GetPtrEx;
  PCD_PROTOCOL_OTHER GetBoolEx;
  PCD_PROTOCOL_OTHER GetSizeEx;
  PCD_PROTOCOL_OTHER Set8;
  PCD_PROTOCOL_OTHER Set16;
  PCD_PROTOCOL_OTHER Set32;
  PCD_PROTOCOL_OTHER Set64;
  PCD_PROTOCOL_OTHER SetPtr;
  PCD_PROTOCOL_OTHER SetBool;
  PCD_PROTOCOL_OTHER Set8Ex;
  PCD_PROTOCOL_OTHER Set16Ex;
  PCD_PROTOCOL_OTHER Set32Ex;
  PCD_PROTOCOL_OTHER Set64Ex;
  PCD_PROTOCOL_OTHER SetPtrEx;
  PCD_PROTOCOL_OTHER SetBoolEx;
  PCD_PROTOCOL_OTHER CallbackOnSet;
  PCD_PROTOCOL_OTHER CancelCallback;
  PCD_PROTOCOL_OTHER GetNextToken;
  PCD_PROTOCOL_OTHER GetNextTokenSpace;
};
static_assert(offsetof(PCD_PROTOCOL, GetBool) == 48);
static_assert(sizeof(PCD_PROTOCOL) == 31 * sizeof(VOID *));

inline constexpr EFI_GUID PCD_PROTOCOL_GUID = {
    0x11B34006, 0xD85B, 0x4D0A, {0xA2, 0x90, 0xD5, 0xA5, 0x71, 0x31, 0x0E, 0xF7}};
