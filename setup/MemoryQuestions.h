// The questions of the memory and fabric pages: the Corvelink clock (form 27), DRAM timings
// (28), the DRAM controller (29) with its power options (32), the CAD bus (30) and the data
// bus (31). Every timing question of form 28 except 166 is shown only while the memory
// overclock switch (question 165) holds 1.
//
// Columns: id, prompt, help, field, [display,] flags, options or minimum/maximum/step,
// shown while. All values are stored in KRX_SETUP_DATA; a question's default is its field's
// in settings/SetupFields.h.
#pragma once

#include "setup/HiddenQuestions.h"
#include "setup/PageCatalogueTypes.h"
#include "setup/PageOptionLists.h"

namespace krxpage {

// The memory overclock switch that the timing questions test.
inline constexpr KRX_TERM MEM_OVERCLOCK_ON = {165, 1};

// All terms of a row must hold together. Question 174 shows the pattern: it appears only while
// hidden question 323 is 1, the overclock switch 165 is 1 and its selector 173 is 1, the Manual
// choice. Selectors 211, 215 and 220 gate the rows after them likewise. A dependent row tests its
// selector's value, not the selector's own visibility byte. Question 165 omits MEM_OVERCLOCK_ON,
// since testing itself would hide the switch while it is off. FindQuestion returns the first row
// with an id, so ids must stay unique; and each field needs a default, or PageCatalogue.h fails to
// compile.
inline constexpr KRX_QUESTION MEMORY_QUESTIONS[] = {
    // Form 27, "Corvelink Frequency and Dividers": both store FclkFrequency; their gates are
    // never 1 together.
    OneOf(163, 347, 348, KRX_FIELD_OF(FclkFrequency), R, Options(AUTO_ONLY_OPTIONS),
          ShownWhile(KRX_VISIBLE(DfQhTlTextVisible))),
    OneOf(164, 347, 349, KRX_FIELD_OF(FclkFrequency), R, Options(FCLK_OPTIONS),
          ShownWhile(KRX_VISIBLE(FclkFrequencyVisible))),

    // Form 28, "DRAM Timing Configuration", in package order.
    OneOf(165, 61, 62, KRX_FIELD_OF(MemOverclockDdr4), R, Options(AUTO_ENABLED_OPTIONS),
          ShownWhile(KRX_VISIBLE(MemOverclockDdr4Visible))),
    OneOf(166, 445, 446, KRX_FIELD_OF(DramLatencyEnhance), R, Options(DISABLE_ENABLED_OPTIONS),
          ShownWhile(KRX_VISIBLE(DramLatencyEnhanceVisible))),
    OneOf(167, 63, 64, KRX_FIELD_OF(MemSpeedDdr4), R, Options(MEM_SPEED_OPTIONS),
          ShownWhile(KRX_VISIBLE(MemSpeedDdr4Visible), MEM_OVERCLOCK_ON)),
    OneOf(168, 136, 137, KRX_FIELD_OF(MemTimingTclDdr4), R, Options(TCL_OPTIONS),
          ShownWhile(KRX_VISIBLE(MemTimingTclDdr4Visible), MEM_OVERCLOCK_ON)),
    OneOf(169, 194, 195, KRX_FIELD_OF(MemTimingTrcdrdDdr4), R, Options(CLOCKS8_TO63_OPTIONS),
          ShownWhile(KRX_VISIBLE(MemTimingTrcdrdDdr4Visible), MEM_OVERCLOCK_ON)),
    OneOf(170, 196, 197, KRX_FIELD_OF(MemTimingTrcdwrDdr4), R, Options(CLOCKS8_TO63_OPTIONS),
          ShownWhile(KRX_VISIBLE(MemTimingTrcdwrDdr4Visible), MEM_OVERCLOCK_ON)),
    OneOf(171, 198, 199, KRX_FIELD_OF(MemTimingTrpDdr4), R, Options(CLOCKS8_TO63_OPTIONS),
          ShownWhile(KRX_VISIBLE(MemTimingTrpDdr4Visible), MEM_OVERCLOCK_ON)),
    OneOf(172, 200, 201, KRX_FIELD_OF(MemTimingTrasDdr4), R, Options(TRAS_OPTIONS),
          ShownWhile(KRX_VISIBLE(MemTimingTrasDdr4Visible), MEM_OVERCLOCK_ON)),
    OneOf(173, 202, 203, KRX_FIELD_OF(MemTimingTrcCtrlDdr4), R, Options(AUTO_MANUAL_OPTIONS),
          ShownWhile(KRX_VISIBLE(MemTimingTrcCtrlDdr4Visible), MEM_OVERCLOCK_ON)),
    Numeric(174, 204, 205, KRX_FIELD_OF(MemTimingTrcDdr4), HEX, R, 29, 135, 0,
            ShownWhile(KRX_VISIBLE(MemTimingTrcDdr4Visible), MEM_OVERCLOCK_ON, QuestionIs(173, 1))),
    OneOf(175, 206, 207, KRX_FIELD_OF(MemTimingTrrdSDdr4), R, Options(CLOCKS4_TO12_OPTIONS),
          ShownWhile(KRX_VISIBLE(MemTimingTrrdSDdr4Visible), MEM_OVERCLOCK_ON)),
    OneOf(176, 212, 213, KRX_FIELD_OF(MemTimingTrrdLDdr4), R, Options(CLOCKS4_TO12_OPTIONS),
          ShownWhile(KRX_VISIBLE(MemTimingTrrdLDdr4Visible), MEM_OVERCLOCK_ON)),
    OneOf(177, 214, 215, KRX_FIELD_OF(MemTimingTfawCtrlDdr4), R, Options(AUTO_MANUAL_OPTIONS),
          ShownWhile(KRX_VISIBLE(MemTimingTfawCtrlDdr4Visible), MEM_OVERCLOCK_ON)),
    Numeric(
        178, 216, 217, KRX_FIELD_OF(MemTimingTfawDdr4), HEX, R, 6, 54, 0,
        ShownWhile(KRX_VISIBLE(MemTimingTfawDdr4Visible), MEM_OVERCLOCK_ON, QuestionIs(177, 1))),
    OneOf(179, 218, 219, KRX_FIELD_OF(MemTimingTwtrSDdr4), R, Options(CLOCKS2_TO14_OPTIONS),
          ShownWhile(KRX_VISIBLE(MemTimingTwtrSDdr4Visible), MEM_OVERCLOCK_ON)),
    OneOf(180, 222, 223, KRX_FIELD_OF(MemTimingTwtrLDdr4), R, Options(CLOCKS2_TO14_OPTIONS),
          ShownWhile(KRX_VISIBLE(MemTimingTwtrLDdr4Visible), MEM_OVERCLOCK_ON)),
    OneOf(181, 224, 225, KRX_FIELD_OF(MemTimingTwrCtrlDdr4), R, Options(AUTO_MANUAL_OPTIONS),
          ShownWhile(KRX_VISIBLE(MemTimingTwrCtrlDdr4Visible), MEM_OVERCLOCK_ON)),
    Numeric(182, 226, 227, KRX_FIELD_OF(MemTimingTwrDdr4), HEX, R, 10, 81, 0,
            ShownWhile(KRX_VISIBLE(MemTimingTwrDdr4Visible), MEM_OVERCLOCK_ON, QuestionIs(181, 1))),
    OneOf(183, 228, 229, KRX_FIELD_OF(MemTimingTrcpageCtrlDdr4), R, Options(AUTO_MANUAL_OPTIONS),
          ShownWhile(KRX_VISIBLE(MemTimingTrcpageCtrlDdr4Visible), MEM_OVERCLOCK_ON)),
    Numeric(
        184, 230, 231, KRX_FIELD_OF(MemTimingTrcpageDdr4), HEX, R, 0, 1023, 0,
        ShownWhile(KRX_VISIBLE(MemTimingTrcpageDdr4Visible), MEM_OVERCLOCK_ON, QuestionIs(183, 1))),
    OneOf(185, 232, 233, KRX_FIELD_OF(MemTimingTrdrdScLCtrlDdr4), R, Options(AUTO_MANUAL_OPTIONS),
          ShownWhile(KRX_VISIBLE(MemTimingTrdrdScLCtrlDdr4Visible), MEM_OVERCLOCK_ON)),
    Numeric(186, 234, 235, KRX_FIELD_OF(MemTimingTrdrdScLDdr4), HEX, R, 1, 15, 0,
            ShownWhile(KRX_VISIBLE(MemTimingTrdrdScLDdr4Visible), MEM_OVERCLOCK_ON,
                       QuestionIs(185, 1))),
    OneOf(187, 236, 237, KRX_FIELD_OF(MemTimingTwrwrScLCtrlDdr4), R, Options(AUTO_MANUAL_OPTIONS),
          ShownWhile(KRX_VISIBLE(MemTimingTwrwrScLCtrlDdr4Visible), MEM_OVERCLOCK_ON)),
    Numeric(188, 238, 239, KRX_FIELD_OF(MemTimingTwrwrScLDdr4), HEX, R, 1, 63, 0,
            ShownWhile(KRX_VISIBLE(MemTimingTwrwrScLDdr4Visible), MEM_OVERCLOCK_ON,
                       QuestionIs(187, 1))),
    OneOf(189, 240, 241, KRX_FIELD_OF(MemTimingTrfcCtrlDdr4), R, Options(AUTO_MANUAL_OPTIONS),
          ShownWhile(KRX_VISIBLE(MemTimingTrfcCtrlDdr4Visible), MEM_OVERCLOCK_ON)),
    Numeric(
        190, 242, 243, KRX_FIELD_OF(MemTimingTrfcDdr4), HEX, R, 60, 990, 0,
        ShownWhile(KRX_VISIBLE(MemTimingTrfcDdr4Visible), MEM_OVERCLOCK_ON, QuestionIs(189, 1))),
    OneOf(191, 244, 245, KRX_FIELD_OF(MemTimingTrfc2CtrlDdr4), R, Options(AUTO_MANUAL_OPTIONS),
          ShownWhile(KRX_VISIBLE(MemTimingTrfc2CtrlDdr4Visible), MEM_OVERCLOCK_ON)),
    Numeric(
        192, 246, 247, KRX_FIELD_OF(MemTimingTrfc2Ddr4), HEX, R, 60, 990, 0,
        ShownWhile(KRX_VISIBLE(MemTimingTrfc2Ddr4Visible), MEM_OVERCLOCK_ON, QuestionIs(191, 1))),
    OneOf(193, 248, 249, KRX_FIELD_OF(MemTimingTrfc4CtrlDdr4), R, Options(AUTO_MANUAL_OPTIONS),
          ShownWhile(KRX_VISIBLE(MemTimingTrfc4CtrlDdr4Visible), MEM_OVERCLOCK_ON)),
    Numeric(
        194, 250, 251, KRX_FIELD_OF(MemTimingTrfc4Ddr4), HEX, R, 60, 990, 0,
        ShownWhile(KRX_VISIBLE(MemTimingTrfc4Ddr4Visible), MEM_OVERCLOCK_ON, QuestionIs(193, 1))),
    OneOf(195, 252, 253, KRX_FIELD_OF(MemTimingTcwlDdr4), R, Options(TCWL_OPTIONS),
          ShownWhile(KRX_VISIBLE(MemTimingTcwlDdr4Visible), MEM_OVERCLOCK_ON)),
    OneOf(196, 254, 255, KRX_FIELD_OF(MemTimingTrtpDdr4), R, Options(TRTP_OPTIONS),
          ShownWhile(KRX_VISIBLE(MemTimingTrtpDdr4Visible), MEM_OVERCLOCK_ON)),
    OneOf(197, 256, 257, KRX_FIELD_OF(MemTimingTckeDdr4), R, Options(CLOCKS1_TO31_OPTIONS),
          ShownWhile(KRX_VISIBLE(MemTimingTckeDdr4Visible), MEM_OVERCLOCK_ON)),
    OneOf(198, 259, 260, KRX_FIELD_OF(MemTimingTrdwrDdr4), R, Options(CLOCKS1_TO31_OPTIONS),
          ShownWhile(KRX_VISIBLE(MemTimingTrdwrDdr4Visible), MEM_OVERCLOCK_ON)),
    OneOf(199, 261, 262, KRX_FIELD_OF(MemTimingTwrrdDdr4), R, Options(CLOCKS1_TO15_OPTIONS),
          ShownWhile(KRX_VISIBLE(MemTimingTwrrdDdr4Visible), MEM_OVERCLOCK_ON)),
    OneOf(200, 263, 264, KRX_FIELD_OF(MemTimingTwrwrScDdr4), R, Options(CLOCKS1_TO15_OPTIONS),
          ShownWhile(KRX_VISIBLE(MemTimingTwrwrScDdr4Visible), MEM_OVERCLOCK_ON)),
    OneOf(201, 265, 266, KRX_FIELD_OF(MemTimingTwrwrSdDdr4), R, Options(CLOCKS1_TO15_OPTIONS),
          ShownWhile(KRX_VISIBLE(MemTimingTwrwrSdDdr4Visible), MEM_OVERCLOCK_ON)),
    OneOf(202, 267, 268, KRX_FIELD_OF(MemTimingTwrwrDdDdr4), R, Options(CLOCKS1_TO15_OPTIONS),
          ShownWhile(KRX_VISIBLE(MemTimingTwrwrDdDdr4Visible), MEM_OVERCLOCK_ON)),
    OneOf(203, 269, 270, KRX_FIELD_OF(MemTimingTrdrdScDdr4), R, Options(CLOCKS1_TO15_OPTIONS),
          ShownWhile(KRX_VISIBLE(MemTimingTrdrdScDdr4Visible), MEM_OVERCLOCK_ON)),
    OneOf(204, 271, 272, KRX_FIELD_OF(MemTimingTrdrdSdDdr4), R, Options(CLOCKS1_TO15_OPTIONS),
          ShownWhile(KRX_VISIBLE(MemTimingTrdrdSdDdr4Visible), MEM_OVERCLOCK_ON)),
    OneOf(205, 273, 274, KRX_FIELD_OF(MemTimingTrdrdDdDdr4), R, Options(CLOCKS1_TO15_OPTIONS),
          ShownWhile(KRX_VISIBLE(MemTimingTrdrdDdDdr4Visible), MEM_OVERCLOCK_ON)),
    OneOf(206, 275, 276, KRX_FIELD_OF(MemCtrllerProcOdtDdr4), R, Options(PROC_ODT_OPTIONS),
          ShownWhile(KRX_VISIBLE(MemCtrllerProcOdtDdr4Visible), MEM_OVERCLOCK_ON)),

    // Form 29, "DRAM Controller Configuration".
    OneOf(208, 296, 297, KRX_FIELD_OF(MemCtrller2TModeDdr4), R, Options(CMD2_T_OPTIONS),
          ShownWhile(KRX_VISIBLE(MemCtrller2TModeDdr4Visible))),
    OneOf(209, 300, 301, KRX_FIELD_OF(MemGearDownModeDdr4), R,
          Options(DISABLED_ENABLED_AUTO_OPTIONS),
          ShownWhile(KRX_VISIBLE(MemGearDownModeDdr4Visible))),

    // Form 32, "DRAM Power Options".
    OneOf(210, 302, 303, KRX_FIELD_OF(MemCtrllerPwrDnEnDdr4), R,
          Options(DISABLED_ENABLED_AUTO_OPTIONS),
          ShownWhile(KRX_VISIBLE(MemCtrllerPwrDnEnDdr4Visible))),

    // Form 30, "CAD Bus Configuration".
    OneOf(211, 304, 305, KRX_FIELD_OF(MemCadBusTimingCtlDdr4), R, Options(AUTO_MANUAL255_OPTIONS),
          ShownWhile(KRX_VISIBLE(MemCadBusTimingCtlDdr4Visible))),
    Numeric(212, 306, 307, KRX_FIELD_OF(MemAddrCmdSetupDdr4), HEX, R, 0, 63, 0,
            ShownWhile(KRX_VISIBLE(MemAddrCmdSetupDdr4Visible), QuestionIs(211, 1))),
    Numeric(213, 308, 309, KRX_FIELD_OF(MemCsOdtSetupDdr4), HEX, R, 0, 63, 0,
            ShownWhile(KRX_VISIBLE(MemCsOdtSetupDdr4Visible), QuestionIs(211, 1))),
    Numeric(214, 310, 311, KRX_FIELD_OF(MemCkeSetupDdr4), HEX, R, 0, 63, 0,
            ShownWhile(KRX_VISIBLE(MemCkeSetupDdr4Visible), QuestionIs(211, 1))),
    OneOf(215, 312, 313, KRX_FIELD_OF(MemCadBusDrvStrenCtlDdr4), R, Options(AUTO_MANUAL255_OPTIONS),
          ShownWhile(KRX_VISIBLE(MemCadBusDrvStrenCtlDdr4Visible))),
    OneOf(216, 314, 315, KRX_FIELD_OF(MemCadBusClkDrvStrenDdr4), R, Options(DRIVE_STRENGTH_OPTIONS),
          ShownWhile(KRX_VISIBLE(MemCadBusClkDrvStrenDdr4Visible), QuestionIs(215, 1))),
    OneOf(217, 322, 323, KRX_FIELD_OF(MemCadBusAddrCmdDrvStrenDdr4), R,
          Options(DRIVE_STRENGTH_OPTIONS),
          ShownWhile(KRX_VISIBLE(MemCadBusAddrCmdDrvStrenDdr4Visible), QuestionIs(215, 1))),
    OneOf(218, 324, 325, KRX_FIELD_OF(MemCadBusCsOdtDrvStrenDdr4), R,
          Options(DRIVE_STRENGTH_OPTIONS),
          ShownWhile(KRX_VISIBLE(MemCadBusCsOdtDrvStrenDdr4Visible), QuestionIs(215, 1))),
    OneOf(219, 326, 327, KRX_FIELD_OF(MemCadBusCkeDrvStrenDdr4), R, Options(DRIVE_STRENGTH_OPTIONS),
          ShownWhile(KRX_VISIBLE(MemCadBusCkeDrvStrenDdr4Visible), QuestionIs(215, 1))),

    // Form 31, "Data Bus Configuration".
    OneOf(220, 328, 329, KRX_FIELD_OF(MemDataBusConfigCtlDdr4), R, Options(AUTO_MANUAL255_OPTIONS),
          ShownWhile(KRX_VISIBLE(MemDataBusConfigCtlDdr4Visible))),
    OneOf(221, 330, 331, KRX_FIELD_OF(MemCtrllerRttNomDdr4), R, Options(RTT_NOM_OPTIONS),
          ShownWhile(KRX_VISIBLE(MemCtrllerRttNomDdr4Visible), QuestionIs(220, 1))),
    OneOf(222, 340, 341, KRX_FIELD_OF(MemCtrllerRttWrDdr4), R, Options(RTT_WR_OPTIONS),
          ShownWhile(KRX_VISIBLE(MemCtrllerRttWrDdr4Visible), QuestionIs(220, 1))),
    OneOf(223, 344, 345, KRX_FIELD_OF(MemCtrllerRttParkDdr4), R, Options(RTT_PARK_OPTIONS),
          ShownWhile(KRX_VISIBLE(MemCtrllerRttParkDdr4Visible), QuestionIs(220, 1))),
};

}  // namespace krxpage
