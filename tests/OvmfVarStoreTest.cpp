// The OVMF variable store format on Debian's own empty store: records appended and retired
// the way the firmware does it, the reclaim when the store is full, the headers a power cut
// leaves half programmed, and the damaged images that are refused rather than written.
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

// Checks parsing, lookup and updates of a variable store held in memory; the image file itself is
// only read. Parsed turns an image into a store, Update changes that store in place, and RawRecord
// with Appended plants bytes that an update would not write. The store imitates flash: erased
// bytes are 0xFF and a state moves on by clearing bits, so expected states are written as masks
// joined with &. A lookup returns a pointer into Records, so tests search again after an update.
// Checks compare both the record list and the raw bytes.
constexpr const char *EMPTY_STORE = "/usr/share/OVMF/OVMF_VARS_4M.fd";
// A view of the literal leaves out the terminating zero, which the stored names do include; Whole
// adds it for comparisons.
constexpr std::u16string_view SETUP = KRX_SETUP_VARIABLE_NAME;
constexpr EFI_GUID OTHER_GUID = {0x11111111, 0x2222, 0x3333, {4, 4, 4, 4, 4, 4, 4, 4}};

std::vector<uint8_t> EmptyImage() {
  std::ifstream File(EMPTY_STORE, std::ios::binary);
  return {std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>()};
}

OVMF_VARIABLE_STORE Parsed(std::vector<uint8_t> Image) {
  std::string Error;
  auto Store = krx::ParseOvmfVariableStore(std::move(Image), Error);
  // ASSERT cannot be used in a function that returns a value, so a refused image records a failure
  // and yields an empty store.
  EXPECT_TRUE(Store) << Error;
  return Store ? *Store : OVMF_VARIABLE_STORE{};
}

void Update(OVMF_VARIABLE_STORE &Store, std::u16string_view Name, const EFI_GUID &Guid,
            const std::vector<uint8_t> &Data) {
  std::string Error;
  // A fatal failure leaves this helper alone and the calling test goes on. Attributes 7 combine
  // non-volatile, boot service and runtime access.
  ASSERT_TRUE(krx::UpdateOvmfVariable(Store, Name, Guid, 7, Data, Error)) << Error;
}

std::vector<uint8_t> Record(uint8_t Fill) {
  return std::vector<uint8_t>(KRX_SETUP_DATA_SIZE, Fill);
}

std::u16string Whole(std::u16string_view Name) {
  return std::u16string(Name) + u'\0';
}

// A record as the firmware lays it out, its name given with every code unit of NameSize.
std::vector<uint8_t> RawRecord(UINT8 State, std::u16string_view Name, const EFI_GUID &Guid,
                               const std::vector<uint8_t> &Data) {
  AUTHENTICATED_VARIABLE_HEADER Header{};
  Header.StartId = VARIABLE_DATA;
  Header.State = State;
  Header.Attributes = 7;
  // Counts bytes, and the terminator only if the caller passes it: u"Odd" gives 6.
  Header.NameSize = static_cast<UINT32>(Name.size() * 2);
  Header.DataSize = static_cast<UINT32>(Data.size());
  Header.VendorGuid = Guid;
  std::vector<uint8_t> Bytes(sizeof(Header));
  std::memcpy(Bytes.data(), &Header, sizeof(Header));
  for (char16_t Unit : Name) {
    Bytes.push_back(static_cast<uint8_t>(Unit));
    Bytes.push_back(static_cast<uint8_t>(Unit >> 8));
  }
  Bytes.insert(Bytes.end(), Data.begin(), Data.end());
  // Pads to a multiple of 4 with the erased value; the size fields leave the padding out. A
  // 60-byte header, 6 bytes of name and 1 of data make 67, padded to 68.
  Bytes.resize((Bytes.size() + 3) & ~size_t{3}, 0xFF);
  return Bytes;
}

