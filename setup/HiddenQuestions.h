// The hidden questions of form 38: one-byte numerics that expose bytes of KRX_SETUP_DATA
// (the visibility bytes and GlidemarkCoreCount) to the page's conditions by question id.
// The browser never shows them. The fixed pairs below are the page's published ids, whose
// question id does not follow from the byte; any other visibility byte a condition reads is
// exposed by the id its offset gives (DerivedHiddenQuestionId). The full list, in package
// order, is HIDDEN_QUESTIONS of setup/HiddenQuestionList.h.
#pragma once

#include "setup/FormSetIds.h"
#include "setup/PageCatalogueTypes.h"

namespace krxpage {

inline constexpr KRX_HIDDEN_QUESTION FIXED_HIDDEN_QUESTIONS[] = {
    {250, KRX_OFFSET_OF(NpsCtrlVisible)},
    {251, KRX_OFFSET_OF(GameModeCtrlVisible)},
    {252, KRX_OFFSET_OF(VddgIodVisible)},
    {253, KRX_OFFSET_OF(GnbFclkOcFlagVisible)},
    {254, KRX_OFFSET_OF(SocOverclockingVoltageVisible)},
    {255, KRX_OFFSET_OF(GpuBoostClockVisible)},
    {256, KRX_OFFSET_OF(CpuBoostClockVisible)},
    {257, KRX_OFFSET_OF(NbiocHTCVisible)},
    {258, KRX_OFFSET_OF(NbiocHTCCtlVisible)},
    {259, KRX_OFFSET_OF(GfxFMaxFreqVisible)},
    {260, KRX_OFFSET_OF(FMaxFreqVisible)},
    {261, KRX_OFFSET_OF(GlidemarkVisible)},
    {262, KRX_OFFSET_OF(NbioVNTScalarVisible)},
    {263, KRX_OFFSET_OF(NbioVNTScalarCtlVisible)},
    {264, KRX_OFFSET_OF(NbioEDCSOCLimitVisible)},
    {265, KRX_OFFSET_OF(NbioTDCSOCLimitVisible)},
    {266, KRX_OFFSET_OF(NbioEDCVDDLimitVisible)},
    {267, KRX_OFFSET_OF(NbioTDCVDDLimitVisible)},
    {268, KRX_OFFSET_OF(NbioSocketPPTLimitVisible)},
    {269, KRX_OFFSET_OF(NbioVNTAdvancedCtlVisible)},
    {270, KRX_OFFSET_OF(NbioVNTCtlVisible)},
    {271, KRX_OFFSET_OF(EcoModeShortListVisible)},
    {272, KRX_OFFSET_OF(EcoModeVisible)},
    {273, KRX_OFFSET_OF(EcoModeFullListVisible)},
    {274, KRX_OFFSET_OF(MemCtrllerRttParkDdr4Visible)},
    {275, KRX_OFFSET_OF(MemCtrllerRttWrDdr4Visible)},
    {276, KRX_OFFSET_OF(MemCtrllerRttNomDdr4Visible)},
    {277, KRX_OFFSET_OF(MemDataBusConfigCtlDdr4Visible)},
    {278, KRX_OFFSET_OF(MemCadBusCkeDrvStrenDdr4Visible)},
    {279, KRX_OFFSET_OF(MemCadBusCsOdtDrvStrenDdr4Visible)},
    {280, KRX_OFFSET_OF(MemCadBusAddrCmdDrvStrenDdr4Visible)},
    {281, KRX_OFFSET_OF(MemCadBusClkDrvStrenDdr4Visible)},
    {282, KRX_OFFSET_OF(MemCadBusDrvStrenCtlDdr4Visible)},
    {283, KRX_OFFSET_OF(MemCkeSetupDdr4Visible)},
    {284, KRX_OFFSET_OF(MemCsOdtSetupDdr4Visible)},
    {285, KRX_OFFSET_OF(MemAddrCmdSetupDdr4Visible)},
    {286, KRX_OFFSET_OF(MemCadBusTimingCtlDdr4Visible)},
    {287, KRX_OFFSET_OF(MemCtrllerPwrDnEnDdr4Visible)},
    {288, KRX_OFFSET_OF(MemGearDownModeDdr4Visible)},
    {289, KRX_OFFSET_OF(MemCtrller2TModeDdr4Visible)},
    {290, KRX_OFFSET_OF(DramPowerOptionsFormVisible)},
    {291, KRX_OFFSET_OF(MemCtrllerProcOdtDdr4Visible)},
    {292, KRX_OFFSET_OF(MemTimingTrdrdDdDdr4Visible)},
    {293, KRX_OFFSET_OF(MemTimingTrdrdSdDdr4Visible)},
    {294, KRX_OFFSET_OF(MemTimingTrdrdScDdr4Visible)},
    {295, KRX_OFFSET_OF(MemTimingTwrwrDdDdr4Visible)},
    {296, KRX_OFFSET_OF(MemTimingTwrwrSdDdr4Visible)},
    {297, KRX_OFFSET_OF(MemTimingTwrwrScDdr4Visible)},
    {298, KRX_OFFSET_OF(MemTimingTwrrdDdr4Visible)},
    {299, KRX_OFFSET_OF(MemTimingTrdwrDdr4Visible)},
    {300, KRX_OFFSET_OF(MemTimingTckeDdr4Visible)},
    {301, KRX_OFFSET_OF(MemTimingTrtpDdr4Visible)},
    {302, KRX_OFFSET_OF(MemTimingTcwlDdr4Visible)},
    {303, KRX_OFFSET_OF(MemTimingTrfc4Ddr4Visible)},
    {304, KRX_OFFSET_OF(MemTimingTrfc4CtrlDdr4Visible)},
    {305, KRX_OFFSET_OF(MemTimingTrfc2Ddr4Visible)},
    {306, KRX_OFFSET_OF(MemTimingTrfc2CtrlDdr4Visible)},
    {307, KRX_OFFSET_OF(MemTimingTrfcDdr4Visible)},
    {308, KRX_OFFSET_OF(MemTimingTrfcCtrlDdr4Visible)},
    {309, KRX_OFFSET_OF(MemTimingTwrwrScLDdr4Visible)},
    {310, KRX_OFFSET_OF(MemTimingTwrwrScLCtrlDdr4Visible)},
    {311, KRX_OFFSET_OF(MemTimingTrdrdScLDdr4Visible)},
    {312, KRX_OFFSET_OF(MemTimingTrdrdScLCtrlDdr4Visible)},
    {313, KRX_OFFSET_OF(MemTimingTrcpageDdr4Visible)},
    {314, KRX_OFFSET_OF(MemTimingTrcpageCtrlDdr4Visible)},
    {315, KRX_OFFSET_OF(MemTimingTwrDdr4Visible)},
    {316, KRX_OFFSET_OF(MemTimingTwrCtrlDdr4Visible)},
    {317, KRX_OFFSET_OF(MemTimingTwtrLDdr4Visible)},
    {318, KRX_OFFSET_OF(MemTimingTwtrSDdr4Visible)},
    {319, KRX_OFFSET_OF(MemTimingTfawDdr4Visible)},
    {320, KRX_OFFSET_OF(MemTimingTfawCtrlDdr4Visible)},
    {321, KRX_OFFSET_OF(MemTimingTrrdLDdr4Visible)},
    {322, KRX_OFFSET_OF(MemTimingTrrdSDdr4Visible)},
    {323, KRX_OFFSET_OF(MemTimingTrcDdr4Visible)},
    {324, KRX_OFFSET_OF(MemTimingTrcCtrlDdr4Visible)},
    {325, KRX_OFFSET_OF(MemTimingTrasDdr4Visible)},
    {326, KRX_OFFSET_OF(MemTimingTrpDdr4Visible)},
    {327, KRX_OFFSET_OF(MemTimingTrcdwrDdr4Visible)},
    {328, KRX_OFFSET_OF(MemTimingTrcdrdDdr4Visible)},
    {329, KRX_OFFSET_OF(MemTimingTclDdr4Visible)},
    {330, KRX_OFFSET_OF(MemSpeedDdr4Visible)},
    {331, KRX_OFFSET_OF(DramLatencyEnhanceVisible)},
    {332, KRX_OFFSET_OF(MemOverclockDdr4Visible)},
    {333, KRX_OFFSET_OF(FclkFrequencyVisible)},
    {334, KRX_OFFSET_OF(DfQhTlTextVisible)},
    {335, KRX_OFFSET_OF(GlidemarkCoreCount)},
    {336, KRX_OFFSET_OF(PerCoreGlidemarkSignVisible)},
    {337, KRX_OFFSET_OF(AllCoreGlidemarkSignVisible)},
    {338, KRX_OFFSET_OF(DataBusConfigurationFormVisible)},
    {339, KRX_OFFSET_OF(CadBusConfigurationFormVisible)},
    {340, KRX_OFFSET_OF(DramControllerConfigurationFormVisible)},
    {341, KRX_OFFSET_OF(DramTimingConfigurationFormVisible)},
    {342, KRX_OFFSET_OF(CpuSmtCtrlVisible)},
    {343, KRX_OFFSET_OF(DfFormVisible)},
    {344, KRX_OFFSET_OF(DdrFormVisible)},
    {345, KRX_OFFSET_OF(GfxOverclockingVoltageVisible)},
    {346, KRX_OFFSET_OF(GfxOverclockingFreqVisible)},
    {347, KRX_OFFSET_OF(SetupDowncoreFormVisible)},
    {348, KRX_OFFSET_OF(CpuPst0VidVisible)},
    {349, KRX_OFFSET_OF(CpuPst0FreqVisible)},
    {350, KRX_OFFSET_OF(OnboardVoltageControlFormVisible)},
    {351, KRX_OFFSET_OF(VddgFormVisible)},
    {352, KRX_OFFSET_OF(VddpFormVisible)},
    {353, KRX_OFFSET_OF(SocOcFormVisible)},
    {354, KRX_OFFSET_OF(SocVolFormVisible)},
    {355, KRX_OFFSET_OF(LN2ModeCtrlVisible)},
    {356, KRX_OFFSET_OF(VNTFormVisible)},
    {357, KRX_OFFSET_OF(DdrDfFormVisible)},
    {358, KRX_OFFSET_OF(GfxOverclockingFormVisible)},
    {359, KRX_OFFSET_OF(CpuOverclockingFormVisible)},
};
inline constexpr UINTN KRX_FIXED_HIDDEN_QUESTION_COUNT =
    sizeof(FIXED_HIDDEN_QUESTIONS) / sizeof(FIXED_HIDDEN_QUESTIONS[0]);

// A visibility byte without a fixed pair is exposed by question
// KRX_DERIVED_HIDDEN_QUESTION_BASE + its offset in the record. Offsets of the record never
// move (a field is added before ReservedTail), so the id of a byte stays as bytes are added;
// the range lies above every other kind of question id and within UINT16.
inline constexpr EFI_QUESTION_ID KRX_DERIVED_HIDDEN_QUESTION_BASE = 4096;
static_assert(KRX_DERIVED_HIDDEN_QUESTION_BASE > KRX_QUESTION_ID_CCD_CONTROL &&
              KRX_DERIVED_HIDDEN_QUESTION_BASE > KRX_QUESTION_ID_CORE_CONTROL);
static_assert(KRX_DERIVED_HIDDEN_QUESTION_BASE + KRX_SETUP_DATA_SIZE - 1 <= 0xFFFF);

constexpr EFI_QUESTION_ID DerivedHiddenQuestionId(UINT16 VarOffset) {
  return static_cast<EFI_QUESTION_ID>(KRX_DERIVED_HIDDEN_QUESTION_BASE + VarOffset);
}

constexpr bool IsDerivedHiddenQuestionId(EFI_QUESTION_ID Id) {
  return Id >= KRX_DERIVED_HIDDEN_QUESTION_BASE &&
         UINTN{Id} - KRX_DERIVED_HIDDEN_QUESTION_BASE < KRX_SETUP_DATA_SIZE;
}

// The record offset that derived hidden question Id exposes.
constexpr UINT16 DerivedHiddenQuestionOffset(EFI_QUESTION_ID Id) {
  return static_cast<UINT16>(Id - KRX_DERIVED_HIDDEN_QUESTION_BASE);
}

// The id of the fixed pair of the record byte at VarOffset, or 0 (no question has id 0). An
// id rather than a pointer: the sanitizer builds do not fold a pointer's test in a constant.
constexpr EFI_QUESTION_ID FixedHiddenQuestionFor(UINT16 VarOffset) {
  for (const KRX_HIDDEN_QUESTION &Hidden : FIXED_HIDDEN_QUESTIONS) {
    if (Hidden.VarOffset == VarOffset) {
      return Hidden.Id;
    }
  }
  return 0;
}

// TRUE when the record byte at VarOffset is a visibility byte of the field table that no
// fixed pair exposes: its hidden question is derived.
constexpr bool HasDerivedHiddenQuestion(UINT16 VarOffset) {
  const UINTN Index = SetupFieldIndexAt(MakeField(VarOffset, 1));
  return Index < SETUP_FIELD_COUNT && SETUP_FIELD_TABLE[Index].Kind == SETUP_FIELD_VISIBILITY &&
         FixedHiddenQuestionFor(VarOffset) == 0;
}

// Shape of every hidden question: one byte, unsigned decimal, 0..255, step 0, no default.
inline constexpr UINT8 KRX_HIDDEN_QUESTION_FLAGS =
    EFI_IFR_NUMERIC_SIZE_1 | EFI_IFR_DISPLAY_UINT_DEC;
// The top of an unsigned byte, so no value that the exposed byte can hold falls outside the
// question's range. The gates need only 0 and 1, but all hidden questions share this one shape,
// the core count included.
inline constexpr UINT8 KRX_HIDDEN_QUESTION_MAXIMUM = 255;

// Referenced only when a condition names a byte that is neither in a fixed pair nor a
// visibility byte; it has no definition, so such a catalogue row fails to compile.
EFI_QUESTION_ID ByteHasNoHiddenQuestion(UINT16 VarOffset);

// The hidden question that exposes the record byte at VarOffset: its fixed pair, or the id
// its offset gives.
constexpr EFI_QUESTION_ID HiddenQuestionFor(UINT16 VarOffset) {
  if (const EFI_QUESTION_ID Fixed = FixedHiddenQuestionFor(VarOffset); Fixed != 0) {
    return Fixed;
  }
  if (HasDerivedHiddenQuestion(VarOffset)) {
    return DerivedHiddenQuestionId(VarOffset);
  }
  return ByteHasNoHiddenQuestion(VarOffset);
}

// The term "visibility byte Name = 1": tests the hidden question of that byte.
#define KRX_VISIBLE(Name) \
  ::krxpage::QuestionIs(::krxpage::HiddenQuestionFor(KRX_OFFSET_OF(Name)), 1)

// The hidden question of GlidemarkCoreCount, which the per-core rows compare with.
inline constexpr EFI_QUESTION_ID KRX_GLIDEMARK_CORE_COUNT_QUESTION =
    HiddenQuestionFor(KRX_OFFSET_OF(GlidemarkCoreCount));
// Pins the id that the search yields. The constant follows the table, so renumbering the row of
// GlidemarkCoreCount would otherwise silently move the id that the per-core rows compare with;
// here it breaks the build instead.
static_assert(KRX_GLIDEMARK_CORE_COUNT_QUESTION == 335);

}  // namespace krxpage
