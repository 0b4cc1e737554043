// The OVMF variable store format on Debian's own empty store: records appended and retired
// the way the firmware does it, the reclaim when the store is full, and the damaged images
// that are refused rather than written.
#include "tools/OvmfVarStore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "settings/SetupData.h"

namespace {

using krx::OVMF_VARIABLE_RECORD;
using krx::OVMF_VARIABLE_STORE;

constexpr const char *EMPTY_STORE = "/usr/share/OVMF/OVMF_VARS_4M.fd";
constexpr std::u16string_view SETUP = KRX_SETUP_VARIABLE_NAME;
constexpr EFI_GUID OTHER_GUID = {0x11111111, 0x2222, 0x3333, {4, 4, 4, 4, 4, 4, 4, 4}};

std::vector<uint8_t> EmptyImage() {
  std::ifstream File(EMPTY_STORE, std::ios::binary);
  return {std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>()};
}

OVMF_VARIABLE_STORE Parsed(std::vector<uint8_t> Image) {
  std::string Error;
  auto Store = krx::ParseOvmfVariableStore(std::move(Image), Error);
  EXPECT_TRUE(Store) << Error;
  return Store ? *Store : OVMF_VARIABLE_STORE{};
}

void Update(OVMF_VARIABLE_STORE &Store, std::u16string_view Name, const EFI_GUID &Guid,
            const std::vector<uint8_t> &Data) {
  std::string Error;
  ASSERT_TRUE(krx::UpdateOvmfVariable(Store, Name, Guid, 7, Data, Error)) << Error;
}

std::vector<uint8_t> Record(uint8_t Fill) {
  return std::vector<uint8_t>(KRX_SETUP_DATA_SIZE, Fill);
}

class OvmfVarStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Empty = EmptyImage();
    ASSERT_FALSE(Empty.empty()) << EMPTY_STORE << " is missing (package ovmf)";
  }
  std::vector<uint8_t> Empty;
};

TEST_F(OvmfVarStoreTest, DebianEmptyStoreHasNoRecordsAndFreeSpaceToTheStoreEnd) {
  OVMF_VARIABLE_STORE Store = Parsed(Empty);
  EXPECT_TRUE(Store.Records.empty());
  EXPECT_EQ(Store.RecordsBegin, 0x48u + sizeof(VARIABLE_STORE_HEADER));
  EXPECT_EQ(Store.FreeBegin, Store.RecordsBegin);
  EXPECT_EQ(Store.StoreEnd, 0x40000u);  // the fault-tolerant-write blocks follow
  EXPECT_EQ(krx::FindOvmfVariable(Store, SETUP, KRX_SETUP_VARIABLE_GUID), nullptr);
}

TEST_F(OvmfVarStoreTest, UpdateAppendsTheNewCopyAndRetiresTheOldOne) {
  OVMF_VARIABLE_STORE Store = Parsed(Empty);
  Update(Store, SETUP, KRX_SETUP_VARIABLE_GUID, Record(1));
  Update(Store, u"Other", OTHER_GUID, {9, 9, 9});
  Update(Store, SETUP, KRX_SETUP_VARIABLE_GUID, Record(2));

  ASSERT_EQ(Store.Records.size(), 3u);
  const OVMF_VARIABLE_RECORD &Old = Store.Records[0];
  EXPECT_EQ(Old.State, VAR_ADDED & VAR_IN_DELETED_TRANSITION & VAR_DELETED);
  EXPECT_EQ(krx::OvmfVariableData(Store, Old), Record(1));  // retired, not erased
  const OVMF_VARIABLE_RECORD *Live = krx::FindOvmfVariable(Store, SETUP, KRX_SETUP_VARIABLE_GUID);
  ASSERT_EQ(Live, &Store.Records[2]);
  EXPECT_EQ(Live->State, VAR_ADDED);
  EXPECT_EQ(Live->Attributes, 7u);
  EXPECT_EQ(krx::OvmfVariableData(Store, *Live), Record(2));
  EXPECT_EQ(Live->Offset % 4, 0u);
  // "Other" (3 data bytes) leaves an unprogrammed gap before the next record.
  EXPECT_EQ(Store.Image[Store.Records[2].Offset - 1], 0xFF);

  // Nothing outside the records changed: volume and store headers, free space, and the
  // fault-tolerant-write blocks after the store.
  for (size_t I = 0; I < Empty.size(); I++) {
    if (I >= Store.RecordsBegin && I < Store.FreeBegin) {
      continue;
    }
    ASSERT_EQ(Store.Image[I], Empty[I]) << "offset " << I;
  }
}

