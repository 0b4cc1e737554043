#include "setup/CoreCountOptions.h"

#include "cpu/ClassSets.h"
#include "settings/SetupStore.h"
#include "setup/FormSetIds.h"
#include "setup/FormUpdate.h"
#include "setup/OpcodeBuffer.h"

constexpr CORE_COUNT_OPTION CORE_COUNT_AUTO_OPTION = {9, 0};  // "Auto"

// The row position is not the stored value: the fifth row stores 6.
constexpr CORE_COUNT_OPTION CCD_OPTIONS[5] = {
    {30, 1},  // "1 CCD"
    {26, 2},  // "2 CCDs"
    {27, 3},  // "3 CCDs"
    {28, 4},  // "4 CCDs"
    {29, 6},  // "6 CCDs"
};

// Together with the two-complex table the values 1 to 10 each occur once, so a stored value also
// tells the split: TWO is 3 as 2 + 0 but 2 as 1 + 1.
constexpr CORE_COUNT_OPTION ONE_COMPLEX_CORE_OPTIONS[7] = {
    {33, 1},   // "ONE (1 + 0)"
    {35, 3},   // "TWO (2 + 0)"
    {36, 4},   // "THREE (3 + 0)"
    {38, 6},   // "FOUR (4 + 0)"
    {39, 8},   // "FIVE (5 + 0)"
    {41, 9},   // "SIX (6 + 0)"
    {42, 10},  // "SEVEN (7 + 0)"
};

constexpr CORE_COUNT_OPTION TWO_COMPLEX_CORE_OPTIONS[3] = {
    {34, 2},  // "TWO (1 + 1)"
    {37, 5},  // "FOUR (2 + 2)"
    {40, 7},  // "SIX (3 + 3)"
};

constexpr CORE_COUNT_QUESTION CCD_CONTROL_QUESTION = {KRX_LABEL_CCD_CONTROL_START,
                                                      KRX_LABEL_CCD_CONTROL_END,
                                                      KRX_QUESTION_ID_CCD_CONTROL,
                                                      offsetof(KRX_SETUP_DATA, CpuCcdCtrl),
                                                      24,
                                                      25};  // "CCD Control"

constexpr CORE_COUNT_QUESTION CORE_CONTROL_QUESTION = {KRX_LABEL_CORE_CONTROL_START,
                                                       KRX_LABEL_CORE_CONTROL_END,
                                                       KRX_QUESTION_ID_CORE_CONTROL,
                                                       offsetof(KRX_SETUP_DATA, CpuCoreCtrl),
                                                       31,
                                                       32};  // "Core control"

namespace {

template <UINTN N>
constexpr UINTN CountOf(const CORE_COUNT_OPTION (&)[N]) {
  return N;
}

// The three buffers of one run-time question.
struct QUESTION_BUFFERS {
  OpcodeBuffer *Start;
  OpcodeBuffer *End;
  OpcodeBuffer *Options;
};

// After a creation that failed partway, some of the members passed on here are NULL.
VOID ReleaseQuestionBuffers(IN OUT QUESTION_BUFFERS *Buffers) {
  FreeOpcodeBuffer(Buffers->Start);
  FreeOpcodeBuffer(Buffers->End);
  FreeOpcodeBuffer(Buffers->Options);
}

// The start and end buffers with their labels, and the options buffer with "Auto".
// EFI_OUT_OF_RESOURCES releases whatever was built.
EFI_STATUS CreateQuestionBuffers(IN const CORE_COUNT_QUESTION &Question,
                                 OUT QUESTION_BUFFERS *Buffers) {
  // All three members are assigned before the test, because the caller's struct is uninitialized
  // and the release reads every one.
  Buffers->Start = NewOpcodeBuffer();
  Buffers->End = NewOpcodeBuffer();
  Buffers->Options = NewOpcodeBuffer();
  if (Buffers->Start == NULL || Buffers->End == NULL || Buffers->Options == NULL) {
    ReleaseQuestionBuffers(Buffers);
    return EFI_OUT_OF_RESOURCES;
  }
  AddLabelOpcode(Buffers->Start, Question.StartLabel);
  AddLabelOpcode(Buffers->End, Question.EndLabel);
  // Added first so that "Auto" leads the list; it alone carries the default flag.
  AddOneOfOptionOpcode(Buffers->Options, CORE_COUNT_AUTO_OPTION.StringId, EFI_IFR_OPTION_DEFAULT,
                       CORE_COUNT_AUTO_OPTION.Value);
  return EFI_SUCCESS;
}

VOID AddOption(IN OUT QUESTION_BUFFERS *Buffers, IN const CORE_COUNT_OPTION &Option) {
  AddOneOfOptionOpcode(Buffers->Options, Option.StringId, 0, Option.Value);
}

// Adds the one-of with its options to the start buffer, splices it into the form and
// releases the buffers. Any opcode that could not be added fails the start or end buffer,
// and nothing is spliced then.
EFI_STATUS PublishQuestion(IN EFI_HII_HANDLE HiiHandle, IN const CORE_COUNT_QUESTION &Question,
                           IN OUT QUESTION_BUFFERS *Buffers) {
  // The option list must be complete by now, and the label must already be in Start: the merge
  // takes the first opcode of Start as the label to look for.
  AddOneOfOpcode(Buffers->Start, Question.QuestionId, Question.VarOffset, Question.Prompt,
                 Question.Help, Buffers->Options);
  const EFI_STATUS Status = Buffers->Start->Failed || Buffers->End->Failed
                                ? EFI_OUT_OF_RESOURCES
                                : UpdateFormBetweenLabels(HiiHandle, Buffers->Start, Buffers->End);
  ReleaseQuestionBuffers(Buffers);
  return Status;
}

}  // namespace

