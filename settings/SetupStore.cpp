#include "settings/SetupStore.h"

#include "lib/Memory.h"
#include "platform/Globals.h"
#include "platform/Pool.h"

static EFI_STATUS GetSetupVariable(IN OUT UINTN *DataSize, OUT VOID *Data) {
  return gRT->GetVariable(const_cast<CHAR16 *>(KRX_SETUP_VARIABLE_NAME),
                          const_cast<EFI_GUID *>(&KRX_SETUP_VARIABLE_GUID), NULL, DataSize, Data);
}

// Size probe: EFI_BUFFER_TOO_SMALL with the stored size when the variable exists.
static EFI_STATUS ProbeSetupVariable(OUT UINTN *StoredSize) {
  *StoredSize = 0;
  return GetSetupVariable(StoredSize, NULL);
}

static inline UINTN MinSize(UINTN A, UINTN B) {
  return A < B ? A : B;
}
static inline UINTN MaxSize(UINTN A, UINTN B) {
  return A > B ? A : B;
}

EFI_STATUS LoadSetupVariable(OUT KRX_SETUP_DATA *Record) {
  UINTN StoredSize;
  EFI_STATUS Status = ProbeSetupVariable(&StoredSize);
  if (Status != EFI_BUFFER_TOO_SMALL) {
    return Status;
  }
  UINT8 *Staging = (UINT8 *)AllocatePool(StoredSize);
  if (Staging == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }
  UINTN ReadSize = StoredSize;
  Status = GetSetupVariable(&ReadSize, Staging);
  if (Status == EFI_SUCCESS) {
    // Never more than was read, nor more than the staging buffer holds.
    UINTN Copied = MinSize(MinSize(ReadSize, StoredSize), KRX_SETUP_DATA_SIZE);
    CopyMem(Record, Staging, Copied);
    ZeroMem((UINT8 *)Record + Copied, KRX_SETUP_DATA_SIZE - Copied);
  }
  FreePool(Staging);
  return Status;
}

EFI_STATUS SaveSetupVariable(IN const KRX_SETUP_DATA *Record) {
  UINTN StoredSize;
  const EFI_STATUS Probe = ProbeSetupVariable(&StoredSize);
  // A probe that fails in any other way than "absent" leaves open whether a longer value is
  // stored: a fresh 1020-byte write could cut it short, so nothing is written.
  if (EFI_ERROR(Probe) && Probe != EFI_BUFFER_TOO_SMALL && Probe != EFI_NOT_FOUND) {
    return Probe;
  }
  BOOLEAN Exists = Probe == EFI_BUFFER_TOO_SMALL;
  // The staging buffer always holds the whole record, and all of a longer stored value.
  UINTN StagingSize = Exists ? MaxSize(StoredSize, KRX_SETUP_DATA_SIZE) : KRX_SETUP_DATA_SIZE;
  UINT8 *Staging = (UINT8 *)AllocateZeroPool(StagingSize);
  if (Staging == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }
  UINTN WriteSize = KRX_SETUP_DATA_SIZE;
  if (Exists) {
    UINTN ReadSize = StoredSize;
    EFI_STATUS Status = GetSetupVariable(&ReadSize, Staging);
    if (EFI_ERROR(Status)) {
      FreePool(Staging);
      return Status;
    }
    WriteSize = MaxSize(MinSize(ReadSize, StoredSize), KRX_SETUP_DATA_SIZE);
  }
  CopyMem(Staging, Record, KRX_SETUP_DATA_SIZE);
  EFI_STATUS Status = gRT->SetVariable(const_cast<CHAR16 *>(KRX_SETUP_VARIABLE_NAME),
                                       const_cast<EFI_GUID *>(&KRX_SETUP_VARIABLE_GUID),
                                       KRX_SETUP_VARIABLE_ATTRIBUTES, WriteSize, Staging);
  FreePool(Staging);
  return Status;
}