// Store's image with Bytes programmed at its free space, parsed again.
OVMF_VARIABLE_STORE Appended(const OVMF_VARIABLE_STORE &Store, const std::vector<uint8_t> &Bytes) {
  // Works on a copy, so the same Store can serve several cases. The bytes replace erased ones and
  // the image keeps its size; parsing again finds the new records and free space.
  std::vector<uint8_t> Image = Store.Image;
  std::copy(Bytes.begin(), Bytes.end(),
            Image.begin() + static_cast<std::ptrdiff_t>(Store.FreeBegin));
  return Parsed(Image);
}

std::vector<uint8_t> FromHex(std::string_view Hex) {
  std::vector<uint8_t> Bytes;
  for (size_t I = 0; I + 1 < Hex.size(); I += 2) {
    Bytes.push_back(static_cast<uint8_t>(std::stoul(std::string(Hex.substr(I, 2)), nullptr, 16)));
  }
  return Bytes;
}

// The volume header's checksum made to hold again after a change to the header.
void Rechecksum(std::vector<uint8_t> &Image) {
  EFI_FIRMWARE_VOLUME_HEADER Volume;
  std::memcpy(&Volume, Image.data(), sizeof(Volume));
  Volume.Checksum = 0;
  std::memcpy(Image.data(), &Volume, sizeof(Volume));
  UINT16 Sum = 0;
  for (size_t I = 0; I < Volume.HeaderLength; I += 2) {
    Sum = static_cast<UINT16>(Sum + (Image[I] | (Image[I + 1] << 8)));
  }
  Volume.Checksum = static_cast<UINT16>(0x10000 - Sum);
  std::memcpy(Image.data(), &Volume, sizeof(Volume));
}

