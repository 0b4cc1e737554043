// Identity of the driver's form set and the ids its run-time parts refer to: the form-set
// GUID, the settings varstore id, the core-count form with its run-time questions and its
// label pairs.
#pragma once

#include "uefi/Ifr.h"

// The form-set GUID; it is also the package-list GUID and the vendor GUID of the driver
// handle's device path.
inline constexpr EFI_GUID KRX_SETUP_FORMSET_GUID = {
    0xE39AC631, 0x48ED, 0x445E, {0x90, 0x42, 0x55, 0xB3, 0x4F, 0x40, 0x58, 0x43}};

// The varstore of the form set that holds KRX_SETUP.
inline constexpr EFI_VARSTORE_ID KRX_SETUP_VARSTORE_ID = 0xF000;

// "CPU Core Count Control": the form that receives the run-time CCD and core questions.
inline constexpr EFI_FORM_ID KRX_CORE_COUNT_FORM_ID = 25;

// Question ids of the two run-time questions of that form; no question of the form package
// uses them.
inline constexpr EFI_QUESTION_ID KRX_QUESTION_ID_CCD_CONTROL = 3001;
inline constexpr EFI_QUESTION_ID KRX_QUESTION_ID_CORE_CONTROL = 3002;

// Label pairs of the core-count form, in the order they stand there.
inline constexpr UINT16 KRX_LABEL_CCD_CONTROL_START = 8201;
inline constexpr UINT16 KRX_LABEL_CCD_CONTROL_END = 8202;
inline constexpr UINT16 KRX_LABEL_CORE_CONTROL_START = 8199;
inline constexpr UINT16 KRX_LABEL_CORE_CONTROL_END = 8200;
