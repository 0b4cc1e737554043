#include "settings/SetupHobOverride.h"

#include "lib/Memory.h"
#include "platform/Globals.h"

// The first SetupOverrideHob of the HOB list and its length, or NULL. HOB headers are
// copied out byte-wise because nothing guarantees their alignment.
static const UINT8 *FindSetupOverrideHob(OUT UINT16 *HobLength) {
  const UINT8 *Hob = static_cast<const UINT8 *>(gHobList);
  if (Hob == NULL) {
    return NULL;
  }
  for (;;) {
    EFI_HOB_GENERIC_HEADER Header;
    CopyMem(&Header, Hob, sizeof(Header));
    if (Header.HobType == EFI_HOB_TYPE_END_OF_HOB_LIST) {
      return NULL;
    }
    // A length below the generic header cannot lead to the next HOB (0 would never advance).
    if (Header.HobLength < sizeof(EFI_HOB_GENERIC_HEADER)) {
      return NULL;
    }
    if (Header.HobType == EFI_HOB_TYPE_GUID_EXTENSION) {
      if (Header.HobLength < sizeof(EFI_HOB_GUID_TYPE)) {
        return NULL;
      }
      // Compared byte by byte where it lies, whatever its alignment.
      if (CompareMem(Hob + offsetof(EFI_HOB_GUID_TYPE, Name), &KRX_SETUP_VARIABLE_GUID,
                     sizeof(EFI_GUID)) == 0) {
        *HobLength = Header.HobLength;
        return Hob;
      }
    }
    Hob += Header.HobLength;
  }
}

EFI_STATUS ApplySetupHobOverride(IN OUT KRX_SETUP_DATA *Record, IN UINTN Offset) {
  if (Record == NULL || Offset >= KRX_SETUP_DATA_SIZE) {
    return EFI_INVALID_PARAMETER;
  }
  UINT16 HobLength = 0;
  const UINT8 *Hob = FindSetupOverrideHob(&HobLength);
  if (Hob == NULL) {
    return EFI_NOT_FOUND;
  }
  // A HOB that ends before the map byte marks nothing.
  if (HobLength <= SETUP_OVERRIDE_MAP_OFFSET + Offset) {
    return EFI_UNSUPPORTED;
  }
  if (Hob[SETUP_OVERRIDE_MAP_OFFSET + Offset] != 1) {
    return EFI_UNSUPPORTED;
  }
  gBS->CopyMem(reinterpret_cast<UINT8 *>(Record) + Offset,
               const_cast<UINT8 *>(Hob + SETUP_OVERRIDE_IMAGE_OFFSET + Offset), 1);
  return EFI_SUCCESS;
}
