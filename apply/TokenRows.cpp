#include "apply/TokenRows.h"

namespace {

#define FIELD(Name) KRX_FIELD_OF(Name)

constexpr TOKEN_CHECK Always() {
  return {TOKEN_TEST_NONE, 0};
}
constexpr TOKEN_CHECK Equals(UINT8 Value) {
  return {TOKEN_TEST_EQUALS, Value};
}
constexpr TOKEN_CHECK Differs(UINT8 Value) {
  return {TOKEN_TEST_DIFFERS, Value};
}

constexpr TOKEN_CONDITION None() {
  return {{0, 0}, Always()};
}
constexpr TOKEN_CONDITION Is(KRX_FIELD Field, UINT8 Value) {
  return {Field, Equals(Value)};
}
constexpr TOKEN_CONDITION IsNot(KRX_FIELD Field, UINT8 Value) {
  return {Field, Differs(Value)};
}

// Written unless the field holds its skip value (its Auto value for most rows).
constexpr TOKEN_ROW SkipRow(KRX_FIELD Field, TOKEN_SETTER Setter, UINT32 TokenId, UINT8 SkipValue) {
  return {TokenId, Field, Setter, TOKEN_VALUE_FIELD, 0, Differs(SkipValue), None()};
}

// Written when the condition on another field holds.
constexpr TOKEN_ROW IfRow(KRX_FIELD Field, TOKEN_SETTER Setter, UINT32 TokenId,
                          TOKEN_CONDITION When) {
  return {TokenId, Field, Setter, TOKEN_VALUE_FIELD, 0, Always(), When};
}

// Written when the control field is 1, unless the field holds its skip value.
constexpr TOKEN_ROW ControlledSkipRow(KRX_FIELD Field, TOKEN_SETTER Setter, UINT32 TokenId,
                                      KRX_FIELD Control, UINT8 SkipValue) {
  return {TokenId, Field, Setter, TOKEN_VALUE_FIELD, 0, Differs(SkipValue), Is(Control, 1)};
}

// Writes a fixed value when the field holds Value.
constexpr TOKEN_ROW ConstantRow(KRX_FIELD Field, TOKEN_SETTER Setter, UINT32 TokenId,
                                UINT8 Constant, UINT8 Value) {
  return {TokenId, Field, Setter, TOKEN_VALUE_CONSTANT, Constant, Equals(Value), None()};
}

// Group A, rows A1 and A2: always considered.
constexpr TOKEN_ROW MEMORY_ROWS[] = {
    /* A1 */ SkipRow(FIELD(MemOverclockDdr4), TOKEN_SETTER_UINT8, 0x593292BE, 0xFF),
    /* A2 */
    ConstantRow(FIELD(DramLatencyEnhance), TOKEN_SETTER_BOOL, 0x1D0A5E46, TRUE, 1),
};

// Group A, rows A3 to A42: only while the memory overclock switch is 1. A31 to A42 follow
// the order the token store expects, not the record order.
constexpr TOKEN_ROW MEMORY_OVERCLOCK_ROWS[] = {
    /* A3 */ SkipRow(FIELD(MemSpeedDdr4), TOKEN_SETTER_UINT8, 0xE0604CE9, 0xFF),
    /* A4 */ SkipRow(FIELD(MemTimingTclDdr4), TOKEN_SETTER_UINT8, 0xB2D12C4E, 0xFF),
    /* A5 */ SkipRow(FIELD(MemTimingTrcdrdDdr4), TOKEN_SETTER_UINT8, 0xB22E12F7, 0xFF),
    /* A6 */ SkipRow(FIELD(MemTimingTrcdwrDdr4), TOKEN_SETTER_UINT8, 0xB3840F07, 0xFF),
    /* A7 */ SkipRow(FIELD(MemTimingTrpDdr4), TOKEN_SETTER_UINT8, 0xA2D655C8, 0xFF),
    /* A8 */ SkipRow(FIELD(MemTimingTrasDdr4), TOKEN_SETTER_UINT8, 0x03E98A84, 0xFF),
    /* A9 */ SkipRow(FIELD(MemTimingTrcCtrlDdr4), TOKEN_SETTER_UINT8, 0xBBC7849A, 0),
    /* A10 */
    IfRow(FIELD(MemTimingTrcDdr4), TOKEN_SETTER_UINT8, 0x5B082A2B,
          Is(FIELD(MemTimingTrcCtrlDdr4), 1)),
    /* A11 */ SkipRow(FIELD(MemTimingTrrdSDdr4), TOKEN_SETTER_UINT8, 0x50B2D463, 0xFF),
    /* A12 */ SkipRow(FIELD(MemTimingTrrdLDdr4), TOKEN_SETTER_UINT8, 0xFC23535E, 0xFF),
    /* A13 */ SkipRow(FIELD(MemTimingTfawCtrlDdr4), TOKEN_SETTER_UINT8, 0xB36B7473, 0),
    /* A14 */
    IfRow(FIELD(MemTimingTfawDdr4), TOKEN_SETTER_UINT8, 0xDE1D6178,
          Is(FIELD(MemTimingTfawCtrlDdr4), 1)),
    /* A15 */ SkipRow(FIELD(MemTimingTwtrSDdr4), TOKEN_SETTER_UINT8, 0xEB6A9FE9, 0xFF),
    /* A16 */ SkipRow(FIELD(MemTimingTwtrLDdr4), TOKEN_SETTER_UINT8, 0x5782D479, 0xFF),
    /* A17 */ SkipRow(FIELD(MemTimingTwrCtrlDdr4), TOKEN_SETTER_UINT8, 0x5C26F15B, 0),
    /* A18 */
    IfRow(FIELD(MemTimingTwrDdr4), TOKEN_SETTER_UINT8, 0x4FC9F17E,
          Is(FIELD(MemTimingTwrCtrlDdr4), 1)),
    /* A19 */ SkipRow(FIELD(MemTimingTrcpageCtrlDdr4), TOKEN_SETTER_UINT8, 0x2BC2CA69, 0),
    /* A20 */
    IfRow(FIELD(MemTimingTrcpageDdr4), TOKEN_SETTER_UINT16, 0x1A82F1F6,
          Is(FIELD(MemTimingTrcpageCtrlDdr4), 1)),
    /* A21 */ SkipRow(FIELD(MemTimingTrdrdScLCtrlDdr4), TOKEN_SETTER_UINT8, 0xC71A49AA, 0),
    /* A22 */
    IfRow(FIELD(MemTimingTrdrdScLDdr4), TOKEN_SETTER_UINT8, 0x6A594A63,
          Is(FIELD(MemTimingTrdrdScLCtrlDdr4), 1)),
    /* A23 */ SkipRow(FIELD(MemTimingTwrwrScLCtrlDdr4), TOKEN_SETTER_UINT8, 0x91371469, 0),
    /* A24 */
    IfRow(FIELD(MemTimingTwrwrScLDdr4), TOKEN_SETTER_UINT8, 0xA148AB5F,
          Is(FIELD(MemTimingTwrwrScLCtrlDdr4), 1)),
    /* A25 */ SkipRow(FIELD(MemTimingTrfcCtrlDdr4), TOKEN_SETTER_UINT8, 0x86ED48B5, 0),
    /* A26 */
    IfRow(FIELD(MemTimingTrfcDdr4), TOKEN_SETTER_UINT16, 0x49714C55,
          Is(FIELD(MemTimingTrfcCtrlDdr4), 1)),
    /* A27 */ SkipRow(FIELD(MemTimingTrfc2CtrlDdr4), TOKEN_SETTER_UINT8, 0x6D8E4884, 0),
    /* A28 */
    IfRow(FIELD(MemTimingTrfc2Ddr4), TOKEN_SETTER_UINT16, 0xEF6CF7B3,
          Is(FIELD(MemTimingTrfc2CtrlDdr4), 1)),
    /* A29 */ SkipRow(FIELD(MemTimingTrfc4CtrlDdr4), TOKEN_SETTER_UINT8, 0xFBB240FD, 0),
    /* A30 */
    IfRow(FIELD(MemTimingTrfc4Ddr4), TOKEN_SETTER_UINT16, 0x4A05C5E2,
          Is(FIELD(MemTimingTrfc4CtrlDdr4), 1)),
    /* A31 */ SkipRow(FIELD(MemTimingTcwlDdr4), TOKEN_SETTER_UINT8, 0xBDBA463D, 0xFF),
    /* A32 */ SkipRow(FIELD(MemTimingTrtpDdr4), TOKEN_SETTER_UINT8, 0x88B9F33B, 0xFF),
    /* A33 */ SkipRow(FIELD(MemTimingTckeDdr4), TOKEN_SETTER_UINT8, 0x5EF92FB0, 0xFF),
    /* A34 */ SkipRow(FIELD(MemTimingTrdwrDdr4), TOKEN_SETTER_UINT8, 0x7636900E, 0xFF),
    /* A35 */ SkipRow(FIELD(MemTimingTwrrdDdr4), TOKEN_SETTER_UINT8, 0x8FD5A3D2, 0xFF),
    /* A36 */ SkipRow(FIELD(MemTimingTwrwrScDdr4), TOKEN_SETTER_UINT8, 0x4DE9DD1F, 0xFF),
    /* A37 */ SkipRow(FIELD(MemTimingTwrwrSdDdr4), TOKEN_SETTER_UINT8, 0xA95E4B3B, 0xFF),
    /* A38 */ SkipRow(FIELD(MemTimingTwrwrDdDdr4), TOKEN_SETTER_UINT8, 0x9E720EC8, 0xFF),
    /* A39 */ SkipRow(FIELD(MemTimingTrdrdScDdr4), TOKEN_SETTER_UINT8, 0x2E199CAA, 0xFF),
    /* A40 */ SkipRow(FIELD(MemTimingTrdrdSdDdr4), TOKEN_SETTER_UINT8, 0x6AD7647F, 0xFF),
    /* A41 */ SkipRow(FIELD(MemTimingTrdrdDdDdr4), TOKEN_SETTER_UINT8, 0xA1E46AFC, 0xFF),
    /* A42 */ SkipRow(FIELD(MemCtrllerProcOdtDdr4), TOKEN_SETTER_UINT8, 0xE74CFD9B, 0xFF),
};

// Group B, rows B1 to B21: always considered.
constexpr TOKEN_ROW BUS_FABRIC_ROWS[] = {
    /* B1 */ SkipRow(FIELD(MemCtrller2TModeDdr4), TOKEN_SETTER_UINT8, 0x0677966C, 0xFF),
    /* B2 */ SkipRow(FIELD(MemGearDownModeDdr4), TOKEN_SETTER_UINT8, 0x68444D72, 0xFF),
    /* B3 */ SkipRow(FIELD(MemCtrllerPwrDnEnDdr4), TOKEN_SETTER_UINT8, 0x2D3BB9D8, 0xFF),
    /* B4 */ SkipRow(FIELD(MemCadBusTimingCtlDdr4), TOKEN_SETTER_UINT8, 0x264B7625, 0xFF),
    /* B5 */
    IfRow(FIELD(MemAddrCmdSetupDdr4), TOKEN_SETTER_UINT8, 0x1E974F51,
          Is(FIELD(MemCadBusTimingCtlDdr4), 1)),
    /* B6 */
    IfRow(FIELD(MemCsOdtSetupDdr4), TOKEN_SETTER_UINT8, 0x3B1B99E9,
          Is(FIELD(MemCadBusTimingCtlDdr4), 1)),
    /* B7 */
    IfRow(FIELD(MemCkeSetupDdr4), TOKEN_SETTER_UINT8, 0x37D13B99,
          Is(FIELD(MemCadBusTimingCtlDdr4), 1)),
    /* B8 */ SkipRow(FIELD(MemCadBusDrvStrenCtlDdr4), TOKEN_SETTER_UINT8, 0xDB047BEB, 0xFF),
    /* B9 */
    ControlledSkipRow(FIELD(MemCadBusClkDrvStrenDdr4), TOKEN_SETTER_UINT8, 0xD8ADC426,
                      FIELD(MemCadBusDrvStrenCtlDdr4), 0xFF),
    /* B10 */
    ControlledSkipRow(FIELD(MemCadBusAddrCmdDrvStrenDdr4), TOKEN_SETTER_UINT8, 0xF91E8072,
                      FIELD(MemCadBusDrvStrenCtlDdr4), 0xFF),
    /* B11 */
    ControlledSkipRow(FIELD(MemCadBusCsOdtDrvStrenDdr4), TOKEN_SETTER_UINT8, 0x7BBE9AF1,
                      FIELD(MemCadBusDrvStrenCtlDdr4), 0xFF),
    /* B12 */
    ControlledSkipRow(FIELD(MemCadBusCkeDrvStrenDdr4), TOKEN_SETTER_UINT8, 0x1014364F,
                      FIELD(MemCadBusDrvStrenCtlDdr4), 0xFF),
    /* B13 */ SkipRow(FIELD(MemDataBusConfigCtlDdr4), TOKEN_SETTER_UINT8, 0x9CC11046, 0xFF),
    /* B14 */
    ControlledSkipRow(FIELD(MemCtrllerRttNomDdr4), TOKEN_SETTER_UINT8, 0xBFFF404B,
                      FIELD(MemDataBusConfigCtlDdr4), 0xFF),
    /* B15 */
    ControlledSkipRow(FIELD(MemCtrllerRttWrDdr4), TOKEN_SETTER_UINT8, 0xA80353D7,
                      FIELD(MemDataBusConfigCtlDdr4), 0xFF),
    /* B16 */
    ControlledSkipRow(FIELD(MemCtrllerRttParkDdr4), TOKEN_SETTER_UINT8, 0x58BF5D3E,
                      FIELD(MemDataBusConfigCtlDdr4), 0xFF),
    /* B17 */ SkipRow(FIELD(FclkFrequency), TOKEN_SETTER_UINT8, 0xF1823F38, 0xFF),
    /* B18 */
    {0x4CAD640C, FIELD(SocOverclockingVoltage), TOKEN_SETTER_UINT8, TOKEN_VALUE_SOC_CODE, 0,
     Differs(0), Is(FIELD(GnbFclkOcFlag), 1)},
    /* B19 */ SkipRow(FIELD(GnbFclkOcFlag), TOKEN_SETTER_BOOL, 0x8A109D3F, 0xFF),
    /* B20 */ SkipRow(FIELD(FclkAuxOption), TOKEN_SETTER_UINT8, 0xF0947E37, 0xFF),
    /* B21 */
    IfRow(FIELD(VddpVoltage), TOKEN_SETTER_UINT16, 0xAB4BABF4, Is(FIELD(VddpVoltageCtl), 1)),
};

// Group B, rows B22 to B24: only while the VDDG voltage control is 1.
constexpr TOKEN_ROW VDDG_VOLTAGE_ROWS[] = {
    /* B22 */
    IfRow(FIELD(VddgCcdVoltage), TOKEN_SETTER_UINT16, 0xC286E57A, Is(FIELD(VddgIodVisible), 1)),
    /* B23 */
    IfRow(FIELD(VddgIodVoltage), TOKEN_SETTER_UINT16, 0x93CA7EA3, Is(FIELD(VddgIodVisible), 1)),
    /* B24 */
    IfRow(FIELD(VddgCcdVoltage), TOKEN_SETTER_UINT16, 0xEE9F031C, IsNot(FIELD(VddgIodVisible), 1)),
};

// Group B, rows B25 to B27: always considered. B26 and B27 write the same token; B27 comes
// last.
constexpr TOKEN_ROW MODE_ROWS[] = {
    /* B25 */ SkipRow(FIELD(LN2ModeCtrl), TOKEN_SETTER_BOOL, 0x359597F5, 15),
    /* B26 */ IfRow(FIELD(NpsCtrl), TOKEN_SETTER_UINT8, 0x2CF3DAC9, Is(FIELD(NpsCtrlVisible), 1)),
    /* B27 */
    ConstantRow(FIELD(GameModeCtrl), TOKEN_SETTER_UINT8, 0x2CF3DAC9, 2, 1),
};

#undef FIELD

}  // namespace

