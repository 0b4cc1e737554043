// The settings bring-up of the start, on the simulated platform: force-defaults sources,
// load or defaults, save, migration and the processor-change rule.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "driver/BringUp.h"
#include "settings/Availability.h"
#include "settings/SetupDefaults.h"
#include "settings/SetupFields.h"
#include "tests/PowerCut.h"
#include "tests/RecordFieldName.h"
#include "tests/SettingsSim.h"

namespace settings_test {
namespace {

// The bytes of the current layout, where the reserved tail begins.
constexpr UINT32 USED_SIZE = KRX_SETUP_USED_SIZE;

constexpr size_t TCL = offsetof(KRX_SETUP_DATA, MemTimingTclDdr4);
constexpr size_t RECORD_SIZE = offsetof(KRX_SETUP_DATA, RecordSize);

class BringUpTest : public SettingsTest {
 protected:
  // A stored record as the current layout writes it, with a user setting, marks in a reserved
  // range and in the tail, and the class it was derived for.
  std::vector<UINT8> StoredRecord(UINT32 StoredClass, UINT32 RecordSize = USED_SIZE) {
    KRX_SETUP_DATA Record{};
    LoadSetupDefaults(&Record);
    Record.ProcessorClass = StoredClass;
    Record.RecordSize = RecordSize;
    Record.MemTimingTclDdr4 = 20;
    Record.Reserved0[5] = 0xA1;
    Record.ReservedTail[0] = 0xB2;
    Record.ReservedTail[sizeof(Record.ReservedTail) - 1] = 0xC3;
    return RecordBytes(Record);
  }

  // A record built from nothing on this platform: zeros, defaults, availability.
  std::vector<UINT8> FreshRecord() {
    KRX_SETUP_DATA Record{};
    LoadSetupDefaults(&Record);
    ApplyAvailability(&Record);
    return RecordBytes(Record);
  }

