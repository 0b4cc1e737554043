// The configuration-access handlers against the simulated platform: the three request
// shapes of ExtractConfig with their Progress, stored values shorter and longer than the
// record, the save with its platform overlay, the ECO-mode rules and restore-defaults in the
// browser's copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "settings/Availability.h"
#include "settings/SetupDefaults.h"
#include "settings/SetupStore.h"
#include "setup/CallbackQuestions.h"
#include "setup/ConfigAccess.h"
#include "setup/CoreCountOptions.h"
#include "setup/PageCatalogue.h"
#include "sim/ConfigRouting.h"
#include "sim/FormBrowser.h"
#include "sim/Text.h"
#include "sim/TokenStore.h"
#include "tests/BootedDriver.h"
#include "tests/PowerCut.h"

namespace {

using drivertest::Board;
using drivertest::BOOTED_DRIVER;
using BYTES = std::vector<uint8_t>;

const std::u16string HEADER =
    u"GUID=c05dd15eefed614191516014c4cc630c&NAME=004b00520058005f00530045005400550050"
    u"&PATH=0104140031c69ae3ed485e44904255b34f4058437fff0400";
const std::u16string OTHER_STORE_HEADER =
    u"GUID=c05dd15eefed614191516014c4cc630d&NAME=004b00520058005f00530045005400550050"
    u"&PATH=0104140031c69ae3ed485e44904255b34f4058437fff0400";

const std::u16string WHOLE_RECORD = u"&OFFSET=0&WIDTH=00000000000003FC&VALUE=";

BYTES RecordBytes(const KRX_SETUP_DATA &Record) {
  const auto *Raw = reinterpret_cast<const uint8_t *>(&Record);
  return BYTES(Raw, Raw + sizeof Record);
}

// The bytes a ConfigResp carries, laid over a copy of Base.
BYTES Convert(const std::u16string &Response, BYTES Base) {
  const sim::CONFIG_TO_BLOCK_RESULT R =
      sim::ConvertConfigToBlock(Response, Base.data(), Base.size());
  EXPECT_EQ(R.Status, EFI_SUCCESS);
  return Base;
}

class Handlers : public ::testing::Test {
 protected:
  explicit Handlers(const char *BoardName = "f17m70") : D(BoardName) {
    EXPECT_EQ(D.Status, EFI_SUCCESS);
    EXPECT_NE(D.Private, nullptr);
    // The tests look at the handlers' token calls, not at the start's pass.
    Tokens().ClearEvents();
  }

  struct EXTRACTED {
    EFI_STATUS Status;
    EFI_STRING Progress;
    std::u16string Results;
  };
  // ExtractConfig; Request is passed as given (nullptr for none).
  EXTRACTED Extract(CHAR16 *Request) {
    EXTRACTED E{};
    E.Progress = reinterpret_cast<EFI_STRING>(0x1);
    EFI_STRING Results = nullptr;
    E.Status = D.Access->ExtractConfig(D.Access, Request, &E.Progress, &Results);
    if (Results != nullptr) {
      E.Results = Results;
      D.P->BootServices()->FreePool(Results);
    }
    return E;
  }
  std::u16string WholeRecordResponse() {
    EXTRACTED E = Extract(nullptr);
    EXPECT_EQ(E.Status, EFI_SUCCESS);
    return E.Results;
  }
  EFI_STATUS Route(std::u16string Configuration, EFI_STRING *Progress = nullptr) {
    EFI_STRING Local = nullptr;
    return D.Access->RouteConfig(D.Access, Configuration.data(),
                                 Progress != nullptr ? Progress : &Local);
  }

  sim::FORM_BROWSER &Browser() { return *D.P->FindModule<sim::FORM_BROWSER>(); }
  sim::TOKEN_STORE &Tokens() { return *D.P->FindModule<sim::TOKEN_STORE>(); }
  // The browser holds the stored record as its uncommitted copy, exchanged whole.
  void OpenBrowser() {
    Browser().OpenStore(KRX_SETUP_VARIABLE_GUID, u"KRX_SETUP", HEADER, RecordBytes(D.Stored()));
  }
  // The browser's copy as a record; a copy too short for one is a failure of this test, not
  // a read past the buffer.
  KRX_SETUP_DATA &Copy() {
    std::vector<uint8_t> &Buffer = Browser().EditBuffer();
    if (Buffer.size() < sizeof(KRX_SETUP_DATA)) {
      ADD_FAILURE() << "the browser's copy holds " << Buffer.size() << " bytes";
      Buffer.resize(sizeof(KRX_SETUP_DATA));
    }
    return *reinterpret_cast<KRX_SETUP_DATA *>(Buffer.data());
  }
  EFI_STATUS Call(EFI_BROWSER_ACTION Action, EFI_QUESTION_ID Question, UINT8 Value = 0,
                  UINT8 Type = EFI_IFR_TYPE_NUM_SIZE_8) {
    EFI_IFR_TYPE_VALUE V{};
    V.u8 = Value;
    EFI_BROWSER_ACTION_REQUEST Request = EFI_BROWSER_ACTION_REQUEST_NONE;
    return D.Access->Callback(D.Access, Action, Question, Type, &V, &Request);
  }

