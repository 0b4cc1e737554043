/*
 * Scans the system table's configuration entries in order and returns the first match, so gST must
 * be set beforehand.
 */
#include "platform/HobList.h"

#include "platform/Globals.h"
#include "uefi/Hob.h"

VOID *FindHobList(VOID) {
  for (UINTN Index = 0; Index < gST->NumberOfTableEntries; Index++) {
    if (GuidEquals(gST->ConfigurationTable[Index].VendorGuid, EFI_HOB_LIST_GUID)) {
      return gST->ConfigurationTable[Index].VendorTable;
    }
  }
  return NULL;
}
