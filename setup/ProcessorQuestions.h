// The questions of the processor, power and voltage pages: on-board voltages (form 33),
// manual CPU and graphics overclocking (14, 34), the core-count page (25), Glidemark (39),
// Vantorr (16), ECO mode (35), LN2 mode (36), SoC voltage and OC mode (18, 19), VDDP (20),
// VDDG (21), gaming mode (37) and NUMA nodes per socket (38).
//
// Columns: id, prompt, help, field, [display,] flags, options or minimum/maximum/step,
// shown while, grayed out. All values are stored in KRX_SETUP_DATA; a question's default is
// its field's in settings/SetupFields.h.
#pragma once

#include "apply/TokenRows.h"
#include "setup/CallbackQuestions.h"
#include "setup/HiddenQuestions.h"
#include "setup/PageCatalogueTypes.h"
#include "setup/PageOptionLists.h"
#include "setup/PageStrings.h"

namespace krxpage {

// ---- Questions ----
inline constexpr KRX_QUESTION PROCESSOR_QUESTIONS[] = {
    // Form 33, "Onboard Voltage Controls".
    Numeric(16, 578, 579, KRX_FIELD_OF(VddioCurrentValue), DEC, NO_FLAGS, 0, 2000, 0, NO_CONDITION,
            GrayedUnless(QuestionIs(KRX_QUESTION_ID_VDDIO_CONTROL, 15))),
    OneOf(KRX_QUESTION_ID_VDDIO_CONTROL, 573, 576, KRX_FIELD_OF(VddioVoltageCtl), CR,
          Options(VDDIO_CONTROL_OPTIONS)),
    Numeric(KRX_QUESTION_ID_VDDIO_VALUE, 577, 576, KRX_FIELD_OF(VddioAdjustValue), DEC, CR, 0, 127,
            0, HiddenWhile(QuestionIs(KRX_QUESTION_ID_VDDIO_CONTROL, 0))),
    Numeric(17, 583, 584, KRX_FIELD_OF(VttCurrentValue), DEC, NO_FLAGS, 0, 2000, 0, NO_CONDITION,
            GrayedUnless(QuestionIs(KRX_QUESTION_ID_VTT_CONTROL, 15))),
    OneOf(KRX_QUESTION_ID_VTT_CONTROL, 580, 581, KRX_FIELD_OF(VttVoltageCtl), CR,
          Options(DISABLED_ENABLED_OPTIONS)),
    // The page's default is 128 (half of VDDIO); the defaults routine stores 0.
    WithPageDefault(Numeric(19, 582, 581, KRX_FIELD_OF(VttAdjustValue), DEC, R, 1, 255, 0,
                            HiddenWhile(QuestionIs(KRX_QUESTION_ID_VTT_CONTROL, 0))),
                    128),

    // Form 14, "Manual CPU Overclocking".
    Numeric(20, 17, 18, KRX_FIELD_OF(CpuPst0Freq), DEC, R, 0, 4294967295U, 0,
            ShownWhile(KRX_VISIBLE(CpuPst0FreqVisible))),
    Numeric(21, 19, 20, KRX_FIELD_OF(CpuPst0Vid), DEC, R, 0, 1550, 0,
            ShownWhile(KRX_VISIBLE(CpuPst0VidVisible))),

    // Form 34, "Manual iGPU Overclocking".
    Numeric(23, 49, 50, KRX_FIELD_OF(GfxOverclockingFreq), DEC, R, 0, 4294967295U, 0,
            ShownWhile(KRX_VISIBLE(GfxOverclockingFreqVisible))),
    Numeric(24, 51, 52, KRX_FIELD_OF(GfxOverclockingVoltage), DEC, R, 0, 1550, 0,
            ShownWhile(KRX_VISIBLE(GfxOverclockingVoltageVisible))),

    // Form 25, "Accept" (the core-count page).
    OneOf(27, 43, 44, KRX_FIELD_OF(CpuSmtCtrl), R, Options(DISABLE_AUTO_OPTIONS),
          ShownWhile(KRX_VISIBLE(CpuSmtCtrlVisible))),

    // Form 39, "Glidemark"; questions 33 and 34 share one scope, the per-core rows follow.
    OneOf(32, 371, 372, KRX_FIELD_OF(GlidemarkMode), R, Options(GLIDEMARK_MODE_OPTIONS),
          ShownWhile(QuestionIs(225, 2), KRX_VISIBLE(GlidemarkVisible))),
    OneOf(33, 375, 376, KRX_FIELD_OF(AllCoreGlidemarkSign), R, Options(POSITIVE_NEGATIVE_OPTIONS),
          ShownWhile(QuestionIs(225, 2), QuestionIs(32, 1),
                     KRX_VISIBLE(AllCoreGlidemarkSignVisible))),
    Numeric(34, 377, 378, KRX_FIELD_OF(AllCoreGlidemarkMagnitude), DEC, R, 0, 30, 1,
            ShownWhile(QuestionIs(225, 2), QuestionIs(32, 1),
                       KRX_VISIBLE(AllCoreGlidemarkSignVisible))),

    // Form 16, "Vantorr"; the link to the Glidemark page stands between 233 and 235.
    OneOf(225, 352, 353, KRX_FIELD_OF(NbioVNTCtl), R, Options(VANTORR_OPTIONS),
          ShownWhile(KRX_VISIBLE(NbioVNTCtlVisible))),
    OneOf(226, 354, 355, KRX_FIELD_OF(NbioVNTAdvancedCtl), R, Options(VANTORR_LIMIT_OPTIONS),
          ShownWhile(KRX_VISIBLE(NbioVNTAdvancedCtlVisible), QuestionIs(225, 2))),
    Numeric(
        227, 356, 357, KRX_FIELD_OF(NbioSocketPPTLimit), DEC, R, 0, 4294967295U, 0,
        ShownWhile(QuestionIs(225, 2), QuestionIs(226, 2), KRX_VISIBLE(NbioSocketPPTLimitVisible))),
    Numeric(
        228, 358, 359, KRX_FIELD_OF(NbioTDCVDDLimit), DEC, R, 0, 4294967295U, 0,
        ShownWhile(QuestionIs(225, 2), QuestionIs(226, 2), KRX_VISIBLE(NbioTDCVDDLimitVisible))),
    Numeric(
        229, 360, 361, KRX_FIELD_OF(NbioEDCVDDLimit), DEC, R, 0, 4294967295U, 0,
        ShownWhile(QuestionIs(225, 2), QuestionIs(226, 2), KRX_VISIBLE(NbioEDCVDDLimitVisible))),
    Numeric(
        230, 362, 363, KRX_FIELD_OF(NbioTDCSOCLimit), DEC, R, 0, 4294967295U, 0,
        ShownWhile(QuestionIs(225, 2), QuestionIs(226, 2), KRX_VISIBLE(NbioTDCSOCLimitVisible))),
    Numeric(
        231, 364, 365, KRX_FIELD_OF(NbioEDCSOCLimit), DEC, R, 0, 4294967295U, 0,
        ShownWhile(QuestionIs(225, 2), QuestionIs(226, 2), KRX_VISIBLE(NbioEDCSOCLimitVisible))),
    OneOf(232, 366, 367, KRX_FIELD_OF(NbioVNTScalarCtl), R, Options(AUTO_MANUAL15_OPTIONS),
          ShownWhile(QuestionIs(225, 2), KRX_VISIBLE(NbioVNTScalarCtlVisible))),
    OneOf(233, 368, 369, KRX_FIELD_OF(NbioVNTScalar), R, Options(VANTORR_SCALAR_OPTIONS),
          ShownWhile(QuestionIs(232, 1), QuestionIs(225, 2), KRX_VISIBLE(NbioVNTScalarVisible))),
    OneOf(235, 401, 402, KRX_FIELD_OF(FMaxFreq), R, Options(BOOST_CLOCK_OPTIONS),
          ShownWhile(QuestionIs(225, 2), KRX_VISIBLE(FMaxFreqVisible))),
    OneOf(236, 403, 404, KRX_FIELD_OF(GfxFMaxFreq), R, Options(BOOST_CLOCK_OPTIONS),
          ShownWhile(QuestionIs(225, 2), KRX_VISIBLE(GfxFMaxFreqVisible))),
    OneOf(237, 414, 415, KRX_FIELD_OF(NbiocHTCCtl), R, Options(MANUAL_AUTO_OPTIONS),
          ShownWhile(QuestionIs(225, 2), KRX_VISIBLE(NbiocHTCCtlVisible))),
    Numeric(238, 416, 417, KRX_FIELD_OF(NbiocHTC), DEC, R, 0, 255, 0,
            ShownWhile(QuestionIs(237, 1), QuestionIs(225, 2), KRX_VISIBLE(NbiocHTCVisible))),
    OneOf(239, 418, 419, KRX_FIELD_OF(CpuBoostClock), R, Options(ENABLED_DISABLED_OPTIONS),
          ShownWhile(QuestionIs(225, 2), KRX_VISIBLE(CpuBoostClockVisible))),
    OneOf(240, 420, 421, KRX_FIELD_OF(GpuBoostClock), R, Options(ENABLED_DISABLED_OPTIONS),
          ShownWhile(QuestionIs(225, 2), KRX_VISIBLE(GpuBoostClockVisible))),

    // Form 35, "ECO Mode": both questions store EcoMode; at most one is shown.
    OneOf(KRX_QUESTION_ID_ECO_MODE_FULL, 387, 388, KRX_FIELD_OF(EcoMode), CR,
          Options(ECO_MODE_FULL_OPTIONS),
          ShownWhile(KRX_VISIBLE(EcoModeVisible), KRX_VISIBLE(EcoModeFullListVisible))),
    OneOf(KRX_QUESTION_ID_ECO_MODE_SHORT, 387, 388, KRX_FIELD_OF(EcoMode), CR,
          Options(ECO_MODE_SHORT_OPTIONS),
          ShownWhile(KRX_VISIBLE(EcoModeVisible), KRX_VISIBLE(EcoModeShortListVisible))),

    // Form 36, "LN2 Mode".
    OneOf(224, 422, 423, KRX_FIELD_OF(LN2ModeCtrl), R, Options(LN2_MODE_OPTIONS)),

    // Form 18, "SoC Voltage".
    Numeric(241, 424, 425, KRX_FIELD_OF(SocOverclockingVoltage), DEC, R, 0,
            SOC_VOLTAGE_MAX_MILLIVOLTS, 0, ShownWhile(KRX_VISIBLE(SocOverclockingVoltageVisible)),
            GrayedUnless(QuestionIs(242, 1))),

    // Form 19, "SoC/Uncore OC Mode".
    OneOf(242, 426, 427, KRX_FIELD_OF(GnbFclkOcFlag), R, Options(ENABLED_DISABLED_OPTIONS),
          ShownWhile(KRX_VISIBLE(GnbFclkOcFlagVisible))),

    // Form 20, "VDDP Voltage Control".
    OneOf(243, 428, 429, KRX_FIELD_OF(VddpVoltageCtl), R, Options(AUTO_MANUAL_OPTIONS)),
    Numeric(244, 428, 429, KRX_FIELD_OF(VddpVoltage), DEC, R, 700, 65535, 0,
            ShownWhile(QuestionIs(243, 1))),

    // Form 21, "VDDG Voltage Control".
    OneOf(245, 430, 431, KRX_FIELD_OF(VddgVoltageCtl), R, Options(AUTO_MANUAL_OPTIONS)),
    Numeric(246, 432, 431, KRX_FIELD_OF(VddgCcdVoltage), DEC, R, 700, 65535, 0,
            ShownWhile(QuestionIs(245, 1))),
    Numeric(247, 433, 434, KRX_FIELD_OF(VddgIodVoltage), DEC, R, 700, 65535, 0,
            ShownWhile(QuestionIs(245, 1), KRX_VISIBLE(VddgIodVisible))),

    // Form 37, "Gaming Mode".
    OneOf(248, 437, 438, KRX_FIELD_OF(GameModeCtrl), R, Options(DISABLE_ENABLED_OPTIONS),
          ShownWhile(KRX_VISIBLE(GameModeCtrlVisible))),

    // Form 38, "NUMA nodes per socket"; the hidden questions follow it.
    OneOf(249, 439, 440, KRX_FIELD_OF(NpsCtrl), R, Options(NPS_OPTIONS),
          ShownWhile(KRX_VISIBLE(NpsCtrlVisible)), GrayedWhile(QuestionIs(248, 1))),
};

// ---- Per-core Glidemark rows (form 39, after question 34) ----
//
// One outer scope holds labels 8197 and 8198 and then, for each core k from 0 to 63, an
// inner scope shown while GlidemarkCoreCount is at least k + 1 that holds the sign question
// 35 + 2k and the magnitude question 36 + 2k.
inline constexpr UINT8 KRX_GLIDEMARK_CORES = 64;
inline constexpr KRX_CONDITION PER_CORE_ROWS_SHOWN =
    ShownWhile(QuestionIs(225, 2), QuestionIs(32, 2), KRX_VISIBLE(PerCoreGlidemarkSignVisible));
inline constexpr UINT16 PER_CORE_ROWS_LABELS[] = {8197, 8198};

inline constexpr EFI_QUESTION_ID KRX_PER_CORE_FIRST_QUESTION = 35;
inline constexpr EFI_QUESTION_ID KRX_PER_CORE_LAST_QUESTION = 162;

constexpr KRX_CONDITION PerCoreRowShown(UINT8 Core) {
  return ShownWhileAtLeast(KRX_GLIDEMARK_CORE_COUNT_QUESTION, static_cast<UINT16>(Core + 1));
}

// "Core k Glidemark Sign": string 381 for core 0, 445 + 2k for the others.
constexpr KRX_QUESTION PerCoreSignQuestion(UINT8 Core) {
  return OneOf(static_cast<EFI_QUESTION_ID>(35 + 2 * Core),
               static_cast<EFI_STRING_ID>(Core == 0 ? 381 : 445 + 2 * Core), 382,
               MakeField(offsetof(KRX_SETUP_DATA, PerCoreGlidemarkSign) + size_t{Core}, 1), R,
               Options(POSITIVE_NEGATIVE_OPTIONS));
}

// "Core k Glidemark Magnitude": string 383 for core 0, 446 + 2k for the others.
constexpr KRX_QUESTION PerCoreMagnitudeQuestion(UINT8 Core) {
  return Numeric(
      static_cast<EFI_QUESTION_ID>(36 + 2 * Core),
      static_cast<EFI_STRING_ID>(Core == 0 ? 383 : 446 + 2 * Core), 384,
      MakeField(offsetof(KRX_SETUP_DATA, PerCoreGlidemarkMagnitude) + size_t{2} * Core, 2), DEC, R,
      0, 30, 1);
}

}  // namespace krxpage
