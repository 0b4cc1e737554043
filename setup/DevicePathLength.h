// Validation and byte length of a device path, for the PATH value of a ConfigHdr.
#pragma once

#include "uefi/DevicePath.h"

// The byte length of a valid device path, from its first node through the 4-byte end node
// inclusive; 0 for NULL or an invalid path. Valid means: every node before the end node
// (type 0x7F, subtype 0xFF) is at least 4 bytes long, every media file-path node ends with a
// zero UTF-16 unit, the end node is exactly 4 bytes long, and no address of the path wraps
// around or comes within 4 bytes of the top of the address space.
UINTN DevicePathByteLength(IN const EFI_DEVICE_PATH_PROTOCOL *DevicePath);