  BOOTED_DRIVER D;
};

// ---- ExtractConfig ----

TEST_F(Handlers, ExtractWithoutRequestConvertsTheWholeRecord) {
  const EXTRACTED E = Extract(nullptr);
  ASSERT_EQ(E.Status, EFI_SUCCESS);
  EXPECT_EQ(E.Progress, nullptr);
  const std::u16string Request = HEADER + WHOLE_RECORD;
  EXPECT_EQ(E.Results.substr(0, Request.size()), Request);
  EXPECT_EQ(Convert(E.Results, BYTES(KRX_SETUP_DATA_SIZE, 0xEE)), RecordBytes(D.Stored()));
  EXPECT_EQ(RecordBytes(D.Working()), RecordBytes(D.Stored()));
  EXPECT_EQ(D.P->PoolBlocksOutstanding(), 2u) << "the built request is released";
}

TEST_F(Handlers, ExtractWithABareHeaderConvertsTheWholeRecord) {
  std::u16string Request = HEADER;
  const EXTRACTED E = Extract(Request.data());
  ASSERT_EQ(E.Status, EFI_SUCCESS);
  EXPECT_EQ(E.Progress, Request.data() + Request.size());
  EXPECT_EQ(E.Results.substr(0, HEADER.size() + WHOLE_RECORD.size()), HEADER + WHOLE_RECORD);
  EXPECT_EQ(Convert(E.Results, BYTES(KRX_SETUP_DATA_SIZE, 0xEE)), RecordBytes(D.Stored()));
}

TEST_F(Handlers, ExtractPassesBlockRequestsOnUnchanged) {
  std::u16string One = HEADER + u"&OFFSET=48&WIDTH=1";
  const EXTRACTED E = Extract(One.data());
  ASSERT_EQ(E.Status, EFI_SUCCESS);
  EXPECT_EQ(E.Results, One + u"&VALUE=ff");  // MemOverclockDdr4 at 72 is Auto
  EXPECT_EQ(E.Progress, One.data() + One.size());

  // A failing element: Progress is where the conversion stopped.
  std::u16string Past = HEADER + u"&OFFSET=48&WIDTH=1&OFFSET=3fc&WIDTH=4";
  const EXTRACTED F = Extract(Past.data());
  EXPECT_EQ(F.Status, EFI_DEVICE_ERROR);
  EXPECT_EQ(F.Progress, Past.data() + HEADER.size() + 18);

  // No OFFSET, but more after the PATH: passed on as well; the conversion fails at "&Field".
  std::u16string Named = HEADER + u"&Field";
  const EXTRACTED G = Extract(Named.data());
  EXPECT_TRUE(EFI_ERROR(G.Status));
  EXPECT_EQ(G.Progress, Named.data() + HEADER.size());
}

// A failed conversion never reports the whole request as answered.
TEST_F(Handlers, AFailedExtractKeepsProgressShortOfTheEnd) {
  std::u16string Bare = HEADER;
  D.P->ClearJournal();
  D.P->FailService("BlockToConfig", 1, EFI_OUT_OF_RESOURCES);
  const EXTRACTED E = Extract(Bare.data());
  EXPECT_EQ(E.Status, EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(E.Progress, Bare.data()) << "the failure lies in the elements built behind it";
  D.P->ClearFaults();
  const EXTRACTED F = Extract(Bare.data());
  EXPECT_EQ(F.Status, EFI_SUCCESS);
  EXPECT_EQ(F.Progress, Bare.data() + Bare.size());
}

TEST_F(Handlers, ExtractRefusesOtherStoresAfterRefilling) {
  std::memset(D.Private->SetupBuffer, 0xA5, KRX_SETUP_DATA_SIZE);
  std::u16string Upper = HEADER;
  Upper[5] = u'C';  // "c05d..." written "C05d...": not the store's header
  for (std::u16string Request : {OTHER_STORE_HEADER, Upper, std::u16string(u"GUID=")}) {
    const EXTRACTED E = Extract(Request.data());
    EXPECT_EQ(E.Status, EFI_NOT_FOUND);
    EXPECT_EQ(E.Progress, Request.data());
    EXPECT_TRUE(E.Results.empty());
  }
  EXPECT_EQ(RecordBytes(D.Working()), RecordBytes(D.Stored()));
}

TEST_F(Handlers, ExtractRefusesNullArguments) {
  EFI_STRING Progress = nullptr;
  EFI_STRING Results = nullptr;
  EXPECT_EQ(D.Access->ExtractConfig(D.Access, nullptr, nullptr, &Results), EFI_INVALID_PARAMETER);
  EXPECT_EQ(D.Access->ExtractConfig(D.Access, nullptr, &Progress, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(D.Access->ExtractConfig(nullptr, nullptr, &Progress, &Results), EFI_INVALID_PARAMETER);
}

TEST_F(Handlers, AShortStoredValueGivesItsOwnWidth) {
  D.StoredVariable()->Data.resize(600);
  std::memset(D.Private->SetupBuffer, 0xA5, KRX_SETUP_DATA_SIZE);
  const std::u16string Width = u"&OFFSET=0&WIDTH=0000000000000258&VALUE=";
  const EXTRACTED E = Extract(nullptr);
  ASSERT_EQ(E.Status, EFI_SUCCESS);
  EXPECT_EQ(E.Results.substr(HEADER.size(), Width.size()), Width);
  std::u16string Bare = HEADER;
  const EXTRACTED F = Extract(Bare.data());
  ASSERT_EQ(F.Status, EFI_SUCCESS);
  EXPECT_EQ(F.Results.substr(HEADER.size(), Width.size()), Width);
  // The bytes after the stored ones stay as they were.
  EXPECT_EQ(D.Private->SetupBuffer[600], 0xA5);
  EXPECT_EQ(D.Private->SetupBuffer[1019], 0xA5);
}

TEST_F(Handlers, ALongStoredValueShowsItsFirst1020Bytes) {
  // A value longer than the record is the user's settings with a tail: the browser must see
  // them, not defaults that a save would store over them.
  D.Stored().MemTimingTclDdr4 = 20;
  D.Stored().MemOverclockDdr4 = 1;
  const BYTES First = RecordBytes(D.Stored());
  D.StoredVariable()->Data.resize(1500, 0x77);
  const EXTRACTED E = Extract(nullptr);
  ASSERT_EQ(E.Status, EFI_SUCCESS);
  EXPECT_EQ(E.Results.substr(HEADER.size(), WHOLE_RECORD.size()), WHOLE_RECORD);
  EXPECT_EQ(Convert(E.Results, BYTES(KRX_SETUP_DATA_SIZE, 0)), First);
  EXPECT_EQ(D.P->PoolBlocksOutstanding(), 2u) << "the staging buffer is released";
}

TEST_F(Handlers, AMissingVariableServesTheDefaults) {
  // The start derived its record from the defaults on this fresh board.
  const BYTES Derived = RecordBytes(D.Stored());
  D.P->Variables().Erase(KRX_SETUP_VARIABLE_NAME, KRX_SETUP_VARIABLE_GUID);
  const EXTRACTED E = Extract(nullptr);
  ASSERT_EQ(E.Status, EFI_SUCCESS);
  EXPECT_EQ(E.Results.substr(HEADER.size(), WHOLE_RECORD.size()), WHOLE_RECORD);
  EXPECT_EQ(Convert(E.Results, BYTES(KRX_SETUP_DATA_SIZE, 0)), Derived);
}

// Only a missing variable is served as the defaults. A stored value that cannot be read
// fails ExtractConfig with the read's status (EFI_VOLUME_CORRUPTED where a read misses the
// value that an earlier call found), with nothing converted: served as defaults, the
// browser's next save would lay them over the stored record.
TEST_F(Handlers, AStoredValueThatCannotBeReadFailsTheExtract) {
  const struct {
    const char *Name;
    size_t StoredSize;
    size_t Read;  // the GetVariable that fails ...
    EFI_STATUS Injected;
    EFI_STATUS Expected;
  } Cases[] = {
      {"record read", 1020, 1, EFI_DEVICE_ERROR, EFI_DEVICE_ERROR},
      {"longer value, probe", 1500, 2, EFI_DEVICE_ERROR, EFI_DEVICE_ERROR},
      {"longer value, read", 1500, 3, EFI_DEVICE_ERROR, EFI_DEVICE_ERROR},
      {"longer value gone at the probe", 1500, 2, EFI_NOT_FOUND, EFI_VOLUME_CORRUPTED},
      {"longer value gone at the read", 1500, 3, EFI_NOT_FOUND, EFI_VOLUME_CORRUPTED},
  };
  D.Stored().MemTimingTclDdr4 = 20;
  const BYTES Record = RecordBytes(D.Stored());
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Name);
    BYTES Value = Record;
    Value.resize(C.StoredSize, 0x77);
    D.StoredVariable()->Data = Value;
    std::memset(D.Private->SetupBuffer, 0xA5, KRX_SETUP_DATA_SIZE);
    for (bool Bare : {false, true}) {
      D.P->ClearFaults();
      D.P->ClearJournal();
      D.P->FailService("GetVariable", C.Read, C.Injected);
      std::u16string Request = HEADER;
      const EXTRACTED E = Extract(Bare ? Request.data() : nullptr);
      EXPECT_EQ(E.Status, C.Expected);
      EXPECT_TRUE(E.Results.empty());
      EXPECT_EQ(D.Private->SetupBuffer[offsetof(KRX_SETUP_DATA, MemTimingTclDdr4)], 0xA5)
          << "no defaults in the working copy";
    }
    EXPECT_EQ(D.StoredVariable()->Data, Value);
    EXPECT_EQ(D.P->BadFreeCount(), 0u);
    EXPECT_EQ(D.P->PoolBlocksOutstanding(), 2u);
  }
}

// ---- RouteConfig ----

// Keys of the PCD reads after the last write of KRX_SETUP, in order.
std::vector<std::string> PcdReadsAfterSave(const sim::PLATFORM &P) {
  std::vector<std::string> Keys;
  for (const sim::JOURNAL_ENTRY &E : P.Journal()) {
    if (E.Service == "SetVariable" && E.Key == "KRX_SETUP") {
      Keys.clear();
    } else if (E.Service.rfind("PcdGet", 0) == 0) {
      Keys.push_back(E.Service + " " + E.Key);
    }
  }
  return Keys;
}

TEST_F(Handlers, SaveStoresTheUsersValuesAndOverlaysTheWorkingCopy) {
  // Family 17h model 70h in package type 2: the VDDG tokens apply.
  D.P->MutableBoard().Pcd[204] = 950;
  D.P->MutableBoard().Pcd[227] = 0;
  D.Stored().DramLatencyEnhance = 1;
  const BYTES Saved = RecordBytes(D.Stored());
  const UINT32 IodBefore = D.Stored().VddgIodVoltage;
  const std::u16string Response = WholeRecordResponse();

  EFI_STRING Progress = nullptr;
  std::u16string Configuration = Response;
  ASSERT_EQ(D.Access->RouteConfig(D.Access, Configuration.data(), &Progress), EFI_SUCCESS);
  EXPECT_EQ(D.Working().VddgCcdVoltage, 950u);
  EXPECT_EQ(D.Working().VddgVoltageCtl, 1);
  EXPECT_EQ(D.Working().VddgIodVoltage, IodBefore);
  EXPECT_EQ(D.Working().DramLatencyEnhance, 1) << "token 452 = 255 keeps the user's choice";
  EXPECT_EQ(RecordBytes(D.Stored()), Saved) << "the variable holds no overlay";
  EXPECT_EQ(D.StoredVariable()->Attributes, 7u);
  const std::vector<std::string> Reads = {"PcdGet32 204", "PcdGet32 227", "PcdGet32 658",
                                          "PcdGet8 452"};
  EXPECT_EQ(PcdReadsAfterSave(*D.P), Reads);
  EXPECT_FALSE(Tokens().Writes().empty());
}

TEST(SaveOverlay, OnlyThePackage2ClassesReadTheVddgTokens) {
  BOOTED_DRIVER D("f17m18");
  ASSERT_EQ(D.Status, EFI_SUCCESS);
  D.P->MutableBoard().Pcd[204] = 950;
  D.P->MutableBoard().Pcd[658] = 1100;
  D.P->MutableBoard().Pcd[452] = 0;
  D.Stored().DramLatencyEnhance = 1;
  const BYTES Saved = RecordBytes(D.Stored());
  EFI_STRING Progress = nullptr;
  EFI_STRING Results = nullptr;
  ASSERT_EQ(D.Access->ExtractConfig(D.Access, nullptr, &Progress, &Results), EFI_SUCCESS);
  ASSERT_EQ(D.Access->RouteConfig(D.Access, Results, &Progress), EFI_SUCCESS);
  D.P->BootServices()->FreePool(Results);
  EXPECT_EQ(PcdReadsAfterSave(*D.P), (std::vector<std::string>{"PcdGet32 658", "PcdGet8 452"}));
  EXPECT_EQ(D.Working().VddgCcdVoltage, D.Stored().VddgCcdVoltage);
  EXPECT_EQ(D.Working().VddpVoltage, 1100u);
  EXPECT_EQ(D.Working().VddpVoltageCtl, 1);
  EXPECT_EQ(D.Working().DramLatencyEnhance, 0) << "token 452 = 0 forces 0";
  EXPECT_EQ(RecordBytes(D.Stored()), Saved);
}

TEST_F(Handlers, SaveRefusesOtherStoresAndBadResponses) {
  const size_t Saves = D.P->Count("SetVariable");
  EFI_STRING Progress = nullptr;
  std::u16string Other = OTHER_STORE_HEADER + u"&OFFSET=48&WIDTH=1&VALUE=01";
  EXPECT_EQ(D.Access->RouteConfig(D.Access, Other.data(), &Progress), EFI_NOT_FOUND);
  EXPECT_EQ(Progress, Other.data());
  std::u16string Past = HEADER + u"&OFFSET=3fc&WIDTH=4&VALUE=00000000";
  EXPECT_TRUE(EFI_ERROR(D.Access->RouteConfig(D.Access, Past.data(), &Progress)));
  EXPECT_EQ(Progress, Past.data() + HEADER.size());
  EXPECT_EQ(D.Access->RouteConfig(D.Access, nullptr, &Progress), EFI_INVALID_PARAMETER);
  EXPECT_EQ(D.Access->RouteConfig(D.Access, Other.data(), nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(D.P->Count("SetVariable"), Saves);
  EXPECT_TRUE(Tokens().Events().empty());
}

TEST_F(Handlers, AFailedStoreWritesNoTokens) {
  const std::u16string Response = WholeRecordResponse();
  D.P->ClearJournal();
  D.P->FailService("SetVariable", 1, EFI_DEVICE_ERROR);
  EXPECT_EQ(Route(Response), EFI_DEVICE_ERROR);
  EXPECT_TRUE(Tokens().Events().empty());
  EXPECT_EQ(D.P->Count("PcdGet8"), 0u) << "no overlay";
}

TEST_F(Handlers, AFailedTokenPassStillReportsTheSave) {
  Tokens().SetBeginStatus(EFI_DEVICE_ERROR);
  D.Stored().MemTimingTclDdr4 = 22;
  const std::u16string Response = WholeRecordResponse();
  D.Stored().MemTimingTclDdr4 = 255;
  EXPECT_EQ(Route(Response), EFI_SUCCESS);
  EXPECT_EQ(D.Stored().MemTimingTclDdr4, 22);
  EXPECT_TRUE(Tokens().Writes().empty());
}

// ---- What a save stores ----

std::vector<size_t> ChangedOffsets(const BYTES &Before, const BYTES &After) {
  std::vector<size_t> Changed;
  for (size_t I = 0; I < std::min(Before.size(), After.size()); I++) {
    if (Before[I] != After[I]) {
      Changed.push_back(I);
    }
  }
  return Changed;
}

constexpr size_t TCL = offsetof(KRX_SETUP_DATA, MemTimingTclDdr4);
constexpr size_t OVERCLOCK = offsetof(KRX_SETUP_DATA, MemOverclockDdr4);
constexpr size_t ECO_MODE = offsetof(KRX_SETUP_DATA, EcoMode);
constexpr size_t ECO_TOP_BYTE = offsetof(KRX_SETUP_DATA, EcoModeCapability) + 3;

// Each save on a freshly started driver, before any ExtractConfig: the stored record
// changes in the addressed bytes and nowhere else. EcoMode brings the top byte of
// EcoModeCapability along, as the ECO-mode callback set it in the browser's copy.
TEST(SaveBytes, ASaveChangesExactlyTheBytesItsResponseAddresses) {
  const struct {
    const char16_t *Elements;
    std::vector<size_t> Changed;
  } Cases[] = {
      {u"", {}},
      {u"&OFFSET=4a&WIDTH=1&VALUE=0e", {TCL}},
      {u"&OFFSET=48&WIDTH=1&VALUE=01&OFFSET=4a&WIDTH=1&VALUE=0e", {OVERCLOCK, TCL}},
      {u"&OFFSET=153&WIDTH=1&VALUE=02", {ECO_MODE, ECO_TOP_BYTE}},
  };
  for (const auto &C : Cases) {
    BOOTED_DRIVER D("f17m70");
    ASSERT_EQ(D.Status, EFI_SUCCESS);
    const BYTES Before = D.StoredVariable()->Data;
    std::u16string Response = HEADER + C.Elements;
    EFI_STRING Progress = nullptr;
    ASSERT_EQ(D.Access->RouteConfig(D.Access, Response.data(), &Progress), EFI_SUCCESS)
        << sim::ToUtf8(Response);
    EXPECT_EQ(ChangedOffsets(Before, D.StoredVariable()->Data), C.Changed) << sim::ToUtf8(Response);
    EXPECT_EQ(D.StoredVariable()->Data.size(), Before.size());
  }
}

// The platform overlay goes to the tokens only: later saves that do not address the
// overlaid fields keep the stored values, not the platform's.
TEST_F(Handlers, OverlayValuesNeverReachTheVariable) {
  D.P->MutableBoard().Pcd[204] = 950;
  D.P->MutableBoard().Pcd[227] = 960;
  D.P->MutableBoard().Pcd[658] = 1100;
  D.P->MutableBoard().Pcd[452] = 0;
  D.Stored().DramLatencyEnhance = 1;
  BYTES Expected = RecordBytes(D.Stored());
  ASSERT_EQ(Route(HEADER + u"&OFFSET=4a&WIDTH=1&VALUE=0e"), EFI_SUCCESS);
  EXPECT_EQ(D.Working().VddpVoltage, 1100u) << "the token pass saw the overlay";
  ASSERT_EQ(Route(HEADER + u"&OFFSET=48&WIDTH=1&VALUE=01"), EFI_SUCCESS);
  Expected[TCL] = 0x0e;
  Expected[OVERCLOCK] = 1;
  EXPECT_EQ(RecordBytes(D.Stored()), Expected);
}

// A rejected response stores nothing, and its good elements do not ride along with the
// next save.
TEST_F(Handlers, ARejectedResponseChangesNothing) {
  const BYTES Before = RecordBytes(D.Stored());
  const size_t Saves = D.P->Count("SetVariable");
  EXPECT_TRUE(EFI_ERROR(Route(HEADER + u"&OFFSET=4a&WIDTH=1&VALUE=0e&OFFSET=3fc&WIDTH=4&VALUE=0")));
  EXPECT_EQ(D.P->Count("SetVariable"), Saves);
  EXPECT_EQ(RecordBytes(D.Stored()), Before);
  ASSERT_EQ(Route(HEADER + u"&OFFSET=48&WIDTH=1&VALUE=01"), EFI_SUCCESS);
  EXPECT_EQ(ChangedOffsets(Before, RecordBytes(D.Stored())), std::vector<size_t>{OVERCLOCK});
}

// The record a save starts from when the stored value is not a whole record: a longer one
// keeps its tail, a shorter or missing one is completed from the record a start stores.
TEST_F(Handlers, ASaveKeepsALongerValueAndCompletesAShorterOne) {
  const BYTES Fresh = RecordBytes(D.Stored());
  BYTES Longer = Fresh;
  for (size_t I = KRX_SETUP_DATA_SIZE; I < 1200; I++) {
    Longer.push_back(static_cast<uint8_t>(I));
  }
  const struct {
    const char *Name;
    std::optional<BYTES> Stored;
    BYTES Expected;
  } Cases[] = {
      {"longer", Longer, Longer},
      {"shorter", BYTES(Fresh.begin(), Fresh.begin() + 400), Fresh},
      {"missing", std::nullopt, Fresh},
  };
  for (const auto &C : Cases) {
    if (C.Stored) {
      D.P->Variables().Put({u"KRX_SETUP", KRX_SETUP_VARIABLE_GUID, 7, *C.Stored});
    } else {
      D.P->Variables().Erase(u"KRX_SETUP", KRX_SETUP_VARIABLE_GUID);
    }
    ASSERT_EQ(Route(HEADER + u"&OFFSET=4a&WIDTH=1&VALUE=0e"), EFI_SUCCESS) << C.Name;
    BYTES Expected = C.Expected;
    Expected[TCL] = 0x0e;
    ASSERT_NE(D.StoredVariable(), nullptr);
    EXPECT_EQ(D.StoredVariable()->Data, Expected) << C.Name;
  }
}

// A stored value that cannot be read now is not saved over; nor is one that the read misses
// after its probe found it (nothing is copied to or from a missing buffer).
TEST_F(Handlers, AnUnreadableStoredValueFailsTheSave) {
  const BYTES Before = RecordBytes(D.Stored());
  const struct {
    size_t Read;
    EFI_STATUS Injected;
    EFI_STATUS Expected;
  } Cases[] = {
      {1, EFI_DEVICE_ERROR, EFI_DEVICE_ERROR},
      {2, EFI_DEVICE_ERROR, EFI_DEVICE_ERROR},
      {2, EFI_NOT_FOUND, EFI_VOLUME_CORRUPTED},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(std::to_string(C.Read) + " " + sim::StatusName(C.Injected));
    D.P->ClearFaults();
    D.P->ClearJournal();
    D.P->FailService("GetVariable", C.Read, C.Injected);
    EXPECT_EQ(Route(HEADER + u"&OFFSET=4a&WIDTH=1&VALUE=0e"), C.Expected);
    EXPECT_EQ(RecordBytes(D.Stored()), Before);
    EXPECT_EQ(D.P->Count("SetVariable"), 0u);
    EXPECT_TRUE(Tokens().Events().empty());
    EXPECT_EQ(D.P->BadFreeCount(), 0u);
  }
}

// The readers beside the handlers' own: a stored record that its read misses after the
// probe found it fails them (or, for restore-defaults, counts as unreadable), with nothing
// copied from a missing buffer.
TEST_F(Handlers, EveryReaderFailsOnARecordThatVanishesAfterItsProbe) {
  const struct {
    const char *Name;
    std::function<EFI_STATUS()> Read;
    EFI_STATUS Expected;
  } Cases[] = {
      {"LoadSetupVariable",
       [] {
         KRX_SETUP_DATA Record{};
         return LoadSetupVariable(&Record);
       },
       EFI_VOLUME_CORRUPTED},
      {"SaveSetupVariable", [this] { return SaveSetupVariable(&D.Stored()); },
       EFI_VOLUME_CORRUPTED},
      {"BuildCoreControlOptions", [this] { return BuildCoreControlOptions(D.Private); },
       EFI_VOLUME_CORRUPTED},
      {"BuildCcdControlOptions", [this] { return BuildCcdControlOptions(D.Private); },
       EFI_VOLUME_CORRUPTED},
      {"restore-defaults", [this] { return Call(EFI_BROWSER_ACTION_DEFAULT_STANDARD, 18); },
       EFI_SUCCESS},
  };
  OpenBrowser();
  const BYTES Before = D.StoredVariable()->Data;
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Name);
    D.P->ClearFaults();
    D.P->ClearJournal();
    D.P->FailService("GetVariable", 2, EFI_NOT_FOUND);
    EXPECT_EQ(C.Read(), C.Expected);
    EXPECT_EQ(D.StoredVariable()->Data, Before);
    EXPECT_EQ(D.P->Count("SetVariable"), 0u);
    EXPECT_EQ(D.P->BadFreeCount(), 0u);
  }
}

// A save over a value stored with other attributes replaces it through the backup. Whatever
// write fails, the save fails with KRX_SETUP as it was (the old bytes, not the response's),
// writes no token and leaves the working copy alone; where both the write and the restore
// fail, the backup holds the old bytes for the next start.
TEST_F(Handlers, AFailedRepairingSaveLeavesTheOldRecord) {
  const struct {
    const char *Name;
    std::vector<size_t> FailingSets;
    EFI_STATUS Expected;
    bool Stored;  // KRX_SETUP holds the old bytes afterwards (else nothing)
    bool BackupLeft;
  } Cases[] = {
      {"backup write", {1}, EFI_DEVICE_ERROR, true, false},
      {"delete", {2}, EFI_DEVICE_ERROR, true, false},
      {"write", {3}, EFI_DEVICE_ERROR, true, false},
      {"write and restore", {3, 4}, EFI_DEVICE_ERROR, false, true},
  };
  D.Stored().MemTimingTclDdr4 = 20;
  const BYTES Old = RecordBytes(D.Stored());
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Name);
    D.P->Variables().Erase(KRX_SETUP_BACKUP_VARIABLE_NAME, KRX_SETUP_BACKUP_VARIABLE_GUID);
    D.P->Variables().Put({KRX_SETUP_VARIABLE_NAME, KRX_SETUP_VARIABLE_GUID, 3, Old});
    std::memset(D.Private->SetupBuffer, 0xA5, KRX_SETUP_DATA_SIZE);
    Tokens().ClearEvents();
    D.P->ClearFaults();
    D.P->ClearJournal();
    for (size_t Set : C.FailingSets) {
      D.P->FailService("SetVariable", Set, EFI_DEVICE_ERROR);
    }
    EXPECT_EQ(Route(HEADER + u"&OFFSET=4a&WIDTH=1&VALUE=0e"), C.Expected);
    if (C.Stored) {
      ASSERT_NE(D.StoredVariable(), nullptr);
      EXPECT_EQ(D.StoredVariable()->Data, Old);
      EXPECT_EQ(D.StoredVariable()->Attributes, 3u);
    } else {
      EXPECT_EQ(D.StoredVariable(), nullptr);
    }
    const sim::VARIABLE *Backup =
        D.P->Variables().Find(KRX_SETUP_BACKUP_VARIABLE_NAME, KRX_SETUP_BACKUP_VARIABLE_GUID);
    ASSERT_EQ(Backup != nullptr, C.BackupLeft);
    if (Backup != nullptr) {
      EXPECT_EQ(Backup->Data, Old);
    }
    EXPECT_TRUE(Tokens().Events().empty());
    EXPECT_EQ(D.Private->SetupBuffer[TCL], 0xA5);
  }
}

