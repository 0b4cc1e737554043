/*
 * Describes the token writes as constant tables, which ApplySettingsToTokens walks against a
 * settings record. Small constexpr builders make checks and conditions, the row builders combine
 * them into the recurring kinds of row, and the groups at the end gate and order whole tables. For
 * a row, the writer reads the field, applies the row's own check and its When condition, picks the
 * value and calls the setter. Position is write order, within a table and between groups, so
 * moving a row can change which value a shared token ends with. A compile-time pass at the end
 * checks the setter codes.
 */
#include "apply/TokenRows.h"

namespace {

// A macro because the rows pass a bare field name, which a constexpr function could not accept. It
// is undefined again after the row tables, so the group table below uses KRX_FIELD_OF directly.
#define FIELD(Name) KRX_FIELD_OF(Name)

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

// TokenConditionHolds still passes the {0, 0} field to ReadRecordField before the check, so this
// placeholder has to stay readable even though its value is ignored.
constexpr TOKEN_CONDITION None() {
  return {{0, 0}, Always()};
}
// Holds for one exact value, in a row or in a group gate. With Value 1, a control field of 0, 2 or
// 0xFF does not pass, so Auto counts as off here.
constexpr TOKEN_CONDITION Is(KRX_FIELD Field, UINT8 Value) {
  return {Field, Equals(Value)};
}
// The exact complement of Is for the same field and value. The VDDG rows rely on this:
// VddgIodVisible 1 selects the first two rows, and 0, 2 or 0xFF selects the third, so the CCD
// voltage goes to one of its two tokens and not to both.
constexpr TOKEN_CONDITION IsNot(KRX_FIELD Field, UINT8 Value) {
  return {Field, Differs(Value)};
}

// Written unless the field holds its skip value (its Auto value for most rows).
constexpr TOKEN_ROW SkipRow(KRX_FIELD Field, TOKEN_SETTER Setter, UINT32 TokenId, UINT8 SkipValue) {
  // The initializer is positional and starts with the token id, unlike the parameter list.
  // Constant stays 0 because TOKEN_VALUE_FIELD does not use it. With skip value 0xFF, a
  // MemTimingTclDdr4 of 16 is written as 16, a 0 is written as 0, and 0xFF leaves the token alone.
  return {TokenId, Field, Setter, TOKEN_VALUE_FIELD, 0, Differs(SkipValue), None()};
}

// Written when the condition on another field holds.
constexpr TOKEN_ROW IfRow(KRX_FIELD Field, TOKEN_SETTER Setter, UINT32 TokenId,
                          TOKEN_CONDITION When) {
  // The field's own value is not tested, so whatever it holds is written if the setter can carry
  // it. With MemTimingTrcCtrlDdr4 at 1 and MemTimingTrcDdr4 at 60, the control's SkipRow writes 1
  // and this row writes 60. At 0 neither is written, and at 2 only the control is.
  return {TokenId, Field, Setter, TOKEN_VALUE_FIELD, 0, Always(), When};
}

// Written when the control field is 1, unless the field holds its skip value.
constexpr TOKEN_ROW ControlledSkipRow(KRX_FIELD Field, TOKEN_SETTER Setter, UINT32 TokenId,
                                      KRX_FIELD Control, UINT8 SkipValue) {
  // Both tests must pass. With the control at 1, a field of 0xFF is still left out while the other
  // fields under that control are written. With the control at 0xFF, the field is not written
  // whatever it holds.
  return {TokenId, Field, Setter, TOKEN_VALUE_FIELD, 0, Differs(SkipValue), Is(Control, 1)};
}

// Writes a fixed value when the field holds Value.
constexpr TOKEN_ROW ConstantRow(KRX_FIELD Field, TOKEN_SETTER Setter, UINT32 TokenId,
                                UINT8 Constant, UINT8 Value) {
  // The check sees the field's own value, because the writer replaces it with Constant only after
  // the tests. Constant comes before Value in the parameters: GameModeCtrl passes 2, 1, so a field
  // of 1 writes 2. A field with another value writes nothing, not a zero or FALSE.
  return {TokenId, Field, Setter, TOKEN_VALUE_CONSTANT, Constant, Equals(Value), None()};
}

// Always considered: the memory overclock switch itself and DRAM latency enhance.
constexpr TOKEN_ROW MEMORY_ROWS[] = {
    SkipRow(FIELD(MemOverclockDdr4), TOKEN_SETTER_UINT8, 0x593292BE, 0xFF),
    ConstantRow(FIELD(DramLatencyEnhance), TOKEN_SETTER_BOOL, 0x1D0A5E46, TRUE, 1),
};

// Only while the memory overclock switch is 1: the memory clock, the timings and the
// processor ODT. From the CAS write latency on, the rows follow the order the token store
// expects, not the record order.
constexpr TOKEN_ROW MEMORY_OVERCLOCK_ROWS[] = {
    SkipRow(FIELD(MemSpeedDdr4), TOKEN_SETTER_UINT8, 0xE0604CE9, 0xFF),
    SkipRow(FIELD(MemTimingTclDdr4), TOKEN_SETTER_UINT8, 0xB2D12C4E, 0xFF),
    SkipRow(FIELD(MemTimingTrcdrdDdr4), TOKEN_SETTER_UINT8, 0xB22E12F7, 0xFF),
    SkipRow(FIELD(MemTimingTrcdwrDdr4), TOKEN_SETTER_UINT8, 0xB3840F07, 0xFF),
    SkipRow(FIELD(MemTimingTrpDdr4), TOKEN_SETTER_UINT8, 0xA2D655C8, 0xFF),
    SkipRow(FIELD(MemTimingTrasDdr4), TOKEN_SETTER_UINT8, 0x03E98A84, 0xFF),
    SkipRow(FIELD(MemTimingTrcCtrlDdr4), TOKEN_SETTER_UINT8, 0xBBC7849A, 0),
    IfRow(FIELD(MemTimingTrcDdr4), TOKEN_SETTER_UINT8, 0x5B082A2B,
          Is(FIELD(MemTimingTrcCtrlDdr4), 1)),
    SkipRow(FIELD(MemTimingTrrdSDdr4), TOKEN_SETTER_UINT8, 0x50B2D463, 0xFF),
    SkipRow(FIELD(MemTimingTrrdLDdr4), TOKEN_SETTER_UINT8, 0xFC23535E, 0xFF),
    SkipRow(FIELD(MemTimingTfawCtrlDdr4), TOKEN_SETTER_UINT8, 0xB36B7473, 0),
    IfRow(FIELD(MemTimingTfawDdr4), TOKEN_SETTER_UINT8, 0xDE1D6178,
          Is(FIELD(MemTimingTfawCtrlDdr4), 1)),
    SkipRow(FIELD(MemTimingTwtrSDdr4), TOKEN_SETTER_UINT8, 0xEB6A9FE9, 0xFF),
    SkipRow(FIELD(MemTimingTwtrLDdr4), TOKEN_SETTER_UINT8, 0x5782D479, 0xFF),
    SkipRow(FIELD(MemTimingTwrCtrlDdr4), TOKEN_SETTER_UINT8, 0x5C26F15B, 0),
    IfRow(FIELD(MemTimingTwrDdr4), TOKEN_SETTER_UINT8, 0x4FC9F17E,
          Is(FIELD(MemTimingTwrCtrlDdr4), 1)),
    SkipRow(FIELD(MemTimingTrcpageCtrlDdr4), TOKEN_SETTER_UINT8, 0x2BC2CA69, 0),
    IfRow(FIELD(MemTimingTrcpageDdr4), TOKEN_SETTER_UINT16, 0x1A82F1F6,
          Is(FIELD(MemTimingTrcpageCtrlDdr4), 1)),
    SkipRow(FIELD(MemTimingTrdrdScLCtrlDdr4), TOKEN_SETTER_UINT8, 0xC71A49AA, 0),
    IfRow(FIELD(MemTimingTrdrdScLDdr4), TOKEN_SETTER_UINT8, 0x6A594A63,
          Is(FIELD(MemTimingTrdrdScLCtrlDdr4), 1)),
    SkipRow(FIELD(MemTimingTwrwrScLCtrlDdr4), TOKEN_SETTER_UINT8, 0x91371469, 0),
    IfRow(FIELD(MemTimingTwrwrScLDdr4), TOKEN_SETTER_UINT8, 0xA148AB5F,
          Is(FIELD(MemTimingTwrwrScLCtrlDdr4), 1)),
    SkipRow(FIELD(MemTimingTrfcCtrlDdr4), TOKEN_SETTER_UINT8, 0x86ED48B5, 0),
    IfRow(FIELD(MemTimingTrfcDdr4), TOKEN_SETTER_UINT16, 0x49714C55,
          Is(FIELD(MemTimingTrfcCtrlDdr4), 1)),
    SkipRow(FIELD(MemTimingTrfc2CtrlDdr4), TOKEN_SETTER_UINT8, 0x6D8E4884, 0),
    IfRow(FIELD(MemTimingTrfc2Ddr4), TOKEN_SETTER_UINT16, 0xEF6CF7B3,
          Is(FIELD(MemTimingTrfc2CtrlDdr4), 1)),
    SkipRow(FIELD(MemTimingTrfc4CtrlDdr4), TOKEN_SETTER_UINT8, 0xFBB240FD, 0),
    IfRow(FIELD(MemTimingTrfc4Ddr4), TOKEN_SETTER_UINT16, 0x4A05C5E2,
          Is(FIELD(MemTimingTrfc4CtrlDdr4), 1)),
    SkipRow(FIELD(MemTimingTcwlDdr4), TOKEN_SETTER_UINT8, 0xBDBA463D, 0xFF),
    SkipRow(FIELD(MemTimingTrtpDdr4), TOKEN_SETTER_UINT8, 0x88B9F33B, 0xFF),
    SkipRow(FIELD(MemTimingTckeDdr4), TOKEN_SETTER_UINT8, 0x5EF92FB0, 0xFF),
    SkipRow(FIELD(MemTimingTrdwrDdr4), TOKEN_SETTER_UINT8, 0x7636900E, 0xFF),
    SkipRow(FIELD(MemTimingTwrrdDdr4), TOKEN_SETTER_UINT8, 0x8FD5A3D2, 0xFF),
    SkipRow(FIELD(MemTimingTwrwrScDdr4), TOKEN_SETTER_UINT8, 0x4DE9DD1F, 0xFF),
    SkipRow(FIELD(MemTimingTwrwrSdDdr4), TOKEN_SETTER_UINT8, 0xA95E4B3B, 0xFF),
    SkipRow(FIELD(MemTimingTwrwrDdDdr4), TOKEN_SETTER_UINT8, 0x9E720EC8, 0xFF),
    SkipRow(FIELD(MemTimingTrdrdScDdr4), TOKEN_SETTER_UINT8, 0x2E199CAA, 0xFF),
    SkipRow(FIELD(MemTimingTrdrdSdDdr4), TOKEN_SETTER_UINT8, 0x6AD7647F, 0xFF),
    SkipRow(FIELD(MemTimingTrdrdDdDdr4), TOKEN_SETTER_UINT8, 0xA1E46AFC, 0xFF),
    SkipRow(FIELD(MemCtrllerProcOdtDdr4), TOKEN_SETTER_UINT8, 0xE74CFD9B, 0xFF),
};

// Always considered: the controller, CAD-bus and data-bus settings, the fabric clock, the
// SoC voltage and OC mode, and VDDP.
constexpr TOKEN_ROW BUS_FABRIC_ROWS[] = {
    SkipRow(FIELD(MemCtrller2TModeDdr4), TOKEN_SETTER_UINT8, 0x0677966C, 0xFF),
    SkipRow(FIELD(MemGearDownModeDdr4), TOKEN_SETTER_UINT8, 0x68444D72, 0xFF),
    SkipRow(FIELD(MemCtrllerPwrDnEnDdr4), TOKEN_SETTER_UINT8, 0x2D3BB9D8, 0xFF),
    SkipRow(FIELD(MemCadBusTimingCtlDdr4), TOKEN_SETTER_UINT8, 0x264B7625, 0xFF),
    IfRow(FIELD(MemAddrCmdSetupDdr4), TOKEN_SETTER_UINT8, 0x1E974F51,
          Is(FIELD(MemCadBusTimingCtlDdr4), 1)),
    IfRow(FIELD(MemCsOdtSetupDdr4), TOKEN_SETTER_UINT8, 0x3B1B99E9,
          Is(FIELD(MemCadBusTimingCtlDdr4), 1)),
    IfRow(FIELD(MemCkeSetupDdr4), TOKEN_SETTER_UINT8, 0x37D13B99,
          Is(FIELD(MemCadBusTimingCtlDdr4), 1)),
    SkipRow(FIELD(MemCadBusDrvStrenCtlDdr4), TOKEN_SETTER_UINT8, 0xDB047BEB, 0xFF),
    ControlledSkipRow(FIELD(MemCadBusClkDrvStrenDdr4), TOKEN_SETTER_UINT8, 0xD8ADC426,
                      FIELD(MemCadBusDrvStrenCtlDdr4), 0xFF),
    ControlledSkipRow(FIELD(MemCadBusAddrCmdDrvStrenDdr4), TOKEN_SETTER_UINT8, 0xF91E8072,
                      FIELD(MemCadBusDrvStrenCtlDdr4), 0xFF),
    ControlledSkipRow(FIELD(MemCadBusCsOdtDrvStrenDdr4), TOKEN_SETTER_UINT8, 0x7BBE9AF1,
                      FIELD(MemCadBusDrvStrenCtlDdr4), 0xFF),
    ControlledSkipRow(FIELD(MemCadBusCkeDrvStrenDdr4), TOKEN_SETTER_UINT8, 0x1014364F,
                      FIELD(MemCadBusDrvStrenCtlDdr4), 0xFF),
    SkipRow(FIELD(MemDataBusConfigCtlDdr4), TOKEN_SETTER_UINT8, 0x9CC11046, 0xFF),
    ControlledSkipRow(FIELD(MemCtrllerRttNomDdr4), TOKEN_SETTER_UINT8, 0xBFFF404B,
                      FIELD(MemDataBusConfigCtlDdr4), 0xFF),
    ControlledSkipRow(FIELD(MemCtrllerRttWrDdr4), TOKEN_SETTER_UINT8, 0xA80353D7,
                      FIELD(MemDataBusConfigCtlDdr4), 0xFF),
    ControlledSkipRow(FIELD(MemCtrllerRttParkDdr4), TOKEN_SETTER_UINT8, 0x58BF5D3E,
                      FIELD(MemDataBusConfigCtlDdr4), 0xFF),
    SkipRow(FIELD(FclkFrequency), TOKEN_SETTER_UINT8, 0xF1823F38, 0xFF),
    {0x4CAD640C, FIELD(SocOverclockingVoltage), TOKEN_SETTER_UINT8, TOKEN_VALUE_SOC_CODE, 0,
     Differs(0), Is(FIELD(GnbFclkOcFlag), 1)},
    SkipRow(FIELD(GnbFclkOcFlag), TOKEN_SETTER_BOOL, 0x8A109D3F, 0xFF),
    SkipRow(FIELD(FclkAuxOption), TOKEN_SETTER_UINT8, 0xF0947E37, 0xFF),
    IfRow(FIELD(VddpVoltage), TOKEN_SETTER_UINT16, 0xAB4BABF4, Is(FIELD(VddpVoltageCtl), 1)),
};

// Only while the VDDG voltage control is 1: the VDDG voltages, by whether the IOD has its own.
constexpr TOKEN_ROW VDDG_VOLTAGE_ROWS[] = {
    IfRow(FIELD(VddgCcdVoltage), TOKEN_SETTER_UINT16, 0xC286E57A, Is(FIELD(VddgIodVisible), 1)),
    IfRow(FIELD(VddgIodVoltage), TOKEN_SETTER_UINT16, 0x93CA7EA3, Is(FIELD(VddgIodVisible), 1)),
    IfRow(FIELD(VddgCcdVoltage), TOKEN_SETTER_UINT16, 0xEE9F031C, IsNot(FIELD(VddgIodVisible), 1)),
};

// Always considered: LN2, NUMA and gaming mode. NUMA and gaming mode write the same token;
// the gaming-mode row comes last, so its value stands.
constexpr TOKEN_ROW MODE_ROWS[] = {
    SkipRow(FIELD(LN2ModeCtrl), TOKEN_SETTER_BOOL, 0x359597F5, 15),
    IfRow(FIELD(NpsCtrl), TOKEN_SETTER_UINT8, 0x2CF3DAC9, Is(FIELD(NpsCtrlVisible), 1)),
    ConstantRow(FIELD(GameModeCtrl), TOKEN_SETTER_UINT8, 0x2CF3DAC9, 2, 1),
};

#undef FIELD

}  // namespace

