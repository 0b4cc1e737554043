// The "CCD Control" and "Core control" questions, built when the page first opens: their
// choices depend on the CCD, complex and core counts that the start stored in KRX_SETUP.
#pragma once

#include "driver/Private.h"
#include "setup/FormSetIds.h"
#include "uefi/Ifr.h"

// One choice of a run-time question: its text and the value stored for it. Every option
// text's string id is below 256, so that a choice is two bytes.
struct CORE_COUNT_OPTION {
  UINT8 StringId;  // an EFI_STRING_ID
  UINT8 Value;
};

// A run-time one-of question: where it goes and what it stores.
struct CORE_COUNT_QUESTION {
  UINT16 StartLabel;
  UINT16 EndLabel;
  EFI_QUESTION_ID QuestionId;
  UINT16 VarOffset;
  EFI_STRING_ID Prompt;
  EFI_STRING_ID Help;
};

// "Auto", the first choice of both questions and their default.
extern const CORE_COUNT_OPTION CORE_COUNT_AUTO_OPTION;
// CCD choices 1..5.
extern const CORE_COUNT_OPTION CCD_OPTIONS[5];
// Core choices for one core complex per CCD, entries 1..7.
extern const CORE_COUNT_OPTION ONE_COMPLEX_CORE_OPTIONS[7];
// Core choices for two core complexes per CCD, entries 1..3.
extern const CORE_COUNT_OPTION TWO_COMPLEX_CORE_OPTIONS[3];
extern const CORE_COUNT_QUESTION CCD_CONTROL_QUESTION;
extern const CORE_COUNT_QUESTION CORE_CONTROL_QUESTION;

// Builds "Core control" from CoresPerComplex, ComplexesPerCcd and ProcessorClass of the
// stored record and splices it between labels 8199 and 8200 of Private's package list.
// Returns the status of the update; the status of LoadSetupVariable when the stored record
// cannot be read (nothing is built then); EFI_OUT_OF_RESOURCES.
EFI_STATUS BuildCoreControlOptions(IN KRX_SETUP_PRIVATE *Private);

// Builds "CCD Control" from CcdCount of the stored record and splices it between labels 8201
// and 8202. A count of 0 or 1 builds nothing and returns EFI_SUCCESS. Other results as for
// BuildCoreControlOptions.
EFI_STATUS BuildCcdControlOptions(IN KRX_SETUP_PRIVATE *Private);