// A power cut after any write of a save over a value stored with other attributes: the next
// start stores the old record or the saved one, whole, never the defaults.
TEST(SavePowerCut, TheNextStartFindsTheOldOrTheNewRecord) {
  BOOTED_DRIVER D("f17m70");
  ASSERT_EQ(D.Status, EFI_SUCCESS);
  D.Stored().MemTimingTclDdr4 = 20;
  D.StoredVariable()->Attributes = 3;
  const sim::VARIABLE_STORE Before = D.P->Variables();
  std::vector<sim::VARIABLE_STORE> Cuts;
  {
    powercut::WRITE_SNAPSHOTS Snapshots(*D.P);
    std::u16string Response = HEADER + u"&OFFSET=4a&WIDTH=1&VALUE=0e";
    EFI_STRING Progress = nullptr;
    ASSERT_EQ(D.Access->RouteConfig(D.Access, Response.data(), &Progress), EFI_SUCCESS);
    Cuts = Snapshots.AfterEachWrite();
  }
  ASSERT_FALSE(Cuts.empty());
  auto StartOn = [](const sim::VARIABLE_STORE &Store) {
    sim::STARTED_DRIVER Next(Board("f17m70"), Store);
    EXPECT_EQ(Next.Start(), EFI_SUCCESS);
    EXPECT_EQ(
        Next.P->Variables().Find(KRX_SETUP_BACKUP_VARIABLE_NAME, KRX_SETUP_BACKUP_VARIABLE_GUID),
        nullptr);
    return sim::StoredSetup(*Next.P);
  };
  const auto OldRecord = StartOn(Before);
  const auto NewRecord = StartOn(Cuts.back());
  ASSERT_TRUE(OldRecord && NewRecord);
  EXPECT_EQ((*OldRecord)[TCL], 20);
  EXPECT_EQ((*NewRecord)[TCL], 0x0e);
  for (size_t Cut = 0; Cut < Cuts.size(); Cut++) {
    SCOPED_TRACE("cut after write " + std::to_string(Cut + 1));
    const auto After = StartOn(Cuts[Cut]);
    ASSERT_TRUE(After.has_value());
    EXPECT_TRUE(*After == *OldRecord || *After == *NewRecord);
  }
}