template <typename T>
void Change(std::vector<uint8_t> &Image, size_t Offset, const std::function<void(T &)> &Edit) {
  T Value;
  std::memcpy(&Value, Image.data() + Offset, sizeof(T));
  Edit(Value);
  std::memcpy(Image.data() + Offset, &Value, sizeof(T));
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
  // The store begins at 0x48, behind the volume header, and its own header comes before the first
  // record.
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
  // Each mask clears one bit, so this state shows that the copy was added, marked for deletion and
  // then deleted.
  EXPECT_EQ(Old.State, VAR_ADDED & VAR_IN_DELETED_TRANSITION & VAR_DELETED);
  EXPECT_EQ(krx::OvmfVariableData(Store, Old), Record(1));  // retired, not erased
  const OVMF_VARIABLE_RECORD *Live = krx::FindOvmfVariable(Store, SETUP, KRX_SETUP_VARIABLE_GUID);
  ASSERT_EQ(Live, &Store.Records[2]);
  EXPECT_EQ(Live->State, VAR_ADDED);
  EXPECT_EQ(Live->Attributes, 7u);
  EXPECT_EQ(krx::OvmfVariableData(Store, *Live), Record(2));
  // Header 60, name 12 and data 3 make 75 bytes for "Other", so the next record begins 76 bytes
  // after it and one byte stays erased.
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
  // Clears the transition bit alone, the state left when power fails after the old copy is marked
  // and before the new one is added.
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

// Two copies in delete transition and none added (a damaged store): OVMF reads the last one
// (e2e/test_backup_variable.py), and so does the walk; a delete retires both.
TEST_F(OvmfVarStoreTest, OfTwoCopiesInDeleteTransitionTheLastIsReadAndADeleteRetiresBoth) {
  constexpr UINT8 IN_TRANSITION = VAR_ADDED & VAR_IN_DELETED_TRANSITION;
  OVMF_VARIABLE_STORE Store =
      Appended(Appended(Parsed(Empty),
                        RawRecord(IN_TRANSITION, Whole(SETUP), KRX_SETUP_VARIABLE_GUID, Record(1))),
               RawRecord(IN_TRANSITION, Whole(SETUP), KRX_SETUP_VARIABLE_GUID, Record(2)));
  const OVMF_VARIABLE_RECORD *Found = krx::FindOvmfVariable(Store, SETUP, KRX_SETUP_VARIABLE_GUID);
  ASSERT_EQ(Found, &Store.Records[1]);
  EXPECT_EQ(krx::OvmfVariableData(Store, *Found), Record(2));

  krx::DeleteOvmfVariable(Store, SETUP, KRX_SETUP_VARIABLE_GUID);
  EXPECT_EQ(krx::FindOvmfVariable(Store, SETUP, KRX_SETUP_VARIABLE_GUID), nullptr);
  std::string Error;
  EXPECT_TRUE(krx::ParseOvmfVariableStore(Store.Image, Error)) << Error;
}

TEST_F(OvmfVarStoreTest, FullStoreIsCompactedKeepingEveryLiveVariable) {
  OVMF_VARIABLE_STORE Store = Parsed(Empty);
  Update(Store, u"Other", OTHER_GUID, {9, 9, 9});
  size_t Updates = 0;
  // Fills the store with retired copies until fewer than 1100 bytes are free, so that the update
  // after the loop has to compact. The fill value wraps after 255, which does no harm, as only the
  // last copy is checked.
  while (Store.StoreEnd - Store.FreeBegin >= 1100) {
    Update(Store, SETUP, KRX_SETUP_VARIABLE_GUID, Record(static_cast<uint8_t>(Updates++)));
  }
  // Shows that the store really held many retired copies, so two records afterwards mean they were
  // dropped.
  ASSERT_GT(Updates, 200u);
  Update(Store, SETUP, KRX_SETUP_VARIABLE_GUID, Record(0xAB));

  ASSERT_EQ(Store.Records.size(), 2u);
  EXPECT_EQ(Store.Records[0].Name, Whole(u"Other"));
  EXPECT_EQ(krx::OvmfVariableData(Store, Store.Records[0]), (std::vector<uint8_t>{9, 9, 9}));
  EXPECT_EQ(Store.Records[1].State, VAR_ADDED);
  EXPECT_EQ(krx::OvmfVariableData(Store, Store.Records[1]), Record(0xAB));
  // The reclaimed space must read as erased again, since later records are programmed there and
  // the parser refuses other bytes in it.
  for (size_t I = Store.FreeBegin; I < Store.StoreEnd; I++) {
    ASSERT_EQ(Store.Image[I], 0xFF) << "offset " << I;
  }
  EXPECT_TRUE(std::equal(Store.Image.begin() + static_cast<std::ptrdiff_t>(Store.StoreEnd),
                         Store.Image.end(),
                         Empty.begin() + static_cast<std::ptrdiff_t>(Store.StoreEnd)));
}

// A new copy that fills the free space to the last byte is appended, and a reclaim whose
// result fills the whole store is made; four bytes more and neither fits.
TEST_F(OvmfVarStoreTest, CopiesAndCompactionsThatFitExactlyAreWritten) {
  const OVMF_VARIABLE_STORE Fresh = Parsed(Empty);
  const size_t Room = Fresh.StoreEnd - Fresh.FreeBegin;
  const size_t SetupRecord =
      sizeof(AUTHENTICATED_VARIABLE_HEADER) + Whole(SETUP).size() * 2 + KRX_SETUP_DATA_SIZE;
  const size_t FillerHeader = sizeof(AUTHENTICATED_VARIABLE_HEADER) + Whole(u"Filler").size() * 2;
  ASSERT_EQ(Room % 4, 0u);
  ASSERT_EQ(SetupRecord % 4, 0u);
  {
    // Room for two copies: the second is appended after the first, which stays retired.
    OVMF_VARIABLE_STORE Store = Fresh;
    Update(Store, u"Filler", OTHER_GUID,
           std::vector<uint8_t>(Room - 2 * SetupRecord - FillerHeader, 0x5A));
    Update(Store, SETUP, KRX_SETUP_VARIABLE_GUID, Record(1));
    Update(Store, SETUP, KRX_SETUP_VARIABLE_GUID, Record(2));
    ASSERT_EQ(Store.Records.size(), 3u);
    EXPECT_EQ(Store.Records[1].State, VAR_ADDED & VAR_IN_DELETED_TRANSITION & VAR_DELETED);
    EXPECT_EQ(Store.FreeBegin, Store.StoreEnd);
  }
  for (size_t Over : {0, 4}) {
    SCOPED_TRACE(Over);
    OVMF_VARIABLE_STORE Store = Fresh;
    Update(Store, u"Filler", OTHER_GUID,
           std::vector<uint8_t>(Room - SetupRecord - FillerHeader + Over, 0x5A));
    std::string Error;
    const bool First =
        krx::UpdateOvmfVariable(Store, SETUP, KRX_SETUP_VARIABLE_GUID, 7, Record(1), Error);
    EXPECT_EQ(First, Over == 0) << Error;
    if (Over != 0) {
      EXPECT_NE(Error.find("no room"), std::string::npos) << Error;
      continue;
    }
    EXPECT_EQ(Store.FreeBegin, Store.StoreEnd);
    ASSERT_TRUE(krx::UpdateOvmfVariable(Store, SETUP, KRX_SETUP_VARIABLE_GUID, 7, Record(2), Error))
        << Error;
    ASSERT_EQ(Store.Records.size(), 2u);
    EXPECT_EQ(Store.FreeBegin, Store.StoreEnd);
    EXPECT_EQ(
        krx::OvmfVariableData(Store, *krx::FindOvmfVariable(Store, SETUP, KRX_SETUP_VARIABLE_GUID)),
        Record(2));
    EXPECT_EQ(krx::OvmfVariableData(Store, Store.Records[0]).size(),
              Room - SetupRecord - FillerHeader);
  }
}

// A copy whose update a power cut interrupted (in deleted transition, no added copy after it)
// is the variable's copy: a reclaim keeps it and makes it an added copy again.
TEST_F(OvmfVarStoreTest, ReclaimKeepsAnInterruptedCopyAsTheLiveOne) {
  OVMF_VARIABLE_STORE Store = Parsed(Empty);
  Update(Store, u"Other", OTHER_GUID, {9, 9, 9});
  std::vector<uint8_t> Image = Store.Image;
  Image[Store.Records[0].Offset + offsetof(AUTHENTICATED_VARIABLE_HEADER, State)] =
      VAR_ADDED & VAR_IN_DELETED_TRANSITION;
  Store = Parsed(Image);
  while (Store.StoreEnd - Store.FreeBegin >= 1100) {
    Update(Store, SETUP, KRX_SETUP_VARIABLE_GUID, Record(1));
  }
  Update(Store, SETUP, KRX_SETUP_VARIABLE_GUID, Record(2));
  ASSERT_EQ(Store.Records.size(), 2u);
  EXPECT_EQ(Store.Records[0].Name, Whole(u"Other"));
  EXPECT_EQ(Store.Records[0].State, VAR_ADDED);
  EXPECT_EQ(krx::OvmfVariableData(Store, Store.Records[0]), (std::vector<uint8_t>{9, 9, 9}));
}

TEST_F(OvmfVarStoreTest, VariableLargerThanTheStoreIsRefusedAndNothingChanges) {
  OVMF_VARIABLE_STORE Store = Parsed(Empty);
  std::string Error;
  EXPECT_FALSE(krx::UpdateOvmfVariable(Store, SETUP, KRX_SETUP_VARIABLE_GUID, 7,
                                       std::vector<uint8_t>(Store.StoreEnd, 0), Error));
  EXPECT_NE(Error.find("no room"), std::string::npos) << Error;
  EXPECT_EQ(Store.Image, Empty);
}

// A longer name that starts with KRX_SETUP, or one without its terminator, is another
// variable: it is neither read nor retired, and the real copy behind it is.
TEST_F(OvmfVarStoreTest, NamesAreComparedByTheirWholeSize) {
  // The explicit lengths keep the embedded zeros, at which a plain literal would stop: 9 + 1 + 1 +
  // 1 is 12 units. The second name has 9 units and no terminator.
  const std::u16string Others[] = {
      std::u16string(u"KRX_SETUP\0X\0", 12),
      std::u16string(u"KRX_SETUP"),
      std::u16string(u"KRX_SETUPX\0", 11),
  };
  for (const std::u16string &Other : Others) {
    OVMF_VARIABLE_STORE Store =
        Appended(Parsed(Empty), RawRecord(VAR_ADDED, Other, KRX_SETUP_VARIABLE_GUID, Record(0xEE)));
    Update(Store, SETUP, KRX_SETUP_VARIABLE_GUID, Record(1));
    const OVMF_VARIABLE_RECORD *Found =
        krx::FindOvmfVariable(Store, SETUP, KRX_SETUP_VARIABLE_GUID);
    ASSERT_EQ(Found, &Store.Records[1]) << Other.size();
    EXPECT_EQ(krx::OvmfVariableData(Store, *Found), Record(1));

    Update(Store, SETUP, KRX_SETUP_VARIABLE_GUID, Record(2));
    ASSERT_EQ(Store.Records.size(), 3u);
    EXPECT_EQ(Store.Records[0].State, VAR_ADDED) << "the other variable was retired";
    EXPECT_EQ(Store.Records[0].Name, Other);
    EXPECT_EQ(krx::OvmfVariableData(Store, Store.Records[0]), Record(0xEE));
    EXPECT_EQ(Store.Records[1].State, VAR_ADDED & VAR_IN_DELETED_TRANSITION & VAR_DELETED);
    EXPECT_EQ(
        krx::OvmfVariableData(Store, *krx::FindOvmfVariable(Store, SETUP, KRX_SETUP_VARIABLE_GUID)),
        Record(2));
  }
}

// Headers as real power cuts left them in OVMF's store (QEMU killed while the firmware wrote a
// variable), and one the firmware was booted on. The firmware sizes a header by its fields only
// once its state, attributes and sizes are all programmed; otherwise it steps over the bare
// header and appends after it. Booting OVMF on each showed where its next record went.
TEST_F(OvmfVarStoreTest, HeadersCutWhileWrittenAreWalkedAsTheFirmwareWalksThem) {
  const std::string Guid = "00000000000000000000000000000000";
  struct CUT {
    const char *Name;
    std::string Header;  // the 60 bytes of the header, as hex
    size_t Step;         // where the firmware's next record went, from the header
  };
  // Each row is 120 hex digits: 8 bytes up to the attributes, 28 up to the sizes, 8 of sizes and
  // 16 of GUID. The last row has every field programmed, so its step is 60 + 8 + 4 = 72 even
  // though name and data are still erased; the others step over the 60 bytes alone.
  const CUT Cuts[] = {
      {"StartId only", "aa55" + std::string(116, 'f'), 60},
      {"state erased, name size half written",
       "aa55ff0007000000" + std::string(56, '0') + "0800ffffffffffff" + std::string(32, 'f'), 60},
      {"state erased, sizes written",
       "aa55ff0007000000" + std::string(56, '0') + "1600000064000000" + Guid, 60},
      {"header valid, data size unwritten",
       "aa557f0007000000" + std::string(56, '0') + "16000000ffffffff" + Guid, 60},
      {"header valid, attributes unwritten",
       "aa557f00ffffffff" + std::string(56, '0') + "1600000064000000" + Guid, 60},
      {"header valid, name and data not yet written",
       "aa557f0007000000" + std::string(56, '0') + "0800000004000000" +
           "114070eb0214d3118e7700a0c969723b",
       72},
  };
  OVMF_VARIABLE_STORE Before = Parsed(Empty);
  Update(Before, u"Other", OTHER_GUID, {9, 9, 9});
  Update(Before, SETUP, KRX_SETUP_VARIABLE_GUID, Record(1));
  for (const CUT &Cut : Cuts) {
    std::vector<uint8_t> Header = FromHex(Cut.Header);
    ASSERT_EQ(Header.size(), 60u) << Cut.Name;
    OVMF_VARIABLE_STORE Store = Appended(Before, Header);
    size_t CutAt = Before.FreeBegin;
    EXPECT_EQ(Store.FreeBegin, CutAt + Cut.Step) << Cut.Name;
    const OVMF_VARIABLE_RECORD *Found =
        krx::FindOvmfVariable(Store, SETUP, KRX_SETUP_VARIABLE_GUID);
    ASSERT_NE(Found, nullptr) << Cut.Name;
    EXPECT_EQ(krx::OvmfVariableData(Store, *Found), Record(1)) << Cut.Name;

    // After the firmware's own next write: the old copy retired, the new one behind the header.
    OVMF_VARIABLE_STORE Written = Store;
    Update(Written, SETUP, KRX_SETUP_VARIABLE_GUID, Record(2));
    ASSERT_EQ(Written.Records.back().Offset, CutAt + Cut.Step) << Cut.Name;
    EXPECT_EQ(krx::OvmfVariableData(
                  Written, *krx::FindOvmfVariable(Written, SETUP, KRX_SETUP_VARIABLE_GUID)),
              Record(2))
        << Cut.Name;
    // The cut header must stay as it was: the update neither reuses nor erases its bytes.
    EXPECT_TRUE(std::equal(Header.begin(), Header.end(),
                           Written.Image.begin() + static_cast<std::ptrdiff_t>(CutAt)))
        << Cut.Name;
    EXPECT_EQ(krx::OvmfVariableData(Written, *krx::FindOvmfVariable(Written, u"Other", OTHER_GUID)),
              (std::vector<uint8_t>{9, 9, 9}));
  }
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
      // The last word of the header counts as much as the first.
      {"checksum", [&](auto &I) { I[Store - 1] ^= 1; }},
      {"lengths do not fit", [](auto &I) { I.resize(I.size() / 2); }},
      {"lengths do not fit",
       [](auto &I) {
         Change<EFI_FIRMWARE_VOLUME_HEADER>(I, 0, [&](auto &V) { V.FvLength = I.size() + 1; });
         Rechecksum(I);
       }},
      {"erases to zeros",
       [](auto &I) {
         Change<EFI_FIRMWARE_VOLUME_HEADER>(I, 0, [](auto &V) { V.Attributes &= ~0x800u; });
         Rechecksum(I);
       }},
      {"the variable store's size does not fit",
       [&](auto &I) {
         Change<VARIABLE_STORE_HEADER>(
             I, Store, [&](auto &H) { H.Size = static_cast<UINT32>(I.size() - Store + 1); });
       }},
      // A record one byte longer than the room left in the store.
      {"reaches past the variable store",
       [&](auto &I) {
         const size_t End = Parsed(I).StoreEnd;
         std::vector<uint8_t> Bytes = RawRecord(VAR_ADDED, u"A", OTHER_GUID, {});
         Change<AUTHENTICATED_VARIABLE_HEADER>(Bytes, 0, [&](auto &H) {
           H.DataSize = static_cast<UINT32>(End - FirstRecord - sizeof(H) - H.NameSize + 1);
         });
         std::copy(Bytes.begin(), Bytes.end(), I.begin() + FirstRecord);
       }},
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
      {"has a name of odd size 5",
       [&](auto &I) {
         std::vector<uint8_t> Bytes = RawRecord(VAR_ADDED, u"Odd", OTHER_GUID, {1});
         Bytes[offsetof(AUTHENTICATED_VARIABLE_HEADER, NameSize)] = 5;
         std::copy(Bytes.begin(), Bytes.end(), I.begin() + FirstRecord);
       }},
      // Behind KRX_SETUP, a damaged header hides the boot entries after it.
      {"programmed bytes in its free space after offset",
       [&](auto &I) {
         OVMF_VARIABLE_STORE Written = Parsed(I);
         Update(Written, SETUP, KRX_SETUP_VARIABLE_GUID, Record(1));
         Update(Written, u"Boot0000", OTHER_GUID, {1, 2, 3, 4});
         Update(Written, u"Boot0001", OTHER_GUID, {5, 6, 7, 8});
         I = Written.Image;
         I[Written.Records[1].Offset] = 0xA5;
       }},
      {"programmed bytes in its free space after offset", [&](auto &I) { I[I.size() / 4] = 0; }},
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
