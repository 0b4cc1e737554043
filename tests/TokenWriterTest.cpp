// The configuration-token pass: which rows are written, in which order, with which setter
// and value, and how the pass opens and closes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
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
#include "tests/PageQuestions.h"
#include "tests/RecordFieldName.h"

namespace {

using KIND = sim::TOKEN_STORE::EVENT_KIND;

// One token write as the store saw it.
struct WRITE {
  // Part of the comparison, so the right value sent through the wrong setter still fails a test.
  KIND Setter;
  uint32_t Token;
  // Wide enough for what each setter carries, so BOOL, 8-bit and 16-bit writes compare in one
  // list.
  uint64_t Value;
  // Compares setter, token and value together. Comparing two vectors of WRITE therefore also
  // checks the order, the number of writes and repeated tokens.
  bool operator==(const WRITE &Other) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show a mismatching list as
// setter, token and value instead of raw bytes.
void PrintTo(const WRITE &W, std::ostream *Out) {
  char Token[16];
  // The text takes ten characters and a terminator, so the 16-byte buffer holds any 32-bit token.
  std::snprintf(Token, sizeof(Token), "0x%08X", W.Token);
  *Out << sim::TOKEN_STORE::KindName(W.Setter) << "(" << Token << ", " << W.Value << ")";
}

// Short names that keep the expected tables below readable as rows of setter, token and value.
constexpr KIND BOOL = KIND::SetBool;
constexpr KIND U8 = KIND::SetUint8;
constexpr KIND U16 = KIND::SetUint16;

// With false the board lists no protocol at all, which is how TokenPassWithoutStore gets a driver
// that cannot find the token interface.
sim::BOARD TokenBoard(bool WithTokenServices) {
  sim::BOARD B;
  B.Name = "tokens";
  if (WithTokenServices) {
    B.Protocols = {"TokenServices"};
  }
  return B;
}

// The defaults on a zero-filled record: every memory and bus setting at Auto, every switch
// off, all visibility bytes 0.
KRX_SETUP_DATA DefaultRecord() {
  KRX_SETUP_DATA Record;
  // Has to come before LoadSetupDefaults: a field the defaults leave alone is then 0 rather than
  // indeterminate, and the expected lists depend on that.
  std::memset(&Record, 0, sizeof(Record));
  LoadSetupDefaults(&Record);
  return Record;
}

// Ends up in nearly every expected list, and its place there matters: the memory rows and the SoC
// voltage come before it, while the FCLK auxiliary option, VDDP, VDDG, LN2, NUMA and gaming-mode
// rows come after it.
const WRITE SOC_FLAG_OFF = {BOOL, 0x8A109D3F, 0};

constexpr KIND SETTER_KINDS[] = {BOOL, U8, U16};  // by pagequestions::SETTER

const UINT8 *Raw(const KRX_SETUP_DATA &Record) {
  return reinterpret_cast<const UINT8 *>(&Record);
}

WRITE AsWrite(const pagequestions::TOKEN_WRITE &W) {
  return {SETTER_KINDS[static_cast<size_t>(W.Setter)], W.Token, W.Value};
}

std::optional<WRITE> FileWrite(const pagequestions::ROW &Row, const KRX_SETUP_DATA &Record) {
  std::optional<pagequestions::TOKEN_WRITE> W = pagequestions::RuleWrite(Row, Raw(Record));
  return W ? std::optional<WRITE>(AsWrite(*W)) : std::nullopt;
}

// The writes of a whole pass over Record as the file says.
std::vector<WRITE> FileWrites(const KRX_SETUP_DATA &Record) {
  std::vector<WRITE> Writes;
  for (const pagequestions::TOKEN_WRITE &W : pagequestions::RuleWrites(Raw(Record))) {
    Writes.push_back(AsWrite(W));
  }
  return Writes;
}

// Gives each test a fresh simulated platform with the driver bound to it, so nothing the driver or
// the store remembers carries over from one test to the next.
class TokenPass : public ::testing::Test {
 protected:
  // The default argument lets TEST_F construct the fixture without arguments. P is complete before
  // the body runs, which BindDriver and FindModule need.
  explicit TokenPass(bool WithTokenServices = true) : P(TokenBoard(WithTokenServices)) {
    sim::BindDriver(P);
    Store = P.FindModule<sim::TOKEN_STORE>();
  }

