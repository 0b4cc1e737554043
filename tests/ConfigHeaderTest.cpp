// The settings store's ConfigHdr: building it, matching incoming strings against it, the
// whole-record request, and the device path rules behind the PATH value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/VendorDevicePath.h"
#include "harness/DriverStart.h"
#include "platform/Pool.h"
#include "settings/SetupData.h"
#include "setup/ConfigHeader.h"
#include "sim/Sim.h"
#include "uefi/DevicePathLength.h"
#include "uefi/Hii.h"

namespace {

// The GUID's 16 bytes in memory order, two lower-case digits each. The first field, 0x5ED15DC0, is
// stored little-endian and so starts the value as c05dd15e.
const std::u16string STORE_GUID_VALUE = u"c05dd15eefed614191516014c4cc630c";
// Each UTF-16 unit of the name becomes four digits with the high byte first, so K (0x004B) gives
// 004b. Nine units make 36 digits.
const std::u16string STORE_NAME_VALUE = u"004b00520058005f00530045005400550050";
// 48 digits for 24 bytes: a vendor node of 0x14 = 20 bytes, then the 4-byte end node 7fff0400.
const std::u16string DRIVER_PATH_VALUE = u"0104140031c69ae3ed485e44904255b34f4058437fff0400";
const std::u16string DRIVER_HEADER =
    u"GUID=" + STORE_GUID_VALUE + u"&NAME=" + STORE_NAME_VALUE + u"&PATH=" + DRIVER_PATH_VALUE;

class ConfigHeader : public ::testing::Test {
 protected:
  // The driver functions under test take no platform argument, so BindDriver has to run before a
  // test body calls them.
  ConfigHeader() : P(sim::BOARD{}) { sim::BindDriver(P); }

  // Takes a string the driver allocated and releases it.
  std::u16string Take(CHAR16 *String) {
    // EXPECT does not stop the function, so null is tested again below. The substitute text then
    // makes the caller's comparison fail instead of reading through a null pointer.
    EXPECT_NE(String, nullptr);
    if (String == nullptr) {
      return u"<null>";
    }
    // The copy has to come before FreePool, because String's memory may not be read afterwards.
    std::u16string Copy(String);
    FreePool(String);
    return Copy;
  }

  EFI_HANDLE HandleWithPath(const void *Path) {
    return P.InstallProtocol(EFI_DEVICE_PATH_PROTOCOL_GUID, const_cast<void *>(Path));
  }