// ---- Callback ----

struct ECO_CASE {
  UINT8 EcoMode;
  UINT8 VntCtl;
  UINT8 VntAdvancedCtl;
  UINT32 Ppt;
  UINT32 Tdc;
  UINT32 Edc;
  UINT32 Capability;
};

TEST_F(Handlers, EcoModeRulesRewriteTheBrowsersCopy) {
  // Limits 11/22/33 and capability 0xAB123456 stand for "unchanged".
  const ECO_CASE Cases[] = {
      {0, 15, 15, 0, 0, 0, 0x00123456},    {1, 2, 2, 60, 45, 65, 0x01123456},
      {2, 2, 2, 87, 60, 90, 0x02123456},   {3, 2, 2, 11, 22, 33, 0xAB123456},
      {255, 2, 2, 11, 22, 33, 0xAB123456},
  };
  OpenBrowser();
  for (EFI_QUESTION_ID Question : {2003, 2004}) {
    for (EFI_BROWSER_ACTION Action : {EFI_BROWSER_ACTION_CHANGING, EFI_BROWSER_ACTION_CHANGED}) {
      for (const ECO_CASE &C : Cases) {
        Copy().EcoMode = C.EcoMode;
        Copy().NbioVNTCtl = 7;
        Copy().NbioVNTAdvancedCtl = 7;
        Copy().NbioSocketPPTLimit = 11;
        Copy().NbioTDCVDDLimit = 22;
        Copy().NbioEDCVDDLimit = 33;
        Copy().EcoModeCapability = 0xAB123456;
        const std::string Name = "question " + std::to_string(Question) + " action " +
                                 std::to_string(Action) + " mode " + std::to_string(C.EcoMode);
        ASSERT_EQ(Call(Action, Question, C.EcoMode), EFI_SUCCESS) << Name;
        EXPECT_EQ(Copy().NbioVNTCtl, C.VntCtl) << Name;
        EXPECT_EQ(Copy().NbioVNTAdvancedCtl, C.VntAdvancedCtl) << Name;
        EXPECT_EQ(Copy().NbioSocketPPTLimit, C.Ppt) << Name;
        EXPECT_EQ(Copy().NbioTDCVDDLimit, C.Tdc) << Name;
        EXPECT_EQ(Copy().NbioEDCVDDLimit, C.Edc) << Name;
        EXPECT_EQ(Copy().EcoModeCapability, C.Capability) << Name;
        EXPECT_EQ(Copy().EcoMode, C.EcoMode) << Name;
      }
    }
  }
}

