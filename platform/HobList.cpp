#include "platform/HobList.h"

#include "lib/Memory.h"
#include "platform/Globals.h"
#include "uefi/Hob.h"

VOID *FindHobList(VOID) {
  for (UINTN Index = 0; Index < gST->NumberOfTableEntries; Index++) {
    if (CompareMem(&gST->ConfigurationTable[Index].VendorGuid, &EFI_HOB_LIST_GUID,
                   sizeof(EFI_GUID)) == 0) {
      return gST->ConfigurationTable[Index].VendorTable;
    }
  }
  return NULL;
}
