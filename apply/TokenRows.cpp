#include "apply/TokenRows.h"

namespace {

// The operand 0 is a filler: TokenCheckHolds returns TRUE for this test without looking at it.
constexpr TOKEN_CHECK Always() {
  return {TOKEN_TEST_NONE, 0};
}
// The operand is one byte but is compared with the whole 32-bit value read from the record, so
// 0xFF matches 0x00FF and not 0x01FF.
constexpr TOKEN_CHECK Equals(UINT8 Value) {
  return {TOKEN_TEST_EQUALS, Value};
}
// Serves as the skip rule of a row: with Value 0xFF, a field holding 0xFF fails while 0 and 16
// pass.
constexpr TOKEN_CHECK Differs(UINT8 Value) {
  return {TOKEN_TEST_DIFFERS, Value};
}

// Every row is made here. A value that does not fit its member leaves the row without a
// setter, which the check at the end refuses.
constexpr TOKEN_ROW MakeRow(TOKEN_GATE Gate, KRX_FIELD Field, TOKEN_SETTER Setter, UINT32 TokenId,
                            TOKEN_VALUE Value, UINT8 Constant, TOKEN_CHECK Own, KRX_FIELD When,
                            TOKEN_CHECK WhenCheck) {
  const bool Fits = Gate < 4 && Value < 4 && Constant < 64 && Own.Test < 4 && WhenCheck.Test < 4;
  return {TokenId,
          Field,
          static_cast<TOKEN_SETTER>((Fits ? Setter : 0) & 3),
          static_cast<TOKEN_VALUE>(Value & 3),
          static_cast<TOKEN_TEST>(Own.Test & 3),
          static_cast<TOKEN_TEST>(WhenCheck.Test & 3),
          Own.Operand,
          When,
          WhenCheck.Operand,
          static_cast<UINT8>(Constant & 63),
          static_cast<TOKEN_GATE>(Gate & 3)};
}

constexpr KRX_FIELD NO_FIELD = {0, 0};

// Written unless the field holds its skip value (its Auto value for most rows).
constexpr TOKEN_ROW SkipRow(TOKEN_GATE Gate, KRX_FIELD Field, TOKEN_SETTER Setter, UINT32 TokenId,
                            UINT8 SkipValue) {
  return MakeRow(Gate, Field, Setter, TokenId, TOKEN_VALUE_FIELD, 0, Differs(SkipValue), NO_FIELD,
                 Always());
}

// Written when the test on another field holds.
constexpr TOKEN_ROW IfRow(TOKEN_GATE Gate, KRX_FIELD Field, TOKEN_SETTER Setter, UINT32 TokenId,
                          KRX_FIELD When, TOKEN_CHECK Check) {
  return MakeRow(Gate, Field, Setter, TokenId, TOKEN_VALUE_FIELD, 0, Always(), When, Check);
}

// Written when the control field is 1, unless the field holds its skip value.
constexpr TOKEN_ROW ControlledSkipRow(TOKEN_GATE Gate, KRX_FIELD Field, TOKEN_SETTER Setter,
                                      UINT32 TokenId, KRX_FIELD Control, UINT8 SkipValue) {
  return MakeRow(Gate, Field, Setter, TokenId, TOKEN_VALUE_FIELD, 0, Differs(SkipValue), Control,
                 Equals(1));
}

// Writes a fixed value when the field holds Value.
constexpr TOKEN_ROW ConstantRow(TOKEN_GATE Gate, KRX_FIELD Field, TOKEN_SETTER Setter,
                                UINT32 TokenId, UINT8 Constant, UINT8 Value) {
  return MakeRow(Gate, Field, Setter, TokenId, TOKEN_VALUE_CONSTANT, Constant, Equals(Value),
                 NO_FIELD, Always());
}

// The SoC voltage code of the field, unless it is 0, while the control field is 1.
constexpr TOKEN_ROW SocCodeRow(TOKEN_GATE Gate, KRX_FIELD Field, TOKEN_SETTER Setter,
                               UINT32 TokenId, KRX_FIELD Control) {
  return MakeRow(Gate, Field, Setter, TokenId, TOKEN_VALUE_SOC_CODE, 0, Differs(0), Control,
                 Equals(1));
}

constexpr TOKEN_GATE ALWAYS = TOKEN_GATE_ALWAYS;
constexpr TOKEN_GATE OVERCLOCK = TOKEN_GATE_MEMORY_OVERCLOCK;
constexpr TOKEN_GATE VDDG = TOKEN_GATE_VDDG_CONTROL;

}  // namespace