TEST_F(Handlers, OtherQuestionsAndActionsChangeNothing) {
  OpenBrowser();
  Copy().EcoMode = 2;
  const BYTES Before = Browser().EditBuffer();
  const struct {
    EFI_BROWSER_ACTION Action;
    EFI_QUESTION_ID Question;
  } Cases[] = {
      {EFI_BROWSER_ACTION_CHANGED, 225},
      {EFI_BROWSER_ACTION_CHANGING, 2001},
      {EFI_BROWSER_ACTION_RETRIEVE, 2003},
      {EFI_BROWSER_ACTION_SUBMITTED, 2003},
  };
  for (const auto &C : Cases) {
    const size_t Taken = Browser().Taken().size();
    EXPECT_EQ(Call(C.Action, C.Question, 2), EFI_SUCCESS);
    EXPECT_EQ(Browser().EditBuffer(), Before) << C.Action << " " << C.Question;
    EXPECT_EQ(Browser().Taken().size(), Taken + 1) << "the copy is written back";
  }
}

TEST_F(Handlers, CallbackArgumentChecks) {
  OpenBrowser();
  EFI_IFR_TYPE_VALUE Value{};
  EFI_BROWSER_ACTION_REQUEST Request = 0;
  EXPECT_EQ(D.Access->Callback(D.Access, EFI_BROWSER_ACTION_CHANGED, 2003, 0, nullptr, &Request),
            EFI_INVALID_PARAMETER);
  EXPECT_EQ(D.Access->Callback(D.Access, EFI_BROWSER_ACTION_CHANGED, 2003, 0, &Value, nullptr),
            EFI_INVALID_PARAMETER);
  Value.string = 0;
  EXPECT_EQ(Call(EFI_BROWSER_ACTION_CHANGED, 2003, 0, EFI_IFR_TYPE_STRING), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Call(EFI_BROWSER_ACTION_CHANGED, 2003, 5, EFI_IFR_TYPE_STRING), EFI_SUCCESS);
  // Opening and closing forms need nothing else.
  EXPECT_EQ(D.Access->Callback(D.Access, EFI_BROWSER_ACTION_FORM_CLOSE, 0, 0, nullptr, nullptr),
            EFI_SUCCESS);
  EXPECT_EQ(D.Access->Callback(D.Access, EFI_BROWSER_ACTION_FORM_OPEN, 0, 0, nullptr, nullptr),
            EFI_SUCCESS);
  // Without the browser's copy there is nothing to work on.
  Browser().CloseStore();
  EXPECT_EQ(Call(EFI_BROWSER_ACTION_CHANGED, 2003, 1), EFI_NOT_FOUND);
}

