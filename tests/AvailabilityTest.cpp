// The availability pass on the simulated platform: visibility bytes for every class that
// gets the page, and the derived values and rules of the pass.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>

#include "cpu/ClassSets.h"
#include "settings/Availability.h"
#include "settings/DisplayControl.h"
#include "tests/ClassNames.h"
#include "tests/RecordFieldName.h"
#include "tests/SettingsSim.h"

namespace settings_test {
namespace {

// ---- The visibility bytes, from the class masks of the display rows ----

// Rows that are not "enabled, every class": offset -> (enabled, class mask).
#define OFFSET_OF(Field) offsetof(KRX_SETUP_DATA, Field)
// Checks what ApplyAvailability writes into a KRX_SETUP_DATA record for a given processor class
// and platform. A test describes the platform in Board, calls Bind with a class and sometimes a
// capability word, presets record fields, runs the pass and compares fields and status. Board is
// filled before Bind in the tests that change it. The class suite builds its expected bytes from
// the offsets in DisplayControlTable and this map, then overlays the values that later rules
// decide. The remaining tests preset telling values such as 0x5A or 0x77, so that a field left
// alone differs from one written with zero.
const std::map<size_t, std::pair<bool, UINT32>> RESTRICTED_ROWS = {
    {OFFSET_OF(CpuOverclockingFormVisible), {false, EVERY_CLASS}},
    {OFFSET_OF(VddgFormVisible), {true, VDDG_CLASSES}},
    {OFFSET_OF(VttFormVisible), {true, CPU_OC_GATED_CLASSES}},
    {OFFSET_OF(VppFormVisible), {false, CPU_OC_GATED_CLASSES}},
    {OFFSET_OF(CpuCoreCtrlVisible), {true, CORE_CONTROL_CLASSES}},
    {OFFSET_OF(CpuSmtCtrlVisible), {true, CPU_OC_GATED_CLASSES}},
    {OFFSET_OF(FclkFrequencyVisible), {true, EIGHT_CORE_COMPLEX_CLASSES}},
    {OFFSET_OF(CpuPst0FreqVisible), {true, CPU_OC_GATED_CLASSES}},
    {OFFSET_OF(CpuPst0VidVisible), {true, CPU_OC_GATED_CLASSES}},
    {OFFSET_OF(NbioTDCSOCLimitVisible), {true, SOC_LIMIT_CLASSES}},
    {OFFSET_OF(NbioEDCSOCLimitVisible), {true, SOC_LIMIT_CLASSES}},
    {OFFSET_OF(GfxFMaxFreqVisible), {true, GFX_FMAX_CLASSES}},
    {OFFSET_OF(DfQhTlTextVisible), {true, FOUR_CORE_COMPLEX_CLASSES}},
    {OFFSET_OF(OnboardVoltageControlFormVisible), {false, EVERY_CLASS}},
    {OFFSET_OF(CpuBoostClockVisible), {false, EVERY_CLASS}},
    {OFFSET_OF(GpuBoostClockVisible), {false, GFX_CLASSES}},
    {OFFSET_OF(GfxOverclockingFormVisible), {true, GFX_CLASSES}},
    {OFFSET_OF(GfxOverclockingFreqVisible), {true, GFX_CLASSES}},
    {OFFSET_OF(GfxOverclockingVoltageVisible), {true, GFX_CLASSES}},
    {OFFSET_OF(EcoModeVisible), {true, ECO_CLASSES}},
    {OFFSET_OF(LN2ModeCtrlVisible), {true, VDDG_CLASSES}},
    {OFFSET_OF(GameModeCtrlVisible), {false, GAME_MODE_CLASSES}},
    {OFFSET_OF(NpsCtrlVisible), {false, GAME_MODE_CLASSES}},
    {OFFSET_OF(GlidemarkVisible), {true, FAMILY_19H_CLASSES}},
    {OFFSET_OF(AllCoreGlidemarkSignVisible), {true, FAMILY_19H_CLASSES}},
    {OFFSET_OF(PerCoreGlidemarkSignVisible), {true, FAMILY_19H_CLASSES}},
    {OFFSET_OF(DramLatencyEnhanceVisible), {true, ECO_CLASSES}},
};

#undef OFFSET_OF

// Every byte a display-control row writes (which bytes those are, SetupFields checks against
// the record's visibility fields).
std::vector<size_t> TableBytes() {
  std::vector<size_t> Offsets;
  // The offsets come from the driver's own table, so a row added there is checked at once. With no
  // entry in RESTRICTED_ROWS, its byte is expected to be 1.
  for (UINTN Row = 0; Row < DISPLAY_CONTROL_ENTRY_COUNT; Row++) {
    Offsets.push_back(DisplayControlTable[Row].Offset);
  }
  return Offsets;
}

// Gives the byte expected from the table alone, before later rules. An offset missing from the map
// counts as enabled for EVERY_CLASS. For example, VddgFormVisible yields 1 for a class inside
// VDDG_CLASSES and 0 outside it, while CpuOverclockingFormVisible yields 0 whatever the class,
// because its row is disabled.
UINT8 TableValue(size_t Offset, UINT32 ProcessorClass) {
  auto Row = RESTRICTED_ROWS.find(Offset);
  bool Enabled = Row == RESTRICTED_ROWS.end() ? true : Row->second.first;
  UINT32 Mask = Row == RESTRICTED_ROWS.end() ? EVERY_CLASS : Row->second.second;
  return Enabled && (Mask & ProcessorClass) != 0 ? 1 : 0;
}

using classnames::PAGE_CLASS_BOARD;

// Joins the simulator fixture with a class parameter, so the test body runs once per entry of
// PageClassBoards, with a fixture object of its own.
class AvailabilityClassTest : public SettingsTest,
                              public ::testing::WithParamInterface<PAGE_CLASS_BOARD> {};

// A platform that offers everything: capability not read, SMT reported, ECO level 2 and the
// DRAM latency bit. The later rules then add only what the class itself decides.
TEST_P(AvailabilityClassTest, VisibilityBytesFollowTheClassMasks) {
  const UINT32 Class = GetParam().Class;
  // Each value is one above its level 2 limit (65, 87, 60 and 90), the smallest that passes the
  // strict comparisons.
  Board.Pcd = {{883, 66}, {646, 88}, {830, 61}, {143, 91}};
  // Bit 31 is the one the DRAM latency rule tests. With it set, the rule leaves that row's table
  // value standing.
  Board.Registers = {{0x5D3C4, 0x80000000}};
  Bind(Class);
  // Starting from zeros matters for the expectations below: a byte that a rule skips for this
  // class must still read 0, as byte 325 does on classes without ECO.
  KRX_SETUP_DATA Record{};
  EXPECT_EQ(ApplyAvailability(&Record), EFI_SUCCESS);
  std::vector<UINT8> Actual = RecordBytes(Record);

  const bool Eco = (Class & ECO_CLASSES) != 0;
  const bool VddgIod = (Class & VDDG_CLASSES) != 0;
  std::map<size_t, UINT8> Expected;
  // The table values go in first because the assignments after this loop replace entries under the
  // same offset, just as the later rules overrule the table in the pass. Moving the loop down
  // would undo those overrides.
  for (size_t Offset : TableBytes()) {
    Expected[Offset] = TableValue(Offset, Class);
  }
  Expected[325] = 0;            // short ECO list: level 2 shows the full one
  Expected[326] = Eco ? 1 : 0;  // full ECO list
  Expected[356] = VddgIod ? 1 : 0;
  // Byte 361 gets a fixed expectation just for these classes. For the others it is compared only
  // if the table has a row for it.
  if (VddgIod) {
    Expected[361] = 1;
  }
  Expected[357] = (Class & GAME_MODE_CLASSES) != 0 ? 1 : 0;

  // Only offsets present in Expected are compared, so a stray write to some other byte goes
  // unnoticed here. On a mismatch the message names the field instead of a bare offset.
  for (auto [Offset, Value] : Expected) {
    EXPECT_EQ(Actual[Offset], Value) << recordtest::RecordFieldAt(Offset);
  }
  // The record began zeroed, so this also shows that the pass itself stores the class it worked
  // for.
  EXPECT_EQ(Record.ProcessorClass, Class);
  EXPECT_EQ(Record.CpuOverclockingFormVisible, 0);
}

// Board becomes part of the test name, so it must be unique and hold only letters, digits and
// underscores, as GoogleTest demands of parameter names.
INSTANTIATE_TEST_SUITE_P(PageClasses, AvailabilityClassTest,
                         ::testing::ValuesIn(classnames::PageClassBoards()),
                         [](const auto &Info) { return Info.param.Board; });

// ---- The rules of the pass ----

using AvailabilityTest = SettingsTest;

// A capability word can take a form away but cannot add one. With 0x01 both forms vanish; 0x02
// keeps the VNT form without the graphics form; 0x12 adds bit 4 and shows both. All bits set still
// yields no graphics form on a class whose table mask excludes it.
TEST_F(AvailabilityTest, CapabilityBitsOnlyHide) {
  struct {
    UINT32 Class;
    UINT32 Capability;
    UINT8 Vnt;  // VNTFormVisible afterwards
    UINT8 Gfx;  // GfxOverclockingFormVisible afterwards
  } Cases[] = {
      {ProcClassF17M60, CAPABILITY_NOT_READ, 1, 1}, {ProcClassF17M60, 0x00000001, 0, 0},
      {ProcClassF17M60, 0x00000012, 1, 1},          {ProcClassF19M50Pkg0, 0x00000002, 1, 0},
      {ProcClassF17M70, 0xFFFFFFFF, 1, 0},  // the class has no graphics page
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Capability);
    Bind(Case.Class, Case.Capability);
    KRX_SETUP_DATA Record{};
    ApplyAvailability(&Record);
    EXPECT_EQ(Record.VNTFormVisible, Case.Vnt);
    EXPECT_EQ(Record.GfxOverclockingFormVisible, Case.Gfx);
    EXPECT_EQ(Record.CpuOverclockingFormVisible, 0);
  }
}

// EcoModeCapability ends up with the ECO mode in its top byte and the level in the low one: mode 2
// at level 1 gives 0x02000001. Level 2 shows the full list, level 1 the short list. Level 0 hides
// the ECO row and leaves both list bytes at their preset 1.
TEST_F(AvailabilityTest, EcoLevelFromThePlatformLimits) {
  struct {
    const char *Name;
    UINT32 Power, Ppt, Tdc, Edc;
    UINT8 EcoMode;
    UINT32 Capability;
    UINT8 Visible, ShortList, FullList;  // the list bytes start at 1
  } Cases[] = {
      {"above the 65 W limits", 66, 88, 61, 91, 0, 0x00000002, 1, 0, 1},
      {"65 W power rating not above", 65, 88, 61, 91, 0, 0x00000001, 1, 1, 0},
      {"level 1 keeps the ECO mode", 65, 88, 61, 91, 2, 0x02000001, 1, 1, 0},
      {"at the 45 W limits", 45, 60, 45, 65, 1, 0x01000000, 0, 1, 1},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Board.Pcd = {{883, Case.Power}, {646, Case.Ppt}, {830, Case.Tdc}, {143, Case.Edc}};
    Bind(ProcClassF19M20);
    KRX_SETUP_DATA Record{};
    Record.EcoMode = Case.EcoMode;
    // The low 24 bits start all set, so the expected 0x00000002 for level 2 proves that the old
    // contents are replaced and not merged by OR.
    Record.EcoModeCapability = 0x00FFFFFF;
    Record.EcoModeShortListVisible = 1;
    Record.EcoModeFullListVisible = 1;
    ApplyAvailability(&Record);
    EXPECT_EQ(Record.EcoModeCapability, Case.Capability);
    EXPECT_EQ(Record.EcoModeVisible, Case.Visible);
    EXPECT_EQ(Record.EcoModeShortListVisible, Case.ShortList);
    EXPECT_EQ(Record.EcoModeFullListVisible, Case.FullList);
  }
}

// Each comparison is strict and each level's chain stops at its first failing comparison:
// the ECO tokens read (883 power, 646 PPT, 830 TDC, 143 EDC) show where it stopped.
TEST_F(AvailabilityTest, EcoLevelComparisonsAreStrictAndStopAtTheFirstFailure) {
  // When level 2 holds, its four reads are the whole trace. Otherwise the level 1 chain starts
  // again from 883, so tokens already read appear a second time.
  const std::vector<std::string> L2 = {"883", "646", "830", "143"};
  struct {
    UINT32 Power, Ppt, Tdc, Edc;
    UINT32 Level;
    std::vector<std::string> Reads;
  } Cases[] = {
      {66, 88, 61, 91, 2, L2},
      {65, 88, 61, 91, 1, {"883", "883", "646", "830", "143"}},
      {66, 87, 61, 91, 1, {"883", "646", "883", "646", "830", "143"}},
      {66, 88, 60, 91, 1, {"883", "646", "830", "883", "646", "830", "143"}},
      {66, 88, 61, 90, 1, {"883", "646", "830", "143", "883", "646", "830", "143"}},
      {45, 61, 46, 66, 0, {"883", "883"}},
      {46, 60, 46, 66, 0, {"883", "883", "646"}},
      {46, 61, 45, 66, 0, {"883", "883", "646", "830"}},
      {46, 61, 46, 65, 0, {"883", "883", "646", "830", "143"}},
      {46, 61, 46, 66, 1, {"883", "883", "646", "830", "143"}},
  };
  // Example: 66/87/61/91 passes 66 > 65, fails 87 > 87 and stops after 883 and 646. Level 1 then
  // compares with 45, 60, 45 and 65, reads all four tokens and succeeds. With 45/61/46/66 both
  // chains stop at 883, giving two reads and level 0.
  for (const auto &Case : Cases) {
    SCOPED_TRACE(::testing::Message()
                 << Case.Power << "/" << Case.Ppt << "/" << Case.Tdc << "/" << Case.Edc);
    Board.Pcd = {{883, Case.Power}, {646, Case.Ppt}, {830, Case.Tdc}, {143, Case.Edc}};
    // Binding anew in each round matters, since the reads are gathered from the whole journal and
    // must not include those of the case before.
    Bind(ProcClassF19M20);
    KRX_SETUP_DATA Record{};
    ApplyAvailability(&Record);
    EXPECT_EQ(Record.EcoModeCapability, Case.Level);
    std::vector<std::string> Reads;
    for (const sim::JOURNAL_ENTRY &E : Platform->Journal()) {
      // Other tokens the pass reads are filtered out, so the expected sequences depend on the ECO
      // chains alone.
      if (E.Service == "PcdGet32" &&
          (E.Key == "883" || E.Key == "646" || E.Key == "830" || E.Key == "143")) {
        Reads.push_back(E.Key);
      }
    }
    EXPECT_EQ(Reads, Case.Reads);
  }
}

// The platform values would give level 2 and a visible latency option on an ECO class, so it is
// the class that keeps the rules from running. The two list bytes start at 1 and 0, the reverse of
// what level 2 would write, so either write would show.
TEST_F(AvailabilityTest, ClassesWithoutEcoLeaveTheEcoBytesAndLatencySnapshotAlone) {
  Board.Pcd = {{883, 66}, {646, 88}, {830, 61}, {143, 91}};
  Board.Registers = {{0x5D3C4, 0x80000000}};
  Bind(ProcClassF17M60);
  KRX_SETUP_DATA Record{};
  Record.EcoModeCapability = 0x12345678;
  Record.EcoModeShortListVisible = 1;
  Record.DramLatencyEnhance = 1;
  Record.DramLatencyEnhanceSnapshot = 0x5A;
  ApplyAvailability(&Record);
  EXPECT_EQ(Record.EcoModeVisible, 0);
  EXPECT_EQ(Record.EcoModeCapability, 0x12345678u);
  EXPECT_EQ(Record.EcoModeShortListVisible, 1);
  EXPECT_EQ(Record.EcoModeFullListVisible, 0);
  EXPECT_EQ(Record.DramLatencyEnhanceVisible, 0);
  EXPECT_EQ(Record.DramLatencyEnhanceSnapshot, 0x5A);
  // The class is tested before the hardware is touched: no register read happens at all, not even
  // one whose result is dropped.
  EXPECT_EQ(Platform->Count("ReadRegister"), 0u);
}

// The snapshot takes the value of DramLatencyEnhance, here 1, when the option is visible.
// Otherwise the old snapshot stays. 0x7FFFFFFF sets all the bits except bit 31 and still hides the
// option, so no other bit counts.
TEST_F(AvailabilityTest, DramLatencyBit) {
  struct {
    UINT32 Register;
    bool SiliconPresent;
    UINT8 Visible, Snapshot;  // the snapshot starts at 0x5A
  } Cases[] = {
      {0x80000000, true, 1, 1},
      {0x7FFFFFFF, true, 0, 0x5A},
      {0x80000000, false, 0, 0x5A},  // without the silicon services the bit counts as clear
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Register);
    // Starts from a fresh board, because a case may erase SiliconServices and that would otherwise
    // carry over to the cases after it.
    Board = SettingsBoard();
    Board.Registers = {{0x5D3C4, Case.Register}};
    if (!Case.SiliconPresent) {
      Board.Protocols.erase("SiliconServices");
    }
    Bind(ProcClassF17M70);
    KRX_SETUP_DATA Record{};
    Record.DramLatencyEnhance = 1;
    Record.DramLatencyEnhanceSnapshot = 0x5A;
    ApplyAvailability(&Record);
    EXPECT_EQ(Record.DramLatencyEnhanceVisible, Case.Visible);
    EXPECT_EQ(Record.DramLatencyEnhanceSnapshot, Case.Snapshot);
  }
}

