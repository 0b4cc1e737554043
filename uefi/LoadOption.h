// Boot manager variables (UEFI specification, Boot Manager): load options such as
// Driver####, the DriverOrder list and the OsIndications request bits.
#pragma once

#include "uefi/Base.h"

// Media device path, file path node (type 4, sub-type 4): the header is followed by the
// zero-terminated UTF-16 path name.
inline constexpr UINT8 MEDIA_DEVICE_PATH = 0x04;
inline constexpr UINT8 MEDIA_FILEPATH_DP = 0x04;

// EFI_LOAD_OPTION starts with these two fields, followed by the zero-terminated UTF-16
// description, FilePathListLength bytes of device paths and optional data.
#pragma pack(push, 1)
struct EFI_LOAD_OPTION_HEADER {
  UINT32 Attributes;
  UINT16 FilePathListLength;
};
#pragma pack(pop)
static_assert(sizeof(EFI_LOAD_OPTION_HEADER) == 6);

inline constexpr UINT32 LOAD_OPTION_ACTIVE = 0x00000001;

inline constexpr UINT64 EFI_OS_INDICATIONS_BOOT_TO_FW_UI = 0x0000000000000001ULL;

inline constexpr EFI_GUID EFI_GLOBAL_VARIABLE_GUID = {
    0x8BE4DF61, 0x93CA, 0x11D2, {0xAA, 0x0D, 0x00, 0xE0, 0x98, 0x03, 0x2B, 0x8C}};