  void SetFailFlag(const std::vector<UINT8> &Data) {
    Platform->Variables().Put({KRX_CMOS_FAIL_FLAG_NAME, KRX_CMOS_FAIL_FLAG_GUID, 7, Data});
  }
  size_t Saves() const { return Platform->Count("SetVariable", "KRX_SETUP"); }
  // The next boot on Store, as a power cut left it.
  void BootOn(const sim::VARIABLE_STORE &Store, UINT32 ProcessorClass) {
    Platform->Variables() = Store;
    Reboot(ProcessorClass);
  }
  std::vector<UINT8> Stored() const { return StoredSetup()->Data; }
};

struct FORCE_CASE {
  const char *Name;
  std::vector<UINT8> FailFlag;  // empty: no CMOSfailflag variable
  UINT8 CmosByte;               // CMOS index 0x9F
  bool Forced;
};

const FORCE_CASE FORCE_CASES[] = {
    {"no source", {}, 0x00, false},
    {"fail flag 00 01", {0x00, 0x01}, 0x00, true},
    {"fail flag 01 00", {0x01, 0x00}, 0x00, false},
    {"three-byte fail flag", {0x00, 0x01, 0x00}, 0x00, false},
    {"one-byte fail flag", {0x01}, 0x00, false},
    {"CMOS 0x55", {}, 0x55, true},
    {"CMOS 0x54", {}, 0x54, false},
    {"both sources", {0x00, 0x01}, 0x55, true},
};

// Forced defaults replace the settings of a loaded record; the bytes that neither the
// defaults nor the availability pass write keep their stored values.
TEST_F(BringUpTest, ForceDefaultsSources) {
  for (const FORCE_CASE &Case : FORCE_CASES) {
    SCOPED_TRACE(Case.Name);
    Bind(ProcClassF17M70);
    StoreSetup(StoredRecord(ProcClassF17M70));
    if (!Case.FailFlag.empty()) {
      SetFailFlag(Case.FailFlag);
    }
    Platform->SetCmos(0x9F, Case.CmosByte);

    EXPECT_EQ(RunSettingsBringUp(), EFI_SUCCESS);
    std::vector<UINT8> After = Stored();
    EXPECT_EQ(After[TCL], Case.Forced ? 255 : 20);
    EXPECT_EQ(After[5], 0xA1);
    EXPECT_EQ(After[USED_SIZE], 0xB2);
    EXPECT_EQ(After[1019], 0xC3);
    EXPECT_EQ(Saves(), 1u);
    EXPECT_EQ(Platform->Cmos(0x9F), Case.CmosByte);
    EXPECT_EQ(Platform->ResetCount(), 0u);
    EXPECT_EQ(Platform->PoolBlocksOutstanding(), 0u);
  }
}

TEST_F(BringUpTest, AbsentVariableIsCreatedFromDefaults) {
  Bind(ProcClassF17M70);
  EXPECT_EQ(RunSettingsBringUp(), EFI_SUCCESS);
  ASSERT_NE(StoredSetup(), nullptr);
  EXPECT_EQ(StoredSetup()->Attributes, 7u);
  EXPECT_EQ(Stored(), FreshRecord());
  EXPECT_EQ(Saves(), 1u);
}

TEST_F(BringUpTest, OlderLayoutIsMigrated) {
  Bind(ProcClassF17M70);
  std::vector<UINT8> Old = StoredRecord(ProcClassF17M70, 400);
  Old[TCL] = 20;
  Old[399] = 0x5C;  // the last byte of the old layout (a Glidemark magnitude)
  Old[400] = 0x5D;  // beyond it: replaced
  StoreSetup(Old);

  EXPECT_EQ(RunSettingsBringUp(), EFI_SUCCESS);
  std::vector<UINT8> After = Stored();
  std::vector<UINT8> Fresh = FreshRecord();
  EXPECT_EQ(After[TCL], 20);
  EXPECT_EQ(After[399], 0x5C);
  for (size_t Offset = 400; Offset < USED_SIZE; Offset++) {
    EXPECT_EQ(After[Offset], Fresh[Offset]) << recordtest::RecordFieldAt(Offset);
  }
  EXPECT_EQ(RecordFrom(After).RecordSize, USED_SIZE);
  EXPECT_EQ(After[USED_SIZE], 0xB2);
  EXPECT_EQ(Saves(), 2u) << "stored, then stored again once migrated";
}

// RecordSize 0 says nothing of the stored bytes is meaningful, the stored class included.
TEST_F(BringUpTest, EmptyLayoutBecomesAFreshRecord) {
  Bind(ProcClassF17M70);
  StoreSetup(StoredRecord(ProcClassF17M30, 0));
  EXPECT_EQ(RunSettingsBringUp(), EFI_SUCCESS);
  std::vector<UINT8> After = Stored();
  std::vector<UINT8> Fresh = FreshRecord();
  EXPECT_EQ(std::vector<UINT8>(After.begin(), After.begin() + USED_SIZE),
            std::vector<UINT8>(Fresh.begin(), Fresh.begin() + USED_SIZE));
  EXPECT_EQ(After[1019], 0xC3);
  EXPECT_EQ(Platform->ResetCount(), 0u);
}

TEST_F(BringUpTest, LargerRecordSizeIsLeftAlone) {
  Bind(ProcClassF17M70);
  StoreSetup(StoredRecord(ProcClassF17M70, 600));
  EXPECT_EQ(RunSettingsBringUp(), EFI_SUCCESS);
  EXPECT_EQ(RecordFrom(Stored()).RecordSize, 600u);
  EXPECT_EQ(Stored()[TCL], 20);
  EXPECT_EQ(Saves(), 1u);
}

TEST_F(BringUpTest, MigrateSetupRecordKeepsTheOldBytesAndTheTail) {
  Bind(ProcClassF17M70);
  std::vector<UINT8> Fresh = FreshRecord();
  for (UINT32 Size : {0u, 1u, 348u, 349u, USED_SIZE - 1}) {
    SCOPED_TRACE(Size);
    std::vector<UINT8> Old(KRX_SETUP_DATA_SIZE, 0xE7);
    KRX_SETUP_DATA Record = RecordFrom(Old);
    Record.RecordSize = Size;
    std::vector<UINT8> Before = RecordBytes(Record);
    MigrateSetupRecord(&Record);
    std::vector<UINT8> After = RecordBytes(Record);
    for (size_t Offset = 0; Offset < KRX_SETUP_DATA_SIZE; Offset++) {
      UINT8 Expected = Offset < Size || Offset >= USED_SIZE ? Before[Offset] : Fresh[Offset];
      if (Offset >= RECORD_SIZE && Offset < RECORD_SIZE + 4) {
        continue;
      }
      ASSERT_EQ(After[Offset], Expected) << recordtest::RecordFieldAt(Offset);
    }
    EXPECT_EQ(Record.RecordSize, USED_SIZE);
  }
}

struct SAVE_FAULT_CASE {
  const char *Name;
  const char *Service;
  size_t N;
  UINT32 StoredSize;     // RecordSize of the stored record
  UINT32 SizeAfterward;  // RecordSize stored afterwards
  EFI_STATUS Expected;
};

const SAVE_FAULT_CASE SAVE_FAULTS[] = {
    {"first save", "SetVariable", 1, USED_SIZE, USED_SIZE, EFI_DEVICE_ERROR},
    {"save of a migrated record", "SetVariable", 1, 400, 400, EFI_DEVICE_ERROR},
    {"working record", "AllocatePool", 1, USED_SIZE, USED_SIZE, EFI_OUT_OF_RESOURCES},
};

TEST_F(BringUpTest, FailuresStopTheBringUpWithTheirStatus) {
  for (const SAVE_FAULT_CASE &Case : SAVE_FAULTS) {
    SCOPED_TRACE(Case.Name);
    Bind(ProcClassF17M70);
    StoreSetup(StoredRecord(ProcClassF17M70, Case.StoredSize));
    Platform->FailService(Case.Service, Case.N, EFI_DEVICE_ERROR);
    EXPECT_EQ(RunSettingsBringUp(), Case.Expected);
    EXPECT_EQ(RecordFrom(Stored()).RecordSize, Case.SizeAfterward);
    EXPECT_EQ(Platform->PoolBlocksOutstanding(), 0u);
  }
}

// A stored record that cannot be read now is kept as it is: only a missing record or a
// forced reset brings in the defaults.
TEST_F(BringUpTest, AnUnreadableRecordIsKeptUnlessDefaultsAreForced) {
  const struct {
    const char *Name;
    const char *Service;
    size_t N;  // the working record is the first pool block; CMOSfailflag is the first read,
               // KRX_SETUP_BACKUP the second
    bool Forced;
    EFI_STATUS Expected;
    UINT8 TclAfterward;
  } Cases[] = {
      {"staging pool", "AllocatePool", 2, false, EFI_OUT_OF_RESOURCES, 20},
      {"second read", "GetVariable", 4, false, EFI_DEVICE_ERROR, 20},
      {"size probe", "GetVariable", 3, false, EFI_DEVICE_ERROR, 20},
      {"stale backup's probe", "GetVariable", 2, false, EFI_SUCCESS, 20},
      {"stale backup's probe, defaults forced", "GetVariable", 2, true, EFI_SUCCESS, 255},
      {"second read, defaults forced", "GetVariable", 4, true, EFI_SUCCESS, 255},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Name);
    Bind(ProcClassF17M70);
    StoreSetup(StoredRecord(ProcClassF17M70));
    if (C.Forced) {
      SetFailFlag({0x00, 0x01});
    }
    Platform->FailService(
        C.Service, C.N,
        C.Service == std::string("AllocatePool") ? EFI_OUT_OF_RESOURCES : EFI_DEVICE_ERROR);
    EXPECT_EQ(RunSettingsBringUp(), C.Expected);
    EXPECT_EQ(Stored()[TCL], C.TclAfterward);
    EXPECT_EQ(Platform->PoolBlocksOutstanding(), 0u);
  }
}

// A record stored with attributes other than 7 is stored again with 7, its bytes kept (or
// the defaults, when they are forced), so that every later save succeeds.
TEST_F(BringUpTest, OtherAttributesAreRepairedKeepingTheRecord) {
  for (bool Forced : {false, true}) {
    SCOPED_TRACE(Forced);
    Bind(ProcClassF17M70);
    StoreSetup(StoredRecord(ProcClassF17M70), 3);
    if (Forced) {
      SetFailFlag({0x00, 0x01});
    }
    EXPECT_EQ(RunSettingsBringUp(), EFI_SUCCESS);
    EXPECT_EQ(StoredSetup()->Attributes, 7u);
    EXPECT_EQ(Stored()[TCL], Forced ? 255 : 20);
    EXPECT_EQ(RunSettingsBringUp(), EFI_SUCCESS) << "the next start saves as usual";
  }
}

// A short stored value whose RecordSize claims more than was stored: the bytes not stored
// come from the defaults, as the migration gives them, not from zeros.
TEST_F(BringUpTest, BytesNotStoredComeFromTheDefaults) {
  Bind(ProcClassF17M70);
  std::vector<UINT8> Short = StoredRecord(ProcClassF17M70, USED_SIZE);
  Short.resize(358);
  StoreSetup(Short);
  EXPECT_EQ(RunSettingsBringUp(), EFI_SUCCESS);
  const std::vector<UINT8> After = Stored();
  const std::vector<UINT8> Fresh = FreshRecord();
  EXPECT_EQ(After[TCL], 20);
  for (size_t Offset = 358; Offset < USED_SIZE; Offset++) {
    EXPECT_EQ(After[Offset], Fresh[Offset]) << recordtest::RecordFieldAt(Offset);
  }
  EXPECT_EQ(RecordFrom(After).NpsCtrl, RecordFrom(Fresh).NpsCtrl);
  EXPECT_EQ(RecordFrom(After).RecordSize, USED_SIZE);
}

// A setting that was stored while a byte derived from it was not: the migrated byte follows
// the stored setting, so the next start stores the record again as it is. Taken from the
// fresh record instead, it would follow the default and change at every later start.
struct MIGRATED_DERIVED_CASE {
  const char *Name;
  UINT32 ProcessorClass;
  UINT32 RecordSize;
  size_t ValueSize;  // bytes stored
  size_t Setting;    // offset of the stored setting
  UINT8 Value;
  size_t Derived;  // offset of the byte derived from it, beyond the stored layout
};

constexpr UINT32 DRAM_LATENCY_REGISTER = 0x5D3C4;

const MIGRATED_DERIVED_CASE MIGRATED_DERIVED_CASES[] = {
    {"game mode, value cut after it", ProcClassF17M30, 0x4B01014B, 359,
     offsetof(KRX_SETUP_DATA, GameModeCtrl), 1, offsetof(KRX_SETUP_DATA, GameModeCtrlSnapshot)},
    {"game mode, layout ending after it", ProcClassF17M30, 359, KRX_SETUP_DATA_SIZE,
     offsetof(KRX_SETUP_DATA, GameModeCtrl), 1, offsetof(KRX_SETUP_DATA, GameModeCtrlSnapshot)},
    {"ECO mode and its capability byte", ProcClassF17M70, 340, KRX_SETUP_DATA_SIZE,
     offsetof(KRX_SETUP_DATA, EcoMode), 2, offsetof(KRX_SETUP_DATA, EcoModeCapability) + 3},
    {"DRAM latency enhance", ProcClassF17M70, 565, 565,
     offsetof(KRX_SETUP_DATA, DramLatencyEnhance), 1,
     offsetof(KRX_SETUP_DATA, DramLatencyEnhanceSnapshot)},
};

TEST_F(BringUpTest, MigratedBytesDerivedFromStoredSettingsFollowThem) {
  Board.Registers[DRAM_LATENCY_REGISTER] = 0x80000000;
  for (const MIGRATED_DERIVED_CASE &Case : MIGRATED_DERIVED_CASES) {
    SCOPED_TRACE(Case.Name);
    Bind(Case.ProcessorClass);
    std::vector<UINT8> Old = StoredRecord(Case.ProcessorClass, Case.RecordSize);
    Old[Case.Setting] = Case.Value;
    Old.resize(Case.ValueSize);
    StoreSetup(Old);

    EXPECT_EQ(RunSettingsBringUp(), EFI_SUCCESS);
    const std::vector<UINT8> First = Stored();
    EXPECT_EQ(First[Case.Setting], Case.Value);
    EXPECT_EQ(First[Case.Derived], Case.Value);
    EXPECT_EQ(RecordFrom(First).RecordSize, USED_SIZE);

    Reboot(Case.ProcessorClass);
    EXPECT_EQ(RunSettingsBringUp(), EFI_SUCCESS);
    EXPECT_EQ(Stored(), First) << "the next start changed the migrated record";
  }
}

// A record derived for another processor is rebuilt from defaults and saved, the platform
// is reset once, and the next start finds the record current.
TEST_F(BringUpTest, ProcessorChangeResetsOnce) {
  Bind(ProcClassF17M70);
  StoreSetup(StoredRecord(ProcClassF17M30));
  EXPECT_EQ(RunSettingsBringUp(), EFI_SUCCESS);
  EXPECT_EQ(Platform->ResetCount(), 1u);
  EXPECT_EQ(Platform->LastResetType(), EfiResetWarm);
  EXPECT_EQ(Platform->Count("ResetSystem"), 1u);
  size_t LastSave = 0, Reset = 0;
  for (const auto &Call : Platform->Journal()) {
    if (Call.Service == "SetVariable") {
      LastSave = Call.Index;
    } else if (Call.Service == "ResetSystem") {
      Reset = Call.Index;
      EXPECT_EQ(Call.Detail, "EFI_SUCCESS data 0");
    }
  }
  EXPECT_GT(Reset, LastSave);
  KRX_SETUP_DATA Saved = RecordFrom(Stored());
  EXPECT_EQ(Saved.ProcessorClass, ProcClassF17M70);
  EXPECT_EQ(Saved.MemTimingTclDdr4, 255);
  EXPECT_EQ(Saved.ReservedTail[0], 0xB2);
  EXPECT_EQ(Saves(), 1u);

  Reboot(ProcClassF17M70);
  EXPECT_EQ(RunSettingsBringUp(), EFI_SUCCESS);
  EXPECT_EQ(Platform->ResetCount(), 0u);
  EXPECT_EQ(Saves(), 1u);
}

struct NO_CHANGE_CASE {
  const char *Name;
  UINT32 StoredClass;
  UINT8 CmosByte;
  bool Stored;
};

const NO_CHANGE_CASE NO_CHANGE_CASES[] = {
    {"same class", ProcClassF17M70, 0, true},
    {"no stored class", 0, 0, true},
    {"defaults forced", ProcClassF17M30, 0x55, true},
    {"no stored record", 0, 0, false},
};

TEST_F(BringUpTest, ProcessorChangeRuleDoesNotFireOtherwise) {
  for (const NO_CHANGE_CASE &Case : NO_CHANGE_CASES) {
    SCOPED_TRACE(Case.Name);
    Bind(ProcClassF17M70);
    if (Case.Stored) {
      StoreSetup(StoredRecord(Case.StoredClass));
    }
    Platform->SetCmos(0x9F, Case.CmosByte);
    EXPECT_EQ(RunSettingsBringUp(), EFI_SUCCESS);
    EXPECT_EQ(Platform->ResetCount(), 0u);
    EXPECT_EQ(RecordFrom(Stored()).ProcessorClass, ProcClassF17M70);
  }
}

TEST_F(BringUpTest, ProcessorChangeWithFailingSaveDoesNotReset) {
  Bind(ProcClassF17M70);
  StoreSetup(StoredRecord(ProcClassF17M30));
  Platform->FailService("SetVariable", 1, EFI_DEVICE_ERROR);
  EXPECT_EQ(RunSettingsBringUp(), EFI_DEVICE_ERROR);
  EXPECT_EQ(Platform->ResetCount(), 0u);
  EXPECT_EQ(RecordFrom(Stored()).ProcessorClass, ProcClassF17M30);
}

// ---- Power cuts and the backup ----

// A power cut after any write of a start leaves a store from which the next start gets the
// user's record back: the record that the uninterrupted start stores, with attributes 7 and
// no backup left. Each stored state is cut after every one of its writes.
struct CUT_CASE {
  const char *Name;
  UINT32 StoredClass;
  UINT32 RecordSize;
  size_t ValueSize;  // bytes stored
  UINT32 Attributes;
  bool Forced;
};

const CUT_CASE CUT_CASES[] = {
    {"user's record, attributes 3", ProcClassF17M70, USED_SIZE, 1020, 3, false},
    {"user's record, attributes 7", ProcClassF17M70, USED_SIZE, 1020, 7, false},
    {"older layout, attributes 3", ProcClassF17M70, 400, 1020, 3, false},
    {"older layout, attributes 7", ProcClassF17M70, 400, 1020, 7, false},
    {"another processor, attributes 3", ProcClassF17M30, USED_SIZE, 1020, 3, false},
    {"defaults forced, attributes 3", ProcClassF17M70, USED_SIZE, 1020, 3, true},
    {"shorter than its RecordSize, attributes 3", ProcClassF17M70, USED_SIZE, 358, 3, false},
    {"ending inside RecordSize, attributes 3", ProcClassF17M70, USED_SIZE, 349, 3, false},
    {"longer than the record, attributes 3", ProcClassF17M70, USED_SIZE, 1500, 3, false},
    {"nothing stored", ProcClassF17M70, USED_SIZE, 0, 7, false},
};

TEST_F(BringUpTest, APowerCutAfterAnyWriteLosesNoSetting) {
  for (const CUT_CASE &Case : CUT_CASES) {
    SCOPED_TRACE(Case.Name);
    Bind(ProcClassF17M70);
    if (Case.ValueSize != 0) {
      std::vector<UINT8> Value = StoredRecord(Case.StoredClass, Case.RecordSize);
      Value.resize(Case.ValueSize, 0x6E);
      StoreSetup(Value, Case.Attributes);
    }
    if (Case.Forced) {
      SetFailFlag({0x00, 0x01});
    }
    const sim::VARIABLE_STORE Before = Platform->Variables();
    std::vector<sim::VARIABLE_STORE> Cuts;
    {
      powercut::WRITE_SNAPSHOTS Snapshots(*Platform);
      ASSERT_EQ(RunSettingsBringUp(), EFI_SUCCESS);
      Cuts = Snapshots.AfterEachWrite();
    }
    const std::vector<UINT8> Expected = Stored();
    ASSERT_FALSE(Cuts.empty());

    for (size_t Cut = 0; Cut < Cuts.size(); Cut++) {
      SCOPED_TRACE("cut after write " + std::to_string(Cut + 1));
      BootOn(Cuts[Cut], ProcClassF17M70);
      EXPECT_EQ(RunSettingsBringUp(), EFI_SUCCESS);
      ASSERT_NE(StoredSetup(), nullptr);
      EXPECT_EQ(StoredSetup()->Attributes, 7u);
      EXPECT_EQ(Stored(), Expected);
      EXPECT_EQ(StoredBackup(), nullptr);
    }
    // And the cut before the first write: the start as it was.
    BootOn(Before, ProcClassF17M70);
    EXPECT_EQ(RunSettingsBringUp(), EFI_SUCCESS);
    EXPECT_EQ(Stored(), Expected);
  }
}

// What the start does with a backup that a cut replacement left: the record when KRX_SETUP
// is missing (the load reads it, the save stores it as KRX_SETUP and deletes it), deleted as
// stale beside a stored KRX_SETUP. A failing save from it keeps it for the next start.
// A variable under the backup's name that the store did not write (other attributes, or a
// value the firmware refuses as KRX_SETUP) is deleted with the attributes it has and never
// keeps the page away.
TEST_F(BringUpTest, TheStartTakesBackALeftBackup) {
  constexpr UINT8 DEFAULT_TCL = 255;
  const struct {
    const char *Name;
    bool SetupStored;  // KRX_SETUP beside the backup (the user's record with Tcl 21)
    UINT32 BackupAttributes;
    const char *Service;  // a failing call ...
    size_t N;             // ... counted over this service (GetVariable 2 probes the backup)
    EFI_STATUS Injected;
    EFI_STATUS Expected;
    std::optional<UINT8> TclAfterward;  // nullopt: KRX_SETUP missing afterwards
    bool BackupLeft;
  } Cases[] = {
      {"backup alone", false, 3, nullptr, 0, 0, EFI_SUCCESS, 20, false},
      {"stale backup", true, 3, nullptr, 0, 0, EFI_SUCCESS, 21, false},
      {"backup read fails", false, 3, "GetVariable", 3, EFI_DEVICE_ERROR, EFI_SUCCESS, 20, false},
      {"backup read finds nothing", false, 3, "GetVariable", 3, EFI_NOT_FOUND, EFI_SUCCESS, 20,
       false},
      {"KRX_SETUP probe fails", false, 3, "GetVariable", 4, EFI_DEVICE_ERROR, EFI_SUCCESS, 20,
       false},
      {"KRX_SETUP probe answers EFI_SUCCESS", false, 3, "GetVariable", 4, EFI_SUCCESS, EFI_SUCCESS,
       20, false},
      {"the save from the backup fails", false, 3, "SetVariable", 1, EFI_DEVICE_ERROR,
       EFI_DEVICE_ERROR, std::nullopt, true},
      {"the save from the backup fails twice", false, 3, "SetVariable", 1, EFI_OUT_OF_RESOURCES,
       EFI_OUT_OF_RESOURCES, std::nullopt, true},
      {"the save from the backup refused", false, 3, "SetVariable", 1, EFI_INVALID_PARAMETER,
       EFI_INVALID_PARAMETER, std::nullopt, false},
      {"backup delete fails", false, 3, "SetVariable", 2, EFI_DEVICE_ERROR, EFI_SUCCESS, 20, true},
      {"stale backup's deletes fail", true, 3, "SetVariable", 1, EFI_OUT_OF_RESOURCES, EFI_SUCCESS,
       21, true},
      {"stale backup's probe fails", true, 3, "GetVariable", 2, EFI_DEVICE_ERROR, EFI_SUCCESS, 21,
       true},
      {"attributes 7 alone", false, 7, nullptr, 0, 0, EFI_SUCCESS, DEFAULT_TCL, false},
      // Refused with its own attributes (no authentication is given), deleted with none.
      {"attributes 0x27 alone", false, 0x27, nullptr, 0, 0, EFI_SUCCESS, DEFAULT_TCL, false},
      {"attributes 1 beside KRX_SETUP", true, 1, nullptr, 0, 0, EFI_SUCCESS, 21, false},
      {"attributes 7, its deletes fail", false, 7, "SetVariable", 1, EFI_OUT_OF_RESOURCES,
       EFI_SUCCESS, DEFAULT_TCL, true},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Name);
    Bind(ProcClassF17M70);
    Platform->Variables().Put({u"KRX_SETUP_BACKUP", KRX_SETUP_BACKUP_VARIABLE_GUID,
                               C.BackupAttributes, StoredRecord(ProcClassF17M70)});
    if (C.SetupStored) {
      std::vector<UINT8> Newer = StoredRecord(ProcClassF17M70);
      Newer[TCL] = 21;
      StoreSetup(Newer);
    }
    if (C.Service != nullptr) {
      Platform->FailService(C.Service, C.N, C.Injected);
      // EFI_OUT_OF_RESOURCES fails the next call to the service too.
      if (C.Injected == EFI_OUT_OF_RESOURCES) {
        Platform->FailService(C.Service, C.N + 1, C.Injected);
      }
    }
    EXPECT_EQ(RunSettingsBringUp(), C.Expected);
    if (C.TclAfterward) {
      ASSERT_NE(StoredSetup(), nullptr);
      EXPECT_EQ(StoredSetup()->Attributes, 7u);
      EXPECT_EQ(Stored()[TCL], *C.TclAfterward);
    } else {
      EXPECT_EQ(StoredSetup(), nullptr);
    }
    ASSERT_EQ(StoredBackup() != nullptr, C.BackupLeft);
    if (C.BackupLeft) {
      EXPECT_EQ(StoredBackup()->Attributes, C.BackupAttributes);
    }
    EXPECT_EQ(Platform->PoolBlocksOutstanding(), 0u);
  }
}