// Tokens 405, 314 and 1061 supply the VDDIO, VTT and VPP values. Token 1009 supplies the Glidemark
// core count, but a reading of 0 keeps the stored count. The second half reuses the same record on
// a class with game mode, so GameModeCtrl is still 1 there.
TEST_F(AvailabilityTest, PlatformValuesAndSettingResets) {
  Board.Pcd = {{405, 0xFFFF}, {314, 600}, {1061, 2500}, {1009, 0}};
  Bind(ProcClassF17M70);
  KRX_SETUP_DATA Record{};
  Record.GlidemarkCoreCount = 9;
  Record.SocOverclockingVoltage = 1100;
  Record.GameModeCtrl = 1;
  ApplyAvailability(&Record);
  EXPECT_EQ(Record.VddioCurrentValue, 0xFFFFu);
  EXPECT_EQ(Record.VttCurrentValue, 600u);
  EXPECT_EQ(Record.VppCurrentValue, 2500u);
  EXPECT_EQ(Record.GlidemarkCoreCount, 9);       // token 1009 reads 0
  EXPECT_EQ(Record.SocOverclockingVoltage, 0u);  // GnbFclkOcFlag 0
  EXPECT_EQ(Record.GameModeCtrlVisible, 0);
  // Although GameModeCtrl is 1, a class without game mode gets no copy of it in the snapshot.
  EXPECT_EQ(Record.GameModeCtrlSnapshot, 0);

  // Assigning the map drops the earlier tokens, leaving only 1009 set.
  Board.Pcd = {{1009, 12}};
  Bind(ProcClassF17M30);
  Record.GnbFclkOcFlag = 1;
  // Has to be stored again, since the first run cleared it while GnbFclkOcFlag was 0.
  Record.SocOverclockingVoltage = 1100;
  ApplyAvailability(&Record);
  EXPECT_EQ(Record.GlidemarkCoreCount, 12);
  EXPECT_EQ(Record.SocOverclockingVoltage, 1100u);
  EXPECT_EQ(Record.GameModeCtrlVisible, 1);
  EXPECT_EQ(Record.GameModeCtrlSnapshot, 1);
}

