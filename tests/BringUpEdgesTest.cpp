// The settings bring-up at the edges of its inputs: the CMOS force byte read when the flag
// variable has already forced the defaults, a stored layout that ends exactly after the
// processor class, and a short stored value whose RecordSize claims one byte more.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/BringUp.h"
#include "settings/Availability.h"
#include "settings/SetupDefaults.h"
#include "tests/RecordFieldName.h"
#include "tests/SettingsSim.h"

namespace settings_test {
namespace {

// The bytes of the current layout, where the reserved tail begins.
constexpr UINT32 USED_SIZE = KRX_SETUP_USED_SIZE;

constexpr size_t TCL = offsetof(KRX_SETUP_DATA, MemTimingTclDdr4);

class BringUpEdges : public SettingsTest {
 protected:
  // A stored record of the current layout with a user setting, derived for StoredClass.
  static std::vector<UINT8> StoredRecord(UINT32 StoredClass, UINT32 RecordSize) {
    KRX_SETUP_DATA Record{};
    LoadSetupDefaults(&Record);
    Record.ProcessorClass = StoredClass;
    Record.RecordSize = RecordSize;
    Record.MemTimingTclDdr4 = 20;
    return RecordBytes(Record);
  }

  // A record built from nothing on this platform: zeros, defaults, availability.
  static std::vector<UINT8> FreshRecord() {
    KRX_SETUP_DATA Record{};
    LoadSetupDefaults(&Record);
    ApplyAvailability(&Record);
    return RecordBytes(Record);
  }

  // The port accesses of the start, in order.
  std::vector<std::string> PortAccesses() const {
    std::vector<std::string> Out;
    for (const sim::JOURNAL_ENTRY &Call : Platform->Journal()) {
      if (Call.Service == "WriteIoPort8" || Call.Service == "ReadIoPort8") {
        Out.push_back(Call.Service + " " + Call.Key + " " + Call.Detail);
      }
    }
    return Out;
  }
};

// Both force-defaults sources are read at every start, whichever of them forces: the CMOS
// byte is read even when the flag variable has already forced the defaults.
TEST_F(BringUpEdges, CmosForceByteIsReadWhateverTheFlagVariableSays) {
  const struct {
    const char *Name;
    bool FailFlag;
    UINT8 CmosByte;
    const char *CmosRead;  // the read of the data port as journaled
  } Cases[] = {
      {"flag variable forces", true, 0x00, "ReadIoPort8 0x73 -> 0x0"},
      {"both force", true, 0x55, "ReadIoPort8 0x73 -> 0x55"},
      {"CMOS forces", false, 0x55, "ReadIoPort8 0x73 -> 0x55"},
      {"neither forces", false, 0x00, "ReadIoPort8 0x73 -> 0x0"},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Bind(ProcClassF17M70);
    StoreSetup(StoredRecord(ProcClassF17M70, USED_SIZE));
    if (Case.FailFlag) {
      Platform->Variables().Put(
          {KRX_CMOS_FAIL_FLAG_NAME, KRX_CMOS_FAIL_FLAG_GUID, 7, std::vector<UINT8>{0x00, 0x01}});
    }
    Platform->SetCmos(0x9F, Case.CmosByte);

    EXPECT_EQ(RunSettingsBringUp(), EFI_SUCCESS);
    EXPECT_EQ(PortAccesses(),
              (std::vector<std::string>{"WriteIoPort8 0x72 value 0x9F", Case.CmosRead}));
    EXPECT_EQ(StoredSetup()->Data[TCL], Case.FailFlag || Case.CmosByte == 0x55 ? 255 : 20);
  }
}

// The processor-change rule reads the stored class only where the stored layout holds all
// four of its bytes: a layout of 36 bytes does, one of 35 does not and is migrated instead.
TEST_F(BringUpEdges, ProcessorChangeNeedsALayoutThatHoldsTheWholeClass) {
  const struct {
    UINT32 RecordSize;
    size_t Resets;
  } Cases[] = {
      {offsetof(KRX_SETUP_DATA, ProcessorClass) + sizeof(UINT32), 1},
      {offsetof(KRX_SETUP_DATA, ProcessorClass) + sizeof(UINT32) - 1, 0},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.RecordSize);
    Bind(ProcClassF17M70);
    StoreSetup(StoredRecord(ProcClassF17M30, Case.RecordSize));

    EXPECT_EQ(RunSettingsBringUp(), EFI_SUCCESS);
    EXPECT_EQ(Platform->ResetCount(), Case.Resets);
    const KRX_SETUP_DATA After = RecordFrom(StoredSetup()->Data);
    EXPECT_EQ(After.ProcessorClass, ProcClassF17M70);
    EXPECT_EQ(After.RecordSize, USED_SIZE);
    // Rebuilt from defaults, or migrated from beyond the class: the setting is the default.
    EXPECT_EQ(After.MemTimingTclDdr4, 255);
  }
}

// A stored value of N bytes whose RecordSize says N + 1: byte N was never stored, so it and
// every byte after it up to the end of the layout come from the defaults, as for any older
// layout; bytes 0 to N - 1 keep what was stored.
TEST_F(BringUpEdges, ShortValueClaimingOneByteMoreTakesThatByteFromTheDefaults) {
  const struct {
    const char *Name;
    size_t Stored;  // N
    UINT8 LastStored;
  } Cases[] = {
      // Byte 360 (NpsCtrl) defaults to 7; byte 359 is a snapshot no pass writes on this class.
      {"value ends before the NUMA setting", offsetof(KRX_SETUP_DATA, NpsCtrl), 0x3C},
      // Byte 353 is the second byte of the I/O-die VDDG voltage, 0x02 in its default 700.
      {"value ends inside the I/O-die VDDG voltage", offsetof(KRX_SETUP_DATA, VddgIodVoltage) + 1,
       0x11},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Bind(ProcClassF17M70);
    std::vector<UINT8> Short = StoredRecord(ProcClassF17M70, Case.Stored + 1);
    Short[Case.Stored - 1] = Case.LastStored;
    Short.resize(Case.Stored);
    StoreSetup(Short);

    EXPECT_EQ(RunSettingsBringUp(), EFI_SUCCESS);
    const std::vector<UINT8> After = StoredSetup()->Data;
    const std::vector<UINT8> Fresh = FreshRecord();
    EXPECT_EQ(After[TCL], 20);
    EXPECT_EQ(After[Case.Stored - 1], Case.LastStored);
    for (size_t Offset = Case.Stored; Offset < KRX_SETUP_USED_SIZE; Offset++) {
      EXPECT_EQ(After[Offset], Fresh[Offset]) << recordtest::RecordFieldAt(Offset);
    }
    EXPECT_EQ(RecordFrom(After).RecordSize, USED_SIZE);
    EXPECT_EQ(Platform->ResetCount(), 0u);
  }
}

}  // namespace
}  // namespace settings_test
