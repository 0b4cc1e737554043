#include "driver/Publish.h"

#include <stdarg.h>

#include "driver/Private.h"
#include "driver/VendorDevicePath.h"
#include "lib/Memory.h"
#include "platform/Globals.h"
#include "platform/Pool.h"
#include "platform/Protocol.h"
#include "settings/SetupData.h"
#include "setup/ConfigAccess.h"
#include "setup/Packages.h"

namespace {

// The package list header in front and the end package behind the packages.
constexpr UINT32 PACKAGE_LIST_OVERHEAD =
    sizeof(EFI_HII_PACKAGE_LIST_HEADER) + sizeof(EFI_HII_PACKAGE_HEADER);
static_assert(PACKAGE_LIST_OVERHEAD == 24);
constexpr UINT8 END_PACKAGE[sizeof(EFI_HII_PACKAGE_HEADER)] = {4, 0, 0, EFI_HII_PACKAGE_END};

VOID ReleasePrivate(IN KRX_SETUP_PRIVATE *Private) {
  FreePool(Private->SetupBuffer);
  FreePool(Private);
}

}  // namespace

EFI_HII_HANDLE AddPackageList(IN const EFI_GUID *PackageListGuid, IN EFI_HANDLE DeviceHandle, ...) {
  // First pass: the package bytes behind the prefixes. A prefix below 4, or a sum that
  // leaves no room for the list overhead in a UINT32, refuses the list.
  va_list Packages;
  va_start(Packages, DeviceHandle);
  UINT32 Total = 0;
  BOOLEAN Valid = TRUE;
  for (const UINT8 *Stored = va_arg(Packages, const UINT8 *); Stored != NULL && Valid;
       Stored = va_arg(Packages, const UINT8 *)) {
    const UINT32 Prefix = PackageLengthPrefix(Stored);
    Valid = Prefix >= KRX_PACKAGE_PREFIX_SIZE &&
            Prefix - KRX_PACKAGE_PREFIX_SIZE <= 0xFFFFFFFFu - PACKAGE_LIST_OVERHEAD - Total;
    Total += Valid ? Prefix - KRX_PACKAGE_PREFIX_SIZE : 0;
  }
  va_end(Packages);
  if (!Valid || Total == 0 || gHiiDatabase == NULL) {
    return NULL;
  }

  const UINT32 ListLength = Total + PACKAGE_LIST_OVERHEAD;
  UINT8 *List = static_cast<UINT8 *>(AllocateZeroPool(ListLength));
  if (List == NULL) {
    return NULL;
  }
  EFI_HII_PACKAGE_LIST_HEADER *Header = reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER *>(List);
  Header->PackageListGuid = *PackageListGuid;
  Header->PackageLength = ListLength;
  // Second pass: the packages in argument order.
  UINT8 *Next = List + sizeof(EFI_HII_PACKAGE_LIST_HEADER);
  va_start(Packages, DeviceHandle);
  for (const UINT8 *Stored = va_arg(Packages, const UINT8 *); Stored != NULL;
       Stored = va_arg(Packages, const UINT8 *)) {
    const UINT32 Size = PackageLengthPrefix(Stored) - KRX_PACKAGE_PREFIX_SIZE;
    CopyMem(Next, Stored + KRX_PACKAGE_PREFIX_SIZE, Size);
    Next += Size;
  }
  va_end(Packages);
  CopyMem(Next, END_PACKAGE, sizeof END_PACKAGE);

  EFI_HII_HANDLE Handle = NULL;
  if (EFI_ERROR(gHiiDatabase->NewPackageList(gHiiDatabase, Header, DeviceHandle, &Handle))) {
    Handle = NULL;
  }
  FreePool(List);
  return Handle;
}

EFI_STATUS PublishSetupPage(VOID) {
  KRX_SETUP_PRIVATE *Private =
      static_cast<KRX_SETUP_PRIVATE *>(AllocateZeroPool(sizeof(KRX_SETUP_PRIVATE)));
  if (Private == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }
  Private->Signature = KRX_SETUP_PRIVATE_SIGNATURE;
  Private->ConfigAccess.ExtractConfig = ExtractConfig;
  Private->ConfigAccess.RouteConfig = RouteConfig;
  Private->ConfigAccess.Callback = Callback;

  Private->SetupBuffer = static_cast<UINT8 *>(AllocateZeroPool(KRX_SETUP_DATA_SIZE));
  if (Private->SetupBuffer == NULL) {
    ReleasePrivate(Private);
    return EFI_OUT_OF_RESOURCES;
  }

  // The entry's driver-wide references may be NULL, for the stages that can do without them;
  // the page cannot, so publication locates all three for the private record and stops at
  // the first one missing.
  EFI_STATUS Status = LocateProtocolInto(EFI_HII_DATABASE_PROTOCOL_GUID, &Private->HiiDatabase);
  if (!EFI_ERROR(Status)) {
    Status = LocateProtocolInto(EFI_HII_STRING_PROTOCOL_GUID, &Private->HiiString);
  }
  if (!EFI_ERROR(Status)) {
    Status = LocateProtocolInto(EFI_HII_CONFIG_ROUTING_PROTOCOL_GUID, &Private->HiiConfigRouting);
  }
  if (EFI_ERROR(Status)) {
    ReleasePrivate(Private);
    return Status;
  }

  // The services only read the GUIDs, as every other caller here passes them.
  EFI_GUID *DevicePathGuid = const_cast<EFI_GUID *>(&EFI_DEVICE_PATH_PROTOCOL_GUID);
  EFI_GUID *ConfigAccessGuid = const_cast<EFI_GUID *>(&EFI_HII_CONFIG_ACCESS_PROTOCOL_GUID);
  VOID *DevicePath = const_cast<KRX_VENDOR_DEVICE_PATH *>(&KRX_DEVICE_PATH);
  Private->DriverHandle = NULL;
  Status = gBS->InstallMultipleProtocolInterfaces(
      &Private->DriverHandle, DevicePathGuid, DevicePath, ConfigAccessGuid, &Private->ConfigAccess,
      static_cast<VOID *>(NULL));
  if (EFI_ERROR(Status)) {
    ReleasePrivate(Private);
    return Status;
  }

  Private->HiiHandle =
      AddPackageList(&KRX_SETUP_FORMSET_GUID, Private->DriverHandle, KRX_STRING_PACKAGE,
                     KRX_FORM_PACKAGE, static_cast<const UINT8 *>(NULL));
  if (Private->HiiHandle != NULL) {
    return EFI_SUCCESS;
  }
  // The handlers stay reachable while ConfigAccess is installed: the record is released only
  // once the interfaces are gone.
  if (!EFI_ERROR(gBS->UninstallMultipleProtocolInterfaces(
          Private->DriverHandle, DevicePathGuid, DevicePath, ConfigAccessGuid,
          &Private->ConfigAccess, static_cast<VOID *>(NULL)))) {
    ReleasePrivate(Private);
  }
  // The start's contract reports every refused registration as EFI_OUT_OF_RESOURCES, whatever
  // the database answered: AddPackageList gives a handle or NULL, not a status.
  return EFI_OUT_OF_RESOURCES;
}
