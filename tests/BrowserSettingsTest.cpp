// Reading and writing the browser's uncommitted copy of the settings store through
// BrowserCallback and the routing conversions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "harness/DriverStart.h"
#include "platform/Globals.h"
#include "platform/Pool.h"
#include "settings/SetupData.h"
#include "setup/BrowserSettings.h"
#include "setup/ConfigHeader.h"
#include "sim/ConfigRouting.h"
#include "sim/FormBrowser.h"
#include "sim/Sim.h"

namespace {

// Routing is on every board this builds; FormBrowser2 is optional, so a fixture can also test how
// the driver copes when no browser can be located.
sim::BOARD BrowserBoard(bool WithBrowser) {
  sim::BOARD B;
  B.Name = "browser";
  B.Protocols = {"HiiConfigRouting"};
  if (WithBrowser) {
    B.Protocols.insert("FormBrowser2");
  }
  return B;
}

std::vector<uint8_t> PatternRecord(uint8_t Seed) {
  std::vector<uint8_t> Bytes(KRX_SETUP_DATA_SIZE);
  for (size_t I = 0; I < Bytes.size(); I++) {
    Bytes[I] = static_cast<uint8_t>(I * 7 + Seed);
  }
  return Bytes;
}

// Copies the bytes instead of casting, so the caller gets a record of its own to modify. Bytes
// must hold at least sizeof(Record) bytes, as PatternRecord's result does.
KRX_SETUP_DATA RecordOf(const std::vector<uint8_t> &Bytes) {
  KRX_SETUP_DATA Record;
  std::memcpy(&Record, Bytes.data(), sizeof(Record));
  return Record;
}

std::vector<uint8_t> BytesOf(const KRX_SETUP_DATA &Record) {
  const auto *Bytes = reinterpret_cast<const uint8_t *>(&Record);
  return std::vector<uint8_t>(Bytes, Bytes + sizeof(Record));
}

class BrowserSettings : public ::testing::Test {
 protected:
  // The default argument lets gtest build the fixture without arguments; the derived fixture
  // passes false to leave the browser out.
  explicit BrowserSettings(bool WithBrowser = true) : P(BrowserBoard(WithBrowser)) {
    sim::BindDriver(P);
    gHiiConfigRouting = P.FindModule<sim::CONFIG_ROUTING>()->Protocol();
    Browser = P.FindModule<sim::FORM_BROWSER>();
  }

  // Ranges selects what the browser reports: nullopt stands for the whole store, a list for those
  // offset and width pairs, and an empty list for nothing at all.
  void OpenStore(std::vector<uint8_t> Contents,
                 std::optional<std::vector<sim::BLOCK_RANGE>> Ranges = std::nullopt) {
    Browser->OpenStore(KRX_SETUP_VARIABLE_GUID, KRX_SETUP_VARIABLE_NAME,
                       sim::MakeConfigHdr(KRX_SETUP_VARIABLE_GUID, KRX_SETUP_VARIABLE_NAME,
                                          {0x7F, 0xFF, 0x04, 0x00}),
                       std::move(Contents), std::move(Ranges));
  }

