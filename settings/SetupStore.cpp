#include "settings/SetupStore.h"

#include "lib/Memory.h"
#include "platform/Globals.h"
#include "platform/Pool.h"

// The variable calls stay out of line: one call is shorter than the service call at each of
// their callers.
__attribute__((noinline)) static EFI_STATUS GetSetupVariable(OUT UINT32 *Attributes,
                                                             IN OUT UINTN *DataSize,
                                                             OUT VOID *Data) {
  return gRT->GetVariable(const_cast<CHAR16 *>(KRX_SETUP_VARIABLE_NAME),
                          const_cast<EFI_GUID *>(&KRX_SETUP_VARIABLE_GUID), Attributes, DataSize,
                          Data);
}

__attribute__((noinline)) static EFI_STATUS SetSetupVariable(IN UINT32 Attributes,
                                                             IN UINTN DataSize, IN VOID *Data) {
  return gRT->SetVariable(const_cast<CHAR16 *>(KRX_SETUP_VARIABLE_NAME),
                          const_cast<EFI_GUID *>(&KRX_SETUP_VARIABLE_GUID), Attributes, DataSize,
                          Data);
}

static inline UINTN MinSize(UINTN A, UINTN B) {
  return A < B ? A : B;
}
static inline UINTN MaxSize(UINTN A, UINTN B) {
  return A > B ? A : B;
}

// ReadStoredSetup; without a variable, a loader needs no buffer.
static EFI_STATUS ReadStoredValue(OUT STORED_SETUP *Stored, IN BOOLEAN BufferWhenAbsent) {
  ZeroMem(Stored, sizeof(*Stored));
  UINTN ProbedSize = 0;
  EFI_STATUS Status = GetSetupVariable(NULL, &ProbedSize, NULL);
  if (EFI_ERROR(Status) && Status != EFI_BUFFER_TOO_SMALL && Status != EFI_NOT_FOUND) {
    return Status;
  }
  const BOOLEAN Exists = Status == EFI_BUFFER_TOO_SMALL;
  if (!Exists && !BufferWhenAbsent) {
    return EFI_NOT_FOUND;
  }
  // The buffer always holds the whole record, and all of a longer stored value.
  const UINTN BufferSize = Exists ? MaxSize(ProbedSize, KRX_SETUP_DATA_SIZE) : KRX_SETUP_DATA_SIZE;
  UINT8 *Data = static_cast<UINT8 *>(AllocateZeroPool(BufferSize));
  if (Data == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }
  Stored->Data = Data;
  Stored->BufferSize = BufferSize;
  if (!Exists) {
    return EFI_NOT_FOUND;
  }
  UINTN ReadSize = ProbedSize;
  UINT32 Attributes = 0;
  Status = GetSetupVariable(&Attributes, &ReadSize, Data);
  if (EFI_ERROR(Status)) {
    FreePool(Data);
    ZeroMem(Stored, sizeof(*Stored));
    return Status;
  }
  // Never more than was read, nor more than the buffer holds.
  Stored->Size = MinSize(ReadSize, ProbedSize);
  Stored->BufferSize = MaxSize(Stored->Size, KRX_SETUP_DATA_SIZE);
  Stored->Attributes = Attributes;
  return EFI_SUCCESS;
}

EFI_STATUS ReadStoredSetup(OUT STORED_SETUP *Stored) {
  return ReadStoredValue(Stored, TRUE);
}

EFI_STATUS WriteStoredSetup(IN const STORED_SETUP *Stored) {
  const BOOLEAN OtherAttributes =
      Stored->Size != 0 && Stored->Attributes != KRX_SETUP_VARIABLE_ATTRIBUTES;
  if (OtherAttributes) {
    EFI_STATUS Status = SetSetupVariable(Stored->Attributes, 0, NULL);
    if (EFI_ERROR(Status)) {
      return Status;
    }
  }
  EFI_STATUS Status =
      SetSetupVariable(KRX_SETUP_VARIABLE_ATTRIBUTES, Stored->BufferSize, Stored->Data);
  if (EFI_ERROR(Status) && OtherAttributes) {
    SetSetupVariable(Stored->Attributes, Stored->BufferSize, Stored->Data);
  }
  return Status;
}

EFI_STATUS LoadSetupVariable(OUT KRX_SETUP_DATA *Record) {
  STORED_SETUP Stored;
  EFI_STATUS Status = ReadStoredValue(&Stored, FALSE);
  if (Status == EFI_SUCCESS) {
    const UINTN Copied = MinSize(Stored.Size, KRX_SETUP_DATA_SIZE);
    CopyMem(Record, Stored.Data, Copied);
    ZeroMem(reinterpret_cast<UINT8 *>(Record) + Copied, KRX_SETUP_DATA_SIZE - Copied);
    if (Copied < KRX_SETUP_DATA_SIZE && Record->RecordSize > Copied) {
      Record->RecordSize = static_cast<UINT32>(Copied);
    }
  }
  FreePool(Stored.Data);
  return Status;
}

EFI_STATUS SaveSetupVariable(IN const KRX_SETUP_DATA *Record) {
  // A probe or read that fails in any other way than "absent" leaves open whether a longer
  // value is stored: a fresh 1020-byte write could cut it short, so nothing is written.
  STORED_SETUP Stored;
  EFI_STATUS Status = ReadStoredSetup(&Stored);
  if (EFI_ERROR(Status) && Status != EFI_NOT_FOUND) {
    return Status;
  }
  CopyMem(Stored.Data, Record, KRX_SETUP_DATA_SIZE);
  Status = WriteStoredSetup(&Stored);
  FreePool(Stored.Data);
  return Status;
}
