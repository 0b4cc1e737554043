// The configuration-token pass: which rows are written, in which order, with which setter
// and value, and how the pass opens and closes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "apply/TokenRows.h"
#include "apply/TokenWriter.h"
#include "harness/DriverStart.h"
#include "settings/SetupDefaults.h"
#include "settings/SetupFields.h"
#include "sim/Sim.h"
#include "sim/TokenStore.h"
#include "tests/RecordFieldName.h"

namespace {

using KIND = sim::TOKEN_STORE::EVENT_KIND;

// One token write as the store saw it.
struct WRITE {
  KIND Setter;
  uint32_t Token;
  uint64_t Value;
  bool operator==(const WRITE &Other) const = default;
};

void PrintTo(const WRITE &W, std::ostream *Out) {
  char Token[16];
  std::snprintf(Token, sizeof(Token), "0x%08X", W.Token);
  *Out << sim::TOKEN_STORE::KindName(W.Setter) << "(" << Token << ", " << W.Value << ")";
}

constexpr KIND BOOL = KIND::SetBool;
constexpr KIND U8 = KIND::SetUint8;
constexpr KIND U16 = KIND::SetUint16;

sim::BOARD TokenBoard(bool WithTokenServices) {
  sim::BOARD B;
  B.Name = "tokens";
  if (WithTokenServices) {
    B.Protocols = {"TokenServices"};
  }
  return B;
}

// The defaults on a zero-filled record: every memory and bus setting at Auto, every switch
// off, all visibility bytes 0. Such a record sends exactly one token, the SoC/uncore
// overclock flag as FALSE (its skip value is 0xFF, not 0).
KRX_SETUP_DATA DefaultRecord() {
  KRX_SETUP_DATA Record;
  std::memset(&Record, 0, sizeof(Record));
  LoadSetupDefaults(&Record);
  return Record;
}

const WRITE SOC_FLAG_OFF = {BOOL, 0x8A109D3F, 0};

class TokenPass : public ::testing::Test {
 protected:
  explicit TokenPass(bool WithTokenServices = true) : P(TokenBoard(WithTokenServices)) {
    sim::BindDriver(P);
    Store = P.FindModule<sim::TOKEN_STORE>();
  }

  std::vector<WRITE> Writes() const {
    std::vector<WRITE> Out;
    for (const auto &E : Store->Writes()) {
      EXPECT_EQ(E.Store, 2u) << "token " << E.TokenId;
      EXPECT_EQ(E.Width, E.Kind == U16 ? 2u : 1u) << "token " << E.TokenId;
      Out.push_back({E.Kind, E.TokenId, E.Value});
    }
    return Out;
  }

  std::vector<WRITE> Apply(const KRX_SETUP_DATA &Record) {
    Store->ClearEvents();
    EXPECT_EQ(ApplySettingsToTokens(&Record), EFI_SUCCESS);
    return Writes();
  }

