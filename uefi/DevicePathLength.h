// Validation and byte length of a device path: the driver's ConfigHdr and the simulated
// platform's device-path checks measure a path alike, so the helper stands with the types.
#pragma once

#include "uefi/DevicePath.h"
#include "uefi/LoadOption.h"

inline constexpr UINTN DEVICE_PATH_NODE_HEADER_SIZE = sizeof(EFI_DEVICE_PATH_PROTOCOL);
// A file-path node holds at least its header and the terminating zero unit.
inline constexpr UINTN FILEPATH_NODE_MIN_SIZE = DEVICE_PATH_NODE_HEADER_SIZE + sizeof(CHAR16);

// The byte length of a valid device path, from its first node through the 4-byte end node
// inclusive; 0 for NULL or an invalid path. Valid means: every node before the end node
// (type 0x7F, subtype 0xFF) is at least 4 bytes long, every media file-path node ends with a
// zero UTF-16 unit, the end node is exactly 4 bytes long, and no address of the path wraps
// around or comes within 4 bytes of the top of the address space.
inline UINTN DevicePathByteLength(IN const EFI_DEVICE_PATH_PROTOCOL *DevicePath) {
  if (DevicePath == NULL) {
    return 0;
  }
  const UINT8 *Start = reinterpret_cast<const UINT8 *>(DevicePath);
  if (reinterpret_cast<UINTN>(Start) > static_cast<UINTN>(-1) - DEVICE_PATH_NODE_HEADER_SIZE) {
    return 0;
  }
  // Highest offset from Start at which a node header may begin without any of its bytes
  // wrapping past the top of the address space.
  const UINTN Limit =
      static_cast<UINTN>(-1) - DEVICE_PATH_NODE_HEADER_SIZE - reinterpret_cast<UINTN>(Start);
  UINTN Offset = 0;
  for (;;) {
    if (Offset > Limit) {
      return 0;
    }
    const UINT8 *Node = Start + Offset;
    UINTN NodeLength = static_cast<UINTN>(Node[2]) | (static_cast<UINTN>(Node[3]) << 8);
    if (Node[0] == END_DEVICE_PATH_TYPE && Node[1] == END_ENTIRE_DEVICE_PATH_SUBTYPE) {
      return NodeLength == DEVICE_PATH_NODE_HEADER_SIZE ? Offset + DEVICE_PATH_NODE_HEADER_SIZE : 0;
    }
    if (NodeLength < DEVICE_PATH_NODE_HEADER_SIZE) {
      return 0;
    }
    if (Node[0] == MEDIA_DEVICE_PATH && Node[1] == MEDIA_FILEPATH_DP &&
        (NodeLength < FILEPATH_NODE_MIN_SIZE || Node[NodeLength - 1] != 0 ||
         Node[NodeLength - 2] != 0)) {
      return 0;
    }
    if (NodeLength > Limit - Offset) {
      return 0;
    }
    Offset += NodeLength;
  }
}
