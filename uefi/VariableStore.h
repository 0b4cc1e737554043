// The layouts of a platform's non-volatile variable flash: the firmware volume that holds it,
// the authenticated variable store at the start of the volume's data, and the variable
// records in that store. Flash is written by clearing bits, so every state moves from 0xFF
// towards 0x00 and unwritten space reads 0xFF.
#pragma once

#include <stddef.h>

#include "uefi/Base.h"

#pragma pack(push, 1)

// EFI_FV_BLOCK_MAP_ENTRY
struct EFI_FV_BLOCK_MAP_ENTRY {
  UINT32 NumBlocks;
  UINT32 Length;
};
static_assert(sizeof(EFI_FV_BLOCK_MAP_ENTRY) == 8);

// EFI_FIRMWARE_VOLUME_HEADER, with the first block map entry; the map ends with a zero entry.
struct EFI_FIRMWARE_VOLUME_HEADER {
  UINT8 ZeroVector[16];
  EFI_GUID FileSystemGuid;
  UINT64 FvLength;
  UINT32 Signature;
  UINT32 Attributes;
  UINT16 HeaderLength;
  UINT16 Checksum;  // the 16-bit words of the header sum to zero
  UINT16 ExtHeaderOffset;
  UINT8 Reserved[1];
  UINT8 Revision;
  EFI_FV_BLOCK_MAP_ENTRY BlockMap[1];
};
static_assert(sizeof(EFI_FIRMWARE_VOLUME_HEADER) == 64);
static_assert(offsetof(EFI_FIRMWARE_VOLUME_HEADER, FvLength) == 32);
static_assert(offsetof(EFI_FIRMWARE_VOLUME_HEADER, HeaderLength) == 48);
static_assert(offsetof(EFI_FIRMWARE_VOLUME_HEADER, Checksum) == 50);
static_assert(offsetof(EFI_FIRMWARE_VOLUME_HEADER, BlockMap) == 56);

inline constexpr UINT32 EFI_FVH_SIGNATURE = 0x4856465F;  // "_FVH"
inline constexpr UINT8 EFI_FVH_REVISION = 2;
// EFI_SYSTEM_NV_DATA_FV_GUID: the volume of the non-volatile variables.
inline constexpr EFI_GUID EFI_SYSTEM_NV_DATA_FV_GUID = {
    0xFFF12B8D, 0x7696, 0x4C8B, {0xA9, 0x85, 0x27, 0x47, 0x07, 0x5B, 0x4F, 0x50}};

// VARIABLE_STORE_HEADER
struct VARIABLE_STORE_HEADER {
  EFI_GUID Signature;
  UINT32 Size;  // header included
  UINT8 Format;
  UINT8 State;
  UINT16 Reserved;
  UINT32 Reserved1;
};
static_assert(sizeof(VARIABLE_STORE_HEADER) == 28);

// The signature of a store whose records are AUTHENTICATED_VARIABLE_HEADER.
inline constexpr EFI_GUID EFI_AUTHENTICATED_VARIABLE_GUID = {
    0xAAF32C78, 0x947B, 0x439A, {0xA1, 0x80, 0x2E, 0x14, 0x4E, 0xC3, 0x77, 0x92}};
inline constexpr UINT8 VARIABLE_STORE_FORMATTED = 0x5A;
inline constexpr UINT8 VARIABLE_STORE_HEALTHY = 0xFE;

// EFI_TIME
struct EFI_TIME {
  UINT16 Year;
  UINT8 Month;
  UINT8 Day;
  UINT8 Hour;
  UINT8 Minute;
  UINT8 Second;
  UINT8 Pad1;
  UINT32 Nanosecond;
  INT16 TimeZone;
  UINT8 Daylight;
  UINT8 Pad2;
};
static_assert(sizeof(EFI_TIME) == 16);

// AUTHENTICATED_VARIABLE_HEADER: followed by the UTF-16 name (NameSize bytes, terminator
// included) and the data (DataSize bytes); the next record starts at the next 4-byte boundary.
struct AUTHENTICATED_VARIABLE_HEADER {
  UINT16 StartId;
  UINT8 State;
  UINT8 Reserved;
  UINT32 Attributes;
  UINT64 MonotonicCount;
  EFI_TIME TimeStamp;
  UINT32 PubKeyIndex;
  UINT32 NameSize;
  UINT32 DataSize;
  EFI_GUID VendorGuid;
};
static_assert(sizeof(AUTHENTICATED_VARIABLE_HEADER) == 60);
static_assert(offsetof(AUTHENTICATED_VARIABLE_HEADER, NameSize) == 36);
static_assert(offsetof(AUTHENTICATED_VARIABLE_HEADER, VendorGuid) == 44);

#pragma pack(pop)

inline constexpr UINT16 VARIABLE_DATA = 0x55AA;  // StartId of every record
inline constexpr UINTN VARIABLE_HEADER_ALIGNMENT = 4;

// State bits, each cleared once: a record is written with VAR_HEADER_VALID_ONLY, then
// completed to VAR_ADDED; an update clears VAR_IN_DELETED_TRANSITION on the old copy before
// the new one is written and VAR_DELETED after it is complete.
inline constexpr UINT8 VAR_IN_DELETED_TRANSITION = 0xFE;
inline constexpr UINT8 VAR_DELETED = 0xFD;
inline constexpr UINT8 VAR_HEADER_VALID_ONLY = 0x7F;
inline constexpr UINT8 VAR_ADDED = 0x3F;
