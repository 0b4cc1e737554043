// The KRX_SETUP store at its edges, held to what its interface promises: a value whose
// length changes between the size probe and the read, a short value under attributes the
// save cannot rewrite in place, and stored lengths at the record's end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "settings/SetupStore.h"
#include "tests/SettingsSim.h"

namespace settings_test {
namespace {

constexpr size_t RECORD_SIZE_OFFSET = offsetof(KRX_SETUP_DATA, RecordSize);

// A stored value of Size bytes whose RecordSize is the current layout's, so that no length
// here cuts it.
std::vector<UINT8> StoredValue(size_t Size, UINT8 Seed) {
  std::vector<UINT8> Bytes(Size);
  for (size_t Index = 0; Index < Size; Index++) {
    Bytes[Index] = static_cast<UINT8>(Seed + Index * 13);
  }
  const UINT32 RecordSize = KRX_SETUP_USED_SIZE;
  if (Size >= RECORD_SIZE_OFFSET + sizeof(RecordSize)) {
    std::memcpy(Bytes.data() + RECORD_SIZE_OFFSET, &RecordSize, sizeof(RecordSize));
  }
  return Bytes;
}

// What a save of Record over Stored leaves: Record over the first 1020 bytes, a longer
// value's tail after it, and never fewer than 1020 bytes.
std::vector<UINT8> SavedOver(const std::vector<UINT8> &Stored, const KRX_SETUP_DATA &Record) {
  std::vector<UINT8> Saved = Stored;
  Saved.resize(std::max(Stored.size(), KRX_SETUP_DATA_SIZE));
  const std::vector<UINT8> Bytes = RecordBytes(Record);
  std::copy(Bytes.begin(), Bytes.end(), Saved.begin());
  return Saved;
}

// What a load of Stored gives: its bytes up to 1020, zeros after a shorter value.
std::vector<UINT8> LoadedFrom(const std::vector<UINT8> &Stored) {
  std::vector<UINT8> Loaded(KRX_SETUP_DATA_SIZE, 0);
  std::copy_n(Stored.begin(), std::min(Stored.size(), KRX_SETUP_DATA_SIZE), Loaded.begin());
  return Loaded;
}

using SetupStoreEdgesTest = SettingsTest;

// A value that shrinks after its probe is taken as read, never past its new end; one that
// grows is not taken at all, and a save then writes nothing over it.
TEST_F(SetupStoreEdgesTest, ValueChangingLengthBetweenProbeAndReadIsTakenOnlyAsRead) {
  struct CASE {
    size_t Probed;
    sim::AFTER_PROBE What;
    size_t Read;
  };
  const CASE Cases[] = {
      {1030, sim::AFTER_PROBE::Shrink, 1021}, {1030, sim::AFTER_PROBE::Shrink, 1019},
      {1021, sim::AFTER_PROBE::Shrink, 1020}, {1020, sim::AFTER_PROBE::Shrink, 1019},
      {1019, sim::AFTER_PROBE::Shrink, 1000}, {1000, sim::AFTER_PROBE::Grow, 1019},
      {1019, sim::AFTER_PROBE::Grow, 1020},   {1020, sim::AFTER_PROBE::Grow, 1021},
      {1021, sim::AFTER_PROBE::Grow, 1040},
  };
  const KRX_SETUP_DATA Filled = RecordFrom(std::vector<UINT8>(KRX_SETUP_DATA_SIZE, 0xEE));
  const KRX_SETUP_DATA Saved = RecordFrom(StoredValue(KRX_SETUP_DATA_SIZE, 0x31));
  for (const CASE &Case : Cases) {
    const bool Shrinks = Case.What == sim::AFTER_PROBE::Shrink;
    SCOPED_TRACE(std::to_string(Case.Probed) + (Shrinks ? " shrinks to " : " grows to ") +
                 std::to_string(Case.Read));
    Bind();
    StoreSetup(StoredValue(Case.Probed, 7));
    Platform->ChangeAfterProbe(u"KRX_SETUP", Case.What, Case.Read);
    KRX_SETUP_DATA Record = Filled;
    const EFI_STATUS Loaded = LoadSetupVariable(&Record);
    const std::vector<UINT8> Changed = StoredSetup()->Data;
    ASSERT_EQ(Changed.size(), Case.Read);
    if (Shrinks) {
      EXPECT_EQ(Loaded, EFI_SUCCESS);
      EXPECT_EQ(RecordBytes(Record), LoadedFrom(Changed));
    } else {
      EXPECT_TRUE(EFI_ERROR(Loaded));
      EXPECT_EQ(RecordBytes(Record), RecordBytes(Filled));
    }

    Bind();
    StoreSetup(StoredValue(Case.Probed, 7));
    Platform->ChangeAfterProbe(u"KRX_SETUP", Case.What, Case.Read);
    const EFI_STATUS Written = SaveSetupVariable(&Saved);
    ASSERT_NE(StoredSetup(), nullptr);
    EXPECT_EQ(StoredSetup()->Attributes, 7u);
    if (Shrinks) {
      EXPECT_EQ(Written, EFI_SUCCESS);
      EXPECT_EQ(StoredSetup()->Data, SavedOver(Changed, Saved));
    } else {
      EXPECT_TRUE(EFI_ERROR(Written));
      EXPECT_EQ(StoredSetup()->Data, Changed);
    }
    EXPECT_EQ(StoredBackup(), nullptr);
    EXPECT_EQ(Platform->PoolBlocksOutstanding(), 0u);
  }
}

// A value shorter than the record under attributes other than 7 is replaced by the whole
// record under 7, and no backup of it stays.
TEST_F(SetupStoreEdgesTest, ShortValueUnderOtherAttributesIsRewrittenAsTheWholeRecord) {
  const KRX_SETUP_DATA Saved = RecordFrom(StoredValue(KRX_SETUP_DATA_SIZE, 0x55));
  for (UINT32 Attributes : {3u, 6u}) {
    for (size_t Size : {1, 351, 352, 400, 1019}) {
      SCOPED_TRACE(std::to_string(Size) + " bytes, attributes " + std::to_string(Attributes));
      Bind();
      StoreSetup(StoredValue(Size, 9), Attributes);
      EXPECT_EQ(SaveSetupVariable(&Saved), EFI_SUCCESS);
      ASSERT_NE(StoredSetup(), nullptr);
      EXPECT_EQ(StoredSetup()->Attributes, 7u);
      EXPECT_EQ(StoredSetup()->Data, RecordBytes(Saved));
      EXPECT_EQ(StoredBackup(), nullptr);
      EXPECT_EQ(Platform->PoolBlocksOutstanding(), 0u);
    }
  }
}

// Lengths around the record's end load their own bytes and zeros after them, and a save
// keeps a longer value's length and tail and writes a shorter one as the whole record.
TEST_F(SetupStoreEdgesTest, StoredLengthsAroundTheRecordsEnd) {
  const KRX_SETUP_DATA Saved = RecordFrom(StoredValue(KRX_SETUP_DATA_SIZE, 0x77));
  for (size_t Size : {1016, 1017, 1018, 1019, 1020, 1021, 1024}) {
    SCOPED_TRACE(Size);
    Bind();
    const std::vector<UINT8> Stored = StoredValue(Size, 3);
    StoreSetup(Stored);
    KRX_SETUP_DATA Record = RecordFrom(std::vector<UINT8>(KRX_SETUP_DATA_SIZE, 0xEE));
    EXPECT_EQ(LoadSetupVariable(&Record), EFI_SUCCESS);
    EXPECT_EQ(RecordBytes(Record), LoadedFrom(Stored));
    EXPECT_EQ(SaveSetupVariable(&Saved), EFI_SUCCESS);
    EXPECT_EQ(StoredSetup()->Data, SavedOver(Stored, Saved));
    EXPECT_EQ(Platform->PoolBlocksOutstanding(), 0u);
  }
}

}  // namespace
}  // namespace settings_test