struct DEFAULTS_CASE {
  EFI_QUESTION_ID Question;
  UINT8 StoredVddioCtl;
  UINT8 StoredEcoMode;
  bool Recomputed;
};

TEST_F(Handlers, RestoreDefaultsRecomputesDerivedFieldsUnlessGuarded) {
  const DEFAULTS_CASE Cases[] = {
      {2001, 0, 0, false}, {2002, 1, 0, false}, {2003, 0, 1, false}, {2004, 0, 2, false},
      {2003, 1, 1, true},  {2001, 1, 2, true},  {2004, 3, 1, true},  {18, 0, 0, true},
  };
  OpenBrowser();
  for (const DEFAULTS_CASE &C : Cases) {
    D.Stored().VddioVoltageCtl = C.StoredVddioCtl;
    D.Stored().EcoMode = C.StoredEcoMode;
    Copy().MemTimingTclDdr4 = 20;  // a setting: the defaults reset it
    Copy().EcoModeVisible = 77;    // a derived byte: only the availability pass rewrites it
    const std::string Name = "question " + std::to_string(C.Question) + " stored " +
                             std::to_string(C.StoredVddioCtl) + "/" +
                             std::to_string(C.StoredEcoMode);
    ASSERT_EQ(Call(EFI_BROWSER_ACTION_DEFAULT_STANDARD, C.Question), EFI_SUCCESS) << Name;
    EXPECT_EQ(Copy().MemTimingTclDdr4, 255) << Name;
    EXPECT_EQ(Copy().EcoModeVisible != 77, C.Recomputed) << Name;
  }
}

