/*
 * Ties question ids to the record fields they store through a fixed table searched front to back;
 * Callback refuses standard defaults on a miss and reads the default from the field on a hit.
 */
#include "setup/CallbackQuestions.h"

#include "setup/ConfigAccess.h"

constexpr CALLBACK_QUESTION CALLBACK_QUESTIONS[5] = {
    {KRX_QUESTION_ID_VDDIO_CONTROL, KRX_FIELD_OF(VddioVoltageCtl)},
    {KRX_QUESTION_ID_VDDIO_VALUE, KRX_FIELD_OF(VddioAdjustValue)},
    {KRX_QUESTION_ID_VTT_CONTROL, KRX_FIELD_OF(VttVoltageCtl)},
    {KRX_QUESTION_ID_ECO_MODE_FULL, KRX_FIELD_OF(EcoMode)},
    {KRX_QUESTION_ID_ECO_MODE_SHORT, KRX_FIELD_OF(EcoMode)},
};

const CALLBACK_QUESTION *FindCallbackQuestion(IN EFI_QUESTION_ID QuestionId) {
  for (const CALLBACK_QUESTION &Question : CALLBACK_QUESTIONS) {
    if (Question.QuestionId == QuestionId) {
      return &Question;
    }
  }
  return NULL;
}
