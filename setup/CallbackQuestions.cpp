#include "setup/CallbackQuestions.h"

#include "setup/ConfigAccess.h"

#define CALLBACK_FIELD(Name) \
  static_cast<UINT16>(offsetof(KRX_SETUP_DATA, Name)), sizeof(KRX_SETUP_DATA::Name)

constexpr CALLBACK_QUESTION CallbackQuestions[5] = {
    {KRX_QUESTION_ID_VDDIO_CONTROL, CALLBACK_FIELD(VddioVoltageCtl)},
    {KRX_QUESTION_ID_VDDIO_VALUE, CALLBACK_FIELD(VddioAdjustValue)},
    {KRX_QUESTION_ID_VTT_CONTROL, CALLBACK_FIELD(VttVoltageCtl)},
    {KRX_QUESTION_ID_ECO_MODE_FULL, CALLBACK_FIELD(EcoMode)},
    {KRX_QUESTION_ID_ECO_MODE_SHORT, CALLBACK_FIELD(EcoMode)},
};

const CALLBACK_QUESTION *FindCallbackQuestion(IN EFI_QUESTION_ID QuestionId) {
  for (const CALLBACK_QUESTION &Question : CallbackQuestions) {
    if (Question.QuestionId == QuestionId) {
      return &Question;
    }
  }
  return NULL;
}