// Only the Disabled mode (0) clears the SoC voltage; a stored mode the page does not offer
// (Auto, 2) leaves it as stored.
TEST_F(AvailabilityTest, OnlyADisabledSocOverclockModeClearsTheSocVoltage) {
  const struct {
    UINT8 Mode;
    UINT32 VoltageAfterward;
  } Cases[] = {{0, 0}, {1, 1100}, {2, 1100}, {0xFF, 1100}};
  // One Bind serves all the cases because they differ only in the record, not in the platform.
  Bind(ProcClassF17M70);
  for (const auto &Case : Cases) {
    SCOPED_TRACE(static_cast<int>(Case.Mode));
    KRX_SETUP_DATA Record{};
    Record.GnbFclkOcFlag = Case.Mode;
    Record.SocOverclockingVoltage = 1100;
    ApplyAvailability(&Record);
    EXPECT_EQ(Record.SocOverclockingVoltage, Case.VoltageAfterward);
    // The pass leaves an out-of-range mode such as 0xFF as it is; it does not correct it to a
    // listed one.
    EXPECT_EQ(Record.GnbFclkOcFlag, Case.Mode);
  }
}

// Without the PCD protocol every token reads as 0; the pass still completes.
TEST_F(AvailabilityTest, MissingPcdProtocolReadsZero) {
  Board.Protocols.erase("Pcd");
  Bind(ProcClassF17M70);
  KRX_SETUP_DATA Record{};
  // A nonzero preset tells a written 0 from a skipped write. The Glidemark count below behaves the
  // other way, because a token value of 0 leaves it alone.
  Record.VddioCurrentValue = 5;
  Record.GlidemarkCoreCount = 9;
  EXPECT_EQ(ApplyAvailability(&Record), EFI_SUCCESS);
  EXPECT_EQ(Record.VddioCurrentValue, 0u);
  EXPECT_EQ(Record.GlidemarkCoreCount, 9);
  // Zero power fails both 0 > 65 and 0 > 45, so the level is 0 and the ECO row is hidden.
  EXPECT_EQ(Record.EcoModeVisible, 0);
}