constexpr TOKEN_GROUP TOKEN_GROUPS[] = {
    {None(), sizeof(MEMORY_ROWS) / sizeof(MEMORY_ROWS[0]), MEMORY_ROWS},
    {Is(KRX_FIELD_OF(MemOverclockDdr4), 1),
     sizeof(MEMORY_OVERCLOCK_ROWS) / sizeof(MEMORY_OVERCLOCK_ROWS[0]), MEMORY_OVERCLOCK_ROWS},
    {None(), sizeof(BUS_FABRIC_ROWS) / sizeof(BUS_FABRIC_ROWS[0]), BUS_FABRIC_ROWS},
    {Is(KRX_FIELD_OF(VddgVoltageCtl), 1), sizeof(VDDG_VOLTAGE_ROWS) / sizeof(VDDG_VOLTAGE_ROWS[0]),
     VDDG_VOLTAGE_ROWS},
    {None(), sizeof(MODE_ROWS) / sizeof(MODE_ROWS[0]), MODE_ROWS},
};
constexpr UINTN TOKEN_GROUP_COUNT = sizeof(TOKEN_GROUPS) / sizeof(TOKEN_GROUPS[0]);

static_assert(sizeof(MEMORY_ROWS) / sizeof(MEMORY_ROWS[0]) == 2);
static_assert(sizeof(MEMORY_OVERCLOCK_ROWS) / sizeof(MEMORY_OVERCLOCK_ROWS[0]) == 40);
static_assert(sizeof(BUS_FABRIC_ROWS) / sizeof(BUS_FABRIC_ROWS[0]) +
                  sizeof(VDDG_VOLTAGE_ROWS) / sizeof(VDDG_VOLTAGE_ROWS[0]) +
                  sizeof(MODE_ROWS) / sizeof(MODE_ROWS[0]) ==
              27);

// Every row names one of the setters: the writer looks up its limit by it.
constexpr bool SettersAreKnown() {
  for (const TOKEN_GROUP &Group : TOKEN_GROUPS) {
    for (UINT32 R = 0; R < Group.RowCount; R++) {
      if (Group.Rows[R].Setter < TOKEN_SETTER_BOOL || Group.Rows[R].Setter > TOKEN_SETTER_UINT16) {
        return false;
      }
    }
  }
  return true;
}
static_assert(SettersAreKnown());
