#include "driver/BringUp.h"

#include "apply/TokenPass.h"
#include "cpu/ProcessorClass.h"
#include "lib/Memory.h"
#include "platform/CpuAccess.h"
#include "platform/Globals.h"
#include "platform/Pool.h"
#include "settings/Availability.h"
#include "settings/SetupDefaults.h"
#include "settings/SetupStore.h"
#include "setup/PlatformOverlay.h"

// The same request through CMOS: index 0x9F holding 0x55.
static constexpr UINT16 CMOS_INDEX_PORT = 0x72;
static constexpr UINT16 CMOS_DATA_PORT = 0x73;
static constexpr UINT8 CMOS_FORCE_DEFAULTS_INDEX = 0x9F;
static constexpr UINT8 CMOS_FORCE_DEFAULTS_VALUE = 0x55;

// TRUE when CMOSfailflag fits the two-byte buffer and its byte 1 is 1. A longer variable does
// not fit and does not count; the buffer starts at zero, so neither does a one-byte one.
static BOOLEAN IsFailFlagSet(VOID) {
  UINT8 Flag[2] = {0, 0};
  UINTN Size = sizeof(Flag);
  EFI_STATUS Status =
      gRT->GetVariable(const_cast<CHAR16 *>(KRX_CMOS_FAIL_FLAG_NAME),
                       const_cast<EFI_GUID *>(&KRX_CMOS_FAIL_FLAG_GUID), NULL, &Size, Flag);
  return Status == EFI_SUCCESS && Flag[1] == 1;
}

static BOOLEAN IsCmosForceSet(VOID) {
  WriteIoPort8(CMOS_INDEX_PORT, CMOS_FORCE_DEFAULTS_INDEX);
  return ReadIoPort8(CMOS_DATA_PORT) == CMOS_FORCE_DEFAULTS_VALUE;
}

// The processor-change rule, on a loaded record that no force-defaults source replaced: it
// fires when the record's layout holds ProcessorClass and the stored class is neither 0 nor
// the current class. The rebuild stores the current class, so the next start keeps it.
static BOOLEAN IsProcessorChanged(IN const KRX_SETUP_DATA *Loaded, IN UINT32 CurrentClass) {
  if (Loaded->RecordSize < offsetof(KRX_SETUP_DATA, ProcessorClass) + sizeof(UINT32)) {
    return FALSE;
  }
  return Loaded->ProcessorClass != 0 && Loaded->ProcessorClass != CurrentClass;
}

// Rebuilds the record for the new processor, saves it and resets the platform. Returns
// only when the reset returns: EFI_SUCCESS, or the status of a failing save.
static EFI_STATUS RebuildForNewProcessor(IN OUT KRX_SETUP_DATA *Record) {
  LoadSetupDefaults(Record);
  ApplyAvailability(Record);
  EFI_STATUS Status = SaveSetupVariable(Record);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  gRT->ResetSystem(EfiResetWarm, EFI_SUCCESS, 0, NULL);
  return EFI_SUCCESS;
}

VOID MigrateSetupRecord(IN OUT KRX_SETUP_DATA *Record) {
  UINT32 Size = Record->RecordSize;
  if (Size >= KRX_SETUP_USED_SIZE) {
    return;
  }
  CopyFreshRecordBytes(reinterpret_cast<UINT8 *>(Record), Size, KRX_SETUP_USED_SIZE);
  Record->RecordSize = KRX_SETUP_USED_SIZE;
}

// The bring-up on the working record; see RunSettingsBringUp.
static EFI_STATUS BringUpRecord(IN OUT KRX_SETUP_DATA *Record) {
  // Both sources are always read; either one forces the defaults.
  BOOLEAN ForceDefaults = IsFailFlagSet();
  if (IsCmosForceSet()) {
    ForceDefaults = TRUE;
  }

  // A replacement that the power cut short left the user's bytes in the backup: they are
  // taken back before the load, so that the start goes on from them as from any stored record.
  RecoverSetupVariable();
  const EFI_STATUS LoadStatus = LoadSetupVariable(Record);
  const BOOLEAN Loaded = LoadStatus == EFI_SUCCESS;
  // Only a missing record or a forced reset brings in the defaults: a stored record that
  // cannot be read now stays as it is for a later start.
  if (!Loaded && LoadStatus != EFI_NOT_FOUND && !ForceDefaults) {
    return LoadStatus;
  }
  if (!Loaded || ForceDefaults) {
    LoadSetupDefaults(Record);
  }

  EFI_STATUS Status;
  UINT32 Capability = 0;
  if (Loaded && !ForceDefaults && IsProcessorChanged(Record, GetProcessorClass(&Capability))) {
    Status = RebuildForNewProcessor(Record);
  } else {
    ApplyAvailability(Record);
    // Defaults are stored over a record only where they were forced.
    Status = Loaded || ForceDefaults ? SaveSetupVariable(Record) : CreateSetupVariable(Record);
    // A record of an older layout is brought up to the current one and stored again. The
    // availability pass runs once more over it: the bytes it derives from the record's own
    // settings (the snapshots, the ECO capability) would otherwise keep the fresh record's
    // values and change again at the next start.
    if (Status == EFI_SUCCESS && Record->RecordSize < KRX_SETUP_USED_SIZE) {
      MigrateSetupRecord(Record);
      ApplyAvailability(Record);
      Status = SaveSetupVariable(Record);
    }
  }
  return Status;
}

EFI_STATUS RunSettingsBringUp(VOID) {
  // Zero-filled, so that bytes no step writes hold 0 in a record built from defaults.
  KRX_SETUP_DATA *Record = static_cast<KRX_SETUP_DATA *>(AllocateZeroPool(sizeof(KRX_SETUP_DATA)));
  if (Record == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }
  EFI_STATUS Status = BringUpRecord(Record);
  // A record edited outside the browser reaches the tokens as a save's would, one start
  // later; the pass's own failure leaves it for the next start, as the page stays usable.
  if (Status == EFI_SUCCESS) {
    ApplyPlatformOverlay(Record);
    PassSettingsToTokens(Record, TRUE);
  }
  FreePool(Record);
  return Status;
}
