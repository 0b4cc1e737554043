#include "setup/ConfigAccess.h"

#include "apply/TokenPass.h"
#include "driver/Private.h"
#include "lib/Memory.h"
#include "lib/String16.h"
#include "platform/Globals.h"
#include "platform/Pool.h"
#include "settings/Availability.h"
#include "settings/SetupDefaults.h"
#include "settings/SetupStore.h"
#include "setup/BrowserSettings.h"
#include "setup/CallbackQuestions.h"
#include "setup/ConfigHeader.h"
#include "setup/CoreCountOptions.h"
#include "setup/EcoMode.h"
#include "setup/PlatformOverlay.h"
#include "uefi/Ifr.h"

namespace {

KRX_SETUP_DATA *WorkingCopy(IN KRX_SETUP_PRIVATE *Private) {
  return reinterpret_cast<KRX_SETUP_DATA *>(Private->SetupBuffer);
}

// Refills the working copy from the stored variable and sets Width to the width to convert:
// the stored size (at most 1020). A value longer than the record is read through a staging
// buffer and its first 1020 bytes taken, as every other reader of the variable does, so the
// browser shows the user's settings rather than defaults that a save would store over them.
// Where there is no KRX_SETUP the store's read finds the record in the backup, as every
// reader does; only where there is neither is the working copy served as the defaults with
// derived fields recomputed (width 1020). A stored value that cannot be read fails the
// refill, so that no save lays the defaults over it. Returns EFI_SUCCESS, or the status of
// the failing read (EFI_VOLUME_CORRUPTED when the value is not found once a read has seen it).
EFI_STATUS RefillWorkingCopy(IN KRX_SETUP_PRIVATE *Private, OUT UINTN *Width) {
  UINTN Size = KRX_SETUP_DATA_SIZE;
  EFI_STATUS Status = GetSetupVariable(&Size, Private->SetupBuffer);
  *Width = Size < KRX_SETUP_DATA_SIZE ? Size : KRX_SETUP_DATA_SIZE;
  if (Status == EFI_NOT_FOUND || Status == EFI_BUFFER_TOO_SMALL) {
    const BOOLEAN Absent = Status == EFI_NOT_FOUND;
    *Width = KRX_SETUP_DATA_SIZE;
    Status = LoadSetupVariable(WorkingCopy(Private));
    if (Status != EFI_NOT_FOUND) {
      return Status;
    }
    if (!Absent) {
      return EFI_VOLUME_CORRUPTED;
    }
    LoadSetupDefaults(WorkingCopy(Private));
    ApplyAvailability(WorkingCopy(Private));
    return EFI_SUCCESS;
  }
  return Status;
}

// TRUE when a request names block elements or other elements after its header, so that it
// is converted as it stands.
BOOLEAN RequestHasElements(IN const CHAR16 *Request) {
  if (StrFind16(Request, u"OFFSET") != NULL) {
    return TRUE;
  }
  const CHAR16 *Path = StrFind16(Request, u"PATH");
  return Path != NULL && StrFind16(Path, u"&") != NULL;
}

}  // namespace

EFI_STATUS EFIAPI ExtractConfig(IN CONST EFI_HII_CONFIG_ACCESS_PROTOCOL *This,
                                IN CONST EFI_STRING Request, OUT EFI_STRING *Progress,
                                OUT EFI_STRING *Results) {
  if (This == NULL || Progress == NULL || Results == NULL) {
    return EFI_INVALID_PARAMETER;
  }
  KRX_SETUP_PRIVATE *Private = PrivateFromConfigAccess(This);
  *Progress = Request;
  UINTN Width = 0;
  EFI_STATUS Status = RefillWorkingCopy(Private, &Width);
  if (EFI_ERROR(Status)) {
    return Status;
  }

  CHAR16 *Built = NULL;
  if (Request == NULL) {
    CHAR16 *Header = BuildSettingsConfigHdr(&KRX_SETUP_VARIABLE_GUID, Private->DriverHandle);
    if (Header == NULL) {
      return EFI_OUT_OF_RESOURCES;
    }
    Built = BuildWholeRecordRequest(Header, Width);
    FreePool(Header);
    if (Built == NULL) {
      return EFI_OUT_OF_RESOURCES;
    }
  } else if (!MatchesSettingsConfigHdr(Request, &KRX_SETUP_VARIABLE_GUID)) {
    return EFI_NOT_FOUND;
  } else if (!RequestHasElements(Request)) {
    Built = BuildWholeRecordRequest(Request, Width);
    if (Built == NULL) {
      return EFI_OUT_OF_RESOURCES;
    }
  }

  const BOOLEAN BuiltFromHeader = Request != NULL && Built != NULL;
  Status = Private->HiiConfigRouting->BlockToConfig(Private->HiiConfigRouting,
                                                    Built != NULL ? Built : Request,
                                                    Private->SetupBuffer, Width, Results, Progress);
  FreePool(Built);

  // Progress points into the caller's request: its end once all of it is answered; on a
  // failure the "&" before the failing element, or its start when the failure lies in the
  // elements built behind a bare header.
  if (Request == NULL) {
    *Progress = NULL;
  } else if (BuiltFromHeader && EFI_ERROR(Status)) {
    *Progress = Request;
  } else if (!EFI_ERROR(Status) && StrFind16(Request, u"OFFSET") == NULL) {
    *Progress = Request + StrLen16(Request);
  }
  return Status;
}

