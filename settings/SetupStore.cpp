#include "settings/SetupStore.h"

#include "lib/Memory.h"
#include "platform/Globals.h"
#include "platform/Pool.h"

namespace {

// The variables of the store: the record, or its durable copy during a replacement.
typedef BOOLEAN STORE_VARIABLE;
constexpr STORE_VARIABLE SETUP_VARIABLE = FALSE;
constexpr STORE_VARIABLE BACKUP_VARIABLE = TRUE;

// The variable calls stay out of line: one call is shorter than the service call at each of
// their callers.
__attribute__((noinline)) EFI_STATUS GetStoreVariable(IN STORE_VARIABLE Variable,
                                                      OUT UINT32 *Attributes,
                                                      IN OUT UINTN *DataSize, OUT VOID *Data) {
  return gRT->GetVariable(
      const_cast<CHAR16 *>(Variable ? KRX_SETUP_BACKUP_VARIABLE_NAME : KRX_SETUP_VARIABLE_NAME),
      const_cast<EFI_GUID *>(Variable ? &KRX_SETUP_BACKUP_VARIABLE_GUID : &KRX_SETUP_VARIABLE_GUID),
      Attributes, DataSize, Data);
}

__attribute__((noinline)) EFI_STATUS SetStoreVariable(IN STORE_VARIABLE Variable,
                                                      IN UINT32 Attributes, IN UINTN DataSize,
                                                      IN const VOID *Data) {
  return gRT->SetVariable(
      const_cast<CHAR16 *>(Variable ? KRX_SETUP_BACKUP_VARIABLE_NAME : KRX_SETUP_VARIABLE_NAME),
      const_cast<EFI_GUID *>(Variable ? &KRX_SETUP_BACKUP_VARIABLE_GUID : &KRX_SETUP_VARIABLE_GUID),
      Attributes, DataSize, const_cast<VOID *>(Data));
}

inline UINTN MinSize(UINTN A, UINTN B) {
  return A < B ? A : B;
}
inline UINTN MaxSize(UINTN A, UINTN B) {
  return A > B ? A : B;
}

// The size probe of either variable, as every reader takes it: EFI_SUCCESS with the stored
// size, EFI_NOT_FOUND only when there is no variable, or why the value cannot be read. No
// stored value fits an empty buffer, so a probe that succeeds answers inconsistently.
EFI_STATUS ProbeStoreVariable(IN STORE_VARIABLE Variable, OUT UINTN *Size) {
  *Size = 0;
  EFI_STATUS Status = GetStoreVariable(Variable, NULL, Size, NULL);
  if (Status == EFI_BUFFER_TOO_SMALL) {
    return EFI_SUCCESS;
  }
  return Status == EFI_SUCCESS ? EFI_VOLUME_CORRUPTED : Status;
}

// ReadStoredSetup of either variable; without a variable, a loader needs no buffer.
EFI_STATUS ReadStoreValue(IN STORE_VARIABLE Variable, OUT STORED_SETUP *Stored,
                          IN BOOLEAN BufferWhenAbsent) {
  ZeroMem(Stored, sizeof(*Stored));
  UINTN ProbedSize;
  EFI_STATUS Status = ProbeStoreVariable(Variable, &ProbedSize);
  const BOOLEAN Exists = Status != EFI_NOT_FOUND;
  if (EFI_ERROR(Status) && (Exists || !BufferWhenAbsent)) {
    return Status;
  }
  // The buffer always holds the whole record, and all of a longer stored value; the bytes as
  // read are kept behind it.
  const UINTN BufferSize = MaxSize(ProbedSize, KRX_SETUP_DATA_SIZE);
  UINT8 *Data = static_cast<UINT8 *>(AllocateZeroPool(BufferSize + ProbedSize));
  if (Data == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }
  Stored->Data = Data;
  Stored->BufferSize = BufferSize;
  if (!Exists) {
    return EFI_NOT_FOUND;
  }
  UINTN ReadSize = ProbedSize;
  Status = GetStoreVariable(Variable, &Stored->Attributes, &ReadSize, Data);
  if (EFI_ERROR(Status)) {
    FreePool(Data);
    ZeroMem(Stored, sizeof(*Stored));
    // The value the probe found exists: not found now, it is unreadable, not absent.
    return Status == EFI_NOT_FOUND ? EFI_VOLUME_CORRUPTED : Status;
  }
  // Never more than was read, nor more than the buffer holds.
  Stored->Size = MinSize(ReadSize, ProbedSize);
  Stored->Kept = Data + BufferSize;
  CopyMem(Data + BufferSize, Data, Stored->Size);
  Stored->BufferSize = MaxSize(Stored->Size, KRX_SETUP_DATA_SIZE);
  return EFI_SUCCESS;
}

// Where the settings are: KRX_SETUP when the probe finds it, else the backup when the
// driver wrote it (its attributes; a value under other attributes is no copy of a record and
// is passed over). Returns what ReadStoreValue returns for the one taken.
EFI_STATUS ReadSettingsValue(OUT STORED_SETUP *Stored, IN BOOLEAN BufferWhenAbsent) {
  EFI_STATUS Status = ReadStoreValue(SETUP_VARIABLE, Stored, BufferWhenAbsent);
  if (Status != EFI_NOT_FOUND) {
    return Status;
  }
  STORED_SETUP Backup;
  EFI_STATUS BackupStatus = ReadStoreValue(BACKUP_VARIABLE, &Backup, FALSE);
  if (BackupStatus == EFI_SUCCESS && Backup.Attributes != KRX_SETUP_BACKUP_VARIABLE_ATTRIBUTES) {
    FreePool(Backup.Data);
    return Status;
  }
  if (BackupStatus != EFI_NOT_FOUND) {
    FreePool(Stored->Data);
    *Stored = Backup;
    Stored->InBackup = TRUE;
  }
  return BackupStatus;
}

}  // namespace