constexpr TOKEN_CONDITION TOKEN_GATES[3] = {
    {NO_FIELD, Always()},
    {KRX_FIELD_OF(MemOverclockDdr4), Equals(1)},
    {KRX_FIELD_OF(VddgVoltageCtl), Equals(1)},
};

// A macro because the rows pass a bare field name, which a constexpr function could not accept. It
// is undefined again after the row tables, so the group table below uses KRX_FIELD_OF directly.
#define FIELD(Name) KRX_FIELD_OF(Name)

// The rows in the order the pass writes them, each run under its gate.
constexpr TOKEN_ROW TOKEN_ROWS[] = {
    // Always considered: the memory overclock switch itself and DRAM latency enhance.
    SkipRow(ALWAYS, FIELD(MemOverclockDdr4), TOKEN_SETTER_UINT8, 0x593292BE, 0xFF),
    ConstantRow(ALWAYS, FIELD(DramLatencyEnhance), TOKEN_SETTER_BOOL, 0x1D0A5E46, TRUE, 1),

    // Only while the memory overclock switch is 1: the memory clock, the timings and the
    // processor ODT. From the CAS write latency on, the rows follow the order the token store
    // expects, not the record order.
    SkipRow(OVERCLOCK, FIELD(MemSpeedDdr4), TOKEN_SETTER_UINT8, 0xE0604CE9, 0xFF),
    SkipRow(OVERCLOCK, FIELD(MemTimingTclDdr4), TOKEN_SETTER_UINT8, 0xB2D12C4E, 0xFF),
    SkipRow(OVERCLOCK, FIELD(MemTimingTrcdrdDdr4), TOKEN_SETTER_UINT8, 0xB22E12F7, 0xFF),
    SkipRow(OVERCLOCK, FIELD(MemTimingTrcdwrDdr4), TOKEN_SETTER_UINT8, 0xB3840F07, 0xFF),
    SkipRow(OVERCLOCK, FIELD(MemTimingTrpDdr4), TOKEN_SETTER_UINT8, 0xA2D655C8, 0xFF),
    SkipRow(OVERCLOCK, FIELD(MemTimingTrasDdr4), TOKEN_SETTER_UINT8, 0x03E98A84, 0xFF),
    SkipRow(OVERCLOCK, FIELD(MemTimingTrcCtrlDdr4), TOKEN_SETTER_UINT8, 0xBBC7849A, 0),
    IfRow(OVERCLOCK, FIELD(MemTimingTrcDdr4), TOKEN_SETTER_UINT8, 0x5B082A2B,
          FIELD(MemTimingTrcCtrlDdr4), Equals(1)),
    SkipRow(OVERCLOCK, FIELD(MemTimingTrrdSDdr4), TOKEN_SETTER_UINT8, 0x50B2D463, 0xFF),
    SkipRow(OVERCLOCK, FIELD(MemTimingTrrdLDdr4), TOKEN_SETTER_UINT8, 0xFC23535E, 0xFF),
    SkipRow(OVERCLOCK, FIELD(MemTimingTfawCtrlDdr4), TOKEN_SETTER_UINT8, 0xB36B7473, 0),
    IfRow(OVERCLOCK, FIELD(MemTimingTfawDdr4), TOKEN_SETTER_UINT8, 0xDE1D6178,
          FIELD(MemTimingTfawCtrlDdr4), Equals(1)),
    SkipRow(OVERCLOCK, FIELD(MemTimingTwtrSDdr4), TOKEN_SETTER_UINT8, 0xEB6A9FE9, 0xFF),
    SkipRow(OVERCLOCK, FIELD(MemTimingTwtrLDdr4), TOKEN_SETTER_UINT8, 0x5782D479, 0xFF),
    SkipRow(OVERCLOCK, FIELD(MemTimingTwrCtrlDdr4), TOKEN_SETTER_UINT8, 0x5C26F15B, 0),
    IfRow(OVERCLOCK, FIELD(MemTimingTwrDdr4), TOKEN_SETTER_UINT8, 0x4FC9F17E,
          FIELD(MemTimingTwrCtrlDdr4), Equals(1)),
    SkipRow(OVERCLOCK, FIELD(MemTimingTrcpageCtrlDdr4), TOKEN_SETTER_UINT8, 0x2BC2CA69, 0),
    IfRow(OVERCLOCK, FIELD(MemTimingTrcpageDdr4), TOKEN_SETTER_UINT16, 0x1A82F1F6,
          FIELD(MemTimingTrcpageCtrlDdr4), Equals(1)),
    SkipRow(OVERCLOCK, FIELD(MemTimingTrdrdScLCtrlDdr4), TOKEN_SETTER_UINT8, 0xC71A49AA, 0),
    IfRow(OVERCLOCK, FIELD(MemTimingTrdrdScLDdr4), TOKEN_SETTER_UINT8, 0x6A594A63,
          FIELD(MemTimingTrdrdScLCtrlDdr4), Equals(1)),
    SkipRow(OVERCLOCK, FIELD(MemTimingTwrwrScLCtrlDdr4), TOKEN_SETTER_UINT8, 0x91371469, 0),
    IfRow(OVERCLOCK, FIELD(MemTimingTwrwrScLDdr4), TOKEN_SETTER_UINT8, 0xA148AB5F,
          FIELD(MemTimingTwrwrScLCtrlDdr4), Equals(1)),
    SkipRow(OVERCLOCK, FIELD(MemTimingTrfcCtrlDdr4), TOKEN_SETTER_UINT8, 0x86ED48B5, 0),
    IfRow(OVERCLOCK, FIELD(MemTimingTrfcDdr4), TOKEN_SETTER_UINT16, 0x49714C55,
          FIELD(MemTimingTrfcCtrlDdr4), Equals(1)),
    SkipRow(OVERCLOCK, FIELD(MemTimingTrfc2CtrlDdr4), TOKEN_SETTER_UINT8, 0x6D8E4884, 0),
    IfRow(OVERCLOCK, FIELD(MemTimingTrfc2Ddr4), TOKEN_SETTER_UINT16, 0xEF6CF7B3,
          FIELD(MemTimingTrfc2CtrlDdr4), Equals(1)),
    SkipRow(OVERCLOCK, FIELD(MemTimingTrfc4CtrlDdr4), TOKEN_SETTER_UINT8, 0xFBB240FD, 0),
    IfRow(OVERCLOCK, FIELD(MemTimingTrfc4Ddr4), TOKEN_SETTER_UINT16, 0x4A05C5E2,
          FIELD(MemTimingTrfc4CtrlDdr4), Equals(1)),
    SkipRow(OVERCLOCK, FIELD(MemTimingTcwlDdr4), TOKEN_SETTER_UINT8, 0xBDBA463D, 0xFF),
    SkipRow(OVERCLOCK, FIELD(MemTimingTrtpDdr4), TOKEN_SETTER_UINT8, 0x88B9F33B, 0xFF),
    SkipRow(OVERCLOCK, FIELD(MemTimingTckeDdr4), TOKEN_SETTER_UINT8, 0x5EF92FB0, 0xFF),
    SkipRow(OVERCLOCK, FIELD(MemTimingTrdwrDdr4), TOKEN_SETTER_UINT8, 0x7636900E, 0xFF),
    SkipRow(OVERCLOCK, FIELD(MemTimingTwrrdDdr4), TOKEN_SETTER_UINT8, 0x8FD5A3D2, 0xFF),
    SkipRow(OVERCLOCK, FIELD(MemTimingTwrwrScDdr4), TOKEN_SETTER_UINT8, 0x4DE9DD1F, 0xFF),
    SkipRow(OVERCLOCK, FIELD(MemTimingTwrwrSdDdr4), TOKEN_SETTER_UINT8, 0xA95E4B3B, 0xFF),
    SkipRow(OVERCLOCK, FIELD(MemTimingTwrwrDdDdr4), TOKEN_SETTER_UINT8, 0x9E720EC8, 0xFF),
    SkipRow(OVERCLOCK, FIELD(MemTimingTrdrdScDdr4), TOKEN_SETTER_UINT8, 0x2E199CAA, 0xFF),
    SkipRow(OVERCLOCK, FIELD(MemTimingTrdrdSdDdr4), TOKEN_SETTER_UINT8, 0x6AD7647F, 0xFF),
    SkipRow(OVERCLOCK, FIELD(MemTimingTrdrdDdDdr4), TOKEN_SETTER_UINT8, 0xA1E46AFC, 0xFF),
    SkipRow(OVERCLOCK, FIELD(MemCtrllerProcOdtDdr4), TOKEN_SETTER_UINT8, 0xE74CFD9B, 0xFF),

    // Always considered: the controller, CAD-bus and data-bus settings, the fabric clock, the
    // SoC voltage and OC mode, and VDDP.
    SkipRow(ALWAYS, FIELD(MemCtrller2TModeDdr4), TOKEN_SETTER_UINT8, 0x0677966C, 0xFF),
    SkipRow(ALWAYS, FIELD(MemGearDownModeDdr4), TOKEN_SETTER_UINT8, 0x68444D72, 0xFF),
    SkipRow(ALWAYS, FIELD(MemCtrllerPwrDnEnDdr4), TOKEN_SETTER_UINT8, 0x2D3BB9D8, 0xFF),
    SkipRow(ALWAYS, FIELD(MemCadBusTimingCtlDdr4), TOKEN_SETTER_UINT8, 0x264B7625, 0xFF),
    IfRow(ALWAYS, FIELD(MemAddrCmdSetupDdr4), TOKEN_SETTER_UINT8, 0x1E974F51,
          FIELD(MemCadBusTimingCtlDdr4), Equals(1)),
    IfRow(ALWAYS, FIELD(MemCsOdtSetupDdr4), TOKEN_SETTER_UINT8, 0x3B1B99E9,
          FIELD(MemCadBusTimingCtlDdr4), Equals(1)),
    IfRow(ALWAYS, FIELD(MemCkeSetupDdr4), TOKEN_SETTER_UINT8, 0x37D13B99,
          FIELD(MemCadBusTimingCtlDdr4), Equals(1)),
    SkipRow(ALWAYS, FIELD(MemCadBusDrvStrenCtlDdr4), TOKEN_SETTER_UINT8, 0xDB047BEB, 0xFF),
    ControlledSkipRow(ALWAYS, FIELD(MemCadBusClkDrvStrenDdr4), TOKEN_SETTER_UINT8, 0xD8ADC426,
                      FIELD(MemCadBusDrvStrenCtlDdr4), 0xFF),
    ControlledSkipRow(ALWAYS, FIELD(MemCadBusAddrCmdDrvStrenDdr4), TOKEN_SETTER_UINT8, 0xF91E8072,
                      FIELD(MemCadBusDrvStrenCtlDdr4), 0xFF),
    ControlledSkipRow(ALWAYS, FIELD(MemCadBusCsOdtDrvStrenDdr4), TOKEN_SETTER_UINT8, 0x7BBE9AF1,
                      FIELD(MemCadBusDrvStrenCtlDdr4), 0xFF),
    ControlledSkipRow(ALWAYS, FIELD(MemCadBusCkeDrvStrenDdr4), TOKEN_SETTER_UINT8, 0x1014364F,
                      FIELD(MemCadBusDrvStrenCtlDdr4), 0xFF),
    SkipRow(ALWAYS, FIELD(MemDataBusConfigCtlDdr4), TOKEN_SETTER_UINT8, 0x9CC11046, 0xFF),
    ControlledSkipRow(ALWAYS, FIELD(MemCtrllerRttNomDdr4), TOKEN_SETTER_UINT8, 0xBFFF404B,
                      FIELD(MemDataBusConfigCtlDdr4), 0xFF),
    ControlledSkipRow(ALWAYS, FIELD(MemCtrllerRttWrDdr4), TOKEN_SETTER_UINT8, 0xA80353D7,
                      FIELD(MemDataBusConfigCtlDdr4), 0xFF),
    ControlledSkipRow(ALWAYS, FIELD(MemCtrllerRttParkDdr4), TOKEN_SETTER_UINT8, 0x58BF5D3E,
                      FIELD(MemDataBusConfigCtlDdr4), 0xFF),
    SkipRow(ALWAYS, FIELD(FclkFrequency), TOKEN_SETTER_UINT8, 0xF1823F38, 0xFF),
    SocCodeRow(ALWAYS, FIELD(SocOverclockingVoltage), TOKEN_SETTER_UINT8, 0x4CAD640C,
               FIELD(GnbFclkOcFlag)),
    SkipRow(ALWAYS, FIELD(GnbFclkOcFlag), TOKEN_SETTER_BOOL, 0x8A109D3F, 0xFF),
    SkipRow(ALWAYS, FIELD(FclkAuxOption), TOKEN_SETTER_UINT8, 0xF0947E37, 0xFF),
    IfRow(ALWAYS, FIELD(VddpVoltage), TOKEN_SETTER_UINT16, 0xAB4BABF4, FIELD(VddpVoltageCtl),
          Equals(1)),

    // Only while the VDDG voltage control is 1: the VDDG voltages, by whether the IOD has its own.
    IfRow(VDDG, FIELD(VddgCcdVoltage), TOKEN_SETTER_UINT16, 0xC286E57A, FIELD(VddgIodVisible),
          Equals(1)),
    IfRow(VDDG, FIELD(VddgIodVoltage), TOKEN_SETTER_UINT16, 0x93CA7EA3, FIELD(VddgIodVisible),
          Equals(1)),
    IfRow(VDDG, FIELD(VddgCcdVoltage), TOKEN_SETTER_UINT16, 0xEE9F031C, FIELD(VddgIodVisible),
          Differs(1)),

    // Always considered: LN2, NUMA and gaming mode. NUMA and gaming mode write the same token;
    // the gaming-mode row comes last, so its value stands.
    SkipRow(ALWAYS, FIELD(LN2ModeCtrl), TOKEN_SETTER_BOOL, 0x359597F5, 15),
    IfRow(ALWAYS, FIELD(NpsCtrl), TOKEN_SETTER_UINT8, 0x2CF3DAC9, FIELD(NpsCtrlVisible), Equals(1)),
    ConstantRow(ALWAYS, FIELD(GameModeCtrl), TOKEN_SETTER_UINT8, 0x2CF3DAC9, 2, 1),
};
constexpr UINTN TOKEN_ROW_COUNT = sizeof(TOKEN_ROWS) / sizeof(TOKEN_ROWS[0]);

#undef FIELD

// Every row names one of the setters (the writer looks up its limit by it) and one of the
// gates.
constexpr bool RowsAreWellFormed() {
  for (const TOKEN_ROW &Row : TOKEN_ROWS) {
    if (Row.Setter < TOKEN_SETTER_BOOL || Row.Setter > TOKEN_SETTER_UINT16 ||
        Row.Gate >= sizeof(TOKEN_GATES) / sizeof(TOKEN_GATES[0])) {
      return false;
    }
  }
  return true;
}
static_assert(RowsAreWellFormed());