namespace {

// The record a save starts from: the stored value, all of it. A missing or short one is
// completed from the defaults with derived fields computed, as a start would store it.
EFI_STATUS ReadSaveBase(OUT STORED_SETUP *Stored) {
  EFI_STATUS Status = ReadStoredSetup(Stored);
  if (EFI_ERROR(Status) && Status != EFI_NOT_FOUND) {
    return Status;
  }
  if (Stored->Size < KRX_SETUP_DATA_SIZE) {
    CopyFreshRecordBytes(Stored->Data, Stored->Size, KRX_SETUP_DATA_SIZE);
  }
  return EFI_SUCCESS;
}

// The ECO-mode callback keeps the top byte of EcoModeCapability in step with EcoMode in the
// browser's copy, but the browser hands back only its questions' bytes: a save that changes
// EcoMode and not that byte brings the byte along.
VOID FollowEcoMode(IN OUT KRX_SETUP_DATA *Saved, IN UINT8 EcoModeBefore, IN UINT32 TopByteBefore) {
  if (Saved->EcoMode != EcoModeBefore && Saved->EcoModeCapability >> 24 == TopByteBefore) {
    ApplyEcoModeCapability(Saved);
  }
}

}  // namespace

EFI_STATUS EFIAPI RouteConfig(IN CONST EFI_HII_CONFIG_ACCESS_PROTOCOL *This,
                              IN CONST EFI_STRING Configuration, OUT EFI_STRING *Progress) {
  if (This == NULL || Configuration == NULL || Progress == NULL) {
    return EFI_INVALID_PARAMETER;
  }
  KRX_SETUP_PRIVATE *Private = PrivateFromConfigAccess(This);
  *Progress = Configuration;
  if (!MatchesSettingsConfigHdr(Configuration, &KRX_SETUP_VARIABLE_GUID)) {
    return EFI_NOT_FOUND;
  }

  // The response changes the bytes it addresses over the record as stored; a rejected one
  // changes nothing.
  STORED_SETUP Stored;
  EFI_STATUS Status = ReadSaveBase(&Stored);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  KRX_SETUP_DATA *Saved = reinterpret_cast<KRX_SETUP_DATA *>(Stored.Data);
  const UINT8 EcoModeBefore = Saved->EcoMode;
  const UINT32 TopByteBefore = Saved->EcoModeCapability >> 24;
  UINTN BlockSize = KRX_SETUP_DATA_SIZE;
  Status = Private->HiiConfigRouting->ConfigToBlock(Private->HiiConfigRouting, Configuration,
                                                    Stored.Data, &BlockSize, Progress);
  if (!EFI_ERROR(Status)) {
    FollowEcoMode(Saved, EcoModeBefore, TopByteBefore);
    Status = WriteStoredSetup(&Stored);
  }
  if (Status == EFI_SUCCESS) {
    CopyMem(Private->SetupBuffer, Stored.Data, KRX_SETUP_DATA_SIZE);
  }
  FreePool(Stored.Data);
  if (Status != EFI_SUCCESS) {
    return Status;
  }

  // The overlay reaches the tokens only; the stored variable keeps the user's values. The
  // pass is recorded, so that the next start does not repeat it.
  ApplyPlatformOverlay(WorkingCopy(Private));
  PassSettingsToTokens(WorkingCopy(Private), FALSE);
  return EFI_SUCCESS;
}