  sim::PLATFORM P;
  // Tests on the board without FormBrowser2 must not call OpenStore, which goes through this
  // pointer.
  sim::FORM_BROWSER *Browser = nullptr;
};

TEST_F(BrowserSettings, ReadTakesTheWholeCopy) {
  OpenStore(PatternRecord(3));
  KRX_SETUP_DATA Record;
  std::memset(&Record, 0, sizeof(Record));
  ASSERT_TRUE(ReadBrowserSettings(&Record));
  EXPECT_EQ(BytesOf(Record), PatternRecord(3));
  // A size probe, then the fetch with the size the browser asked for.
  EXPECT_EQ(P.Count("BrowserCallback"), 2u);
  EXPECT_EQ(P.PoolBlocksOutstanding(), 0u);
}

TEST_F(BrowserSettings, ReadOfQuestionRangesKeepsTheOtherBytes) {
  OpenStore(PatternRecord(3), std::vector<sim::BLOCK_RANGE>{{74, 1}, {97, 2}, {335, 4}});
  std::vector<uint8_t> Before = PatternRecord(100);
  KRX_SETUP_DATA Record = RecordOf(Before);
  ASSERT_TRUE(ReadBrowserSettings(&Record));
  std::vector<uint8_t> Expected = Before;
  const std::vector<uint8_t> Copy = PatternRecord(3);
  // The ranges above written out byte by byte: {97, 2} covers 97 and 98, {335, 4} covers 335 to
  // 338. Everything else must keep the value the caller's record had before the read.
  for (size_t Offset : {74, 97, 98, 335, 336, 337, 338}) {
    Expected[Offset] = Copy[Offset];
  }
  EXPECT_EQ(BytesOf(Record), Expected);
}

TEST_F(BrowserSettings, WriteHandsTheBrowserTheWholeRecord) {
  OpenStore(std::vector<uint8_t>(KRX_SETUP_DATA_SIZE, 0));
  KRX_SETUP_DATA Record = RecordOf(PatternRecord(9));
  ASSERT_TRUE(WriteBrowserSettings(&Record));
  EXPECT_EQ(Browser->EditBuffer(), PatternRecord(9));
  ASSERT_EQ(Browser->Taken().size(), 1u);
  const std::u16string &Body = Browser->Taken()[0];
  // The width is in hex: 0x3FC is 1020 bytes, the whole record. Two digits per byte make 2040
  // characters after the prefix, and the body carries no routing header in front of OFFSET.
  const std::u16string Prefix = u"OFFSET=0&WIDTH=00000000000003FC&VALUE=";
  EXPECT_EQ(Body.substr(0, Prefix.size()), Prefix);
  EXPECT_EQ(Body.size(), Prefix.size() + 2 * KRX_SETUP_DATA_SIZE);
  EXPECT_EQ(P.PoolBlocksOutstanding(), 0u);
}

TEST_F(BrowserSettings, RoundTripThroughTheBrowser) {
  OpenStore(std::vector<uint8_t>(KRX_SETUP_DATA_SIZE, 0));
  KRX_SETUP_DATA Written = RecordOf(PatternRecord(41));
  ASSERT_TRUE(WriteBrowserSettings(&Written));
  KRX_SETUP_DATA Read;
  std::memset(&Read, 0, sizeof(Read));
  ASSERT_TRUE(ReadBrowserSettings(&Read));
  EXPECT_EQ(BytesOf(Read), PatternRecord(41));
}

// A browser with nothing to report answers the size probe with success; the response is then
// the placeholder header and "&" alone, which is no valid ConfigResp.
TEST_F(BrowserSettings, ReadWithNoResultsReportsTheConversion) {
  OpenStore(PatternRecord(3), std::vector<sim::BLOCK_RANGE>{});
  KRX_SETUP_DATA Record = RecordOf(PatternRecord(5));
  EXPECT_FALSE(ReadBrowserSettings(&Record));
  // The probe's success ends the exchange, so no fetch follows; the conversion is still tried and
  // is what fails, leaving the caller's record as it was.
  EXPECT_EQ(P.Count("BrowserCallback"), 1u);
  EXPECT_EQ(P.Count("ConfigToBlock"), 1u);
  EXPECT_EQ(BytesOf(Record), PatternRecord(5));
  EXPECT_EQ(P.PoolBlocksOutstanding(), 0u);
}

TEST_F(BrowserSettings, NoOpenFormSet) {
  KRX_SETUP_DATA Record = RecordOf(PatternRecord(5));
  EXPECT_FALSE(ReadBrowserSettings(&Record));
  EXPECT_FALSE(WriteBrowserSettings(&Record));
  EXPECT_EQ(P.PoolBlocksOutstanding(), 0u);
}

// Call counts from 1 and picks which call of Service fails. The two flags are the results expected
// from a read and from a write under that same fault.
struct FAILURE_CASE {
  const char *Name;
  const char *Service;
  size_t Call;
  bool ReadSucceeds;
  bool WriteSucceeds;
};

// A true marks a fault that path does not depend on. A read needs two browser calls, two pool
// blocks and ConfigToBlock; a write gets by with one browser call, one block and BlockToConfig, so
// a fault on a second call leaves it successful.
const FAILURE_CASE FAILURE_CASES[] = {
    {"ProbeFails", "BrowserCallback", 1, false, false},
    {"FetchFails", "BrowserCallback", 2, false, true},
    {"ConfigToBlockFails", "ConfigToBlock", 1, false, true},
    {"BlockToConfigFails", "BlockToConfig", 1, true, false},
    {"FirstPoolFails", "AllocatePool", 1, false, false},
    {"SecondPoolFails", "AllocatePool", 2, false, true},
};

class BrowserSettingsFailure : public BrowserSettings,
                               public ::testing::WithParamInterface<FAILURE_CASE> {};

TEST_P(BrowserSettingsFailure, ReportsFalseAndReleasesEverything) {
  OpenStore(PatternRecord(3));
  KRX_SETUP_DATA Record = RecordOf(PatternRecord(5));
  P.FailService(GetParam().Service, GetParam().Call, EFI_DEVICE_ERROR);
  EXPECT_EQ(ReadBrowserSettings(&Record), GetParam().ReadSucceeds);
  // The read has used up calls, and perhaps the fault too. Both are cleared and the fault is set
  // again, so that Call refers to the write's own calls.
  P.ClearFaults();
  P.ClearJournal();
  P.FailService(GetParam().Service, GetParam().Call, EFI_DEVICE_ERROR);
  EXPECT_EQ(WriteBrowserSettings(&Record), GetParam().WriteSucceeds);
  EXPECT_EQ(P.PoolBlocksOutstanding(), 0u);
}

// The case names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Faults, BrowserSettingsFailure, ::testing::ValuesIn(FAILURE_CASES),
                         [](const auto &Info) { return std::string(Info.param.Name); });