TEST_F(OvmfVarStoreTest, InterruptedUpdateLeavesTheOldCopyReadableUntilTheNewOneIsAdded) {
  OVMF_VARIABLE_STORE Store = Parsed(Empty);
  Update(Store, SETUP, KRX_SETUP_VARIABLE_GUID, Record(1));
  std::vector<uint8_t> Image = Store.Image;
  Image[Store.Records[0].Offset + offsetof(AUTHENTICATED_VARIABLE_HEADER, State)] &=
      VAR_IN_DELETED_TRANSITION;
  OVMF_VARIABLE_STORE Interrupted = Parsed(Image);
  const OVMF_VARIABLE_RECORD *Found =
      krx::FindOvmfVariable(Interrupted, SETUP, KRX_SETUP_VARIABLE_GUID);
  ASSERT_NE(Found, nullptr);
  EXPECT_EQ(krx::OvmfVariableData(Interrupted, *Found), Record(1));

  Update(Interrupted, SETUP, KRX_SETUP_VARIABLE_GUID, Record(2));
  Found = krx::FindOvmfVariable(Interrupted, SETUP, KRX_SETUP_VARIABLE_GUID);
  ASSERT_NE(Found, nullptr);
  EXPECT_EQ(krx::OvmfVariableData(Interrupted, *Found), Record(2));
  EXPECT_EQ(Interrupted.Records[0].State, VAR_ADDED & VAR_IN_DELETED_TRANSITION & VAR_DELETED);
}

TEST_F(OvmfVarStoreTest, FullStoreIsCompactedKeepingEveryLiveVariable) {
  OVMF_VARIABLE_STORE Store = Parsed(Empty);
  Update(Store, u"Other", OTHER_GUID, {9, 9, 9});
  size_t Updates = 0;
  while (Store.StoreEnd - Store.FreeBegin >= 1100) {
    Update(Store, SETUP, KRX_SETUP_VARIABLE_GUID, Record(static_cast<uint8_t>(Updates++)));
  }
  ASSERT_GT(Updates, 200u);
  Update(Store, SETUP, KRX_SETUP_VARIABLE_GUID, Record(0xAB));

  ASSERT_EQ(Store.Records.size(), 2u);
  EXPECT_EQ(Store.Records[0].Name, u"Other");
  EXPECT_EQ(krx::OvmfVariableData(Store, Store.Records[0]), (std::vector<uint8_t>{9, 9, 9}));
  EXPECT_EQ(Store.Records[1].State, VAR_ADDED);
  EXPECT_EQ(krx::OvmfVariableData(Store, Store.Records[1]), Record(0xAB));
  for (size_t I = Store.FreeBegin; I < Store.StoreEnd; I++) {
    ASSERT_EQ(Store.Image[I], 0xFF) << "offset " << I;
  }
  EXPECT_TRUE(std::equal(Store.Image.begin() + static_cast<std::ptrdiff_t>(Store.StoreEnd),
                         Store.Image.end(),
                         Empty.begin() + static_cast<std::ptrdiff_t>(Store.StoreEnd)));
}

TEST_F(OvmfVarStoreTest, VariableLargerThanTheStoreIsRefusedAndNothingChanges) {
  OVMF_VARIABLE_STORE Store = Parsed(Empty);
  std::string Error;
  EXPECT_FALSE(krx::UpdateOvmfVariable(Store, SETUP, KRX_SETUP_VARIABLE_GUID, 7,
                                       std::vector<uint8_t>(Store.StoreEnd, 0), Error));
  EXPECT_NE(Error.find("no room"), std::string::npos) << Error;
  EXPECT_EQ(Store.Image, Empty);
}

TEST_F(OvmfVarStoreTest, DamagedImagesAreRefused) {
  const size_t Store = 0x48;
  const size_t FirstRecord = Store + sizeof(VARIABLE_STORE_HEADER);
  struct DAMAGE {
    const char *Expected;
    std::function<void(std::vector<uint8_t> &)> Apply;
  };
  const DAMAGE Cases[] = {
      {"too short", [](auto &I) { I.resize(40); }},
      {"no firmware volume header",
       [](auto &I) { I[offsetof(EFI_FIRMWARE_VOLUME_HEADER, Signature)] = 'X'; }},
      {"checksum", [](auto &I) { I[offsetof(EFI_FIRMWARE_VOLUME_HEADER, Attributes)] ^= 1; }},
      {"lengths do not fit", [](auto &I) { I.resize(I.size() / 2); }},
      {"not an authenticated", [&](auto &I) { I[Store] ^= 1; }},
      {"not formatted and healthy",
       [&](auto &I) { I[Store + offsetof(VARIABLE_STORE_HEADER, State)] = 0xFF; }},
      {"reaches past the variable store",
       [&](auto &I) {
         AUTHENTICATED_VARIABLE_HEADER Header{};
         Header.StartId = VARIABLE_DATA;
         Header.State = VAR_ADDED;
         Header.NameSize = 4;
         Header.DataSize = 0x7FFFFFF0;
         std::memcpy(I.data() + FirstRecord, &Header, sizeof(Header));
       }},
  };
  for (const DAMAGE &Case : Cases) {
    std::vector<uint8_t> Image = Empty;
    Case.Apply(Image);
    std::string Error;
    EXPECT_FALSE(krx::ParseOvmfVariableStore(Image, Error)) << Case.Expected;
    EXPECT_NE(Error.find(Case.Expected), std::string::npos) << Error;
  }
}

}  // namespace
