// Page publication, the last stage of the start: the private record, the driver handle with
// the vendor device path and ConfigAccess, and the registered package list.
#pragma once

#include "uefi/Hii.h"

// Allocates KRX_SETUP_PRIVATE and its working copy, locates the HII database, string and
// configuration-routing protocols, installs the vendor device path and ConfigAccess on a new
// handle and registers the string and form packages on it.
// Returns EFI_SUCCESS; EFI_OUT_OF_RESOURCES when an allocation fails or the package list
// cannot be registered (both interfaces are then uninstalled again); or the status of a
// failing LocateProtocol or InstallMultipleProtocolInterfaces. After a failure nothing
// refers to the private record, and it is released.
EFI_STATUS PublishSetupPage(VOID);

// Registers one package list for DeviceHandle under PackageListGuid, made of the packages
// that follow, in order, up to a NULL pointer. Each package is stored behind a UINT32 length
// prefix that counts its own four bytes. Returns the new HII handle, or NULL when there is
// no package content (no package, or prefixes of 4 only), a prefix is below 4, the list
// would be longer than a UINT32 can hold, pool is short or NewPackageList fails.
EFI_HII_HANDLE AddPackageList(IN const EFI_GUID *PackageListGuid, IN EFI_HANDLE DeviceHandle, ...);
