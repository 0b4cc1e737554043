// The questions that report to Callback (their catalogue entries carry the callback flag),
// with the field of KRX_SETUP_DATA each one stores.
#pragma once

#include "settings/RecordField.h"
#include "uefi/Hii.h"

// The questions the handlers treat specially: VDDIO control and value, and the two ECO-mode
// lists (both store EcoMode).
inline constexpr EFI_QUESTION_ID KRX_QUESTION_ID_VDDIO_CONTROL = 2001;
inline constexpr EFI_QUESTION_ID KRX_QUESTION_ID_VDDIO_VALUE = 2002;
inline constexpr EFI_QUESTION_ID KRX_QUESTION_ID_ECO_MODE_FULL = 2003;
inline constexpr EFI_QUESTION_ID KRX_QUESTION_ID_ECO_MODE_SHORT = 2004;
// VTT control, also a callback question beside the VDDIO and ECO-mode ones.
inline constexpr EFI_QUESTION_ID KRX_QUESTION_ID_VTT_CONTROL = 18;

struct CALLBACK_QUESTION {
  EFI_QUESTION_ID QuestionId;
  KRX_FIELD Field;
};

extern const CALLBACK_QUESTION CALLBACK_QUESTIONS[5];

// The entry of QuestionId, or NULL when the question does not report to Callback.
const CALLBACK_QUESTION *FindCallbackQuestion(IN EFI_QUESTION_ID QuestionId);
