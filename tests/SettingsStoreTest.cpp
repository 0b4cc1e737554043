// The KRX_SETUP store: loads, saves and the per-byte override HOB, on the simulated platform.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "settings/SetupHobOverride.h"
#include "settings/SetupStore.h"
#include "tests/RecordFieldName.h"
#include "tests/SettingsSim.h"

namespace settings_test {
namespace {

std::vector<UINT8> Pattern(size_t Size, UINT8 Seed) {
  std::vector<UINT8> Bytes(Size);
  for (size_t Index = 0; Index < Size; Index++) {
    Bytes[Index] = static_cast<UINT8>(Seed + Index * 7);
  }
  return Bytes;
}

using SetupStoreTest = SettingsTest;

TEST_F(SetupStoreTest, AbsentVariableLoadsNothingAndSaveCreatesIt) {
  Bind();
  KRX_SETUP_DATA Record = RecordFrom(Pattern(KRX_SETUP_DATA_SIZE, 3));
  EXPECT_EQ(LoadSetupVariable(&Record), EFI_NOT_FOUND);
  EXPECT_EQ(RecordBytes(Record), Pattern(KRX_SETUP_DATA_SIZE, 3));

  EXPECT_EQ(SaveSetupVariable(&Record), EFI_SUCCESS);
  ASSERT_NE(StoredSetup(), nullptr);
  EXPECT_EQ(StoredSetup()->Attributes, 7u);
  EXPECT_EQ(StoredSetup()->Data, Pattern(KRX_SETUP_DATA_SIZE, 3));
  EXPECT_EQ(Platform->PoolBlocksOutstanding(), 0u);
}

TEST_F(SetupStoreTest, LongerStoredValueLoadsItsHeadAndKeepsItsTail) {
  Bind();
  std::vector<UINT8> Stored = Pattern(1500, 9);
  StoreSetup(Stored);
  KRX_SETUP_DATA Record{};
  EXPECT_EQ(LoadSetupVariable(&Record), EFI_SUCCESS);
  EXPECT_EQ(RecordBytes(Record), std::vector<UINT8>(Stored.begin(), Stored.begin() + 1020));

  Record.MemTimingTclDdr4 = 20;
  EXPECT_EQ(SaveSetupVariable(&Record), EFI_SUCCESS);
  std::vector<UINT8> Expected = Stored;
  Expected[offsetof(KRX_SETUP_DATA, MemTimingTclDdr4)] = 20;
  EXPECT_EQ(StoredSetup()->Data, Expected);
  EXPECT_EQ(Platform->PoolBlocksOutstanding(), 0u);
}

// A value shorter than the record fills only its own bytes; a save writes the whole record.
TEST_F(SetupStoreTest, ShorterStoredValueLoadsWhatWasStoredAndSavesTheWholeRecord) {
  Bind();
  std::vector<UINT8> Stored = Pattern(400, 5);
  StoreSetup(Stored);
  KRX_SETUP_DATA Record = RecordFrom(std::vector<UINT8>(KRX_SETUP_DATA_SIZE, 0xEE));
  EXPECT_EQ(LoadSetupVariable(&Record), EFI_SUCCESS);
  std::vector<UINT8> Expected = Stored;
  Expected.resize(KRX_SETUP_DATA_SIZE, 0);
  // The stored RecordSize claims more than the 400 bytes stored: it is cut to them.
  ASSERT_GT(RecordFrom(Expected).RecordSize, 400u);
  const UINT32 Cut = 400;
  std::memcpy(Expected.data() + offsetof(KRX_SETUP_DATA, RecordSize), &Cut, sizeof Cut);
  EXPECT_EQ(RecordBytes(Record), Expected);

  KRX_SETUP_DATA Full = RecordFrom(Pattern(KRX_SETUP_DATA_SIZE, 1));
  EXPECT_EQ(SaveSetupVariable(&Full), EFI_SUCCESS);
  EXPECT_EQ(StoredSetup()->Data, Pattern(KRX_SETUP_DATA_SIZE, 1));
}

TEST_F(SetupStoreTest, EverySaveWritesWithAttributes7) {
  Bind();
  KRX_SETUP_DATA Record{};
  EXPECT_EQ(SaveSetupVariable(&Record), EFI_SUCCESS);
  EXPECT_EQ(SaveSetupVariable(&Record), EFI_SUCCESS);
  EXPECT_EQ(Platform->Count("SetVariable", "KRX_SETUP"), 2u);
  for (const auto &Call : Platform->Journal()) {
    if (Call.Service == "SetVariable") {
      EXPECT_NE(Call.Detail.find("attributes 7 "), std::string::npos) << Call.Detail;
    }
  }
}

// A value stored with other attributes cannot be rewritten in place: the save writes it
// whole to the backup, deletes it and writes the record with 7. Whatever fails, KRX_SETUP
// holds the old value or the new one, and where it holds neither (the write and the restore
// of the old bytes both failed) the backup holds the old value and the next start's
// start takes it back. A failed save never leaves the new bytes stored.
TEST_F(SetupStoreTest, OtherStoredAttributesAreReplacedThroughTheBackup) {
  const std::vector<UINT8> Old = Pattern(1100, 2);
  const KRX_SETUP_DATA Record = RecordFrom(Pattern(KRX_SETUP_DATA_SIZE, 6));
  std::vector<UINT8> New = Old;
  std::copy_n(Pattern(KRX_SETUP_DATA_SIZE, 6).begin(), KRX_SETUP_DATA_SIZE, New.begin());
  const struct {
    const char *Name;
    std::vector<size_t> FailingSets;  // the failing SetVariable calls
    EFI_STATUS Result;
    std::optional<UINT32> Attributes;  // of KRX_SETUP afterwards; nullopt: not stored
    const std::vector<UINT8> *Data;
    bool BackupLeft;
    const std::vector<UINT8> *Recovered;  // KRX_SETUP once the next start recovered
  } Cases[] = {
      {"clean", {}, EFI_SUCCESS, 7, &New, false, &New},
      {"backup fails", {1}, EFI_DEVICE_ERROR, 3, &Old, false, &Old},
      {"delete fails", {2}, EFI_DEVICE_ERROR, 3, &Old, false, &Old},
      {"write fails", {3}, EFI_DEVICE_ERROR, 3, &Old, false, &Old},
      {"write and restore fail", {3, 4}, EFI_DEVICE_ERROR, std::nullopt, nullptr, true, &Old},
      {"backup delete fails", {4}, EFI_SUCCESS, 7, &New, true, &New},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Name);
    Bind();
    StoreSetup(Old, 3);
    for (size_t Set : C.FailingSets) {
      Platform->FailService("SetVariable", Set, EFI_DEVICE_ERROR);
    }
    EXPECT_EQ(SaveSetupVariable(&Record), C.Result);
    if (C.Attributes) {
      ASSERT_NE(StoredSetup(), nullptr);
      EXPECT_EQ(StoredSetup()->Attributes, *C.Attributes);
      EXPECT_EQ(StoredSetup()->Data, *C.Data);
    } else {
      EXPECT_EQ(StoredSetup(), nullptr);
    }
    ASSERT_EQ(StoredBackup() != nullptr, C.BackupLeft);
    if (C.BackupLeft) {
      EXPECT_EQ(StoredBackup()->Attributes, 3u);
      EXPECT_EQ(StoredBackup()->Data, Old);
    }
    EXPECT_EQ(Platform->PoolBlocksOutstanding(), 0u);

    // In the same boot every reader finds what the next start takes back.
    Platform->ClearFaults();
    KRX_SETUP_DATA Loaded;
    ASSERT_EQ(LoadSetupVariable(&Loaded), EFI_SUCCESS);
    EXPECT_TRUE(std::equal(C.Recovered->begin(), C.Recovered->begin() + KRX_SETUP_DATA_SIZE,
                           reinterpret_cast<const UINT8 *>(&Loaded)));

    // The next start: the stale backup goes, or the record read from it is saved.
    RecoverSetupVariable();
    ASSERT_EQ(LoadSetupVariable(&Loaded), EFI_SUCCESS);
    ASSERT_EQ(SaveSetupVariable(&Loaded), EFI_SUCCESS);
    ASSERT_NE(StoredSetup(), nullptr);
    EXPECT_EQ(StoredSetup()->Data, *C.Recovered);
    EXPECT_EQ(StoredBackup(), nullptr);
    EXPECT_EQ(Platform->PoolBlocksOutstanding(), 0u);
  }
}

struct STORE_FAULT_CASE {
  const char *Name;
  bool Stored;            // KRX_SETUP exists before the call
  const char *Service;    // the failing service ...
  size_t N;               // ... on its N-th call
  EFI_STATUS Status;      // ... with this status
  EFI_STATUS LoadResult;  // what LoadSetupVariable then returns
  EFI_STATUS SaveResult;  // what SaveSetupVariable then returns
};

const STORE_FAULT_CASE STORE_FAULTS[] = {
    {"staging pool", true, "AllocatePool", 1, EFI_OUT_OF_RESOURCES, EFI_OUT_OF_RESOURCES,
     EFI_OUT_OF_RESOURCES},
    {"new value pool", false, "AllocatePool", 1, EFI_OUT_OF_RESOURCES, EFI_NOT_FOUND,
     EFI_OUT_OF_RESOURCES},
    {"second read", true, "GetVariable", 2, EFI_DEVICE_ERROR, EFI_DEVICE_ERROR, EFI_DEVICE_ERROR},
    {"probe", true, "GetVariable", 1, EFI_DEVICE_ERROR, EFI_DEVICE_ERROR, EFI_DEVICE_ERROR},
    {"write", true, "SetVariable", 1, EFI_WRITE_PROTECTED, EFI_SUCCESS, EFI_WRITE_PROTECTED},
    // The value the probe found is not found by the read: an inconsistent store, not a
    // missing record.
    {"read finds nothing after the probe", true, "GetVariable", 2, EFI_NOT_FOUND,
     EFI_VOLUME_CORRUPTED, EFI_VOLUME_CORRUPTED},
    // No stored value fits an empty buffer: a probe that succeeds does not mean "absent".
    {"probe answers success", true, "GetVariable", 1, EFI_SUCCESS, EFI_VOLUME_CORRUPTED,
     EFI_VOLUME_CORRUPTED},
};

// A failing load leaves the record untouched; a failing save writes nothing (a failing probe
// included: writing a fresh 1020-byte value then would cut a longer stored one short).
TEST_F(SetupStoreTest, FailuresReturnTheirStatusAndTouchNothing) {
  for (const STORE_FAULT_CASE &Case : STORE_FAULTS) {
    SCOPED_TRACE(Case.Name);
    Bind();
    const std::vector<UINT8> Stored = Pattern(1100, 4);
    if (Case.Stored) {
      StoreSetup(Stored);
    }
    const std::vector<UINT8> Before = Pattern(KRX_SETUP_DATA_SIZE, 8);
    KRX_SETUP_DATA Record = RecordFrom(Before);

    Platform->FailService(Case.Service, Case.N, Case.Status);
    EXPECT_EQ(LoadSetupVariable(&Record), Case.LoadResult);
    if (Case.LoadResult != EFI_SUCCESS) {
      EXPECT_EQ(RecordBytes(Record), Before);
    }
    Record = RecordFrom(Before);
    Platform->ClearFaults();
    Platform->ClearJournal();
    Platform->FailService(Case.Service, Case.N, Case.Status);
    EXPECT_EQ(SaveSetupVariable(&Record), Case.SaveResult);
    if (Case.SaveResult != EFI_SUCCESS) {
      if (Case.Stored) {
        EXPECT_EQ(StoredSetup()->Data, Stored);
      } else {
        EXPECT_EQ(StoredSetup(), nullptr);
      }
    } else {
      EXPECT_EQ(StoredSetup()->Data, Before);
    }
    EXPECT_EQ(Platform->PoolBlocksOutstanding(), 0u);
    EXPECT_EQ(Platform->BadFreeCount(), 0u);
  }
}

// The RecordSize a load gives a stored value: what it stores, but never more than the bytes
// stored, and the stored length itself when the value ends before RecordSize does (its bytes
// then read as 0 or as a stray byte, and a migration would replace stored settings).
TEST_F(SetupStoreTest, RecordSizeCountsNoMoreThanTheStoredBytes) {
  constexpr UINT32 Used = KRX_SETUP_USED_SIZE;
  const struct {
    size_t ValueSize;
    UINT32 StoredRecordSize;
    UINT32 Loaded;
  } Cases[] = {
      {1, Used, 1},       {347, Used, 347},   {348, Used, 348},   {349, Used, 349},
      {350, Used, 350},   {351, Used, 351},   {351, 300, 351},    {351, 352, 351},
      {352, Used, 352},   {352, 300, 300},    {400, 401, 400},    {400, 300, 300},
      {1019, Used, Used}, {1020, Used, Used}, {1020, 2000, 2000}, {1500, 2000, 2000},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(std::to_string(C.ValueSize) + " bytes, RecordSize " +
                 std::to_string(C.StoredRecordSize));
    Bind();
    KRX_SETUP_DATA Full = RecordFrom(Pattern(KRX_SETUP_DATA_SIZE, 3));
    Full.RecordSize = C.StoredRecordSize;
    std::vector<UINT8> Value = RecordBytes(Full);
    Value.resize(C.ValueSize, 0x42);
    StoreSetup(Value);
    KRX_SETUP_DATA Record = RecordFrom(std::vector<UINT8>(KRX_SETUP_DATA_SIZE, 0xEE));
    ASSERT_EQ(LoadSetupVariable(&Record), EFI_SUCCESS);
    EXPECT_EQ(Record.RecordSize, C.Loaded);
    const std::vector<UINT8> Loaded = RecordBytes(Record);
    for (size_t Offset = 0; Offset < KRX_SETUP_DATA_SIZE; Offset++) {
      if (Offset >= offsetof(KRX_SETUP_DATA, RecordSize) &&
          Offset < offsetof(KRX_SETUP_DATA, RecordSize) + 4) {
        continue;
      }
      ASSERT_EQ(Loaded[Offset], Offset < C.ValueSize ? Value[Offset] : 0)
          << recordtest::RecordFieldAt(Offset);
    }
  }
}

// ---- SetupOverrideHob ----

constexpr size_t CORES = offsetof(KRX_SETUP_DATA, CoresPerComplex);
constexpr size_t CCDS = offsetof(KRX_SETUP_DATA, CcdCount);

std::vector<UINT8> RawHob(UINT16 Type, UINT16 Length) {
  std::vector<UINT8> Hob(std::max<size_t>(Length, 8), 0);
  Hob[0] = static_cast<UINT8>(Type);
  Hob[1] = static_cast<UINT8>(Type >> 8);
  Hob[2] = static_cast<UINT8>(Length);
  Hob[3] = static_cast<UINT8>(Length >> 8);
  return Hob;
}

struct OVERRIDE_CASE {
  const char *Name;
  std::vector<std::vector<UINT8>> Hobs;  // between the hand-off HOB and the end HOB
  size_t Offset;
  EFI_STATUS Expected;
  UINT8 ByteAfter;  // the record byte at Offset afterwards (it starts at 0x33)
};

std::vector<OVERRIDE_CASE> OverrideCases() {
  auto MapByte = [](size_t Offset, UINT8 Value) {
    auto Hob = OverrideHob({{Offset, 0x44}});
    Hob[SETUP_OVERRIDE_MAP_OFFSET + Offset] = Value;
    return Hob;
  };
  return {
      {"marked byte", {OverrideHob({{CCDS, 0x44}})}, CCDS, EFI_SUCCESS, 0x44},
      {"map byte 2", {MapByte(CORES, 2)}, CORES, EFI_UNSUPPORTED, 0x33},
      {"first HOB unmarked, second marked",
       {MapByte(CORES, 0), OverrideHob({{CORES, 0x55}})},
       CORES,
       EFI_UNSUPPORTED,
       0x33},
      {"other GUID HOBs passed over",
       {sim::MakeGuidHob(EFI_HOB_LIST_GUID, std::vector<UINT8>(40, 1)),
        OverrideHob({{CORES, 0x66}})},
       CORES,
       EFI_SUCCESS,
       0x66},
      {"no override HOB", {}, CORES, EFI_NOT_FOUND, 0x33},
      {"HOB ends before its map byte",
       {OverrideHob({{CORES, 0x44}}, SETUP_OVERRIDE_MAP_OFFSET + CORES)},
       CORES,
       EFI_UNSUPPORTED,
       0x33},
      {"HOB ends just after its map byte",
       {OverrideHob({{CORES, 0x44}}, SETUP_OVERRIDE_MAP_OFFSET + CORES + 1)},
       CORES,
       EFI_SUCCESS,
       0x44},
      {"zero HobLength ends the walk",
       {RawHob(0x0003, 0), OverrideHob({{CORES, 0x44}})},
       CORES,
       EFI_NOT_FOUND,
       0x33},
      {"HobLength below the generic header ends the walk",
       {RawHob(0x0003, 4), OverrideHob({{CORES, 0x44}})},
       CORES,
       EFI_NOT_FOUND,
       0x33},
      {"GUID HOB shorter than its header ends the walk",
       {RawHob(EFI_HOB_TYPE_GUID_EXTENSION, 16), OverrideHob({{CORES, 0x44}})},
       CORES,
       EFI_NOT_FOUND,
       0x33},
      {"offset outside the record",
       {OverrideHob({{CORES, 0x44}})},
       1020,
       EFI_INVALID_PARAMETER,
       0x33},
  };
}

using SetupOverrideTest = SettingsTest;

TEST_F(SetupOverrideTest, WalksToTheFirstOverrideHobAndCopiesOnlyMarkedBytes) {
  for (const OVERRIDE_CASE &Case : OverrideCases()) {
    SCOPED_TRACE(Case.Name);
    Board.Hobs = Case.Hobs;
    Bind();
    KRX_SETUP_DATA Record = RecordFrom(std::vector<UINT8>(KRX_SETUP_DATA_SIZE, 0x33));
    EXPECT_EQ(ApplySetupHobOverride(&Record, Case.Offset), Case.Expected);
    std::vector<UINT8> Expected(KRX_SETUP_DATA_SIZE, 0x33);
    if (Case.Offset < KRX_SETUP_DATA_SIZE) {
      Expected[Case.Offset] = Case.ByteAfter;
    }
    EXPECT_EQ(RecordBytes(Record), Expected);
    // The marked byte is the one copy of a single byte, through the boot services.
    EXPECT_EQ(Platform->Count("CopyMem", "1 bytes"), Case.Expected == EFI_SUCCESS ? 1u : 0u);
  }
}

TEST_F(SetupOverrideTest, NoHobListOrNoRecord) {
  Board.Hobs = {OverrideHob({{CORES, 0x44}})};
  Bind();
  EXPECT_EQ(ApplySetupHobOverride(nullptr, CORES), EFI_INVALID_PARAMETER);
  gHobList = nullptr;
  KRX_SETUP_DATA Record{};
  EXPECT_EQ(ApplySetupHobOverride(&Record, CORES), EFI_NOT_FOUND);
  EXPECT_EQ(Record.CoresPerComplex, 0);
}

}  // namespace
}  // namespace settings_test