class BrowserSettingsWithoutBrowser : public BrowserSettings {
 protected:
  BrowserSettingsWithoutBrowser() : BrowserSettings(false) {}
};

TEST_F(BrowserSettingsWithoutBrowser, FailsAndLooksAgainEachTime) {
  KRX_SETUP_DATA Record = RecordOf(PatternRecord(5));
  EXPECT_FALSE(ReadBrowserSettings(&Record));
  EXPECT_FALSE(WriteBrowserSettings(&Record));
  // One lookup for the read and one for the write: a failed lookup is not remembered, so a browser
  // installed later can still be found.
  EXPECT_EQ(P.Count("LocateProtocol", "FormBrowser2"), 2u);
}

TEST_F(BrowserSettings, BrowserIsLocatedOnce) {
  OpenStore(PatternRecord(3));
  KRX_SETUP_DATA Record = RecordOf(PatternRecord(5));
  ASSERT_TRUE(ReadBrowserSettings(&Record));
  ASSERT_TRUE(WriteBrowserSettings(&Record));
  EXPECT_EQ(P.Count("LocateProtocol", "FormBrowser2"), 1u);
}

// A browser that fills exactly the size it reported, without a terminator: the results the
// driver sees end there.
struct UNTERMINATED_BROWSER {
  EFI_FORM_BROWSER2_PROTOCOL Protocol{};
  static constexpr std::u16string_view BODY = u"OFFSET=0&WIDTH=1&VALUE=7f";

  static EFI_STATUS EFIAPI Callback(IN CONST EFI_FORM_BROWSER2_PROTOCOL *, IN OUT UINTN *Size,
                                    IN OUT EFI_STRING Results, IN BOOLEAN Retrieve,
                                    IN CONST EFI_GUID *, IN CONST CHAR16 *) {
    if (!Retrieve) {
      return EFI_SUCCESS;
    }
    // Counted in bytes and without a terminator: 25 characters give 50. The simulated browser, in
    // contrast, includes the terminator in the size it reports.
    UINTN Needed = BODY.size() * sizeof(CHAR16);
    if (*Size < Needed) {
      *Size = Needed;
      return EFI_BUFFER_TOO_SMALL;
    }
    std::copy(BODY.begin(), BODY.end(), Results);
    return EFI_SUCCESS;
  }
};

