// The token rows whose value depends on a control: a value is written only while its control
// holds exactly 1, whatever else the control holds (Auto, or a value the page does not offer);
// and the 16-bit rows carry values with the top bit set unchanged.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "apply/TokenWriter.h"
#include "harness/DriverStart.h"
#include "settings/RecordField.h"
#include "settings/SetupDefaults.h"
#include "sim/Sim.h"
#include "sim/TokenStore.h"

namespace {

using KIND = sim::TOKEN_STORE::EVENT_KIND;

#define FIELD(Name) KRX_FIELD_OF(Name)

class TokenRowEdges : public ::testing::Test {
 protected:
  TokenRowEdges() : P(TokenBoard()) {
    sim::BindDriver(P);
    Store = P.FindModule<sim::TOKEN_STORE>();
  }

  static sim::BOARD TokenBoard() {
    sim::BOARD B;
    B.Name = "tokens";
    B.Protocols = {"TokenServices"};
    return B;
  }

  // The defaults with the memory overclock switch on, so that every row of group A is
  // considered.
  static KRX_SETUP_DATA OverclockRecord() {
    KRX_SETUP_DATA Record;
    std::memset(&Record, 0, sizeof(Record));
    LoadSetupDefaults(&Record);
    Record.MemOverclockDdr4 = 1;
    return Record;
  }

  // The writes of one pass to one token, as (setter, value).
  std::vector<std::pair<KIND, uint64_t>> WritesTo(const KRX_SETUP_DATA &Record, UINT32 Token) {
    Store->ClearEvents();
    EXPECT_EQ(ApplySettingsToTokens(&Record), EFI_SUCCESS);
    std::vector<std::pair<KIND, uint64_t>> Out;
    for (const auto &E : Store->Writes()) {
      if (E.TokenId == Token) {
        Out.emplace_back(E.Kind, E.Value);
      }
    }
    return Out;
  }