// Platform inputs come first, then the expected status and counts. The cases are filled in by
// position, so a new or moved member means changing all of them.
struct TOPOLOGY_CASE {
  const char *Name;
  UINT32 Class;
  std::vector<std::string> Fabric;  // fabric protocols installed
  UINT32 CcdMask, DisableMask;
  UINT8 Smt;
  EFI_STATUS CoreStatus;
  std::vector<UINTN> FabricOutputs, Fabric2Outputs;
  std::vector<std::vector<UINT8>> Hobs;
  EFI_STATUS Result;
  UINT8 Cores, Complexes, Ccds, SmtVisible;  // the counts start at 0x77
};

// Cores are the complex size less the set bits of DisableMask: 8 - 2 = 6 for 0x3, and 0 instead of
// a wrapped value when 0x3FF disables ten. CCDs are the set bits of CcdMask, so 0x80000F01 gives
// 6. Complexes are the low byte of one fabric output: the first for FabricTopology (0x0203 gives
// 3), the second for FabricTopology2 (0x0102 gives 2).
std::vector<TOPOLOGY_CASE> TopologyCases() {
  const size_t Ccds = offsetof(KRX_SETUP_DATA, CcdCount);
  const size_t Cores = offsetof(KRX_SETUP_DATA, CoresPerComplex);
  // Also sets the length of the truncated HOB: ending at SETUP_OVERRIDE_MAP_OFFSET + Complexes
  // leaves out this field's own map byte, so the value 4 is ignored and the fabric's 2 stands.
  const size_t Complexes = offsetof(KRX_SETUP_DATA, ComplexesPerCcd);
  // A HOB with type 1 behind a short override HOB: its first byte reads as a map byte of 1
  // should the walk read one byte past the override HOB's end.
  const std::vector<UINT8> TypeOneHob = {0x01, 0x00, 0x08, 0x00, 0x01, 0x01, 0x01, 0x01};
  // The failures differ. A failing core topology still returns EFI_SUCCESS, keeps the counts and
  // hides SMT. A missing fabric protocol returns EFI_NOT_FOUND and keeps the counts, with SMT
  // still shown. A count preset by an override HOB wins over the computed one, field by field:
  // presetting CCDs and cores leaves the complexes to the fabric.
  return {
      {"override HOB presets the complexes per CCD",
       ProcClassF19M20,
       {"FabricTopology2"},
       0x5,
       0x3,
       1,
       EFI_SUCCESS,
       {0, 0, 0},
       {0, 0x0102, 0, 0},
       {OverrideHob({{Complexes, 4}})},
       EFI_SUCCESS,
       6,
       4,
       2,
       1},
      {"override HOB ending at the complexes' map byte marks nothing",
       ProcClassF19M20,
       {"FabricTopology2"},
       0x5,
       0x3,
       1,
       EFI_SUCCESS,
       {0, 0, 0},
       {0, 0x0102, 0, 0},
       {OverrideHob({{Complexes, 4}}, SETUP_OVERRIDE_MAP_OFFSET + Complexes), TypeOneHob},
       EFI_SUCCESS,
       6,
       2,
       2,
       1},
      {"family 19h counts",
       ProcClassF19M20,
       {"FabricTopology2"},
       0x5,
       0x3,
       1,
       EFI_SUCCESS,
       {0, 0, 0},
       {0, 0x0102, 0, 0},
       {},
       EFI_SUCCESS,
       6,
       2,
       2,
       1},
      {"CCD mask bits above the low byte count",
       ProcClassF19M20,
       {"FabricTopology2"},
       0x80000F01,
       0x3,
       1,
       EFI_SUCCESS,
       {0, 0, 0},
       {0, 0x0102, 0, 0},
       {},
       EFI_SUCCESS,
       6,
       2,
       6,
       1},
      {"four-core complexes",
       ProcClassF17M18,
       {"FabricTopology2"},
       0x1,
       0,
       1,
       EFI_SUCCESS,
       {0, 0, 0},
       {0, 1, 0, 0},
       {},
       EFI_SUCCESS,
       4,
       1,
       1,
       1},
      {"first fabric protocol only",
       ProcClassF17M60,
       {"FabricTopology"},
       0x3,
       0x80,
       0,
       EFI_SUCCESS,
       {0x0203, 9, 9},
       {0, 0, 0, 0},
       {},
       EFI_SUCCESS,
       7,
       3,
       2,
       0},
      {"second fabric protocol preferred",
       ProcClassF17M60,
       {"FabricTopology", "FabricTopology2"},
       0x1,
       0,
       1,
       EFI_SUCCESS,
       {5, 5, 5},
       {9, 4, 9, 9},
       {},
       EFI_SUCCESS,
       8,
       4,
       1,
       1},
      {"override HOB presets the CCD count",
       ProcClassF19M20,
       {"FabricTopology2"},
       0x5,
       0x3,
       1,
       EFI_SUCCESS,
       {0, 0, 0},
       {0, 2, 0, 0},
       {OverrideHob({{Ccds, 9}, {Cores, 3}})},
       EFI_SUCCESS,
       3,
       2,
       9,
       1},
      {"failing core topology",
       ProcClassF19M20,
       {"FabricTopology2"},
       0x5,
       0x3,
       1,
       EFI_DEVICE_ERROR,
       {0, 0, 0},
       {0, 2, 0, 0},
       {},
       EFI_SUCCESS,
       0x77,
       0x77,
       0x77,
       0},
      {"more disabled cores than a complex has",
       ProcClassF19M20,
       {"FabricTopology2"},
       0x1,
       0x3FF,
       1,
       EFI_SUCCESS,
       {0, 0, 0},
       {0, 1, 0, 0},
       {},
       EFI_SUCCESS,
       0,
       1,
       1,
       1},
      {"no fabric protocol",
       ProcClassF19M20,
       {},
       0x5,
       0x3,
       1,
       EFI_SUCCESS,
       {0, 0, 0},
       {0, 2, 0, 0},
       {},
       EFI_NOT_FOUND,
       0x77,
       0x77,
       0x77,
       1},
  };
}