TEST_F(BrowserSettingsWithoutBrowser, ResultsWithoutTerminatorStayInTheBuffer) {
  UNTERMINATED_BROWSER Fake;
  Fake.Protocol.BrowserCallback = UNTERMINATED_BROWSER::Callback;
  P.InstallProtocol(EFI_FORM_BROWSER2_PROTOCOL_GUID, &Fake.Protocol);
  // A null argument asks for the browser's results. They come back in a pool block that the caller
  // has to free.
  CHAR16 *Results = ExchangeBrowserResults(nullptr);
  ASSERT_NE(Results, nullptr);
  // Building the string stops at the first zero character, so this holds only if a zero follows
  // the 25 characters the fake wrote.
  EXPECT_EQ(std::u16string(Results), UNTERMINATED_BROWSER::BODY);
  FreePool(Results);
  // The driver keeps the protocol pointer it located, and Fake is a local of this test, so the
  // pointer is dropped before it dangles.
  gFormBrowser2 = nullptr;
}

TEST_F(BrowserSettings, ExchangeSetModeReturnsTheGivenString) {
  OpenStore(std::vector<uint8_t>(KRX_SETUP_DATA_SIZE, 0));
  std::u16string Body = u"OFFSET=4a&WIDTH=1&VALUE=10";
  // With a string given, the same pointer comes back as the sign of success, so there is no new
  // block to free. Null means the browser refused it, as it does below for a body without VALUE.
  EXPECT_EQ(ExchangeBrowserResults(Body.data()), Body.data());
  EXPECT_EQ(Browser->EditBuffer()[0x4a], 0x10);
  std::u16string Bad = u"OFFSET=4a&WIDTH=1";
  EXPECT_EQ(ExchangeBrowserResults(Bad.data()), nullptr);
}

// The browser side of BrowserCallback on its own.
TEST_F(BrowserSettings, BrowserCallbackSizesAndSelectsTheStore) {
  OpenStore(PatternRecord(0), std::vector<sim::BLOCK_RANGE>{{0, 2}});
  EFI_FORM_BROWSER2_PROTOCOL *Protocol = Browser->Protocol();
  CHAR16 Buffer[64] = {};
  UINTN Size = 0;
  EXPECT_EQ(Protocol->BrowserCallback(Protocol, &Size, Buffer, TRUE, &KRX_SETUP_VARIABLE_GUID,
                                      KRX_SETUP_VARIABLE_NAME),
            EFI_BUFFER_TOO_SMALL);
  // Bytes 0 and 1 of the pattern are 00 and 07. VALUE is written as a number with the low byte
  // last, hence 0700. The 27 characters and the terminator need 56 bytes, which fits in Buffer.
  const std::u16string Body = u"OFFSET=0&WIDTH=2&VALUE=0700";
  EXPECT_EQ(Size, (Body.size() + 1) * sizeof(CHAR16));
  EXPECT_EQ(Protocol->BrowserCallback(Protocol, &Size, Buffer, TRUE, nullptr, nullptr),
            EFI_SUCCESS);
  EXPECT_EQ(std::u16string(Buffer), Body);

  // A null GUID or name matches the open store, as the call above shows, but one that is given has
  // to match: a single flipped bit, or another name beside a null GUID, gives EFI_NOT_FOUND.
  EFI_GUID Other = KRX_SETUP_VARIABLE_GUID;
  Other.Data1 ^= 1;
  Size = sizeof(Buffer);
  EXPECT_EQ(Protocol->BrowserCallback(Protocol, &Size, Buffer, TRUE, &Other, nullptr),
            EFI_NOT_FOUND);
  EXPECT_EQ(Protocol->BrowserCallback(Protocol, &Size, Buffer, TRUE, nullptr, u"Setup"),
            EFI_NOT_FOUND);
  EXPECT_EQ(Protocol->BrowserCallback(Protocol, nullptr, Buffer, TRUE, nullptr, nullptr),
            EFI_INVALID_PARAMETER);
}

}  // namespace
