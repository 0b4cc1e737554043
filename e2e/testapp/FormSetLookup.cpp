/*
 * Searches the HII database for a package list by GUID. FindPackageList fetches all list handles,
 * and ReadListGuid exports each list in turn to read the GUID in its header, until one matches.
 * Both use the same two-call pattern: ask for the size, allocate, then fetch. The temporary
 * buffers are freed here, while the returned handle still belongs to the database.
 */
#include "e2e/testapp/FormSetLookup.h"

namespace {

// Reads the list header of Handle; returns false when the export fails.
bool ReadListGuid(EFI_BOOT_SERVICES *Bs, EFI_HII_DATABASE_PROTOCOL *Database, EFI_HII_HANDLE Handle,
                  EFI_GUID *Guid) {
  UINTN Size = 0;
  EFI_STATUS Status = Database->ExportPackageLists(Database, Handle, &Size, nullptr);
  // With a size of 0 and no buffer, "too small" is the expected answer and sets Size. Any other
  // status leaves nothing to allocate for.
  if (Status != EFI_BUFFER_TOO_SMALL) {
    return false;
  }
  EFI_HII_PACKAGE_LIST_HEADER *List = nullptr;
  if (EFI_ERROR(Bs->AllocatePool(EfiBootServicesData, Size, reinterpret_cast<VOID **>(&List)))) {
    return false;
  }
  Status = Database->ExportPackageLists(Database, Handle, &Size, List);
  if (!EFI_ERROR(Status)) {
    *Guid = List->PackageListGuid;
  }
  // The GUID has been copied out by now, so the list can go whether or not the export worked.
  Bs->FreePool(List);
  return !EFI_ERROR(Status);
}

}  // namespace

EFI_HII_HANDLE FindPackageList(IN EFI_SYSTEM_TABLE *SystemTable, IN const EFI_GUID &Guid) {
  EFI_BOOT_SERVICES *Bs = SystemTable->BootServices;
  EFI_GUID DatabaseGuid = EFI_HII_DATABASE_PROTOCOL_GUID;
  EFI_HII_DATABASE_PROTOCOL *Database = nullptr;
  if (EFI_ERROR(Bs->LocateProtocol(&DatabaseGuid, nullptr, reinterpret_cast<VOID **>(&Database)))) {
    return nullptr;
  }
  UINTN Size = 0;
  EFI_STATUS Status =
      Database->ListPackageLists(Database, EFI_HII_PACKAGE_TYPE_ALL, nullptr, &Size, nullptr);
  if (Status != EFI_BUFFER_TOO_SMALL) {
    return nullptr;
  }
  EFI_HII_HANDLE *Handles = nullptr;
  if (EFI_ERROR(Bs->AllocatePool(EfiBootServicesData, Size, reinterpret_cast<VOID **>(&Handles)))) {
    return nullptr;
  }
  EFI_HII_HANDLE Found = nullptr;
  if (!EFI_ERROR(Database->ListPackageLists(Database, EFI_HII_PACKAGE_TYPE_ALL, nullptr, &Size,
                                            Handles))) {
    // Size counts bytes, so 24 bytes with 8-byte handles make 3 entries. The loop stops at the
    // first match.
    for (UINTN I = 0; I < Size / sizeof(EFI_HII_HANDLE) && Found == nullptr; I++) {
      EFI_GUID ListGuid;
      // ListGuid is filled only when ReadListGuid succeeds, so that test must stay on the left. A
      // list that cannot be exported is skipped, not fatal.
      if (ReadListGuid(Bs, Database, Handles[I], &ListGuid) && GuidEquals(ListGuid, Guid)) {
        Found = Handles[I];
      }
    }
  }
  Bs->FreePool(Handles);
  return Found;
}