TEST_F(AvailabilityTest, TopologyCountsAndSmt) {
  for (const TOPOLOGY_CASE &Case : TopologyCases()) {
    SCOPED_TRACE(Case.Name);
    Board = SettingsBoard();
    // Removed first because the board is given this protocol by default; the loop then installs
    // exactly the ones the case lists.
    Board.Protocols.erase("FabricTopology2");
    for (const std::string &Name : Case.Fabric) {
      Board.Protocols.insert(Name);
    }
    Board.CoreCcdMask = Case.CcdMask;
    Board.CoreDisableMask = Case.DisableMask;
    Board.CoreSmt = Case.Smt;
    Board.CoreStatus = Case.CoreStatus;
    Board.FabricOutputs = Case.FabricOutputs;
    Board.Fabric2Outputs = Case.Fabric2Outputs;
    Board.Hobs = Case.Hobs;
    Bind(Case.Class);
    KRX_SETUP_DATA Record{};
    // 0x77 matches none of the computed counts, so finding it afterwards means the pass did not
    // write the field.
    Record.CoresPerComplex = Record.ComplexesPerCcd = Record.CcdCount = 0x77;
    EXPECT_EQ(ApplyAvailability(&Record), Case.Result);
    EXPECT_EQ(Record.CoresPerComplex, Case.Cores);
    EXPECT_EQ(Record.ComplexesPerCcd, Case.Complexes);
    EXPECT_EQ(Record.CcdCount, Case.Ccds);
    EXPECT_EQ(Record.CpuSmtCtrlVisible, Case.SmtVisible);
  }
}

// Without a fabric protocol the pass stops before the class rules: they keep what the
// record held.
TEST_F(AvailabilityTest, NoFabricProtocolSkipsTheClassRules) {
  // This class normally gets GameModeCtrlVisible set to 1 by its rule, so the 0 expected below
  // shows that the table ran and the rule did not.
  Board.Protocols.erase("FabricTopology2");
  Bind(ProcClassF17M30);
  KRX_SETUP_DATA Record{};
  Record.VddgIodVisible = 0x5A;
  Record.GameModeCtrlVisible = 0x5A;
  EXPECT_EQ(ApplyAvailability(&Record), EFI_NOT_FOUND);
  // Keeps the preset because it is left to the class rules, which come after the fabric lookup
  // that fails here.
  EXPECT_EQ(Record.VddgIodVisible, 0x5A);
  EXPECT_EQ(Record.GameModeCtrlVisible, 0);  // written by the table (row 105 is disabled)
  EXPECT_EQ(Record.NpsCtrlVisible, 0);
}

}  // namespace
}  // namespace settings_test
