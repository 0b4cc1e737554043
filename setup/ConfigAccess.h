// The configuration-access handlers the setup browser calls: EFI_HII_CONFIG_ACCESS_PROTOCOL
// members of the driver's private record.
#pragma once

#include "setup/CallbackQuestions.h"
#include "uefi/Hii.h"

// Refills the working copy from KRX_SETUP (or, when there is no variable, from the defaults
// and the availability pass) and converts the requested part into Results, which the caller
// releases. Request may be NULL (the whole record), a bare settings-store header (the whole
// record), or a header with block elements (passed on unchanged).
// Returns the status of BlockToConfig; EFI_INVALID_PARAMETER for a NULL This, Progress or
// Results; the status of a failing read of a stored value (EFI_VOLUME_CORRUPTED when the
// store answers inconsistently), so that the browser saves no defaults over it;
// EFI_NOT_FOUND for a request to another store; EFI_OUT_OF_RESOURCES.
EFI_STATUS EFIAPI ExtractConfig(IN CONST EFI_HII_CONFIG_ACCESS_PROTOCOL *This,
                                IN CONST EFI_STRING Request, OUT EFI_STRING *Progress,
                                OUT EFI_STRING *Results);

// Lays Configuration over the record as stored, so that only the bytes it addresses change
// (a missing or short stored value is first completed as a start would store it; a longer
// one keeps its tail), and stores the result in KRX_SETUP. A save that changes EcoMode
// brings the top byte of EcoModeCapability with it. The saved record becomes the working
// copy; the platform values are laid over the working copy only and the configuration
// tokens written from it.
// Returns EFI_SUCCESS once the variable is stored (whatever the token pass reports);
// EFI_INVALID_PARAMETER for a NULL This, Configuration or Progress; EFI_NOT_FOUND for
// another store; or the status of a failing read of the stored value (ReadStoredSetup),
// ConfigToBlock or WriteStoredSetup (KRX_SETUP then holds what it held before).
EFI_STATUS EFIAPI RouteConfig(IN CONST EFI_HII_CONFIG_ACCESS_PROTOCOL *This,
                              IN CONST EFI_STRING Configuration, OUT EFI_STRING *Progress);

// FORM_OPEN builds the option lists once per boot; CHANGING and CHANGED of the ECO-mode
// questions apply the ECO-mode rules to the browser's copy; DEFAULT_STANDARD of a callback
// question loads the defaults into it and answers the question's default in Value.
// ActionRequest is never written.
// Returns EFI_SUCCESS; EFI_UNSUPPORTED for any other default action or question, so that
// the browser takes the form's default; EFI_INVALID_PARAMETER for a NULL This, Value or
// ActionRequest, or a string value with string id 0; EFI_NOT_FOUND when the browser's copy
// cannot be read; or the failing status of the availability pass on DEFAULT_STANDARD.
EFI_STATUS EFIAPI Callback(IN CONST EFI_HII_CONFIG_ACCESS_PROTOCOL *This,
                           IN EFI_BROWSER_ACTION Action, IN EFI_QUESTION_ID QuestionId,
                           IN UINT8 Type, IN OUT EFI_IFR_TYPE_VALUE *Value,
                           OUT EFI_BROWSER_ACTION_REQUEST *ActionRequest);