// The extern declaration in the header gives this constant external linkage, so the writer can
// reach it while the row tables stay private to the namespace above. Each count is taken here,
// where the array size is still known, since Rows keeps just a pointer. A row table that is not
// listed here is neither written nor checked below. A gate that fails skips its whole group: with
// MemOverclockDdr4 at 0xFF, no timing is written even if the record holds one.
constexpr TOKEN_GROUP TOKEN_GROUPS[] = {
    {None(), sizeof(MEMORY_ROWS) / sizeof(MEMORY_ROWS[0]), MEMORY_ROWS},
    {Is(KRX_FIELD_OF(MemOverclockDdr4), 1),
     sizeof(MEMORY_OVERCLOCK_ROWS) / sizeof(MEMORY_OVERCLOCK_ROWS[0]), MEMORY_OVERCLOCK_ROWS},
    {None(), sizeof(BUS_FABRIC_ROWS) / sizeof(BUS_FABRIC_ROWS[0]), BUS_FABRIC_ROWS},
    {Is(KRX_FIELD_OF(VddgVoltageCtl), 1), sizeof(VDDG_VOLTAGE_ROWS) / sizeof(VDDG_VOLTAGE_ROWS[0]),
     VDDG_VOLTAGE_ROWS},
    {None(), sizeof(MODE_ROWS) / sizeof(MODE_ROWS[0]), MODE_ROWS},
};
// The header declares the array without a bound, so the writer cannot take its size and needs this
// count.
constexpr UINTN TOKEN_GROUP_COUNT = sizeof(TOKEN_GROUPS) / sizeof(TOKEN_GROUPS[0]);

// Every row names one of the setters: the writer looks up its limit by it.
constexpr bool SettersAreKnown() {
  // Gates are ignored here, so rows of a group that a given record would skip are checked too.
  for (const TOKEN_GROUP &Group : TOKEN_GROUPS) {
    // In constant evaluation, a RowCount beyond the end of the table would be an out-of-bounds
    // read and stop the build.
    for (UINT32 R = 0; R < Group.RowCount; R++) {
      // The range test relies on the setter codes being contiguous, 1 to 3. Code 0 has a slot in
      // TOKEN_SETTER_LIMITS but no setter call, and code 4 would index past its four entries.
      if (Group.Rows[R].Setter < TOKEN_SETTER_BOOL || Group.Rows[R].Setter > TOKEN_SETTER_UINT16) {
        return false;
      }
    }
  }
  return true;
}
// Runs at build time, so the writer can index the limits without a check of its own. A new setter
// code needs a limit in the header, a case in WriteTokenRow and a wider range above.
static_assert(SettersAreKnown());