  // Turns the store's write events into comparable rows and checks on the way what WRITE does not
  // hold: the store number and the width. These checks are EXPECT because the fatal ASSERT forms
  // cannot be used in a function that returns a value.
  std::vector<WRITE> Writes() const {
    std::vector<WRITE> Out;
    for (const auto &E : Store->Writes()) {
      EXPECT_EQ(E.Store, 2u) << "token " << E.TokenId;
      // Only the 16-bit setter may report two bytes; the BOOL and 8-bit setters must report one.
      EXPECT_EQ(E.Width, E.Kind == U16 ? 2u : 1u) << "token " << E.TokenId;
      Out.push_back({E.Kind, E.TokenId, E.Value});
    }
    return Out;
  }

  // Runs one pass and returns its writes alone. Clearing first matters when a test calls this
  // twice or has already run a pass, since the events of the earlier pass would otherwise be
  // counted again. It also expects EFI_SUCCESS, so a test of a failing pass must call
  // ApplySettingsToTokens itself.
  std::vector<WRITE> Apply(const KRX_SETUP_DATA &Record) {
    Store->ClearEvents();
    EXPECT_EQ(ApplySettingsToTokens(&Record), EFI_SUCCESS);
    return Writes();
  }

  sim::PLATFORM P;
  // Points at a module of P and is not owned here. It is usable even on a board without the
  // protocol, where Installed() is false.
  sim::TOKEN_STORE *Store = nullptr;
};

// The defaults send what the file's rules say (among them the SoC/uncore overclock flag as
// FALSE: its skip value is 0xFF, not 0), all inside one pass.
TEST_F(TokenPass, DefaultsSendWhatTheFileSaysInsideOnePass) {
  ASSERT_TRUE(Store->Installed());
  KRX_SETUP_DATA Record = DefaultRecord();
  const std::vector<WRITE> Expected = FileWrites(Record);
  EXPECT_EQ(Apply(Record), Expected);
  EXPECT_NE(std::find(Expected.begin(), Expected.end(), SOC_FLAG_OFF), Expected.end());

  std::vector<KIND> Kinds;
  for (const auto &E : Store->Events()) {
    Kinds.push_back(E.Kind);
  }
  std::vector<KIND> ExpectedKinds = {KIND::Begin, KIND::SelectStore};
  for (const WRITE &W : Expected) {
    ExpectedKinds.push_back(W.Setter);
  }
  ExpectedKinds.insert(ExpectedKinds.end(), {KIND::Commit, KIND::End});
  EXPECT_EQ(Kinds, ExpectedKinds);
  EXPECT_EQ(Store->Events()[1].Store, 2u);
  ASSERT_NE(Store->Committed(2, 0x8A109D3F), nullptr);
}

// A value of the row's own for its field: not its skip value, within its setter, and apart
// from the other rows' values, so that a row reading the wrong field shows.
UINT32 OwnValue(const pagequestions::ROW &Row, size_t Index) {
  if (Row.Token->Setter == pagequestions::SETTER::Bool) {
    return Row.Token->Skip == 1u ? 0 : 1;
  }
  const UINT32 Value = (Row.Token->Setter == pagequestions::SETTER::Uint16 ? 0x0300 : 0x20) +
                       static_cast<UINT32>(Index);
  return Row.Token->Skip == Value ? Value + 1 : Value;
}

// Makes the row's conditions hold and gives its field its own value (or the value its own
// condition asks for).
void OpenRow(KRX_SETUP_DATA &Record, const pagequestions::ROW &Row, size_t Index) {
  auto *Bytes = reinterpret_cast<UINT8 *>(&Record);
  pagequestions::Put(Bytes, Row.Offset, Row.Width, OwnValue(Row, Index));
  for (const pagequestions::CONDITION &Condition : Row.Token->Conditions) {
    pagequestions::Put(Bytes, Condition.Offset, Condition.Width,
                       Condition.Equals ? Condition.Value : Condition.Value + 1);
  }
}

// Each row of the file, opened alone on the defaults, is written as the file says, and not
// written once its field holds its skip value: its token id, setter and the field it reads.
TEST_F(TokenPass, EachRowWritesAsTheFileSays) {
  const std::vector<const pagequestions::ROW *> Entries = pagequestions::TokenRows();
  ASSERT_FALSE(Entries.empty());
  for (size_t I = 0; I < Entries.size(); I++) {
    const pagequestions::ROW &Row = *Entries[I];
    SCOPED_TRACE(Row.Field + ", " + pagequestions::Where(Row));
    KRX_SETUP_DATA Record = DefaultRecord();
    OpenRow(Record, Row, I);
    const std::optional<WRITE> Own = FileWrite(Row, Record);
    ASSERT_TRUE(Own.has_value()) << "the row's own value does not open it";
    const std::vector<WRITE> Written = Apply(Record);
    EXPECT_NE(std::find(Written.begin(), Written.end(), *Own), Written.end());
    EXPECT_EQ(Written, FileWrites(Record));
    if (Row.Token->Skip) {
      pagequestions::Put(reinterpret_cast<UINT8 *>(&Record), Row.Offset, Row.Width,
                         *Row.Token->Skip);
      EXPECT_EQ(Apply(Record), FileWrites(Record)) << "at the skip value";
    }
  }
}

// One pass over a record that opens every row in turn (a later row's conditions winning
// where two disagree) writes in the file's order; the row that comes last on a shared token
// leaves its value in the store.
TEST_F(TokenPass, EveryRowInOrder) {
  KRX_SETUP_DATA Record = DefaultRecord();
  const std::vector<const pagequestions::ROW *> Entries = pagequestions::TokenRows();
  for (size_t I = 0; I < Entries.size(); I++) {
    OpenRow(Record, *Entries[I], I);
  }
  const std::vector<WRITE> Expected = FileWrites(Record);
  EXPECT_GT(Expected.size(), Entries.size() / 2) << "the record opens too few rows to show order";
  EXPECT_EQ(Apply(Record), Expected);
  for (const WRITE &W : Expected) {
    const WRITE *Last = nullptr;
    for (const WRITE &Later : Expected) {
      Last = Later.Token == W.Token ? &Later : Last;
    }
    ASSERT_NE(Store->Committed(2, W.Token), nullptr);
    EXPECT_EQ(Store->Committed(2, W.Token)->Value, Last->Value) << W.Token;
  }
}

// The name of the field a token row of the code reads.
std::string FieldName(KRX_FIELD Field) {
  return recordtest::RecordFieldAt(Field.Offset);
}

// The rows of apply/TokenRows.cpp are the file's token rows, one for one and in the same
// order, with the same field, token id, setter and skip value; a row without its line in the
// file, or a line without its row, is named.
TEST(TokenRows, AreTheFileTokensInOrder) {
  const std::vector<const pagequestions::ROW *> Entries = pagequestions::TokenRows();
  auto Matches = [](const TOKEN_ROW &Code, const pagequestions::ROW &Row) {
    return Code.Field.Offset == Row.Offset && Code.TokenId == Row.Token->Id;
  };
  std::vector<bool> Paired(Entries.size());
  bool AllPaired = Entries.size() == TOKEN_ROW_COUNT;
  for (UINTN R = 0; R < TOKEN_ROW_COUNT; R++) {
    bool Found = false;
    for (size_t E = 0; E < Entries.size() && !Found; E++) {
      if (!Paired[E] && Matches(TOKEN_ROWS[R], *Entries[E])) {
        Paired[E] = Found = true;
      }
    }
    if (!Found) {
      AllPaired = false;
      ADD_FAILURE() << "row " << R << " of apply/TokenRows.cpp (" << FieldName(TOKEN_ROWS[R].Field)
                    << ", token 0x" << std::hex << TOKEN_ROWS[R].TokenId
                    << ") has no token line in " << pagequestions::FILE_NAME;
    }
  }
  for (size_t E = 0; E < Entries.size(); E++) {
    if (!Paired[E]) {
      ADD_FAILURE() << pagequestions::Where(*Entries[E]) << ": the token 0x" << std::hex
                    << Entries[E]->Token->Id << " of " << Entries[E]->Field
                    << " has no row in apply/TokenRows.cpp";
    }
  }
  if (!AllPaired) {
    return;
  }
  const TOKEN_SETTER Setters[] = {TOKEN_SETTER_BOOL, TOKEN_SETTER_UINT8, TOKEN_SETTER_UINT16};
  for (UINTN R = 0; R < TOKEN_ROW_COUNT; R++) {
    const TOKEN_ROW &Code = TOKEN_ROWS[R];
    const pagequestions::ROW &Row = *Entries[R];
    SCOPED_TRACE("row " + std::to_string(R) + " of apply/TokenRows.cpp, " +
                 pagequestions::Where(Row));
    ASSERT_TRUE(Matches(Code, Row))
        << "the pass writes " << FieldName(Code.Field) << " here, the file " << Row.Field;
    EXPECT_EQ(Code.Setter, Setters[static_cast<size_t>(Row.Token->Setter)]);
    const std::optional<UINT32> Skip =
        Code.OwnTest == TOKEN_TEST_DIFFERS ? std::optional<UINT32>(Code.OwnOperand) : std::nullopt;
    EXPECT_EQ(Skip, Row.Token->Skip) << "skip value";
  }
}

// Every setting of the field table has its line in the file (a question's or a setting's),
// so that a new setting states there whether it reaches a token.
TEST(TokenRows, EverySettingHasItsLineInTheFile) {
  for (const SETUP_FIELD &Field : SETUP_FIELD_TABLE) {
    if (Field.Kind != SETUP_FIELD_SETTING) {
      continue;
    }
    const UINTN End = Field.Element.Offset + static_cast<UINTN>(Field.Element.Width) * Field.Count;
    bool Listed = false;
    for (const pagequestions::ROW &Row : pagequestions::Rows()) {
      Listed = Listed || (Row.Kind != pagequestions::KIND::Link &&
                          Row.Offset >= Field.Element.Offset && Row.Offset < End);
    }
    EXPECT_TRUE(Listed) << Field.Name << ": no line in " << pagequestions::FILE_NAME;
  }
}

// One row of the rule table: a change to the default record and the complete list of writes it
// must lead to, including the SoC flag where that is still sent.
struct RULE_CASE {
  // Also becomes the test's name, so it must be unique and made of letters, digits and
  // underscores.
  const char *Name;
  std::function<void(KRX_SETUP_DATA &)> Change;
  std::vector<WRITE> Expected;
};

// Makes GoogleTest show a case by its name rather than by the bytes of the struct.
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
       // The overclock row sends any value that is not Auto, but the timings need exactly 1: the 2
       // is written and the 16 is not.
       R.MemOverclockDdr4 = 2;
       R.MemTimingTclDdr4 = 16;
     },
     {{U8, 0x593292BE, 2}, SOC_FLAG_OFF}},
    {"TimingsIgnoredWhileOverclockIsAuto",
     [](KRX_SETUP_DATA &R) {
       // The overclock setting stays at its default here, so neither a plain timing nor a control
       // with its value gets through.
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
       // The control is sent because 2 is not its skip value, yet the 57 stays behind because only
       // a control of 1 releases it.
       R.MemTimingTrcCtrlDdr4 = 2;
       R.MemTimingTrcDdr4 = 57;
     },
     {{U8, 0x593292BE, 1}, {U8, 0xBBC7849A, 2}, SOC_FLAG_OFF}},
    {"TrfcPairIsSixteenBits",
     [](KRX_SETUP_DATA &R) {
       R.MemOverclockDdr4 = 1;
       R.MemTimingTrfcCtrlDdr4 = 1;
       // 312 is 0x138; through an 8-bit setter it would arrive as 0x38, which is 56.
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
       // The upper end of the range, where the code reaches 0. A code of 0 is still written.
       R.SocOverclockingVoltage = 1550;
       R.GnbFclkOcFlag = 1;
     },
     {{U8, 0x4CAD640C, 0}, {BOOL, 0x8A109D3F, 1}}},
    {"SocVoltage1000",
     [](KRX_SETUP_DATA &R) {
       // (1550 - 1000) / 6.25 = 88, exact like the 1100 mV case.
       R.SocOverclockingVoltage = 1000;
       R.GnbFclkOcFlag = 1;
     },
     {{U8, 0x4CAD640C, 88}, {BOOL, 0x8A109D3F, 1}}},
    {"SocVoltage1",
     [](KRX_SETUP_DATA &R) {
       // The lowest voltage that is sent. 1549 / 6.25 is 247.84, and the expected 247 shows that
       // the fraction is dropped, not rounded.
       R.SocOverclockingVoltage = 1;
       R.GnbFclkOcFlag = 1;
     },
     {{U8, 0x4CAD640C, 247}, {BOOL, 0x8A109D3F, 1}}},
    {"SocVoltageAboveTheRangeIsNotWritten",
     [](KRX_SETUP_DATA &R) {
       // One above the top: 1550 minus this would go below zero, so the row is left out while the
       // flag is still sent.
       R.SocOverclockingVoltage = 1551;
       R.GnbFclkOcFlag = 1;
     },
     {{BOOL, 0x8A109D3F, 1}}},
    {"SocVoltageFarAboveTheRangeIsNotWritten",
     [](KRX_SETUP_DATA &R) {
       // The largest 32-bit value, where arithmetic done ahead of the range check could wrap round
       // to a plausible code.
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
       // Hidden means the CCD voltage goes to a different token, 0xEE9F031C, and the 1050 set for
       // the IOD is ignored.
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
       // Cut to 16 bits this would be 0x2345, a nonzero value, so it catches a check that only
       // notices a result of 0.
       R.VddpVoltage = 0x12345;
     },
     {SOC_FLAG_OFF}},
    {"VddpAt16BitsTopIsWritten",
     [](KRX_SETUP_DATA &R) {
       R.VddpVoltageCtl = 1;
       // The largest value the 16-bit setter carries. Together with 0x10000 above it fixes the
       // limit exactly.
       R.VddpVoltage = 0xFFFF;
     },
     {SOC_FLAG_OFF, {U16, 0xAB4BABF4, 0xFFFF}}},
    {"VddgCcdAbove16BitsSkipsOnlyItsRow",
     [](KRX_SETUP_DATA &R) {
       R.VddgVoltageCtl = 1;
       R.VddgIodVisible = 1;
       // The two VDDG rows are judged separately: this one is dropped and the IOD row is still
       // expected.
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
       // VddgIodVisible stays 0 here, so this puts the width limit on the single-token row as
       // well.
       R.VddgCcdVoltage = 0x10000;
     },
     {SOC_FLAG_OFF}},
    {"SocOverclockFlagTwoIsNotWritten",
     [](KRX_SETUP_DATA &R) {
       // Neither FALSE, TRUE nor the skip value 0xFF, so the flag is not sent. The auxiliary
       // option below still is, which shows that it does not depend on the flag being 1.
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
       // Fits in a byte, so it is passed on as 200; the writer limits values by setter width
       // alone.
       R.MemTimingTclDdr4 = 200;
     },
     {{U8, 0x593292BE, 1}, {U8, 0xB2D12C4E, 200}, SOC_FLAG_OFF}},
    {"Ln2Disabled",
     [](KRX_SETUP_DATA &R) { R.LN2ModeCtrl = 0; },
     {SOC_FLAG_OFF, {BOOL, 0x359597F5, 0}}},
    {"NumaAndGamingShareAToken",
     [](KRX_SETUP_DATA &R) {
       R.NpsCtrlVisible = 1;
       // The same value that gaming mode sends. Both writes are expected, so equal writes to one
       // token are not merged.
       R.NpsCtrl = 2;
       R.GameModeCtrl = 1;
     },
     {SOC_FLAG_OFF, {U8, 0x2CF3DAC9, 2}, {U8, 0x2CF3DAC9, 2}}},
    {"NumaAutoIsWrittenWhenShown",
     [](KRX_SETUP_DATA &R) { R.NpsCtrlVisible = 1; },
     {SOC_FLAG_OFF, {U8, 0x2CF3DAC9, 7}}},
    {"GamingWithoutNuma",
     [](KRX_SETUP_DATA &R) {
       // NpsCtrlVisible stays 0, so this 3 is never sent and only the gaming-mode write reaches
       // the token.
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
       // Zero is sent for a drive strength, so it is not the skip value here. The other three
       // strengths keep their defaults and send nothing.
       R.MemCadBusAddrCmdDrvStrenDdr4 = 0;
     },
     {{U8, 0xDB047BEB, 1}, {U8, 0xF91E8072, 0}, SOC_FLAG_OFF}},
    {"DependentRowsNeedControlExactlyOne",
     [](KRX_SETUP_DATA &R) {
       // A control of 0 is written itself but does not release the RttNom value of 3.
       R.MemDataBusConfigCtlDdr4 = 0;
       R.MemCtrllerRttNomDdr4 = 3;
       // The skip value of this control: neither the control nor the address setup of 5 is sent.
       R.MemCadBusTimingCtlDdr4 = 0xFF;
       R.MemAddrCmdSetupDdr4 = 5;
     },
     {{U8, 0x9CC11046, 0}, SOC_FLAG_OFF}},
};