// The browser takes a callback question's default from Value (it keeps its own cached value
// when Value comes back as it went in), and the form's default where the driver declines.
TEST_F(Handlers, RestoreDefaultsAnswersTheQuestionsDefaultInValue) {
  const struct {
    EFI_QUESTION_ID Question;
    UINT8 Type;
  } Answered[] = {
      {18, EFI_IFR_TYPE_NUM_SIZE_8},    {2001, EFI_IFR_TYPE_NUM_SIZE_8},
      {2002, EFI_IFR_TYPE_NUM_SIZE_32}, {2003, EFI_IFR_TYPE_NUM_SIZE_8},
      {2004, EFI_IFR_TYPE_NUM_SIZE_8},
  };
  OpenBrowser();
  D.Stored().VddioVoltageCtl = 1;
  D.Stored().EcoMode = 2;
  for (const auto &C : Answered) {
    Copy().EcoMode = 2;
    Copy().VddioVoltageCtl = 1;
    Copy().VddioAdjustValue = 100;
    Copy().VttVoltageCtl = 1;
    EFI_IFR_TYPE_VALUE Value{};
    Value.u64 = 0x1122334455667702;  // the question's current value and stale upper bytes
    EFI_BROWSER_ACTION_REQUEST Request = EFI_BROWSER_ACTION_REQUEST_NONE;
    ASSERT_EQ(D.Access->Callback(D.Access, EFI_BROWSER_ACTION_DEFAULT_STANDARD, C.Question, C.Type,
                                 &Value, &Request),
              EFI_SUCCESS)
        << C.Question;
    EXPECT_EQ(Value.u64, 0u) << "question " << C.Question << " answers its default 0";
    EXPECT_EQ(Copy().EcoMode, 0) << C.Question;
  }

  const struct {
    EFI_BROWSER_ACTION Action;
    EFI_QUESTION_ID Question;
  } Declined[] = {
      {EFI_BROWSER_ACTION_DEFAULT_STANDARD, 165},
      {EFI_BROWSER_ACTION_DEFAULT_STANDARD, 2000},
      {EFI_BROWSER_ACTION_DEFAULT_STANDARD, 2005},
      {EFI_BROWSER_ACTION_DEFAULT_MANUFACTURING, 2003},
      {EFI_BROWSER_ACTION_DEFAULT_MANUFACTURING, 165},
  };
  Copy().EcoMode = 2;
  const BYTES Before = Browser().EditBuffer();
  for (const auto &C : Declined) {
    const size_t Taken = Browser().Taken().size();
    EFI_IFR_TYPE_VALUE Value{};
    Value.u8 = 2;
    EFI_BROWSER_ACTION_REQUEST Request = EFI_BROWSER_ACTION_REQUEST_NONE;
    EXPECT_EQ(D.Access->Callback(D.Access, C.Action, C.Question, EFI_IFR_TYPE_NUM_SIZE_8, &Value,
                                 &Request),
              EFI_UNSUPPORTED)
        << C.Action << " " << C.Question;
    EXPECT_EQ(Value.u8, 2) << C.Action << " " << C.Question;
    EXPECT_EQ(Browser().EditBuffer(), Before) << C.Action << " " << C.Question;
    EXPECT_EQ(Browser().Taken().size(), Taken) << "the copy is not written";
  }
}

