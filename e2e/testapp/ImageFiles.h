// Device paths of files on the test application's own volume, and loading images from them.
#pragma once

#include "uefi/SystemTable.h"

// Builds the device path of Path on the volume the application was loaded from: the
// volume's device path, one file path node, the end node. Returns EFI_SUCCESS with a pool
// buffer the caller frees, or the failing status of the loaded-image or device-path lookup
// or of the allocation. Size receives the device path's length including the end node.
EFI_STATUS BuildFileDevicePath(IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *SystemTable,
                               IN const CHAR16 *Path, OUT EFI_DEVICE_PATH_PROTOCOL **DevicePath,
                               OUT UINTN *Size);

// Loads and starts the image at Path on the application's volume. Returns the status of
// the first step that failed, otherwise the image's own entry status.
EFI_STATUS LoadAndStartImage(IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *SystemTable,
                             IN const CHAR16 *Path);