  sim::PLATFORM P;
};

// The length is 5 + 32 for GUID, 6 + 36 for NAME and 6 + 48 for PATH, 133 units in all. The
// terminator makes it 134.
TEST_F(ConfigHeader, DriverHandleHeaderIs133UnitsInA134UnitBuffer) {
  EFI_HANDLE Driver = HandleWithPath(&KRX_DEVICE_PATH);
  size_t BlocksBefore = P.PoolBlocksOutstanding();
  CHAR16 *Header = BuildSettingsConfigHdr(&KRX_SETUP_VARIABLE_GUID, Driver);
  ASSERT_NE(Header, nullptr);
  // This counts the bytes of the whole pool, so it also shows that the header is the one block
  // left behind. It must be read before Take releases it.
  EXPECT_EQ(P.PoolBytesOutstanding(), 134u * sizeof(CHAR16));
  std::u16string Text = Take(Header);
  EXPECT_EQ(Text.size(), 133u);
  EXPECT_EQ(Text, DRIVER_HEADER);
  EXPECT_EQ(P.PoolBlocksOutstanding(), BlocksBefore);
}

TEST_F(ConfigHeader, WithoutGuidOrHandleTheValuesAreEmpty) {
  EXPECT_EQ(Take(BuildSettingsConfigHdr(nullptr, nullptr)),
            u"GUID=&NAME=" + STORE_NAME_VALUE + u"&PATH=");
  EXPECT_EQ(Take(BuildSettingsConfigHdr(&KRX_SETUP_VARIABLE_GUID, nullptr)),
            u"GUID=" + STORE_GUID_VALUE + u"&NAME=" + STORE_NAME_VALUE + u"&PATH=");
}

TEST_F(ConfigHeader, HandleWithoutDevicePathGivesNothing) {
  // The platform's address only serves as a non-null interface pointer. What matters is that this
  // handle exists but carries no device path, which gives null, while a null handle gives a header
  // with an empty PATH.
  EFI_HANDLE Other = P.InstallProtocol(EFI_HII_CONFIG_ACCESS_PROTOCOL_GUID, &P);
  EXPECT_EQ(BuildSettingsConfigHdr(&KRX_SETUP_VARIABLE_GUID, Other), nullptr);
  EXPECT_EQ(P.PoolBlocksOutstanding(), 0u);
}

TEST_F(ConfigHeader, InvalidDevicePathGivesAnEmptyPath) {
  // A vendor node whose length (3) is below a node header.
  static const UINT8 BAD_PATH[] = {0x01, 0x04, 0x03, 0x00, 0x7F, 0xFF, 0x04, 0x00};
  EFI_HANDLE Driver = HandleWithPath(BAD_PATH);
  // A malformed path does not fail the build as a missing one does: the header is still returned,
  // with nothing after PATH=.
  EXPECT_EQ(Take(BuildSettingsConfigHdr(&KRX_SETUP_VARIABLE_GUID, Driver)),
            u"GUID=" + STORE_GUID_VALUE + u"&NAME=" + STORE_NAME_VALUE + u"&PATH=");
}

TEST_F(ConfigHeader, PoolShortageGivesNothing) {
  P.FailService("AllocatePool", 1, EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(BuildSettingsConfigHdr(&KRX_SETUP_VARIABLE_GUID, nullptr), nullptr);
}

TEST_F(ConfigHeader, WholeRecordRequest) {
  CHAR16 *Request = BuildWholeRecordRequest(DRIVER_HEADER.c_str(), KRX_SETUP_DATA_SIZE);
  ASSERT_NE(Request, nullptr);
  EXPECT_EQ(P.PoolBytesOutstanding(), (133u + 33u) * sizeof(CHAR16));
  EXPECT_EQ(Take(Request), DRIVER_HEADER + u"&OFFSET=0&WIDTH=00000000000003FC");
  EXPECT_EQ(Take(BuildWholeRecordRequest(PlaceholderConfigHdr, 0x238)),
            std::u16string(PlaceholderConfigHdr) + u"&OFFSET=0&WIDTH=0000000000000238");
}

struct MATCH_CASE {
  const char *Name;
  std::u16string Configuration;
  bool Matches;
};

// These constants feed the table below and are built at run time. Initialization within a file
// follows the order of definition, so they must stay above it.
const std::u16string GUID_PART = u"GUID=" + STORE_GUID_VALUE;
const std::u16string NAME_PART = u"&NAME=" + STORE_NAME_VALUE;

const MATCH_CASE MATCH_CASES[] = {
    {"DriverHeader", DRIVER_HEADER, true},
    {"AnyPath", GUID_PART + NAME_PART + u"&PATH=00", true},
    {"EmptyPath", GUID_PART + NAME_PART + u"&PATH=", true},
    {"WithBlockElements", DRIVER_HEADER + u"&OFFSET=0&WIDTH=0004&VALUE=00000001", true},
    {"UpperCaseGuid", u"GUID=C05DD15EEFED614191516014C4CC630C" + NAME_PART + u"&PATH=00", false},
    {"UpperCaseName", GUID_PART + u"&NAME=004B00520058005F00530045005400550050&PATH=00", false},
    {"NoPath", GUID_PART + NAME_PART, false},
    {"ShortGuid", u"GUID=c05dd15eefed614191516014c4cc63" + NAME_PART + u"&PATH=00", false},
    {"LongGuid", GUID_PART + u"00" + NAME_PART + u"&PATH=00", false},
    {"OtherName", GUID_PART + u"&NAME=004b00520058005f0053004500540055&PATH=00", false},
    {"OtherGuid", u"GUID=00000000000000000000000000000000" + NAME_PART + u"&PATH=00", false},
    {"NoGuidMarker", NAME_PART.substr(1) + u"&PATH=00", false},
    {"Empty", u"", false},
    {"OnlyTheFirstHeaderCounts",
     u"GUID=00000000000000000000000000000000" + NAME_PART + u"&PATH=00&" + DRIVER_HEADER, false},
};

class ConfigHeaderMatch : public ConfigHeader, public ::testing::WithParamInterface<MATCH_CASE> {};

// The matching cases share the exact 85 units from GUID= through &PATH=, and what follows is free.
// The comparison is case-sensitive and anchored at the start, so a good header further on does not
// help. OtherName is the stored name without its last unit, which shows that a shortened name is
// refused.
TEST_P(ConfigHeaderMatch, AgainstTheStoreGuid) {
  EXPECT_EQ(MatchesSettingsConfigHdr(GetParam().Configuration.c_str(), &KRX_SETUP_VARIABLE_GUID),
            GetParam().Matches);
  // Matching builds a reference header in pool memory, which has to be released whether or not the
  // strings agree.
  EXPECT_EQ(P.PoolBlocksOutstanding(), 0u);
}

// The case name becomes part of the test name, so it must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Strings, ConfigHeaderMatch, ::testing::ValuesIn(MATCH_CASES),
                         [](const auto &Info) { return std::string(Info.param.Name); });

TEST_F(ConfigHeader, MatchWithoutGuidComparesTheNameOnly) {
  // The builder writes no digits for a null GUID, yet 32 zeros match here: the GUID value is left
  // out of the comparison, not compared with an empty one.
  std::u16string Other = u"GUID=00000000000000000000000000000000" + NAME_PART + u"&PATH=00";
  EXPECT_TRUE(MatchesSettingsConfigHdr(Other.c_str(), nullptr));
  EXPECT_FALSE(MatchesSettingsConfigHdr(u"GUID=&NAME=0041&PATH=", nullptr));
}

TEST_F(ConfigHeader, MatchFailsWhenTheReferenceCannotBeBuilt) {
  P.FailService("AllocatePool", 1, EFI_OUT_OF_RESOURCES);
  EXPECT_FALSE(MatchesSettingsConfigHdr(DRIVER_HEADER.c_str(), &KRX_SETUP_VARIABLE_GUID));
  // This call fails for another reason than the one above: there is no configuration string to
  // match.
  EXPECT_FALSE(MatchesSettingsConfigHdr(nullptr, &KRX_SETUP_VARIABLE_GUID));
}

struct PATH_CASE {
  const char *Name;
  std::vector<UINT8> Bytes;
  // The total in bytes including the end node, or 0 when the path is rejected.
  UINTN Length;
};

const PATH_CASE PATH_CASES[] = {
    {"EndOnly", {0x7F, 0xFF, 0x04, 0x00}, 4},
    {"VendorNode",
     {0x01, 0x04, 0x14, 0x00, 0x31, 0xC6, 0x9A, 0xE3, 0xED, 0x48, 0x5E, 0x44,
      0x90, 0x42, 0x55, 0xB3, 0x4F, 0x40, 0x58, 0x43, 0x7F, 0xFF, 0x04, 0x00},
     24},
    {"EndOfInstanceIsAnOrdinaryNode", {0x7F, 0x01, 0x04, 0x00, 0x7F, 0xFF, 0x04, 0x00}, 8},
    {"EndNodeLongerThanFour", {0x7F, 0xFF, 0x05, 0x00, 0x00}, 0},
    {"EndNodeShorterThanFour", {0x7F, 0xFF, 0x03, 0x00}, 0},
    {"NodeBelowHeaderSize", {0x01, 0x04, 0x00, 0x00, 0x7F, 0xFF, 0x04, 0x00}, 0},
    {"FilePathTerminated",
     {0x04, 0x04, 0x08, 0x00, u'A', 0x00, 0x00, 0x00, 0x7F, 0xFF, 0x04, 0x00},
     12},
    {"FilePathNotTerminated",
     {0x04, 0x04, 0x08, 0x00, u'A', 0x00, u'B', 0x00, 0x7F, 0xFF, 0x04, 0x00},
     0},
    {"FilePathWithoutRoomForATerminator", {0x04, 0x04, 0x04, 0x00, 0x7F, 0xFF, 0x04, 0x00}, 0},
    {"OtherMediaNodesNeedNoTerminator",
     {0x04, 0x01, 0x06, 0x00, 0x01, 0x02, 0x7F, 0xFF, 0x04, 0x00},
     10},
};

class DevicePathLength : public ::testing::TestWithParam<PATH_CASE> {};

// Only a pointer is passed, so the walk must find its end from the node lengths, stored low byte
// first at offset 2. VendorNode gives 20 + 4 = 24. A length below the 4-byte header is refused; a
// length of 0 would never move the walk forward. A file path node (type 4, subtype 4) must also
// end in a zero unit.
TEST_P(DevicePathLength, OfPath) {
  std::vector<UINT8> Bytes = GetParam().Bytes;
  EXPECT_EQ(DevicePathByteLength(reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL *>(Bytes.data())),
            GetParam().Length);
}

INSTANTIATE_TEST_SUITE_P(Paths, DevicePathLength, ::testing::ValuesIn(PATH_CASES),
                         [](const auto &Info) { return std::string(Info.param.Name); });

// Kept out of the table because a byte vector cannot stand for a null pointer.
TEST(DevicePathLengthNull, IsZero) {
  EXPECT_EQ(DevicePathByteLength(nullptr), 0u);
}

}  // namespace