// Every question the form marks for callback has its field in the driver's table, so that
// its default can be answered.
TEST(CallbackQuestionTable, MatchesTheCatalogue) {
  size_t Marked = 0;
  auto Check = [&Marked](const krxpage::KRX_QUESTION &Q) {
    if ((Q.Flags & EFI_IFR_FLAG_CALLBACK) == 0) {
      return;
    }
    Marked++;
    const CALLBACK_QUESTION *Entry = FindCallbackQuestion(Q.Id);
    ASSERT_NE(Entry, nullptr) << Q.Id;
    EXPECT_EQ(Entry->Field.Offset, Q.Field.Offset) << Q.Id;
    EXPECT_EQ(Entry->Field.Width, Q.Field.Width) << Q.Id;
  };
  for (const krxpage::KRX_QUESTION &Q : krxpage::PROCESSOR_QUESTIONS) {
    Check(Q);
  }
  for (const krxpage::KRX_QUESTION &Q : krxpage::MEMORY_QUESTIONS) {
    Check(Q);
  }
  EXPECT_EQ(Marked, std::size(CALLBACK_QUESTIONS));
}

TEST(RestoreDefaults, AFailedAvailabilityPassLeavesTheCopyAlone) {
  // Without a fabric topology protocol the availability pass fails.
  sim::BOARD B = Board("f17m70");
  B.Protocols.erase("FabricTopology2");
  BOOTED_DRIVER D(B);
  ASSERT_EQ(D.Status, EFI_SUCCESS);
  auto &Browser = *D.P->FindModule<sim::FORM_BROWSER>();
  Browser.OpenStore(KRX_SETUP_VARIABLE_GUID, u"KRX_SETUP", HEADER, RecordBytes(D.Stored()));
  Browser.EditBuffer()[74] = 20;
  const BYTES Before = Browser.EditBuffer();
  EFI_IFR_TYPE_VALUE Value{};
  EFI_BROWSER_ACTION_REQUEST Request = 0;
  EXPECT_TRUE(EFI_ERROR(D.Access->Callback(D.Access, EFI_BROWSER_ACTION_DEFAULT_STANDARD, 18,
                                           EFI_IFR_TYPE_NUM_SIZE_8, &Value, &Request)));
  EXPECT_EQ(Browser.EditBuffer(), Before);
  // Guarded questions skip the pass and so succeed.
  EXPECT_EQ(D.Access->Callback(D.Access, EFI_BROWSER_ACTION_DEFAULT_STANDARD, 2003,
                               EFI_IFR_TYPE_NUM_SIZE_8, &Value, &Request),
            EFI_SUCCESS);
  EXPECT_EQ(Browser.EditBuffer()[74], 255);
}

}  // namespace
