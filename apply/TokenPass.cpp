#include "apply/TokenPass.h"

#include "apply/TokenWriter.h"
#include "platform/Globals.h"

// TRUE when KRX_TOKEN_PASS records Fingerprint. A value of another size, under other
// attributes or that cannot be read records no pass that can be trusted.
static BOOLEAN IsPassRecorded(IN UINT64 Fingerprint) {
  UINT64 Recorded = 0;
  UINT32 Attributes = 0;
  UINTN Size = sizeof(Recorded);
  const EFI_STATUS Status = gRT->GetVariable(const_cast<CHAR16 *>(KRX_TOKEN_PASS_VARIABLE_NAME),
                                             const_cast<EFI_GUID *>(&KRX_TOKEN_PASS_VARIABLE_GUID),
                                             &Attributes, &Size, &Recorded);
  if (Status == EFI_NOT_FOUND) {
    return Fingerprint == TOKEN_FINGERPRINT_OF_NO_WRITES;
  }
  return Status == EFI_SUCCESS && Size == sizeof(Recorded) &&
         Attributes == KRX_TOKEN_PASS_VARIABLE_ATTRIBUTES && Recorded == Fingerprint;
}

// Out of line: one call is shorter than the service call at each of its three callers.
__attribute__((noinline)) static EFI_STATUS SetPassVariable(IN UINT32 Attributes, IN UINTN Size,
                                                            IN VOID *Data) {
  return gRT->SetVariable(const_cast<CHAR16 *>(KRX_TOKEN_PASS_VARIABLE_NAME),
                          const_cast<EFI_GUID *>(&KRX_TOKEN_PASS_VARIABLE_GUID), Attributes, Size,
                          Data);
}

// A value left under other attributes cannot be rewritten in place: it goes first.
static EFI_STATUS RecordPass(IN UINT64 Fingerprint) {
  EFI_STATUS Status =
      SetPassVariable(KRX_TOKEN_PASS_VARIABLE_ATTRIBUTES, sizeof(Fingerprint), &Fingerprint);
  if (EFI_ERROR(Status)) {
    SetPassVariable(0, 0, NULL);
    Status = SetPassVariable(KRX_TOKEN_PASS_VARIABLE_ATTRIBUTES, sizeof(Fingerprint), &Fingerprint);
  }
  return Status;
}

EFI_STATUS PassSettingsToTokens(IN const KRX_SETUP_DATA *Record, IN BOOLEAN OnlyWhenChanged) {
  const UINT64 Fingerprint = FingerprintTokenWrites(Record);
  const BOOLEAN Recorded = IsPassRecorded(Fingerprint);
  if (Recorded && OnlyWhenChanged) {
    return EFI_SUCCESS;
  }
  BOOLEAN Complete = FALSE;
  EFI_STATUS Status = ApplySettingsToTokens(Record, &Complete);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  // A pass with a failed call is not recorded, so that the next start passes again.
  if (!Complete) {
    return EFI_DEVICE_ERROR;
  }
  return Recorded ? EFI_SUCCESS : RecordPass(Fingerprint);
}