EFI_STATUS GetSetupVariable(IN OUT UINTN *DataSize, OUT VOID *Data) {
  return GetStoreVariable(SETUP_VARIABLE, NULL, DataSize, Data);
}

EFI_STATUS ReadStoredSetup(OUT STORED_SETUP *Stored) {
  return ReadSettingsValue(Stored, TRUE);
}

EFI_STATUS WriteStoredSetup(IN const STORED_SETUP *Stored) {
  // Firmware rewrites a value of the same attributes in place and retires the old copy only
  // once the new one is written: nothing more is needed.
  // Where only the backup holds the record, the new value takes the place of both.
  if (Stored->Size == 0 || Stored->InBackup ||
      Stored->Attributes == KRX_SETUP_VARIABLE_ATTRIBUTES) {
    EFI_STATUS Status = SetStoreVariable(SETUP_VARIABLE, KRX_SETUP_VARIABLE_ATTRIBUTES,
                                         Stored->BufferSize, Stored->Data);
    // EFI_INVALID_PARAMETER refuses the value itself (the name and attributes are the
    // record's): no KRX_SETUP of that size was ever stored, so the backup is no copy of one.
    if (Stored->InBackup && (Status == EFI_SUCCESS || Status == EFI_INVALID_PARAMETER)) {
      SetStoreVariable(BACKUP_VARIABLE, Stored->Attributes, 0, NULL);
    }
    return Status;
  }
  EFI_STATUS Status = SetStoreVariable(BACKUP_VARIABLE, KRX_SETUP_BACKUP_VARIABLE_ATTRIBUTES,
                                       Stored->Size, Stored->Kept);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  Status = SetStoreVariable(SETUP_VARIABLE, Stored->Attributes, 0, NULL);
  if (!EFI_ERROR(Status)) {
    Status = SetStoreVariable(SETUP_VARIABLE, KRX_SETUP_VARIABLE_ATTRIBUTES, Stored->BufferSize,
                              Stored->Data);
    // With the old value not back either, the backup is the only copy: the next start takes
    // it back.
    if (EFI_ERROR(Status) && EFI_ERROR(SetStoreVariable(SETUP_VARIABLE, Stored->Attributes,
                                                        Stored->Size, Stored->Kept))) {
      return Status;
    }
  }
  // A backup left behind is stale once KRX_SETUP is whole; the next start deletes it.
  SetStoreVariable(BACKUP_VARIABLE, KRX_SETUP_BACKUP_VARIABLE_ATTRIBUTES, 0, NULL);
  return Status;
}

