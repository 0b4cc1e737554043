// The vendor device path installed on the driver handle.
#pragma once

#include "setup/FormSetIds.h"
#include "uefi/DevicePath.h"

// One vendor node, whose GUID is the form-set GUID, and the end node: 24 bytes.
struct KRX_VENDOR_DEVICE_PATH {
  VENDOR_DEVICE_PATH Vendor;
  EFI_DEVICE_PATH_PROTOCOL End;
};
static_assert(sizeof(KRX_VENDOR_DEVICE_PATH) == 24);

extern const KRX_VENDOR_DEVICE_PATH KRX_DEVICE_PATH;
