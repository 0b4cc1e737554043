// The KRX_SETUP variable: loading and saving the settings record. Every read and write of the
// variable goes through this store, so that the stored record is only ever replaced by a whole
// one and a durable copy of the user's bytes exists at every instant (see WriteStoredSetup and
// RecoverSetupVariable).
#pragma once

#include "settings/SetupData.h"

// The stored KRX_SETUP value, whole: what a save writes, and what was read apart from it.
struct STORED_SETUP {
  UINT8 *Data;        // pool of BufferSize bytes: what a save writes; the stored bytes, zeros after
                      // them, as read
  UINTN BufferSize;   // the larger of Size and 1020
  const UINT8 *Kept;  // the Size bytes as read, in the same pool block as Data: the value that a
                      // failed replacement puts back
  UINTN Size;         // bytes stored; 0 when there is no variable
  UINT32 Attributes;  // the stored value's attributes; 0 when there is no variable
  BOOLEAN InBackup;   // the value is KRX_SETUP_BACKUP's: KRX_SETUP is not stored
};

// GetVariable of KRX_SETUP into the DataSize bytes at Data, without its attributes: one read,
// as a reader that needs no more than the record makes it. Returns what GetVariable returns.
EFI_STATUS GetSetupVariable(IN OUT UINTN *DataSize, OUT VOID *Data);

// Reads the stored record with a size probe and a staging buffer of the stored size. The
// record is KRX_SETUP when the probe finds it, and KRX_SETUP_BACKUP with the attributes the
// store gives it (InBackup) when only the backup is there: a replacement left the user's
// bytes there alone, and every reader takes them from there until a write takes them back.
// Returns EFI_SUCCESS; EFI_NOT_FOUND only when the probes find neither (Data then holds 1020
// zero bytes); EFI_VOLUME_CORRUPTED when a probe answers EFI_SUCCESS to an empty buffer or
// the variable it found is not found by the read; EFI_OUT_OF_RESOURCES; or the status of a
// failing probe or read (Data is NULL then). The caller releases Data with FreePool.
EFI_STATUS ReadStoredSetup(OUT STORED_SETUP *Stored);

// Writes the BufferSize bytes of Stored->Data as KRX_SETUP with attributes 7; a record read
// from the backup then deletes the backup (also when the firmware refuses the value,
// EFI_INVALID_PARAMETER: no KRX_SETUP of its size can exist, so the backup is none of ours). A
// value stored with other attributes cannot be rewritten in place and is deleted first; before the
// delete its bytes (Kept) are written whole to KRX_SETUP_BACKUP, which the next start takes back
// should the power fail before the new value is written. Should the write fail, the kept
// bytes go back under the attributes they had. Returns the status of the write, or of a
// failing backup or delete; on failure KRX_SETUP holds the value as read (or, when the
// restore failed too, KRX_SETUP_BACKUP does).
EFI_STATUS WriteStoredSetup(IN const STORED_SETUP *Stored);

// Run by the start before the record is loaded. A KRX_SETUP_BACKUP left by a replacement the
// power cut short is the record while KRX_SETUP is missing: the load reads it and the
// start's save stores it as KRX_SETUP (two probes, the load's and the save's, must find no
// KRX_SETUP before it is written). Here the backup is only deleted, with the attributes
// read: beside a KRX_SETUP that is read whole it is stale, and under other attributes than
// the store writes it is not the store's. A backup that cannot be read stays for the load.
VOID RecoverSetupVariable(VOID);

// Reads the stored record (ReadStoredSetup's rule) and copies its first 1020 bytes into Record. A
// shorter stored value fills the leading bytes of Record and zeros the rest; its RecordSize counts
// no more than the bytes stored (it is the stored length when the value ends before RecordSize
// does), so that a migration takes only the bytes not stored from the defaults. Returns what
// ReadStoredSetup returns; on failure Record is untouched.
EFI_STATUS LoadSetupVariable(OUT KRX_SETUP_DATA *Record);

// Writes Record as KRX_SETUP with attributes 7, on every call. An existing value is read
// first and Record replaces its first 1020 bytes: a longer value keeps its tail and its
// length, a shorter one is written as the whole 1020-byte record. Returns the status of
// WriteStoredSetup, or what ReadStoredSetup returns other than EFI_SUCCESS and EFI_NOT_FOUND
// (nothing is written then).
EFI_STATUS SaveSetupVariable(IN const KRX_SETUP_DATA *Record);

// SaveSetupVariable for a record built because the load found no KRX_SETUP: it is stored only
// where there still is none. A value found now was there all along, and a start must not
// store defaults over it: EFI_VOLUME_CORRUPTED, nothing written.
EFI_STATUS CreateSetupVariable(IN const KRX_SETUP_DATA *Record);