// Every answer the platform can give to each read of KRX_SETUP and of its backup in a start,
// the probes' EFI_SUCCESS among them (a read that claims success cannot be told from one that
// read): the user's bytes stay where the next start finds them, in KRX_SETUP when the start
// succeeds, and the next start without faults succeeds with them. A variable under the
// backup's name that the store did not write never keeps that start from succeeding.
TEST_F(BringUpTest, EveryAnswerToEveryReadKeepsTheUsersBytes) {
  constexpr UINT8 DEFAULT_TCL = 255;
  const struct {
    const char *Name;
    std::optional<UINT32> SetupAttributes;   // KRX_SETUP with Tcl 21
    std::optional<UINT32> BackupAttributes;  // KRX_SETUP_BACKUP with Tcl 20
    UINT8 UserTcl;                           // where the next start finds the record
  } Layouts[] = {
      {"KRX_SETUP", 7, std::nullopt, 21},
      {"KRX_SETUP with attributes 3", 3, std::nullopt, 21},
      {"backup alone", std::nullopt, 3, 20},
      {"stale backup", 7, 3, 21},
      {"attributes 7 under the backup's name", std::nullopt, 7, DEFAULT_TCL},
      {"attributes 1 under the backup's name, beside KRX_SETUP", 7, 1, 21},
  };
  const EFI_STATUS Answers[] = {EFI_NOT_FOUND,    EFI_SUCCESS,           EFI_BUFFER_TOO_SMALL,
                                EFI_DEVICE_ERROR, EFI_INVALID_PARAMETER, EFI_OUT_OF_RESOURCES};
  for (const auto &L : Layouts) {
    auto SetUp = [&] {
      Bind(ProcClassF17M70);
      std::vector<UINT8> Record = StoredRecord(ProcClassF17M70);
      if (L.BackupAttributes) {
        Record[TCL] = 20;
        Platform->Variables().Put(
            {u"KRX_SETUP_BACKUP", KRX_SETUP_BACKUP_VARIABLE_GUID, *L.BackupAttributes, Record});
      }
      if (L.SetupAttributes) {
        Record[TCL] = 21;
        StoreSetup(Record, *L.SetupAttributes);
      }
    };
    // The record where a start finds it: KRX_SETUP, or else the store's own backup.
    auto FoundTcl = [&]() -> std::optional<UINT8> {
      if (StoredSetup() != nullptr) {
        return StoredSetup()->Data[TCL];
      }
      if (StoredBackup() != nullptr && StoredBackup()->Attributes == 3) {
        return StoredBackup()->Data[TCL];
      }
      return std::nullopt;
    };
    SetUp();
    ASSERT_EQ(RunSettingsBringUp(), EFI_SUCCESS) << L.Name;
    std::vector<std::pair<size_t, bool>> Reads;  // ordinal among GetVariable calls, probe
    size_t Ordinal = 0;
    for (const sim::JOURNAL_ENTRY &Call : Platform->Journal()) {
      if (Call.Service != "GetVariable") {
        continue;
      }
      Ordinal++;
      if (Call.Key == "KRX_SETUP" || Call.Key == "KRX_SETUP_BACKUP") {
        const std::string Probe = " size 0";
        Reads.emplace_back(Ordinal, Call.Detail.size() >= Probe.size() &&
                                        Call.Detail.compare(Call.Detail.size() - Probe.size(),
                                                            Probe.size(), Probe) == 0);
      }
    }
    for (const auto &[Read, IsProbe] : Reads) {
      for (const EFI_STATUS Answer : Answers) {
        if (Answer == EFI_SUCCESS && !IsProbe) {
          continue;
        }
        SCOPED_TRACE(std::string(L.Name) + ", GetVariable " + std::to_string(Read) + " answers " +
                     sim::StatusName(Answer));
        SetUp();
        Platform->FailService("GetVariable", Read, Answer);
        const EFI_STATUS Status = RunSettingsBringUp();
        if (L.UserTcl != DEFAULT_TCL) {
          EXPECT_EQ(FoundTcl(), L.UserTcl);
        }
        if (Status == EFI_SUCCESS) {
          ASSERT_NE(StoredSetup(), nullptr);
          EXPECT_EQ(StoredSetup()->Attributes, 7u);
          EXPECT_EQ(StoredSetup()->Data[TCL], L.UserTcl);
        }
        EXPECT_EQ(Platform->PoolBlocksOutstanding(), 0u);
        Reboot(ProcClassF17M70);
        EXPECT_EQ(RunSettingsBringUp(), EFI_SUCCESS);
        EXPECT_EQ(FoundTcl(), L.UserTcl);
      }
    }
  }
}