  sim::PLATFORM P;
  sim::TOKEN_STORE *Store = nullptr;
};

// A row written only while another field holds 1: that field, the row's own field with a
// value that is not its skip value, the token, and the setter and value of the write.
struct CONTROLLED_ROW {
  const char *Name;
  KRX_FIELD Control;
  KRX_FIELD Field;
  UINT32 FieldValue;
  UINT32 Token;
  KIND Setter;
  uint64_t Written;
};

const CONTROLLED_ROW CONTROLLED_ROWS[] = {
    {"TclBehindTheOverclockSwitch", FIELD(MemOverclockDdr4), FIELD(MemTimingTclDdr4), 16,
     0xB2D12C4E, KIND::SetUint8, 16},
    {"Trc", FIELD(MemTimingTrcCtrlDdr4), FIELD(MemTimingTrcDdr4), 60, 0x5B082A2B, KIND::SetUint8,
     60},
    {"Tfaw", FIELD(MemTimingTfawCtrlDdr4), FIELD(MemTimingTfawDdr4), 30, 0xDE1D6178, KIND::SetUint8,
     30},
    {"Twr", FIELD(MemTimingTwrCtrlDdr4), FIELD(MemTimingTwrDdr4), 20, 0x4FC9F17E, KIND::SetUint8,
     20},
    {"Trcpage", FIELD(MemTimingTrcpageCtrlDdr4), FIELD(MemTimingTrcpageDdr4), 700, 0x1A82F1F6,
     KIND::SetUint16, 700},
    {"TrdrdScL", FIELD(MemTimingTrdrdScLCtrlDdr4), FIELD(MemTimingTrdrdScLDdr4), 5, 0x6A594A63,
     KIND::SetUint8, 5},
    {"TwrwrScL", FIELD(MemTimingTwrwrScLCtrlDdr4), FIELD(MemTimingTwrwrScLDdr4), 7, 0xA148AB5F,
     KIND::SetUint8, 7},
    {"Trfc", FIELD(MemTimingTrfcCtrlDdr4), FIELD(MemTimingTrfcDdr4), 350, 0x49714C55,
     KIND::SetUint16, 350},
    {"Trfc2", FIELD(MemTimingTrfc2CtrlDdr4), FIELD(MemTimingTrfc2Ddr4), 250, 0xEF6CF7B3,
     KIND::SetUint16, 250},
    {"Trfc4", FIELD(MemTimingTrfc4CtrlDdr4), FIELD(MemTimingTrfc4Ddr4), 150, 0x4A05C5E2,
     KIND::SetUint16, 150},
    {"AddrCmdSetup", FIELD(MemCadBusTimingCtlDdr4), FIELD(MemAddrCmdSetupDdr4), 33, 0x1E974F51,
     KIND::SetUint8, 33},
    {"CsOdtSetup", FIELD(MemCadBusTimingCtlDdr4), FIELD(MemCsOdtSetupDdr4), 34, 0x3B1B99E9,
     KIND::SetUint8, 34},
    {"CkeSetup", FIELD(MemCadBusTimingCtlDdr4), FIELD(MemCkeSetupDdr4), 35, 0x37D13B99,
     KIND::SetUint8, 35},
    {"ClkDrvStren", FIELD(MemCadBusDrvStrenCtlDdr4), FIELD(MemCadBusClkDrvStrenDdr4), 31,
     0xD8ADC426, KIND::SetUint8, 31},
    {"AddrCmdDrvStren", FIELD(MemCadBusDrvStrenCtlDdr4), FIELD(MemCadBusAddrCmdDrvStrenDdr4), 15,
     0xF91E8072, KIND::SetUint8, 15},
    {"CsOdtDrvStren", FIELD(MemCadBusDrvStrenCtlDdr4), FIELD(MemCadBusCsOdtDrvStrenDdr4), 7,
     0x7BBE9AF1, KIND::SetUint8, 7},
    {"CkeDrvStren", FIELD(MemCadBusDrvStrenCtlDdr4), FIELD(MemCadBusCkeDrvStrenDdr4), 3, 0x1014364F,
     KIND::SetUint8, 3},
    {"RttNom", FIELD(MemDataBusConfigCtlDdr4), FIELD(MemCtrllerRttNomDdr4), 6, 0xBFFF404B,
     KIND::SetUint8, 6},
    {"RttWr", FIELD(MemDataBusConfigCtlDdr4), FIELD(MemCtrllerRttWrDdr4), 4, 0xA80353D7,
     KIND::SetUint8, 4},
    {"RttPark", FIELD(MemDataBusConfigCtlDdr4), FIELD(MemCtrllerRttParkDdr4), 5, 0x58BF5D3E,
     KIND::SetUint8, 5},
    {"SocVoltageBehindTheSocOverclockMode", FIELD(GnbFclkOcFlag), FIELD(SocOverclockingVoltage),
     1100, 0x4CAD640C, KIND::SetUint8, 72},
    {"Vddp", FIELD(VddpVoltageCtl), FIELD(VddpVoltage), 900, 0xAB4BABF4, KIND::SetUint16, 900},
    {"VddgOfTheCcds", FIELD(VddgVoltageCtl), FIELD(VddgCcdVoltage), 950, 0xEE9F031C,
     KIND::SetUint16, 950},
    {"NumaNodesBehindTheirVisibilityByte", FIELD(NpsCtrlVisible), FIELD(NpsCtrl), 3, 0x2CF3DAC9,
     KIND::SetUint8, 3},
};

class ControlledTokenRows : public TokenRowEdges,
                            public ::testing::WithParamInterface<CONTROLLED_ROW> {};

TEST_P(ControlledTokenRows, WrittenOnlyWhileTheControlIsOne) {
  const CONTROLLED_ROW &Row = GetParam();
  for (UINT8 Control : {UINT8{1}, UINT8{2}, UINT8{0xFF}, UINT8{0}}) {
    SCOPED_TRACE("control " + std::to_string(Control));
    KRX_SETUP_DATA Record = OverclockRecord();
    WriteRecordField(&Record, Row.Field, Row.FieldValue);
    WriteRecordField(&Record, Row.Control, Control);
    const auto Writes = WritesTo(Record, Row.Token);
    if (Control == 1) {
      EXPECT_EQ(Writes, (std::vector<std::pair<KIND, uint64_t>>{{Row.Setter, Row.Written}}));
    } else {
      EXPECT_TRUE(Writes.empty());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, ControlledTokenRows, ::testing::ValuesIn(CONTROLLED_ROWS),
                         [](const auto &Info) { return std::string(Info.param.Name); });

// A 16-bit row with the fields that open it set to 1 (a second one only for the I/O-die
// VDDG rows), the row's field and its token.
struct WIDE_ROW {
  KRX_FIELD Controls[2];
  KRX_FIELD Field;
  UINT32 Token;
};

// Width 0: writing it changes nothing.
constexpr KRX_FIELD NO_FIELD = MakeField(0, 0);

const WIDE_ROW WIDE_ROWS[] = {
    {{FIELD(MemTimingTrcpageCtrlDdr4), NO_FIELD}, FIELD(MemTimingTrcpageDdr4), 0x1A82F1F6},
    {{FIELD(MemTimingTrfcCtrlDdr4), NO_FIELD}, FIELD(MemTimingTrfcDdr4), 0x49714C55},
    {{FIELD(MemTimingTrfc2CtrlDdr4), NO_FIELD}, FIELD(MemTimingTrfc2Ddr4), 0xEF6CF7B3},
    {{FIELD(MemTimingTrfc4CtrlDdr4), NO_FIELD}, FIELD(MemTimingTrfc4Ddr4), 0x4A05C5E2},
    {{FIELD(VddpVoltageCtl), NO_FIELD}, FIELD(VddpVoltage), 0xAB4BABF4},
    {{FIELD(VddgVoltageCtl), FIELD(VddgIodVisible)}, FIELD(VddgCcdVoltage), 0xC286E57A},
    {{FIELD(VddgVoltageCtl), FIELD(VddgIodVisible)}, FIELD(VddgIodVoltage), 0x93CA7EA3},
    {{FIELD(VddgVoltageCtl), NO_FIELD}, FIELD(VddgCcdVoltage), 0xEE9F031C},
};

// A stored value is passed on unchanged: a value with bit 15 set fits the 16-bit setter as
// well as any other.
TEST_F(TokenRowEdges, SixteenBitValuesWithTheTopBitSetAreWrittenWhole) {
  for (const WIDE_ROW &Row : WIDE_ROWS) {
    for (UINT32 Value : {0x8000u, 0xABCDu, 0xFFFFu}) {
      SCOPED_TRACE(testing::Message()
                   << "token 0x" << std::hex << Row.Token << " value 0x" << Value);
      KRX_SETUP_DATA Record = OverclockRecord();
      for (KRX_FIELD Control : Row.Controls) {
        WriteRecordField(&Record, Control, 1);
      }
      WriteRecordField(&Record, Row.Field, Value);
      EXPECT_EQ(WritesTo(Record, Row.Token),
                (std::vector<std::pair<KIND, uint64_t>>{{KIND::SetUint16, Value}}));
    }
  }
}

#undef FIELD

}  // namespace
