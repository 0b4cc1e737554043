// EFI_DEVICE_PATH_PROTOCOL node header and the node types the driver uses.
#pragma once

#include "uefi/Base.h"

// EFI_DEVICE_PATH_PROTOCOL
struct EFI_DEVICE_PATH_PROTOCOL {
  UINT8 Type;
  UINT8 SubType;
  // Node length in bytes, low byte first and header included; a 20-byte vendor node stores 0x14,
  // 0x00. As two bytes, the field needs no alignment.
  UINT8 Length[2];
};
static_assert(sizeof(EFI_DEVICE_PATH_PROTOCOL) == 4);

inline constexpr UINT8 HARDWARE_DEVICE_PATH = 0x01;
inline constexpr UINT8 HW_VENDOR_DP = 0x04;
inline constexpr UINT8 END_DEVICE_PATH_TYPE = 0x7F;
inline constexpr UINT8 END_ENTIRE_DEVICE_PATH_SUBTYPE = 0xFF;

// VENDOR_DEVICE_PATH
struct VENDOR_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header;
  EFI_GUID Guid;
};
// 4 header bytes plus the 16-byte GUID, which needs no padding at offset 4.
static_assert(sizeof(VENDOR_DEVICE_PATH) == 20);

inline constexpr EFI_GUID EFI_DEVICE_PATH_PROTOCOL_GUID = {
    0x09576E91, 0x6D3F, 0x11D2, {0x8E, 0x39, 0x00, 0xA0, 0xC9, 0x69, 0x72, 0x3B}};