// A read that finds nothing after its size probe found the record (the record vanished, or
// the store is inconsistent) is not a missing record: the start ends with nothing copied
// and nothing written, the stored record as it was.
TEST_F(BringUpTest, ARecordThatVanishesAfterItsProbeEndsTheStart) {
  const struct {
    const char *Name;
    UINT32 RecordSize;
    size_t Read;  // the GetVariable that answers EFI_NOT_FOUND: 1 CMOSfailflag, 2 the backup
  } Cases[] = {
      {"the load's read", USED_SIZE, 4},
      {"the save's read", USED_SIZE, 6},
      {"the migration save's read", 400, 8},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Name);
    Bind(ProcClassF17M70);
    const std::vector<UINT8> Before = StoredRecord(ProcClassF17M70, C.RecordSize);
    StoreSetup(Before, 3);
    Platform->FailService("GetVariable", C.Read, EFI_NOT_FOUND);
    EXPECT_EQ(RunSettingsBringUp(), EFI_VOLUME_CORRUPTED);
    if (C.RecordSize == USED_SIZE) {
      EXPECT_EQ(Stored(), Before);
      EXPECT_EQ(StoredSetup()->Attributes, 3u);
    } else {
      // The first save stored the record before the migration's save found nothing.
      EXPECT_EQ(RecordFrom(Stored()).RecordSize, 400u);
    }
    EXPECT_EQ(StoredBackup(), nullptr);
    EXPECT_EQ(Platform->BadFreeCount(), 0u);
    EXPECT_EQ(Platform->PoolBlocksOutstanding(), 0u);
  }
}

