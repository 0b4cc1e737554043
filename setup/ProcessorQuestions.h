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
// The question ids of this file, in id order.
inline constexpr EFI_QUESTION_ID KRX_QUESTION_ID_VDDIO_CURRENT_VALUE = 16;
inline constexpr EFI_QUESTION_ID KRX_QUESTION_ID_VTT_CURRENT_VALUE = 17;
inline constexpr EFI_QUESTION_ID KRX_QUESTION_ID_VTT_ADJUST_VALUE = 19;
inline constexpr EFI_QUESTION_ID KRX_QUESTION_ID_CPU_PST0_FREQ = 20;
inline constexpr EFI_QUESTION_ID KRX_QUESTION_ID_CPU_PST0_VID = 21;
inline constexpr EFI_QUESTION_ID KRX_QUESTION_ID_GFX_OVERCLOCKING_FREQ = 23;
inline constexpr EFI_QUESTION_ID KRX_QUESTION_ID_GFX_OVERCLOCKING_VOLTAGE = 24;
inline constexpr EFI_QUESTION_ID KRX_QUESTION_ID_CPU_SMT_CTRL = 27;
inline constexpr EFI_QUESTION_ID KRX_QUESTION_ID_GLIDEMARK_MODE = 32;
inline constexpr EFI_QUESTION_ID KRX_QUESTION_ID_ALL_CORE_GLIDEMARK_SIGN = 33;
inline constexpr EFI_QUESTION_ID KRX_QUESTION_ID_ALL_CORE_GLIDEMARK_MAGNITUDE = 34;
inline constexpr EFI_QUESTION_ID KRX_QUESTION_ID_LN2_MODE_CTRL = 224;
inline constexpr EFI_QUESTION_ID KRX_QUESTION_ID_NBIO_VNT_CTL = 225;
inline constexpr EFI_QUESTION_ID KRX_QUESTION_ID_NBIO_VNT_ADVANCED_CTL = 226;
inline constexpr EFI_QUESTION_ID KRX_QUESTION_ID_NBIO_SOCKET_PPT_LIMIT = 227;
inline constexpr EFI_QUESTION_ID KRX_QUESTION_ID_NBIO_TDCVDD_LIMIT = 228;
inline constexpr EFI_QUESTION_ID KRX_QUESTION_ID_NBIO_EDCVDD_LIMIT = 229;
inline constexpr EFI_QUESTION_ID KRX_QUESTION_ID_NBIO_TDCSOC_LIMIT = 230;
inline constexpr EFI_QUESTION_ID KRX_QUESTION_ID_NBIO_EDCSOC_LIMIT = 231;
inline constexpr EFI_QUESTION_ID KRX_QUESTION_ID_NBIO_VNT_SCALAR_CTL = 232;
inline constexpr EFI_QUESTION_ID KRX_QUESTION_ID_NBIO_VNT_SCALAR = 233;
inline constexpr EFI_QUESTION_ID KRX_QUESTION_ID_F_MAX_FREQ = 235;
inline constexpr EFI_QUESTION_ID KRX_QUESTION_ID_GFX_F_MAX_FREQ = 236;
inline constexpr EFI_QUESTION_ID KRX_QUESTION_ID_NBIOC_HTC_CTL = 237;
inline constexpr EFI_QUESTION_ID KRX_QUESTION_ID_NBIOC_HTC = 238;
inline constexpr EFI_QUESTION_ID KRX_QUESTION_ID_CPU_BOOST_CLOCK = 239;
inline constexpr EFI_QUESTION_ID KRX_QUESTION_ID_GPU_BOOST_CLOCK = 240;
inline constexpr EFI_QUESTION_ID KRX_QUESTION_ID_SOC_OVERCLOCKING_VOLTAGE = 241;
inline constexpr EFI_QUESTION_ID KRX_QUESTION_ID_GNB_FCLK_OC_FLAG = 242;
inline constexpr EFI_QUESTION_ID KRX_QUESTION_ID_VDDP_VOLTAGE_CTL = 243;
inline constexpr EFI_QUESTION_ID KRX_QUESTION_ID_VDDP_VOLTAGE = 244;
inline constexpr EFI_QUESTION_ID KRX_QUESTION_ID_VDDG_VOLTAGE_CTL = 245;
inline constexpr EFI_QUESTION_ID KRX_QUESTION_ID_VDDG_CCD_VOLTAGE = 246;
inline constexpr EFI_QUESTION_ID KRX_QUESTION_ID_VDDG_IOD_VOLTAGE = 247;
inline constexpr EFI_QUESTION_ID KRX_QUESTION_ID_GAME_MODE_CTRL = 248;
inline constexpr EFI_QUESTION_ID KRX_QUESTION_ID_NPS_CTRL = 249;

