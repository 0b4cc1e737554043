// The vendor device path installed on the driver handle.
#pragma once

#include "uefi/DevicePath.h"

// The vendor GUID of the device path; the same value as the form-set GUID.
inline constexpr EFI_GUID KRX_SETUP_FORMSET_GUID = {
    0xE39AC631, 0x48ED, 0x445E, {0x90, 0x42, 0x55, 0xB3, 0x4F, 0x40, 0x58, 0x43}};

// One vendor node and the end node: 24 bytes.
struct KRX_VENDOR_DEVICE_PATH {
  VENDOR_DEVICE_PATH Vendor;
  EFI_DEVICE_PATH_PROTOCOL End;
};
static_assert(sizeof(KRX_VENDOR_DEVICE_PATH) == 24);

extern const KRX_VENDOR_DEVICE_PATH KrxVendorDevicePath;