namespace {

BOOLEAN IsEcoModeQuestion(IN EFI_QUESTION_ID QuestionId) {
  return QuestionId == KRX_QUESTION_ID_ECO_MODE_FULL ||
         QuestionId == KRX_QUESTION_ID_ECO_MODE_SHORT;
}

// The VDDIO and ECO-mode questions recompute derived fields on restore-defaults only while
// the stored record has VDDIO control and an ECO mode set.
BOOLEAN IsGuardedDefaultsQuestion(IN EFI_QUESTION_ID QuestionId) {
  return QuestionId >= KRX_QUESTION_ID_VDDIO_CONTROL &&
         QuestionId <= KRX_QUESTION_ID_ECO_MODE_SHORT;
}

// The standard-defaults action on the working copy. A stored record that cannot be read
// counts as one with neither VDDIO control nor ECO mode set.
EFI_STATUS LoadStandardDefaults(IN OUT KRX_SETUP_DATA *Record, IN EFI_QUESTION_ID QuestionId) {
  KRX_SETUP_DATA Stored;
  ZeroMem(&Stored, sizeof Stored);
  LoadSetupVariable(&Stored);
  LoadSetupDefaults(Record);
  if (IsGuardedDefaultsQuestion(QuestionId) &&
      (Stored.VddioVoltageCtl == 0 || Stored.EcoMode == 0)) {
    return EFI_SUCCESS;
  }
  return ApplyAvailability(Record);
}

// The default actions are DEFAULT_STANDARD and the other default stores above it.
BOOLEAN IsDefaultAction(IN EFI_BROWSER_ACTION Action) {
  return Action >= EFI_BROWSER_ACTION_DEFAULT_STANDARD;
}

// A default action answers with the question's default in Value; the browser takes that
// value, not the record it was handed meanwhile.
VOID AnswerDefault(IN const KRX_SETUP_DATA *Record, IN const CALLBACK_QUESTION *Question,
                   OUT EFI_IFR_TYPE_VALUE *Value) {
  // One 64-bit store, so that the bytes above the field's width are zero.
  Value->u64 = ReadRecordField(Record, Question->Field);
}

}  // namespace

EFI_STATUS EFIAPI Callback(IN CONST EFI_HII_CONFIG_ACCESS_PROTOCOL *This,
                           IN EFI_BROWSER_ACTION Action, IN EFI_QUESTION_ID QuestionId,
                           IN UINT8 Type, IN OUT EFI_IFR_TYPE_VALUE *Value,
                           OUT EFI_BROWSER_ACTION_REQUEST *ActionRequest) {
  if (This == NULL) {
    return EFI_INVALID_PARAMETER;
  }
  KRX_SETUP_PRIVATE *Private = PrivateFromConfigAccess(This);
  if (Action == EFI_BROWSER_ACTION_FORM_OPEN) {
    if (!gFormOpenListsBuilt) {
      BuildCoreControlOptions(Private);
      BuildCcdControlOptions(Private);
      gFormOpenListsBuilt = TRUE;
    }
    return EFI_SUCCESS;
  }
  if (Action == EFI_BROWSER_ACTION_FORM_CLOSE) {
    return EFI_SUCCESS;
  }

  if (Value == NULL || ActionRequest == NULL ||
      (Type == EFI_IFR_TYPE_STRING && Value->string == 0)) {
    return EFI_INVALID_PARAMETER;
  }
  // Only the standard defaults of the callback questions are the driver's to give; for the
  // rest the browser takes the form's own default.
  const CALLBACK_QUESTION *Question = FindCallbackQuestion(QuestionId);
  if (IsDefaultAction(Action) &&
      (Action != EFI_BROWSER_ACTION_DEFAULT_STANDARD || Question == NULL)) {
    return EFI_UNSUPPORTED;
  }
  KRX_SETUP_DATA *Record = WorkingCopy(Private);
  if (!ReadBrowserSettings(Record)) {
    return EFI_NOT_FOUND;
  }
  if ((Action == EFI_BROWSER_ACTION_CHANGING || Action == EFI_BROWSER_ACTION_CHANGED) &&
      IsEcoModeQuestion(QuestionId)) {
    ApplyEcoModeRules(Record);
  } else if (Action == EFI_BROWSER_ACTION_DEFAULT_STANDARD) {
    const EFI_STATUS Status = LoadStandardDefaults(Record, QuestionId);
    if (EFI_ERROR(Status)) {
      return Status;
    }
    AnswerDefault(Record, Question, Value);
  }
  WriteBrowserSettings(Record);
  return EFI_SUCCESS;
}