// Adds parameters to the existing fixture. WithParamInterface is used because TokenPass already
// derives from testing::Test, and TestWithParam would bring in that base a second time.
class TokenRules : public TokenPass, public ::testing::WithParamInterface<RULE_CASE> {};

// The tokens a case concerns: those its writes name, and those of the rows whose own field
// the change moved off its default.
std::set<UINT32> ConcernedTokens(const KRX_SETUP_DATA &Record, const std::vector<WRITE> &Named) {
  const KRX_SETUP_DATA Defaults = DefaultRecord();
  std::set<UINT32> Tokens;
  for (const WRITE &W : Named) {
    Tokens.insert(W.Token);
  }
  for (const pagequestions::ROW *Row : pagequestions::TokenRows()) {
    if (pagequestions::Get(Raw(Record), Row->Offset, Row->Width) !=
        pagequestions::Get(Raw(Defaults), Row->Offset, Row->Width)) {
      Tokens.insert(Row->Token->Id);
    }
  }
  return Tokens;
}

std::vector<WRITE> OfTokens(const std::vector<WRITE> &Writes, const std::set<UINT32> &Tokens) {
  std::vector<WRITE> Kept;
  for (const WRITE &W : Writes) {
    if (Tokens.count(W.Token) != 0) {
      Kept.push_back(W);
    }
  }
  return Kept;
}