VOID RecoverSetupVariable(VOID) {
  STORED_SETUP Backup;
  // No backup, or one that cannot be read now: the load finds KRX_SETUP, or fails on the
  // same read of the backup and keeps it.
  if (ReadStoreValue(BACKUP_VARIABLE, &Backup, FALSE) != EFI_SUCCESS) {
    return;
  }
  // Stale only beside a KRX_SETUP that is read whole: a probe alone that finds one may be
  // wrong, and the backup may be the only copy.
  STORED_SETUP Setup;
  if (ReadStoreValue(SETUP_VARIABLE, &Setup, FALSE) == EFI_SUCCESS ||
      Backup.Attributes != KRX_SETUP_BACKUP_VARIABLE_ATTRIBUTES) {
    // Attributes the firmware refuses in any call (non-volatile without boot-services
    // access) are deleted with none.
    if (EFI_ERROR(SetStoreVariable(BACKUP_VARIABLE, Backup.Attributes, 0, NULL))) {
      SetStoreVariable(BACKUP_VARIABLE, 0, 0, NULL);
    }
  }
  FreePool(Setup.Data);
  FreePool(Backup.Data);
}

EFI_STATUS LoadSetupVariable(OUT KRX_SETUP_DATA *Record) {
  STORED_SETUP Stored;
  EFI_STATUS Status = ReadSettingsValue(&Stored, FALSE);
  if (Status == EFI_SUCCESS) {
    // The buffer holds at least the record, zeros after the stored bytes.
    CopyMem(Record, Stored.Data, KRX_SETUP_DATA_SIZE);
    // A RecordSize that was not stored whole, or that counts bytes not stored, counts the
    // bytes stored: they are the user's, the rest comes from the defaults.
    constexpr UINTN RECORD_SIZE_END = offsetof(KRX_SETUP_DATA, RecordSize) + sizeof(UINT32);
    if (Stored.Size < KRX_SETUP_DATA_SIZE &&
        (Stored.Size < RECORD_SIZE_END || Record->RecordSize > Stored.Size)) {
      Record->RecordSize = static_cast<UINT32>(Stored.Size);
    }
  }
  FreePool(Stored.Data);
  return Status;
}

// SaveSetupVariable; OnlyWhereAbsent refuses to write over a stored value.
static EFI_STATUS SaveRecord(IN const KRX_SETUP_DATA *Record, IN BOOLEAN OnlyWhereAbsent) {
  // A probe or read that fails in any other way than "absent" leaves open whether a longer
  // value is stored: a fresh 1020-byte write could cut it short, so nothing is written.
  STORED_SETUP Stored;
  EFI_STATUS Status = ReadStoredSetup(&Stored);
  if (EFI_ERROR(Status) && Status != EFI_NOT_FOUND) {
    return Status;
  }
  if (Status == EFI_SUCCESS && OnlyWhereAbsent) {
    Status = EFI_VOLUME_CORRUPTED;
  } else {
    CopyMem(Stored.Data, Record, KRX_SETUP_DATA_SIZE);
    Status = WriteStoredSetup(&Stored);
  }
  FreePool(Stored.Data);
  return Status;
}

EFI_STATUS SaveSetupVariable(IN const KRX_SETUP_DATA *Record) {
  return SaveRecord(Record, FALSE);
}

EFI_STATUS CreateSetupVariable(IN const KRX_SETUP_DATA *Record) {
  return SaveRecord(Record, TRUE);
}