EFI_STATUS BuildCoreControlOptions(IN KRX_SETUP_PRIVATE *Private) {
  // The load fills the whole record whenever it succeeds, and nothing reads it otherwise.
  KRX_SETUP_DATA Stored;
  EFI_STATUS Status = LoadSetupVariable(&Stored);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  QUESTION_BUFFERS Buffers;
  Status = CreateQuestionBuffers(CORE_CONTROL_QUESTION, &Buffers);
  if (EFI_ERROR(Status)) {
    return Status;
  }

  const UINTN Count = Stored.CoresPerComplex;
  if (Stored.ComplexesPerCcd == 1) {
    const UINTN First = (Stored.ProcessorClass & CORE_LIST_FROM_TWO_CLASSES) != 0 ? 2 : 1;
    const BOOLEAN EvenOnly = (Stored.ProcessorClass & EVEN_CORE_LIST_CLASSES) != 0;
    for (UINTN Entry = First; Entry < Count && Entry <= CountOf(ONE_COMPLEX_CORE_OPTIONS);
         Entry++) {
      if (EvenOnly && Entry >= 3 && Entry % 2 == 1) {
        continue;
      }
      AddOption(&Buffers, ONE_COMPLEX_CORE_OPTIONS[Entry - 1]);
    }
  } else {
    const UINTN Half = Count / 2;
    for (UINTN Entry = 1; Entry < Half && Entry <= CountOf(TWO_COMPLEX_CORE_OPTIONS); Entry++) {
      AddOption(&Buffers, TWO_COMPLEX_CORE_OPTIONS[Entry - 1]);
    }
  }
  return PublishQuestion(Private->HiiHandle, CORE_CONTROL_QUESTION, &Buffers);
}

EFI_STATUS BuildCcdControlOptions(IN KRX_SETUP_PRIVATE *Private) {
  // The load fills the whole record whenever it succeeds, and nothing reads it otherwise.
  KRX_SETUP_DATA Stored;
  EFI_STATUS Status = LoadSetupVariable(&Stored);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if (Stored.CcdCount <= 1) {
    return EFI_SUCCESS;
  }
  QUESTION_BUFFERS Buffers;
  Status = CreateQuestionBuffers(CCD_CONTROL_QUESTION, &Buffers);
  if (EFI_ERROR(Status)) {
    return Status;
  }

  // Eight CCDs offer the same choices as six.
  const UINTN Count = Stored.CcdCount == 8 ? 6 : Stored.CcdCount;
  for (UINTN Entry = 1; Entry < Count && Entry <= CountOf(CCD_OPTIONS); Entry++) {
    AddOption(&Buffers, CCD_OPTIONS[Entry - 1]);
  }
  return PublishQuestion(Private->HiiHandle, CCD_CONTROL_QUESTION, &Buffers);
}