inline constexpr KRX_QUESTION PROCESSOR_QUESTIONS[] = {
    // Form 33, "Onboard Voltage Controls".
    Numeric(KRX_QUESTION_ID_VDDIO_CURRENT_VALUE, STR_VDDIO_CURRENT_VALUE,
            STR_VDDIO_CURRENT_VALUE_HELP, KRX_FIELD_OF(VddioCurrentValue), DEC, NO_FLAGS, 0, 2000,
            0, NO_CONDITION, GrayedUnless(QuestionIs(KRX_QUESTION_ID_VDDIO_CONTROL, 15))),
    OneOf(KRX_QUESTION_ID_VDDIO_CONTROL, STR_VDDIO_CONTROL, STR_VDDIO_CONTROL_HELP,
          KRX_FIELD_OF(VddioVoltageCtl), CR, Options(VDDIO_CONTROL_OPTIONS)),
    Numeric(KRX_QUESTION_ID_VDDIO_VALUE, STR_VDDIO_VALUE, STR_VDDIO_CONTROL_HELP,
            KRX_FIELD_OF(VddioAdjustValue), DEC, CR, 0, 127, 0,
            HiddenWhile(QuestionIs(KRX_QUESTION_ID_VDDIO_CONTROL, 0))),
    Numeric(KRX_QUESTION_ID_VTT_CURRENT_VALUE, STR_VTT_CURRENT_VALUE, STR_VTT_CURRENT_VALUE_HELP,
            KRX_FIELD_OF(VttCurrentValue), DEC, NO_FLAGS, 0, 2000, 0, NO_CONDITION,
            GrayedUnless(QuestionIs(KRX_QUESTION_ID_VTT_CONTROL, 15))),
    OneOf(KRX_QUESTION_ID_VTT_CONTROL, STR_VTT_CONTROL, STR_VTT_CONTROL_HELP,
          KRX_FIELD_OF(VttVoltageCtl), CR, Options(DISABLED_ENABLED_OPTIONS)),
    // The page's default is 128 (half of VDDIO); the defaults routine stores 0.
    WithPageDefault(Numeric(KRX_QUESTION_ID_VTT_ADJUST_VALUE, STR_VTT_ADJUST_VALUE,
                            STR_VTT_CONTROL_HELP, KRX_FIELD_OF(VttAdjustValue), DEC, R, 1, 255, 0,
                            HiddenWhile(QuestionIs(KRX_QUESTION_ID_VTT_CONTROL, 0))),
                    128),

    // Form 14, "Manual CPU Overclocking".
    Numeric(KRX_QUESTION_ID_CPU_PST0_FREQ, STR_CPU_PST0_FREQ, STR_CPU_PST0_FREQ_HELP,
            KRX_FIELD_OF(CpuPst0Freq), DEC, R, 0, 4294967295U, 0,
            ShownWhile(KRX_VISIBLE(CpuPst0FreqVisible))),
    Numeric(KRX_QUESTION_ID_CPU_PST0_VID, STR_CPU_PST0_VID, STR_CPU_PST0_VID_HELP,
            KRX_FIELD_OF(CpuPst0Vid), DEC, R, 0, 1550, 0,
            ShownWhile(KRX_VISIBLE(CpuPst0VidVisible))),

    // Form 34, "Manual iGPU Overclocking".
    Numeric(KRX_QUESTION_ID_GFX_OVERCLOCKING_FREQ, STR_GFX_OVERCLOCKING_FREQ,
            STR_GFX_OVERCLOCKING_FREQ_HELP, KRX_FIELD_OF(GfxOverclockingFreq), DEC, R, 0,
            4294967295U, 0, ShownWhile(KRX_VISIBLE(GfxOverclockingFreqVisible))),
    Numeric(KRX_QUESTION_ID_GFX_OVERCLOCKING_VOLTAGE, STR_GFX_OVERCLOCKING_VOLTAGE,
            STR_GFX_OVERCLOCKING_VOLTAGE_HELP, KRX_FIELD_OF(GfxOverclockingVoltage), DEC, R, 0,
            1550, 0, ShownWhile(KRX_VISIBLE(GfxOverclockingVoltageVisible))),

    // Form 25, "Accept" (the core-count page).
    OneOf(KRX_QUESTION_ID_CPU_SMT_CTRL, STR_CPU_SMT_CTRL, STR_CPU_SMT_CTRL_HELP,
          KRX_FIELD_OF(CpuSmtCtrl), R, Options(DISABLE_AUTO_OPTIONS),
          ShownWhile(KRX_VISIBLE(CpuSmtCtrlVisible))),

    // Form 39, "Glidemark"; questions 33 and 34 share one scope, the per-core rows follow.
    OneOf(KRX_QUESTION_ID_GLIDEMARK_MODE, STR_GLIDEMARK_MODE, STR_GLIDEMARK_MODE_HELP,
          KRX_FIELD_OF(GlidemarkMode), R, Options(GLIDEMARK_MODE_OPTIONS),
          ShownWhile(QuestionIs(KRX_QUESTION_ID_NBIO_VNT_CTL, 2), KRX_VISIBLE(GlidemarkVisible))),
    OneOf(KRX_QUESTION_ID_ALL_CORE_GLIDEMARK_SIGN, STR_ALL_CORE_GLIDEMARK_SIGN,
          STR_ALL_CORE_GLIDEMARK_SIGN_HELP, KRX_FIELD_OF(AllCoreGlidemarkSign), R,
          Options(POSITIVE_NEGATIVE_OPTIONS),
          ShownWhile(QuestionIs(KRX_QUESTION_ID_NBIO_VNT_CTL, 2),
                     QuestionIs(KRX_QUESTION_ID_GLIDEMARK_MODE, 1),
                     KRX_VISIBLE(AllCoreGlidemarkSignVisible))),
    Numeric(KRX_QUESTION_ID_ALL_CORE_GLIDEMARK_MAGNITUDE, STR_ALL_CORE_GLIDEMARK_MAGNITUDE,
            STR_ALL_CORE_GLIDEMARK_MAGNITUDE_HELP, KRX_FIELD_OF(AllCoreGlidemarkMagnitude), DEC, R,
            0, 30, 1,
            ShownWhile(QuestionIs(KRX_QUESTION_ID_NBIO_VNT_CTL, 2),
                       QuestionIs(KRX_QUESTION_ID_GLIDEMARK_MODE, 1),
                       KRX_VISIBLE(AllCoreGlidemarkSignVisible))),

    // Form 16, "Vantorr"; the link to the Glidemark page stands between 233 and 235.
    OneOf(KRX_QUESTION_ID_NBIO_VNT_CTL, STR_NBIO_VNT_CTL, STR_NBIO_VNT_CTL_HELP,
          KRX_FIELD_OF(NbioVNTCtl), R, Options(VANTORR_OPTIONS),
          ShownWhile(KRX_VISIBLE(NbioVNTCtlVisible))),
    OneOf(KRX_QUESTION_ID_NBIO_VNT_ADVANCED_CTL, STR_NBIO_VNT_ADVANCED_CTL,
          STR_NBIO_VNT_ADVANCED_CTL_HELP, KRX_FIELD_OF(NbioVNTAdvancedCtl), R,
          Options(VANTORR_LIMIT_OPTIONS),
          ShownWhile(KRX_VISIBLE(NbioVNTAdvancedCtlVisible),
                     QuestionIs(KRX_QUESTION_ID_NBIO_VNT_CTL, 2))),
    Numeric(KRX_QUESTION_ID_NBIO_SOCKET_PPT_LIMIT, STR_NBIO_SOCKET_PPT_LIMIT,
            STR_NBIO_SOCKET_PPT_LIMIT_HELP, KRX_FIELD_OF(NbioSocketPPTLimit), DEC, R, 0,
            4294967295U, 0,
            ShownWhile(QuestionIs(KRX_QUESTION_ID_NBIO_VNT_CTL, 2),
                       QuestionIs(KRX_QUESTION_ID_NBIO_VNT_ADVANCED_CTL, 2),
                       KRX_VISIBLE(NbioSocketPPTLimitVisible))),
    Numeric(KRX_QUESTION_ID_NBIO_TDCVDD_LIMIT, STR_NBIO_TDCVDD_LIMIT, STR_NBIO_TDCVDD_LIMIT_HELP,
            KRX_FIELD_OF(NbioTDCVDDLimit), DEC, R, 0, 4294967295U, 0,
            ShownWhile(QuestionIs(KRX_QUESTION_ID_NBIO_VNT_CTL, 2),
                       QuestionIs(KRX_QUESTION_ID_NBIO_VNT_ADVANCED_CTL, 2),
                       KRX_VISIBLE(NbioTDCVDDLimitVisible))),
    Numeric(KRX_QUESTION_ID_NBIO_EDCVDD_LIMIT, STR_NBIO_EDCVDD_LIMIT, STR_NBIO_EDCVDD_LIMIT_HELP,
            KRX_FIELD_OF(NbioEDCVDDLimit), DEC, R, 0, 4294967295U, 0,
            ShownWhile(QuestionIs(KRX_QUESTION_ID_NBIO_VNT_CTL, 2),
                       QuestionIs(KRX_QUESTION_ID_NBIO_VNT_ADVANCED_CTL, 2),
                       KRX_VISIBLE(NbioEDCVDDLimitVisible))),
    Numeric(KRX_QUESTION_ID_NBIO_TDCSOC_LIMIT, STR_NBIO_TDCSOC_LIMIT, STR_NBIO_TDCSOC_LIMIT_HELP,
            KRX_FIELD_OF(NbioTDCSOCLimit), DEC, R, 0, 4294967295U, 0,
            ShownWhile(QuestionIs(KRX_QUESTION_ID_NBIO_VNT_CTL, 2),
                       QuestionIs(KRX_QUESTION_ID_NBIO_VNT_ADVANCED_CTL, 2),
                       KRX_VISIBLE(NbioTDCSOCLimitVisible))),
    Numeric(KRX_QUESTION_ID_NBIO_EDCSOC_LIMIT, STR_NBIO_EDCSOC_LIMIT, STR_NBIO_EDCSOC_LIMIT_HELP,
            KRX_FIELD_OF(NbioEDCSOCLimit), DEC, R, 0, 4294967295U, 0,
            ShownWhile(QuestionIs(KRX_QUESTION_ID_NBIO_VNT_CTL, 2),
                       QuestionIs(KRX_QUESTION_ID_NBIO_VNT_ADVANCED_CTL, 2),
                       KRX_VISIBLE(NbioEDCSOCLimitVisible))),
    OneOf(KRX_QUESTION_ID_NBIO_VNT_SCALAR_CTL, STR_NBIO_VNT_SCALAR_CTL,
          STR_NBIO_VNT_SCALAR_CTL_HELP, KRX_FIELD_OF(NbioVNTScalarCtl), R,
          Options(AUTO_MANUAL15_OPTIONS),
          ShownWhile(QuestionIs(KRX_QUESTION_ID_NBIO_VNT_CTL, 2),
                     KRX_VISIBLE(NbioVNTScalarCtlVisible))),
    OneOf(
        KRX_QUESTION_ID_NBIO_VNT_SCALAR, STR_NBIO_VNT_SCALAR, STR_NBIO_VNT_SCALAR_HELP,
        KRX_FIELD_OF(NbioVNTScalar), R, Options(VANTORR_SCALAR_OPTIONS),
        ShownWhile(QuestionIs(KRX_QUESTION_ID_NBIO_VNT_SCALAR_CTL, 1),
                   QuestionIs(KRX_QUESTION_ID_NBIO_VNT_CTL, 2), KRX_VISIBLE(NbioVNTScalarVisible))),
    OneOf(KRX_QUESTION_ID_F_MAX_FREQ, STR_F_MAX_FREQ, STR_F_MAX_FREQ_HELP, KRX_FIELD_OF(FMaxFreq),
          R, Options(BOOST_CLOCK_OPTIONS),
          ShownWhile(QuestionIs(KRX_QUESTION_ID_NBIO_VNT_CTL, 2), KRX_VISIBLE(FMaxFreqVisible))),
    OneOf(KRX_QUESTION_ID_GFX_F_MAX_FREQ, STR_GFX_F_MAX_FREQ, STR_GFX_F_MAX_FREQ_HELP,
          KRX_FIELD_OF(GfxFMaxFreq), R, Options(BOOST_CLOCK_OPTIONS),
          ShownWhile(QuestionIs(KRX_QUESTION_ID_NBIO_VNT_CTL, 2), KRX_VISIBLE(GfxFMaxFreqVisible))),
    OneOf(KRX_QUESTION_ID_NBIOC_HTC_CTL, STR_NBIOC_HTC_CTL, STR_NBIOC_HTC_CTL_HELP,
          KRX_FIELD_OF(NbiocHTCCtl), R, Options(MANUAL_AUTO_OPTIONS),
          ShownWhile(QuestionIs(KRX_QUESTION_ID_NBIO_VNT_CTL, 2), KRX_VISIBLE(NbiocHTCCtlVisible))),
    Numeric(KRX_QUESTION_ID_NBIOC_HTC, STR_NBIOC_HTC, STR_NBIOC_HTC_HELP, KRX_FIELD_OF(NbiocHTC),
            DEC, R, 0, 255, 0,
            ShownWhile(QuestionIs(KRX_QUESTION_ID_NBIOC_HTC_CTL, 1),
                       QuestionIs(KRX_QUESTION_ID_NBIO_VNT_CTL, 2), KRX_VISIBLE(NbiocHTCVisible))),
    OneOf(
        KRX_QUESTION_ID_CPU_BOOST_CLOCK, STR_CPU_BOOST_CLOCK, STR_CPU_BOOST_CLOCK_HELP,
        KRX_FIELD_OF(CpuBoostClock), R, Options(ENABLED_DISABLED_OPTIONS),
        ShownWhile(QuestionIs(KRX_QUESTION_ID_NBIO_VNT_CTL, 2), KRX_VISIBLE(CpuBoostClockVisible))),
    OneOf(
        KRX_QUESTION_ID_GPU_BOOST_CLOCK, STR_GPU_BOOST_CLOCK, STR_GPU_BOOST_CLOCK_HELP,
        KRX_FIELD_OF(GpuBoostClock), R, Options(ENABLED_DISABLED_OPTIONS),
        ShownWhile(QuestionIs(KRX_QUESTION_ID_NBIO_VNT_CTL, 2), KRX_VISIBLE(GpuBoostClockVisible))),

    // Form 35, "ECO Mode": both questions store EcoMode; at most one is shown.
    OneOf(KRX_QUESTION_ID_ECO_MODE_FULL, STR_ECO_MODE_FULL, STR_ECO_MODE_FULL_HELP,
          KRX_FIELD_OF(EcoMode), CR, Options(ECO_MODE_FULL_OPTIONS),
          ShownWhile(KRX_VISIBLE(EcoModeVisible), KRX_VISIBLE(EcoModeFullListVisible))),
    OneOf(KRX_QUESTION_ID_ECO_MODE_SHORT, STR_ECO_MODE_FULL, STR_ECO_MODE_FULL_HELP,
          KRX_FIELD_OF(EcoMode), CR, Options(ECO_MODE_SHORT_OPTIONS),
          ShownWhile(KRX_VISIBLE(EcoModeVisible), KRX_VISIBLE(EcoModeShortListVisible))),

    // Form 36, "LN2 Mode".
    OneOf(KRX_QUESTION_ID_LN2_MODE_CTRL, STR_LN2_MODE_CTRL, STR_LN2_MODE_CTRL_HELP,
          KRX_FIELD_OF(LN2ModeCtrl), R, Options(LN2_MODE_OPTIONS)),

    // Form 18, "SoC Voltage".
    Numeric(KRX_QUESTION_ID_SOC_OVERCLOCKING_VOLTAGE, STR_SOC_OVERCLOCKING_VOLTAGE,
            STR_SOC_OVERCLOCKING_VOLTAGE_HELP, KRX_FIELD_OF(SocOverclockingVoltage), DEC, R, 0,
            SOC_VOLTAGE_MAX_MILLIVOLTS, 0, ShownWhile(KRX_VISIBLE(SocOverclockingVoltageVisible)),
            GrayedUnless(QuestionIs(KRX_QUESTION_ID_GNB_FCLK_OC_FLAG, 1))),

    // Form 19, "SoC/Uncore OC Mode".
    OneOf(KRX_QUESTION_ID_GNB_FCLK_OC_FLAG, STR_GNB_FCLK_OC_FLAG, STR_GNB_FCLK_OC_FLAG_HELP,
          KRX_FIELD_OF(GnbFclkOcFlag), R, Options(ENABLED_DISABLED_OPTIONS),
          ShownWhile(KRX_VISIBLE(GnbFclkOcFlagVisible))),

    // Form 20, "VDDP Voltage Control".
    OneOf(KRX_QUESTION_ID_VDDP_VOLTAGE_CTL, STR_VDDP_VOLTAGE_CTL, STR_VDDP_VOLTAGE_CTL_HELP,
          KRX_FIELD_OF(VddpVoltageCtl), R, Options(AUTO_MANUAL_OPTIONS)),
    Numeric(KRX_QUESTION_ID_VDDP_VOLTAGE, STR_VDDP_VOLTAGE_CTL, STR_VDDP_VOLTAGE_CTL_HELP,
            KRX_FIELD_OF(VddpVoltage), DEC, R, 700, 65535, 0,
            ShownWhile(QuestionIs(KRX_QUESTION_ID_VDDP_VOLTAGE_CTL, 1))),

    // Form 21, "VDDG Voltage Control".
    OneOf(KRX_QUESTION_ID_VDDG_VOLTAGE_CTL, STR_VDDG_VOLTAGE_CTL, STR_VDDG_VOLTAGE_CTL_HELP,
          KRX_FIELD_OF(VddgVoltageCtl), R, Options(AUTO_MANUAL_OPTIONS)),
    Numeric(KRX_QUESTION_ID_VDDG_CCD_VOLTAGE, STR_VDDG_CCD_VOLTAGE, STR_VDDG_VOLTAGE_CTL_HELP,
            KRX_FIELD_OF(VddgCcdVoltage), DEC, R, 700, 65535, 0,
            ShownWhile(QuestionIs(KRX_QUESTION_ID_VDDG_VOLTAGE_CTL, 1))),
    Numeric(
        KRX_QUESTION_ID_VDDG_IOD_VOLTAGE, STR_VDDG_IOD_VOLTAGE, STR_VDDG_IOD_VOLTAGE_HELP,
        KRX_FIELD_OF(VddgIodVoltage), DEC, R, 700, 65535, 0,
        ShownWhile(QuestionIs(KRX_QUESTION_ID_VDDG_VOLTAGE_CTL, 1), KRX_VISIBLE(VddgIodVisible))),

    // Form 37, "Gaming Mode".
    OneOf(KRX_QUESTION_ID_GAME_MODE_CTRL, STR_GAME_MODE_CTRL, STR_GAME_MODE_CTRL_HELP,
          KRX_FIELD_OF(GameModeCtrl), R, Options(DISABLE_ENABLED_OPTIONS),
          ShownWhile(KRX_VISIBLE(GameModeCtrlVisible))),

    // Form 38, "NUMA nodes per socket"; the hidden questions follow it.
    OneOf(KRX_QUESTION_ID_NPS_CTRL, STR_NPS_CTRL, STR_NPS_CTRL_HELP, KRX_FIELD_OF(NpsCtrl), R,
          Options(NPS_OPTIONS), ShownWhile(KRX_VISIBLE(NpsCtrlVisible)),
          GrayedWhile(QuestionIs(KRX_QUESTION_ID_GAME_MODE_CTRL, 1))),
};

// ---- Per-core Glidemark rows (form 39, after question 34) ----
//
// One outer scope holds labels 8197 and 8198 and then, for each core k from 0 to 63, an
// inner scope shown while GlidemarkCoreCount is at least k + 1 that holds the sign question
// 35 + 2k and the magnitude question 36 + 2k.
inline constexpr UINT8 KRX_GLIDEMARK_CORES = 64;
inline constexpr KRX_CONDITION PER_CORE_ROWS_SHOWN = ShownWhile(
    QuestionIs(KRX_QUESTION_ID_NBIO_VNT_CTL, 2), QuestionIs(KRX_QUESTION_ID_GLIDEMARK_MODE, 2),
    KRX_VISIBLE(PerCoreGlidemarkSignVisible));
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