// Each case's writes, as written out here, for the rows it concerns; the whole pass as the
// file's rules say, so that a row the case does not touch does not need its write here.
TEST_P(TokenRules, WritesExactly) {
  KRX_SETUP_DATA Record = DefaultRecord();
  GetParam().Change(Record);
  const std::vector<WRITE> Written = Apply(Record);
  const std::set<UINT32> Tokens = ConcernedTokens(Record, GetParam().Expected);
  EXPECT_EQ(OfTokens(Written, Tokens), OfTokens(GetParam().Expected, Tokens));
  EXPECT_EQ(Written, FileWrites(Record));
}

// Names each test after its case, so a failure or a filter refers to the rule instead of an index.
INSTANTIATE_TEST_SUITE_P(Rows, TokenRules, ::testing::ValuesIn(RULE_CASES),
                         [](const auto &Info) { return std::string(Info.param.Name); });

TEST_F(TokenPass, NullRecordCallsNothing) {
  // Setting up the fixture binds the driver, so the journal is cleared to leave only the calls
  // made by the pass under test.
  P.ClearJournal();
  EXPECT_EQ(ApplySettingsToTokens(nullptr), EFI_INVALID_PARAMETER);
  // The null check has to come before the interface lookup, since even a LocateProtocol call would
  // count here.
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
  EXPECT_EQ(Apply(Record), FileWrites(Record));
}

TEST_F(TokenPass, FailingWritesDoNotStopThePass) {
  P.FailService("TokenSetUint8", 1, EFI_DEVICE_ERROR);
  P.FailService("TokenCommit", 1, EFI_DEVICE_ERROR);
  KRX_SETUP_DATA Record = DefaultRecord();
  Record.MemOverclockDdr4 = 1;
  Record.LN2ModeCtrl = 0;
  EXPECT_EQ(Apply(Record), FileWrites(Record));
  EXPECT_EQ(Store->Events().back().Kind, KIND::End);
}

TEST_F(TokenPass, InterfaceIsLocatedOnce) {
  KRX_SETUP_DATA Record = DefaultRecord();
  Apply(Record);
  Apply(Record);
  // Two passes, one lookup: an interface that was found is kept for later passes.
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
  // Two passes, two lookups: a failed search is not remembered, so a protocol installed later
  // could still be found.
  EXPECT_EQ(P.Count("LocateProtocol", "TokenServices"), 2u);
}

}  // namespace