  sim::PLATFORM P;
  sim::TOKEN_STORE *Store = nullptr;
};

TEST_F(TokenPass, DefaultsSendOnlyTheSocFlagInsideOnePass) {
  ASSERT_TRUE(Store->Installed());
  KRX_SETUP_DATA Record = DefaultRecord();
  EXPECT_EQ(Apply(Record), std::vector<WRITE>{SOC_FLAG_OFF});

  std::vector<KIND> Kinds;
  for (const auto &E : Store->Events()) {
    Kinds.push_back(E.Kind);
  }
  EXPECT_EQ(Kinds,
            (std::vector<KIND>{KIND::Begin, KIND::SelectStore, BOOL, KIND::Commit, KIND::End}));
  EXPECT_EQ(Store->Events()[1].Store, 2u);
  ASSERT_NE(Store->Committed(2, 0x8A109D3F), nullptr);
}

// Every row's rule holds: the whole order of both groups, with setters and values. Each field
// holds a value of its own so that a row reading the wrong field shows.
TEST_F(TokenPass, EveryRowInOrder) {
  KRX_SETUP_DATA R = DefaultRecord();
  R.MemOverclockDdr4 = 1;
  R.DramLatencyEnhance = 1;
  R.MemSpeedDdr4 = 40;
  R.MemTimingTclDdr4 = 16;
  R.MemTimingTrcdrdDdr4 = 17;
  R.MemTimingTrcdwrDdr4 = 18;
  R.MemTimingTrpDdr4 = 19;
  R.MemTimingTrasDdr4 = 36;
  R.MemTimingTrcCtrlDdr4 = 1;
  R.MemTimingTrcDdr4 = 57;
  R.MemTimingTrrdSDdr4 = 4;
  R.MemTimingTrrdLDdr4 = 6;
  R.MemTimingTfawCtrlDdr4 = 1;
  R.MemTimingTfawDdr4 = 26;
  R.MemTimingTwtrSDdr4 = 3;
  R.MemTimingTwtrLDdr4 = 9;
  R.MemTimingTwrCtrlDdr4 = 1;
  R.MemTimingTwrDdr4 = 20;
  R.MemTimingTrcpageCtrlDdr4 = 1;
  R.MemTimingTrcpageDdr4 = 1000;
  R.MemTimingTrdrdScLCtrlDdr4 = 1;
  R.MemTimingTrdrdScLDdr4 = 5;
  R.MemTimingTwrwrScLCtrlDdr4 = 1;
  R.MemTimingTwrwrScLDdr4 = 7;
  R.MemTimingTrfcCtrlDdr4 = 1;
  R.MemTimingTrfcDdr4 = 312;
  R.MemTimingTrfc2CtrlDdr4 = 1;
  R.MemTimingTrfc2Ddr4 = 192;
  R.MemTimingTrfc4CtrlDdr4 = 1;
  R.MemTimingTrfc4Ddr4 = 132;
  R.MemTimingTcwlDdr4 = 14;
  R.MemTimingTrtpDdr4 = 8;
  R.MemTimingTckeDdr4 = 2;
  R.MemTimingTrdwrDdr4 = 11;
  R.MemTimingTwrrdDdr4 = 10;
  R.MemTimingTwrwrScDdr4 = 12;
  R.MemTimingTwrwrSdDdr4 = 13;
  R.MemTimingTwrwrDdDdr4 = 15;
  R.MemTimingTrdrdScDdr4 = 21;
  R.MemTimingTrdrdSdDdr4 = 22;
  R.MemTimingTrdrdDdDdr4 = 23;
  R.MemCtrllerProcOdtDdr4 = 56;
  R.MemCtrller2TModeDdr4 = 1;
  R.MemGearDownModeDdr4 = 0;
  R.MemCtrllerPwrDnEnDdr4 = 1;
  R.MemCadBusTimingCtlDdr4 = 1;
  R.MemAddrCmdSetupDdr4 = 33;
  R.MemCsOdtSetupDdr4 = 34;
  R.MemCkeSetupDdr4 = 35;
  R.MemCadBusDrvStrenCtlDdr4 = 1;
  R.MemCadBusClkDrvStrenDdr4 = 31;
  R.MemCadBusAddrCmdDrvStrenDdr4 = 15;
  R.MemCadBusCsOdtDrvStrenDdr4 = 7;
  R.MemCadBusCkeDrvStrenDdr4 = 3;
  R.MemDataBusConfigCtlDdr4 = 1;
  R.MemCtrllerRttNomDdr4 = 6;
  R.MemCtrllerRttWrDdr4 = 4;
  R.MemCtrllerRttParkDdr4 = 5;
  R.FclkFrequency = 42;
  R.SocOverclockingVoltage = 1100;
  R.GnbFclkOcFlag = 1;
  R.FclkAuxOption = 9;
  R.VddpVoltageCtl = 1;
  R.VddpVoltage = 0x0384;
  R.VddgVoltageCtl = 1;
  R.VddgCcdVoltage = 950;
  R.VddgIodVoltage = 1050;
  R.VddgIodVisible = 1;
  R.LN2ModeCtrl = 1;
  R.NpsCtrlVisible = 1;
  R.NpsCtrl = 3;
  R.GameModeCtrl = 1;

  const std::vector<WRITE> Expected = {
      {U8, 0x593292BE, 1},    {BOOL, 0x1D0A5E46, 1},   {U8, 0xE0604CE9, 40},
      {U8, 0xB2D12C4E, 16},   {U8, 0xB22E12F7, 17},    {U8, 0xB3840F07, 18},
      {U8, 0xA2D655C8, 19},   {U8, 0x03E98A84, 36},    {U8, 0xBBC7849A, 1},
      {U8, 0x5B082A2B, 57},   {U8, 0x50B2D463, 4},     {U8, 0xFC23535E, 6},
      {U8, 0xB36B7473, 1},    {U8, 0xDE1D6178, 26},    {U8, 0xEB6A9FE9, 3},
      {U8, 0x5782D479, 9},    {U8, 0x5C26F15B, 1},     {U8, 0x4FC9F17E, 20},
      {U8, 0x2BC2CA69, 1},    {U16, 0x1A82F1F6, 1000}, {U8, 0xC71A49AA, 1},
      {U8, 0x6A594A63, 5},    {U8, 0x91371469, 1},     {U8, 0xA148AB5F, 7},
      {U8, 0x86ED48B5, 1},    {U16, 0x49714C55, 312},  {U8, 0x6D8E4884, 1},
      {U16, 0xEF6CF7B3, 192}, {U8, 0xFBB240FD, 1},     {U16, 0x4A05C5E2, 132},
      {U8, 0xBDBA463D, 14},   {U8, 0x88B9F33B, 8},     {U8, 0x5EF92FB0, 2},
      {U8, 0x7636900E, 11},   {U8, 0x8FD5A3D2, 10},    {U8, 0x4DE9DD1F, 12},
      {U8, 0xA95E4B3B, 13},   {U8, 0x9E720EC8, 15},    {U8, 0x2E199CAA, 21},
      {U8, 0x6AD7647F, 22},   {U8, 0xA1E46AFC, 23},    {U8, 0xE74CFD9B, 56},
      {U8, 0x0677966C, 1},    {U8, 0x68444D72, 0},     {U8, 0x2D3BB9D8, 1},
      {U8, 0x264B7625, 1},    {U8, 0x1E974F51, 33},    {U8, 0x3B1B99E9, 34},
      {U8, 0x37D13B99, 35},   {U8, 0xDB047BEB, 1},     {U8, 0xD8ADC426, 31},
      {U8, 0xF91E8072, 15},   {U8, 0x7BBE9AF1, 7},     {U8, 0x1014364F, 3},
      {U8, 0x9CC11046, 1},    {U8, 0xBFFF404B, 6},     {U8, 0xA80353D7, 4},
      {U8, 0x58BF5D3E, 5},    {U8, 0xF1823F38, 42},    {U8, 0x4CAD640C, 72},
      {BOOL, 0x8A109D3F, 1},  {U8, 0xF0947E37, 9},     {U16, 0xAB4BABF4, 0x0384},
      {U16, 0xC286E57A, 950}, {U16, 0x93CA7EA3, 1050}, {BOOL, 0x359597F5, 1},
      {U8, 0x2CF3DAC9, 3},    {U8, 0x2CF3DAC9, 2},
  };
  EXPECT_EQ(Apply(R), Expected);
  // Every row of the table that this record's other fields allow is among the writes: a row
  // added without its write here fails. (The VDDG row for a processor without its own IOD
  // voltage is ruled out by VddgIodVisible; VddgWithIodHidden covers it.)
  for (UINTN I = 0; I < TOKEN_ROW_COUNT; I++) {
    const TOKEN_ROW &Row = TOKEN_ROWS[I];
    const UINT32 Other = ReadRecordField(&R, Row.When);
    if ((Row.WhenTest == TOKEN_TEST_EQUALS && Other != Row.WhenOperand) ||
        (Row.WhenTest == TOKEN_TEST_DIFFERS && Other == Row.WhenOperand)) {
      continue;
    }
    EXPECT_TRUE(std::any_of(Expected.begin(), Expected.end(),
                            [&](const WRITE &W) { return W.Token == Row.TokenId; }))
        << "the token row of " << recordtest::RecordFieldAt(Row.Field.Offset) << " (row " << I
        << ") has no write here: give the field a value that the row "
        << "writes and add the write in its place";
  }
  // The gaming-mode row comes last, so the store keeps its value over the NUMA row's.
  ASSERT_NE(Store->Committed(2, 0x2CF3DAC9), nullptr);
  EXPECT_EQ(Store->Committed(2, 0x2CF3DAC9)->Value, 2u);
}

// The settings that reach no token: they take effect only through whatever reads the stored
// variable. Every other setting of the field table must have a token row, so that a new
// setting is either written by the token pass or named here.
constexpr const char *SETTINGS_WITHOUT_TOKEN[] = {
    "CpuPst0Freq",
    "CpuPst0Vid",
    "CpuCcdCtrl",
    "CpuCoreCtrl",
    "CpuSmtCtrl",
    "DownCoreBitmap",
    "NbioVNTCtl",
    "NbioVNTAdvancedCtl",
    "NbioSocketPPTLimit",
    "NbioTDCVDDLimit",
    "NbioTDCSOCLimit",
    "NbioEDCVDDLimit",
    "NbioEDCSOCLimit",
    "NbioVNTScalarCtl",
    "NbioVNTScalar",
    "FMaxFreq",
    "GfxFMaxFreq",
    "NbiocHTC",
    "NbiocHTCCtl",
    "CpuBoostClock",
    "GpuBoostClock",
    "VddpVoltageCtl",
    "VddgVoltageCtl",
    "VddioVoltageCtl",
    "VddioAdjustValue",
    "VppVoltageCtl",
    "VppAdjustValue",
    "VttVoltageCtl",
    "VttAdjustValue",
    "GfxOverclockingFreq",
    "GfxOverclockingVoltage",
    "EcoMode",
    "GlidemarkMode",
    "AllCoreGlidemarkSign",
    "AllCoreGlidemarkMagnitude",
    "PerCoreGlidemarkSign",
    "PerCoreGlidemarkMagnitude",
};

bool HasTokenRow(const SETUP_FIELD &Field) {
  UINTN End = Field.Element.Offset + static_cast<UINTN>(Field.Element.Width) * Field.Count;
  for (UINTN R = 0; R < TOKEN_ROW_COUNT; R++) {
    KRX_FIELD Row = TOKEN_ROWS[R].Field;
    if (Row.Offset >= Field.Element.Offset && Row.Offset < End) {
      return true;
    }
  }
  return false;
}

TEST(TokenRows, EverySettingHasATokenRowOrIsNamedAsWithout) {
  std::set<std::string> Without(std::begin(SETTINGS_WITHOUT_TOKEN),
                                std::end(SETTINGS_WITHOUT_TOKEN));
  for (const SETUP_FIELD &Field : SETUP_FIELD_TABLE) {
    if (Field.Kind != SETUP_FIELD_SETTING) {
      continue;
    }
    if (Without.erase(Field.Name) != 0) {
      EXPECT_FALSE(HasTokenRow(Field)) << Field.Name << " has a token row: drop it from the list";
    } else {
      EXPECT_TRUE(HasTokenRow(Field))
          << Field.Name
          << ": no token row in apply/TokenRows.cpp and not in SETTINGS_WITHOUT_TOKEN";
    }
  }
  EXPECT_TRUE(Without.empty()) << "not settings of the field table: " << *Without.begin();
}

struct RULE_CASE {
  const char *Name;
  std::function<void(KRX_SETUP_DATA &)> Change;
  std::vector<WRITE> Expected;
};

void PrintTo(const RULE_CASE &Case, std::ostream *Out) {
  *Out << Case.Name;
}

// Each case starts from the defaults and changes a few fields.
const RULE_CASE RULE_CASES[] = {
    {"LatencyEnhanceWithoutOverclock",
     [](KRX_SETUP_DATA &R) { R.DramLatencyEnhance = 1; },
     {{BOOL, 0x1D0A5E46, 1}, SOC_FLAG_OFF}},
    {"LatencyEnhanceOnlyWhenExactlyOne",
     [](KRX_SETUP_DATA &R) { R.DramLatencyEnhance = 2; },
     {SOC_FLAG_OFF}},
    {"OverclockWithEveryTimingAuto",
     [](KRX_SETUP_DATA &R) { R.MemOverclockDdr4 = 1; },
     {{U8, 0x593292BE, 1}, SOC_FLAG_OFF}},
    {"OverclockOtherThanOneSkipsTheTimings",
     [](KRX_SETUP_DATA &R) {
       R.MemOverclockDdr4 = 2;
       R.MemTimingTclDdr4 = 16;
     },
     {{U8, 0x593292BE, 2}, SOC_FLAG_OFF}},
    {"TimingsIgnoredWhileOverclockIsAuto",
     [](KRX_SETUP_DATA &R) {
       R.MemTimingTclDdr4 = 16;
       R.MemTimingTrcCtrlDdr4 = 1;
     },
     {SOC_FLAG_OFF}},
    {"TrcPair",
     [](KRX_SETUP_DATA &R) {
       R.MemOverclockDdr4 = 1;
       R.MemTimingTrcCtrlDdr4 = 1;
       R.MemTimingTrcDdr4 = 57;
     },
     {{U8, 0x593292BE, 1}, {U8, 0xBBC7849A, 1}, {U8, 0x5B082A2B, 57}, SOC_FLAG_OFF}},
    {"TrcValueNeedsItsControlAtOne",
     [](KRX_SETUP_DATA &R) {
       R.MemOverclockDdr4 = 1;
       R.MemTimingTrcCtrlDdr4 = 2;
       R.MemTimingTrcDdr4 = 57;
     },
     {{U8, 0x593292BE, 1}, {U8, 0xBBC7849A, 2}, SOC_FLAG_OFF}},
    {"TrfcPairIsSixteenBits",
     [](KRX_SETUP_DATA &R) {
       R.MemOverclockDdr4 = 1;
       R.MemTimingTrfcCtrlDdr4 = 1;
       R.MemTimingTrfcDdr4 = 312;
     },
     {{U8, 0x593292BE, 1}, {U8, 0x86ED48B5, 1}, {U16, 0x49714C55, 312}, SOC_FLAG_OFF}},
    {"SocVoltage1100",
     [](KRX_SETUP_DATA &R) {
       R.SocOverclockingVoltage = 1100;
       R.GnbFclkOcFlag = 1;
     },
     {{U8, 0x4CAD640C, 72}, {BOOL, 0x8A109D3F, 1}}},
    {"SocVoltage1550",
     [](KRX_SETUP_DATA &R) {
       R.SocOverclockingVoltage = 1550;
       R.GnbFclkOcFlag = 1;
     },
     {{U8, 0x4CAD640C, 0}, {BOOL, 0x8A109D3F, 1}}},
    {"SocVoltage1000",
     [](KRX_SETUP_DATA &R) {
       R.SocOverclockingVoltage = 1000;
       R.GnbFclkOcFlag = 1;
     },
     {{U8, 0x4CAD640C, 88}, {BOOL, 0x8A109D3F, 1}}},
    {"SocVoltage1",
     [](KRX_SETUP_DATA &R) {
       R.SocOverclockingVoltage = 1;
       R.GnbFclkOcFlag = 1;
     },
     {{U8, 0x4CAD640C, 247}, {BOOL, 0x8A109D3F, 1}}},
    {"SocVoltageAboveTheRangeIsNotWritten",
     [](KRX_SETUP_DATA &R) {
       R.SocOverclockingVoltage = 1551;
       R.GnbFclkOcFlag = 1;
     },
     {{BOOL, 0x8A109D3F, 1}}},
    {"SocVoltageFarAboveTheRangeIsNotWritten",
     [](KRX_SETUP_DATA &R) {
       R.SocOverclockingVoltage = 0xFFFFFFFF;
       R.GnbFclkOcFlag = 1;
     },
     {{BOOL, 0x8A109D3F, 1}}},
    {"SocVoltageZeroIsNotWritten",
     [](KRX_SETUP_DATA &R) { R.GnbFclkOcFlag = 1; },
     {{BOOL, 0x8A109D3F, 1}}},
    {"SocVoltageNeedsTheOverclockMode",
     [](KRX_SETUP_DATA &R) { R.SocOverclockingVoltage = 1100; },
     {SOC_FLAG_OFF}},
    {"SocFlagAutoIsNotWritten", [](KRX_SETUP_DATA &R) { R.GnbFclkOcFlag = 0xFF; }, {}},
    {"VddgWithIodShown",
     [](KRX_SETUP_DATA &R) {
       R.VddgVoltageCtl = 1;
       R.VddgIodVisible = 1;
       R.VddgCcdVoltage = 950;
       R.VddgIodVoltage = 1050;
     },
     {SOC_FLAG_OFF, {U16, 0xC286E57A, 950}, {U16, 0x93CA7EA3, 1050}}},
    {"VddgWithIodHidden",
     [](KRX_SETUP_DATA &R) {
       R.VddgVoltageCtl = 1;
       R.VddgIodVisible = 0;
       R.VddgCcdVoltage = 950;
       R.VddgIodVoltage = 1050;
     },
     {SOC_FLAG_OFF, {U16, 0xEE9F031C, 950}}},
    {"VddgAutoSendsNothing", [](KRX_SETUP_DATA &R) { R.VddgIodVisible = 1; }, {SOC_FLAG_OFF}},
    // A value wider than its setter carries would arrive cut to another value (65536 mV as
    // 0 mV, 2 as TRUE): that row is skipped and the others are written. A value that fits
    // the setter travels unchanged, inside the question's range or not.
    {"VddpAbove16BitsIsNotWritten",
     [](KRX_SETUP_DATA &R) {
       R.VddpVoltageCtl = 1;
       R.VddpVoltage = 0x10000;
     },
     {SOC_FLAG_OFF}},
    {"VddpFarAbove16BitsIsNotWritten",
     [](KRX_SETUP_DATA &R) {
       R.VddpVoltageCtl = 1;
       R.VddpVoltage = 0x12345;
     },
     {SOC_FLAG_OFF}},
    {"VddpAt16BitsTopIsWritten",
     [](KRX_SETUP_DATA &R) {
       R.VddpVoltageCtl = 1;
       R.VddpVoltage = 0xFFFF;
     },
     {SOC_FLAG_OFF, {U16, 0xAB4BABF4, 0xFFFF}}},
    {"VddgCcdAbove16BitsSkipsOnlyItsRow",
     [](KRX_SETUP_DATA &R) {
       R.VddgVoltageCtl = 1;
       R.VddgIodVisible = 1;
       R.VddgCcdVoltage = 0x10000;
       R.VddgIodVoltage = 1050;
     },
     {SOC_FLAG_OFF, {U16, 0x93CA7EA3, 1050}}},
    {"VddgIodAbove16BitsSkipsOnlyItsRow",
     [](KRX_SETUP_DATA &R) {
       R.VddgVoltageCtl = 1;
       R.VddgIodVisible = 1;
       R.VddgCcdVoltage = 950;
       R.VddgIodVoltage = 0x10000;
     },
     {SOC_FLAG_OFF, {U16, 0xC286E57A, 950}}},
    {"VddgCcdAloneAbove16BitsIsNotWritten",
     [](KRX_SETUP_DATA &R) {
       R.VddgVoltageCtl = 1;
       R.VddgCcdVoltage = 0x10000;
     },
     {SOC_FLAG_OFF}},
    {"SocOverclockFlagTwoIsNotWritten",
     [](KRX_SETUP_DATA &R) {
       R.GnbFclkOcFlag = 2;
       R.FclkAuxOption = 9;
     },
     {{U8, 0xF0947E37, 9}}},
    {"SocOverclockFlag254IsNotWritten", [](KRX_SETUP_DATA &R) { R.GnbFclkOcFlag = 254; }, {}},
    {"Ln2ModeFourIsNotWritten", [](KRX_SETUP_DATA &R) { R.LN2ModeCtrl = 4; }, {SOC_FLAG_OFF}},
    {"Ln2Enabled",
     [](KRX_SETUP_DATA &R) { R.LN2ModeCtrl = 1; },
     {SOC_FLAG_OFF, {BOOL, 0x359597F5, 1}}},
    {"ByteOutsideTheQuestionsRangeTravelsUnchanged",
     [](KRX_SETUP_DATA &R) {
       R.MemOverclockDdr4 = 1;
       R.MemTimingTclDdr4 = 200;
     },
     {{U8, 0x593292BE, 1}, {U8, 0xB2D12C4E, 200}, SOC_FLAG_OFF}},
    {"Ln2Disabled",
     [](KRX_SETUP_DATA &R) { R.LN2ModeCtrl = 0; },
     {SOC_FLAG_OFF, {BOOL, 0x359597F5, 0}}},
    {"NumaAndGamingShareAToken",
     [](KRX_SETUP_DATA &R) {
       R.NpsCtrlVisible = 1;
       R.NpsCtrl = 2;
       R.GameModeCtrl = 1;
     },
     {SOC_FLAG_OFF, {U8, 0x2CF3DAC9, 2}, {U8, 0x2CF3DAC9, 2}}},
    {"NumaAutoIsWrittenWhenShown",
     [](KRX_SETUP_DATA &R) { R.NpsCtrlVisible = 1; },
     {SOC_FLAG_OFF, {U8, 0x2CF3DAC9, 7}}},
    {"GamingWithoutNuma",
     [](KRX_SETUP_DATA &R) {
       R.NpsCtrl = 3;
       R.GameModeCtrl = 1;
     },
     {SOC_FLAG_OFF, {U8, 0x2CF3DAC9, 2}}},
    {"CadSetupHasNoSkipValue",
     [](KRX_SETUP_DATA &R) { R.MemCadBusTimingCtlDdr4 = 1; },
     {{U8, 0x264B7625, 1},
      {U8, 0x1E974F51, 0},
      {U8, 0x3B1B99E9, 0},
      {U8, 0x37D13B99, 0},
      SOC_FLAG_OFF}},
    {"DriveStrengthAutoEntriesSkipped",
     [](KRX_SETUP_DATA &R) {
       R.MemCadBusDrvStrenCtlDdr4 = 1;
       R.MemCadBusAddrCmdDrvStrenDdr4 = 0;
     },
     {{U8, 0xDB047BEB, 1}, {U8, 0xF91E8072, 0}, SOC_FLAG_OFF}},
    {"DependentRowsNeedControlExactlyOne",
     [](KRX_SETUP_DATA &R) {
       R.MemDataBusConfigCtlDdr4 = 0;
       R.MemCtrllerRttNomDdr4 = 3;
       R.MemCadBusTimingCtlDdr4 = 0xFF;
       R.MemAddrCmdSetupDdr4 = 5;
     },
     {{U8, 0x9CC11046, 0}, SOC_FLAG_OFF}},
};

class TokenRules : public TokenPass, public ::testing::WithParamInterface<RULE_CASE> {};

TEST_P(TokenRules, WritesExactly) {
  KRX_SETUP_DATA Record = DefaultRecord();
  GetParam().Change(Record);
  EXPECT_EQ(Apply(Record), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, TokenRules, ::testing::ValuesIn(RULE_CASES),
                         [](const auto &Info) { return std::string(Info.param.Name); });

TEST_F(TokenPass, NullRecordCallsNothing) {
  P.ClearJournal();
  EXPECT_EQ(ApplySettingsToTokens(nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(P.CallCount(), 0u);
  EXPECT_TRUE(Store->Events().empty());
}

TEST_F(TokenPass, FailingBeginStopsThePassBeforeAnyWrite) {
  Store->SetBeginStatus(EFI_DEVICE_ERROR);
  KRX_SETUP_DATA Record = DefaultRecord();
  Record.MemOverclockDdr4 = 1;
  EXPECT_EQ(ApplySettingsToTokens(&Record), EFI_DEVICE_ERROR);
  ASSERT_EQ(Store->Events().size(), 1u);
  EXPECT_EQ(Store->Events()[0].Kind, KIND::Begin);

  // The store recovers and the next pass runs in full.
  Store->SetBeginStatus(EFI_SUCCESS);
  EXPECT_EQ(Apply(Record), (std::vector<WRITE>{{U8, 0x593292BE, 1}, SOC_FLAG_OFF}));
}

TEST_F(TokenPass, FailingWritesDoNotStopThePass) {
  P.FailService("TokenSetUint8", 1, EFI_DEVICE_ERROR);
  P.FailService("TokenCommit", 1, EFI_DEVICE_ERROR);
  KRX_SETUP_DATA Record = DefaultRecord();
  Record.MemOverclockDdr4 = 1;
  Record.LN2ModeCtrl = 0;
  EXPECT_EQ(Apply(Record),
            (std::vector<WRITE>{{U8, 0x593292BE, 1}, SOC_FLAG_OFF, {BOOL, 0x359597F5, 0}}));
  EXPECT_EQ(Store->Events().back().Kind, KIND::End);
}

TEST_F(TokenPass, InterfaceIsLocatedOnce) {
  KRX_SETUP_DATA Record = DefaultRecord();
  Apply(Record);
  Apply(Record);
  EXPECT_EQ(P.Count("LocateProtocol", "TokenServices"), 1u);
}

class TokenPassWithoutStore : public TokenPass {
 protected:
  TokenPassWithoutStore() : TokenPass(false) {}
};

TEST_F(TokenPassWithoutStore, MissingProtocolIsReportedAndLookedUpAgain) {
  ASSERT_FALSE(Store->Installed());
  KRX_SETUP_DATA Record = DefaultRecord();
  EXPECT_EQ(ApplySettingsToTokens(&Record), EFI_NOT_FOUND);
  EXPECT_EQ(ApplySettingsToTokens(&Record), EFI_NOT_FOUND);
  EXPECT_EQ(P.Count("LocateProtocol", "TokenServices"), 2u);
}

}  // namespace