// A load whose probe misses a stored record builds the record from defaults; the save's own
// probe then finds the record, and the defaults are not stored over it. Forced defaults are.
TEST_F(BringUpTest, DefaultsBuiltForAMissedRecordAreNotStoredOverIt) {
  for (const UINT32 Attributes : {3u, 7u}) {
    SCOPED_TRACE(Attributes);
    Bind(ProcClassF17M70);
    const std::vector<UINT8> Before = StoredRecord(ProcClassF17M70);
    StoreSetup(Before, Attributes);
    // GetVariable 1 is CMOSfailflag, 2 the backup's probe, 3 the load's probe.
    Platform->FailService("GetVariable", 3, EFI_NOT_FOUND);
    EXPECT_EQ(RunSettingsBringUp(), EFI_VOLUME_CORRUPTED);
    EXPECT_EQ(Stored(), Before);
    EXPECT_EQ(StoredSetup()->Attributes, Attributes);
    EXPECT_EQ(Saves(), 0u);
    EXPECT_EQ(StoredBackup(), nullptr);
    EXPECT_EQ(Platform->PoolBlocksOutstanding(), 0u);
  }
}

// A stored value shorter than the record, however short: every byte stored is the user's
// (settings and reserved bytes keep their stored values), only the bytes not stored come
// from a fresh record, and the record is then of the current layout. A RecordSize beyond
// the stored bytes, or not stored whole, counts as the stored length.
TEST_F(BringUpTest, AShortValueKeepsEveryStoredByte) {
  const struct {
    size_t ValueSize;
    UINT32 RecordSize;
  } Cases[] = {
      {1, USED_SIZE},   {74, USED_SIZE},  {75, USED_SIZE},  {200, USED_SIZE},
      {347, USED_SIZE}, {348, USED_SIZE}, {349, USED_SIZE}, {350, USED_SIZE},
      {351, USED_SIZE}, {351, 352},       {352, 353},       {400, 401},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(std::to_string(C.ValueSize) + " bytes, RecordSize " +
                 std::to_string(C.RecordSize));
    Bind(ProcClassF17M70);
    const std::vector<UINT8> Fresh = FreshRecord();
    std::vector<UINT8> Value = StoredRecord(ProcClassF17M70, C.RecordSize);
    // Every setting holds a value of the user's, other than its default.
    for (const SETUP_FIELD &Field : SETUP_FIELD_TABLE) {
      if (Field.Kind == SETUP_FIELD_SETTING) {
        for (size_t I = 0; I < Field.Element.Width * Field.Count; I++) {
          Value[Field.Element.Offset + I] ^= 0x21;
        }
      }
    }
    Value.resize(C.ValueSize);
    StoreSetup(Value);

    EXPECT_EQ(RunSettingsBringUp(), EFI_SUCCESS);
    const std::vector<UINT8> After = Stored();
    EXPECT_EQ(RecordFrom(After).RecordSize, USED_SIZE);
    for (const SETUP_FIELD &Field : SETUP_FIELD_TABLE) {
      if (Field.Kind != SETUP_FIELD_SETTING && Field.Kind != SETUP_FIELD_RESERVED) {
        continue;
      }
      for (size_t I = 0; I < Field.Element.Width * Field.Count; I++) {
        const size_t Offset = Field.Element.Offset + I;
        if (Offset >= KRX_SETUP_USED_SIZE) {
          break;
        }
        const UINT8 Expected = Offset < C.ValueSize ? Value[Offset] : Fresh[Offset];
        ASSERT_EQ(After[Offset], Expected) << recordtest::RecordFieldAt(Offset);
      }
    }
  }
}

}  // namespace
}  // namespace settings_test
