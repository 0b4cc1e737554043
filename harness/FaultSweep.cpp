#include "harness/FaultSweep.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "apply/TokenPass.h"
#include "cpu/ProcessorClass.h"
#include "driver/BringUp.h"
#include "harness/RecordDiff.h"
#include "settings/SetupData.h"
#include "settings/SetupFields.h"
#include "setup/CallbackQuestions.h"
#include "setup/CoreCountOptions.h"
#include "sim/FormBrowser.h"
#include "sim/HiiDatabase.h"
#include "sim/Text.h"
#include "uefi/Ifr.h"

namespace sim {

namespace {

// The start and the handlers run on a one-CCD board; the option lists on a two-CCD board,
// where both lists are built.
constexpr const char *HANDLER_BOARD = "f17m70";
constexpr const char *LISTS_BOARD = "f19m20";

// The CMOS byte that forces the defaults at every start while it holds its value.
constexpr UINT8 CMOS_FORCE_DEFAULTS_INDEX = 0x9F;
constexpr UINT8 CMOS_FORCE_DEFAULTS_VALUE = 0x55;

// Attributes a value may carry when another program, or an older firmware, stored it: not
// runtime-visible, so the driver's writes with 7 cannot rewrite it in place.
constexpr UINT32 FOREIGN_ATTRIBUTES = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS;

using BYTES = std::vector<UINT8>;

BOARD BoardNamed(const char *Name) {
  auto B = FindBuiltinBoard(Name);
  return B ? *B : BOARD{};
}

// The record a first start stores on Board.
BYTES FirstBootRecord(const char *BoardName) {
  STARTED_DRIVER D(BoardNamed(BoardName));
  D.Start();
  return StoredSetup(*D.P).value_or(BYTES());
}

// Data as a record; a shorter value (a start that stored nothing) is first made whole.
KRX_SETUP_DATA &RecordIn(BYTES &Data) {
  if (Data.size() < KRX_SETUP_DATA_SIZE) {
    Data.resize(KRX_SETUP_DATA_SIZE);
  }
  return *reinterpret_cast<KRX_SETUP_DATA *>(Data.data());
}

// The record of an earlier boot on which the user changed a memory timing, with one derived
// byte out of date, so that the start's record differs from it.
BYTES EarlierBootRecord() {
  BYTES Data = FirstBootRecord(HANDLER_BOARD);
  RecordIn(Data).MemOverclockDdr4 = 1;
  RecordIn(Data).MemTimingTclDdr4 = 22;
  RecordIn(Data).MemTimingTclDdr4Visible ^= 1;
  return Data;
}

// The record of an earlier boot written under an older, shorter layout.
BYTES OlderLayoutRecord() {
  BYTES Data = EarlierBootRecord();
  RecordIn(Data).RecordSize = 400;
  return Data;
}

// The leading Size bytes of an earlier boot's record, with RecordSize set to Layout when the
// value holds it whole.
std::function<BYTES()> ShortRecord(size_t Size, UINT32 Layout = KRX_SETUP_USED_SIZE) {
  return [Size, Layout] {
    BYTES Data = EarlierBootRecord();
    RecordIn(Data).RecordSize = Layout;
    Data.resize(Size);
    return Data;
  };
}

// Replaces KRX_SETUP with Data stored under Attributes; an empty Data removes it.
void PutStoredWith(PLATFORM &P, const BYTES &Data, UINT32 Attributes) {
  PutStoredSetup(P, Data);
  if (VARIABLE *V = P.Variables().Find(KRX_SETUP_VARIABLE_NAME, KRX_SETUP_VARIABLE_GUID)) {
    V->Attributes = Attributes;
  }
}

BYTES FormsOf(const SWEEP_FIXTURE &F) {
  const STARTED_DRIVER &D = *F.Driver;
  const auto *Db = D.P->FindModule<HII_DATABASE>();
  if (Db == nullptr || D.Private == nullptr || D.Private->HiiHandle == nullptr) {
    return {};
  }
  return Db->ExportedBytes(D.Private->HiiHandle);
}

std::string Compare(const BYTES &Now, const BYTES &Before, const BYTES &After) {
  if (Now == Before) {
    return "old";
  }
  return Now == After ? "new" : "other";
}

// Names the state of KRX_SETUP after a run: the old record, the intended new one, or one of
// the entry's alternatives, byte for byte. Anything else is a problem: a failure may leave
// the store as it was or finish the change, never stop half way.
std::string ClassifyStore(const std::optional<BYTES> &Now, const std::optional<BYTES> &Old,
                          const std::optional<BYTES> &New,
                          const std::map<std::string, BYTES> &Alternatives, SWEEP_RUN &Run) {
  if (!Now) {
    if (Old) {
      Run.Problems.push_back("KRX_SETUP was removed");
    }
    return "absent";
  }
  if (Old && *Now == *Old) {
    return "old";
  }
  if (New && *Now == *New) {
    return "new";
  }
  for (const auto &[Name, Record] : Alternatives) {
    if (*Now == Record) {
      return Name;
    }
  }
  const size_t Expected =
      Old && Old->size() > KRX_SETUP_DATA_SIZE ? Old->size() : KRX_SETUP_DATA_SIZE;
  if (Now->size() != Expected && !(New && Now->size() == New->size())) {
    Run.Problems.push_back("KRX_SETUP truncated or grown to " + std::to_string(Now->size()) +
                           " bytes");
    return "truncated";
  }
  // A call that succeeds with a platform read failed stores the intended settings with the
  // derived bytes that follow from what the platform answered.
  if (Run.Result == EFI_SUCCESS && New && krx::SettingBytes(*Now) == krx::SettingBytes(*New)) {
    return "new settings, derived anew";
  }
  Run.Problems.push_back("KRX_SETUP holds neither the old nor the new record");
  return "other";
}

std::vector<size_t> FailableCalls(const std::vector<JOURNAL_ENTRY> &Journal) {
  std::vector<size_t> Calls;
  for (const JOURNAL_ENTRY &E : Journal) {
    if (E.Failable) {
      Calls.push_back(E.Index);
    }
  }
  return Calls;
}

// Indexes of the successful SetVariable calls that stored a value (no delete) of exactly
// the variable Name.
std::vector<size_t> StoringWrites(const std::vector<JOURNAL_ENTRY> &Journal, const char *Name) {
  std::vector<size_t> Found;
  for (const JOURNAL_ENTRY &E : Journal) {
    if (E.Service == "SetVariable" && E.Key == Name && E.Status == EFI_SUCCESS &&
        E.Detail.find("deleted") == std::string::npos) {
      Found.push_back(E.Index);
    }
  }
  return Found;
}

// Index of the last (or first) call of Service with Key in Journal; 0 when there is none.
size_t LastCall(const std::vector<JOURNAL_ENTRY> &Journal, const std::string &Service,
                const std::string &Key) {
  size_t Found = 0;
  for (const JOURNAL_ENTRY &E : Journal) {
    if (E.Service == Service && E.Key.find(Key) != std::string::npos) {
      Found = E.Index;
    }
  }
  return Found;
}

// ---- Set-ups ----

// A platform before the start: KRX_SETUP as Stored gives it, under Attributes; Also then
// sets up the rest (a force-defaults source).
std::optional<BYTES> FoundRecord(const PLATFORM &P) {
  return FoundRecordIn(P.Variables());
}

// KRX_SETUP moved into the store's backup, as a replacement whose write and restore both
// failed leaves it.
void MoveRecordToBackup(PLATFORM &P) {
  if (std::optional<BYTES> Stored = StoredSetup(P)) {
    P.Variables().Put({KRX_SETUP_BACKUP_VARIABLE_NAME, KRX_SETUP_BACKUP_VARIABLE_GUID,
                       KRX_SETUP_BACKUP_VARIABLE_ATTRIBUTES, *Stored});
    PutStoredSetup(P, {});
  }
}

// Puts a variable under the backup's name: the store's own (attributes 3), or one it did not
// write.
std::function<void(PLATFORM &)> PlantBackup(std::function<BYTES()> Data, UINT32 Attributes) {
  return [Data, Attributes](PLATFORM &P) {
    P.Variables().Put(
        {KRX_SETUP_BACKUP_VARIABLE_NAME, KRX_SETUP_BACKUP_VARIABLE_GUID, Attributes, Data()});
  };
}

std::function<void(SWEEP_FIXTURE &)> BeforeStart(const char *BoardName,
                                                 std::function<BYTES()> Stored,
                                                 UINT32 Attributes = KRX_SETUP_VARIABLE_ATTRIBUTES,
                                                 std::function<void(PLATFORM &)> Also = nullptr) {
  return [BoardName, Stored, Attributes, Also](SWEEP_FIXTURE &F) {
    F.Driver = std::make_unique<STARTED_DRIVER>(BoardNamed(BoardName));
    PutStoredWith(*F.Driver->P, Stored(), Attributes);
    if (Also) {
      Also(*F.Driver->P);
    }
  };
}

// A started driver, on a first boot or on the Stored record of an earlier one; Prepare then
// changes the store or the browser's copy.
std::function<void(SWEEP_FIXTURE &)> AfterStart(
    const char *BoardName, bool OpenBrowser, std::function<void(SWEEP_FIXTURE &)> Prepare = nullptr,
    std::function<BYTES()> Stored = nullptr) {
  return [BoardName, OpenBrowser, Prepare, Stored](SWEEP_FIXTURE &F) {
    F.Driver = std::make_unique<STARTED_DRIVER>(BoardNamed(BoardName));
    if (Stored) {
      PutStoredSetup(*F.Driver->P, Stored());
    }
    F.Driver->Start();
    if (OpenBrowser && F.Driver->Private != nullptr) {
      OpenBrowserStore(*F.Driver->P, *F.Driver->Private,
                       StoredSetup(*F.Driver->P).value_or(BYTES()));
    }
    if (Prepare) {
      Prepare(F);
    }
  };
}

FORM_BROWSER *BrowserOf(SWEEP_FIXTURE &F) {
  return F.Driver->P->FindModule<FORM_BROWSER>();
}

// ---- Runs ----

EFI_STATUS RunStart(SWEEP_FIXTURE &F) {
  return F.Driver->Start();
}

EFI_STATUS RunExtractConfig(SWEEP_FIXTURE &F) {
  STARTED_DRIVER &D = *F.Driver;
  EFI_STRING Progress = nullptr;
  EFI_STRING Results = nullptr;
  EFI_STRING Request = F.Text.empty() ? nullptr : F.Text.data();
  const EFI_STATUS Status = D.Access->ExtractConfig(D.Access, Request, &Progress, &Results);
  if (Status == EFI_SUCCESS && Results != nullptr) {
    D.P->BootServices()->FreePool(Results);
  }
  return Status;
}

EFI_STATUS RunRouteConfig(SWEEP_FIXTURE &F) {
  STARTED_DRIVER &D = *F.Driver;
  EFI_STRING Progress = nullptr;
  return D.Access->RouteConfig(D.Access, F.Text.data(), &Progress);
}

std::function<EFI_STATUS(SWEEP_FIXTURE &)> RunCallback(EFI_BROWSER_ACTION Action,
                                                       EFI_QUESTION_ID QuestionId, UINT8 Value) {
  return [Action, QuestionId, Value](SWEEP_FIXTURE &F) {
    STARTED_DRIVER &D = *F.Driver;
    EFI_IFR_TYPE_VALUE TypeValue{};
    TypeValue.u8 = Value;
    EFI_BROWSER_ACTION_REQUEST Request = EFI_BROWSER_ACTION_REQUEST_NONE;
    return D.Access->Callback(D.Access, Action, QuestionId, EFI_IFR_TYPE_NUM_SIZE_8, &TypeValue,
                              &Request);
  };
}

std::function<EFI_STATUS(SWEEP_FIXTURE &)> RunBuilder(EFI_STATUS (*Builder)(KRX_SETUP_PRIVATE *)) {
  return [Builder](SWEEP_FIXTURE &F) { return Builder(F.Driver->Private); };
}

// ---- Entry-specific rules ----

void Require(SWEEP_RUN &Run, bool Condition, const std::string &Problem) {
  if (!Condition) {
    Run.Problems.push_back(Problem);
  }
}

// KRX_TOKEN_PASS records a pass only when every token call of it succeeded: a pass that did
// not reach the platform whole is passed again by the next start.
void CheckPassRecord(const SWEEP_FIXTURE &F, SWEEP_RUN &Run) {
  const std::vector<JOURNAL_ENTRY> &Journal = F.Driver->P->Journal();
  if (StoringWrites(Journal, "KRX_TOKEN_PASS").empty()) {
    return;
  }
  bool Begun = false;
  for (const JOURNAL_ENTRY &E : Journal) {
    if (E.Service == "TokenBegin") {
      Begun = true;
    }
    if (Begun && E.Service.rfind("Token", 0) == 0) {
      Require(Run, E.Status == EFI_SUCCESS,
              "a pass whose " + E.Service + " failed was recorded in KRX_TOKEN_PASS");
    }
  }
  Require(Run, Begun, "KRX_TOKEN_PASS was written without a pass");
}

// The start: an unreadable flag variable stops nothing; a failed start
// leaves no ConfigAccess installed; once the last save has happened the new record stays.
void CheckStart(const SWEEP_FIXTURE &F, const std::vector<JOURNAL_ENTRY> &Baseline,
                SWEEP_RUN &Run) {
  if (Run.Service == "GetVariable" && Run.Key.find("CMOSfailflag") != std::string::npos) {
    Require(Run, Run.Result == EFI_SUCCESS, "an unreadable CMOSfailflag stopped the start");
  }
  if (Run.Service == "NewPackageList") {
    Require(Run, Run.Result == EFI_OUT_OF_RESOURCES,
            "a refused package list did not end the start with EFI_OUT_OF_RESOURCES");
  }
  if (Run.Result != EFI_SUCCESS) {
    Require(Run, F.Driver->P->HandlesWith(EFI_HII_CONFIG_ACCESS_PROTOCOL_GUID).empty(),
            "a failed start left ConfigAccess installed");
  }
  const size_t LastSave = LastCall(Baseline, "SetVariable", "KRX_SETUP");
  if (LastSave != 0 && Run.FailedCall > LastSave) {
    Require(Run, Run.Store == "new", "a failure after the last save changed the stored record");
  }
  CheckPassRecord(F, Run);
}

// Handlers that never write the variable.
void CheckStoreUntouched(const SWEEP_FIXTURE &, const std::vector<JOURNAL_ENTRY> &,
                         SWEEP_RUN &Run) {
  Require(Run, Run.Store == "old", "KRX_SETUP changed");
}

// RouteConfig: once the variable is stored (by the write of KRX_SETUP itself), what fails
// after it (the delete of a backup that is stale then, the overlay, the token pass) cannot
// fail the save; before it, a failing call's status is returned.
void CheckRouteConfig(const SWEEP_FIXTURE &F, const std::vector<JOURNAL_ENTRY> &Baseline,
                      SWEEP_RUN &Run) {
  CheckPassRecord(F, Run);
  const std::vector<size_t> Saves = StoringWrites(Baseline, "KRX_SETUP");
  const size_t Stored = Saves.empty() ? 0 : Saves.back();
  if (Stored != 0 && Run.FailedCall > Stored) {
    Require(Run, Run.Result == EFI_SUCCESS, "a failure after the variable was stored was reported");
    Require(Run, Run.Store == "new", "the stored record changed after it was stored");
  } else if (Run.Service == "ConfigToBlock" || Run.Service == "SetVariable") {
    Require(Run, Run.Result == Run.Injected, "the status of " + Run.Service + " was not returned");
  }
  if (Run.Result != EFI_SUCCESS) {
    Require(Run, Run.Store == "old", "a failed RouteConfig changed KRX_SETUP");
  }
}

// ExtractConfig: a stored variable that cannot be read fails the call with the read's
// status; served as defaults, the browser's next save would store them over it.
void CheckExtractConfig(const SWEEP_FIXTURE &F, const std::vector<JOURNAL_ENTRY> &B,
                        SWEEP_RUN &Run) {
  CheckStoreUntouched(F, B, Run);
  if (Run.Service == "GetVariable" && B.front().Service == "GetVariable" &&
      Run.FailedCall == B.front().Index) {
    Require(Run, Run.Result == Run.Injected,
            "an unreadable KRX_SETUP was served instead of failing ExtractConfig");
  }
}

// Callback: the browser's copy is written whole or not at all.
void CheckCallback(const SWEEP_FIXTURE &F, const std::vector<JOURNAL_ENTRY> &B, SWEEP_RUN &Run) {
  CheckStoreUntouched(F, B, Run);
  if (Run.Result != EFI_SUCCESS) {
    Require(Run, Run.Browser == "old", "a failed Callback changed the browser's copy");
  }
}

// The start's record built from defaults, with the tail of a longer stored value kept: an
// outcome only where nothing was stored or the defaults were forced.
// A record of an older layout, or a value shorter than the record, is stored twice, before
// and after its migration: a failure of the second save leaves the first one's record, which
// the next start migrates again.
std::map<std::string, BYTES> StartAlternatives(const std::function<void(SWEEP_FIXTURE &)> &Setup,
                                               const char *BoardName, const SWEEP_FIXTURE &F,
                                               bool DefaultsForced) {
  if (F.StoredBefore && !DefaultsForced) {
    SWEEP_FIXTURE Probe;
    Setup(Probe);
    Probe.Driver->Start();
    const std::vector<size_t> Saves = StoringWrites(Probe.Driver->P->Journal(), "KRX_SETUP");
    if (Saves.size() < 2) {
      return {};
    }
    SWEEP_FIXTURE FirstSaveOnly;
    Setup(FirstSaveOnly);
    FirstSaveOnly.Driver->P->FailCall(Saves.back(), EFI_DEVICE_ERROR);
    FirstSaveOnly.Driver->Start();
    return {{"stored, not yet migrated", StoredSetup(*FirstSaveOnly.Driver->P).value_or(BYTES())}};
  }
  BYTES Rebuilt = FirstBootRecord(BoardName);
  if (F.StoredBefore && F.StoredBefore->size() > KRX_SETUP_DATA_SIZE) {
    Rebuilt.insert(Rebuilt.end(), F.StoredBefore->begin() + KRX_SETUP_DATA_SIZE,
                   F.StoredBefore->end());
  }
  std::map<std::string, BYTES> Alternatives = {{"rebuilt", Rebuilt}};
  // A force-defaults source that cannot be read forces nothing: the start keeps the record.
  if (F.StoredBefore && DefaultsForced) {
    STARTED_DRIVER Unforced(BoardNamed(BoardName));
    PutStoredSetup(*Unforced.P, *F.StoredBefore);
    Unforced.Start();
    Alternatives["not forced"] = StoredSetup(*Unforced.P).value_or(BYTES());
  }
  return Alternatives;
}

SWEEP_ENTRY StartEntry(const std::string &Name, std::function<void(SWEEP_FIXTURE &)> Setup,
                       SWEEP_CUT_RULE CutRule, bool DefaultsForced = false) {
  SWEEP_ENTRY E;
  E.Name = Name;
  E.Setup = Setup;
  E.Run = RunStart;
  E.Allowed = {EFI_SUCCESS, EFI_UNSUPPORTED, EFI_OUT_OF_RESOURCES};
  E.Keeps = SWEEP_KEEPS::StartRecords;
  E.Check = CheckStart;
  E.Alternatives = [Setup, DefaultsForced](const SWEEP_FIXTURE &F) {
    return StartAlternatives(Setup, HANDLER_BOARD, F, DefaultsForced);
  };
  E.CutRule = CutRule;
  return E;
}

SWEEP_ENTRY ExtractEntry(const std::string &Name,
                         std::function<std::u16string(const SWEEP_FIXTURE &)> Request) {
  SWEEP_ENTRY E;
  E.Name = Name;
  E.Setup = AfterStart(HANDLER_BOARD, false, [Request](SWEEP_FIXTURE &F) {
    F.Text = Request ? Request(F) : std::u16string();
  });
  E.Run = RunExtractConfig;
  E.Allowed = {EFI_SUCCESS, EFI_NOT_FOUND, EFI_OUT_OF_RESOURCES};
  E.Check = CheckExtractConfig;
  return E;
}

std::u16string Header(const SWEEP_FIXTURE &F) {
  return DriverConfigHdr(*F.Driver->P, *F.Driver->Private);
}

SWEEP_ENTRY CallbackEntry(const std::string &Name, const char *BoardName, EFI_BROWSER_ACTION Action,
                          EFI_QUESTION_ID QuestionId,
                          std::function<void(SWEEP_FIXTURE &)> Prepare) {
  SWEEP_ENTRY E;
  E.Name = Name;
  E.Setup = AfterStart(BoardName, true, Prepare);
  E.Run = RunCallback(Action, QuestionId, 2);
  E.Allowed = {EFI_SUCCESS, EFI_NOT_FOUND};
  // Only the availability pass of restore-defaults hands on a platform status.
  E.PassesOn = Action == EFI_BROWSER_ACTION_DEFAULT_STANDARD;
  E.Check = CheckCallback;
  return E;
}

// The user picks the 65 W ECO mode in the browser's copy before the callback reports it.
void PickEcoMode(SWEEP_FIXTURE &F) {
  if (auto *Browser = BrowserOf(F); Browser != nullptr && Browser->IsOpen()) {
    Browser->EditBuffer()[offsetof(KRX_SETUP_DATA, EcoMode)] = 2;
  }
}

// The stored record has VDDIO control and an ECO mode, so restore-defaults on the VDDIO and
// ECO-mode questions also runs the availability pass.
void StoreVddioAndEcoMode(SWEEP_FIXTURE &F) {
  BYTES Data = StoredSetup(*F.Driver->P).value_or(BYTES());
  if (Data.size() >= KRX_SETUP_DATA_SIZE) {
    RecordIn(Data).VddioVoltageCtl = 1;
    RecordIn(Data).EcoMode = 1;
    PutStoredSetup(*F.Driver->P, Data);
  }
}

}  // namespace

EFI_STATUS InjectedStatusFor(const std::string &Service) {
  if (Service == "AllocatePool") {
    return EFI_OUT_OF_RESOURCES;
  }
  if (Service == "LocateProtocol" || Service == "HandleProtocol" || Service == "LocateHandle" ||
      Service == "LocateHandleBuffer") {
    return EFI_NOT_FOUND;
  }
  return EFI_DEVICE_ERROR;
}

std::vector<SWEEP_ENTRY> StandardSweepEntries() {
  std::vector<SWEEP_ENTRY> Entries;

  auto Stored = [](std::function<BYTES()> Record, UINT32 Attributes = KRX_SETUP_VARIABLE_ATTRIBUTES,
                   std::function<void(PLATFORM &)> Also = nullptr) {
    return BeforeStart(HANDLER_BOARD, std::move(Record), Attributes, std::move(Also));
  };
  using RULE = SWEEP_CUT_RULE;
  Entries.push_back(
      StartEntry("start, first boot", Stored([] { return BYTES(); }), RULE::Rebuilds));
  Entries.push_back(
      StartEntry("start, stored record", Stored(EarlierBootRecord), RULE::KeepsStored));
  // The record's settings passed before: the start passes nothing.
  Entries.push_back(
      StartEntry("start, stored record passed before",
                 Stored(EarlierBootRecord, KRX_SETUP_VARIABLE_ATTRIBUTES,
                        [](PLATFORM &P) {
                          STARTED_DRIVER Earlier(P.GetBoard(), P.Variables());
                          Earlier.Start();
                          if (const VARIABLE *Pass = Earlier.P->Variables().Find(
                                  KRX_TOKEN_PASS_VARIABLE_NAME, KRX_TOKEN_PASS_VARIABLE_GUID)) {
                            P.Variables().Put(*Pass);
                          }
                        }),
                 RULE::KeepsStored));
  Entries.push_back(StartEntry("start, stored record with attributes 3",
                               Stored(EarlierBootRecord, FOREIGN_ATTRIBUTES), RULE::KeepsStored));
  Entries.push_back(
      StartEntry("start, record of an older layout", Stored(OlderLayoutRecord), RULE::KeepsStored));
  Entries.push_back(StartEntry("start, record of an older layout with attributes 3",
                               Stored(OlderLayoutRecord, FOREIGN_ATTRIBUTES), RULE::KeepsStored));
  // Values that end before RecordSize, or inside it, and one that holds RecordSize but ends a
  // byte before the layout it names.
  for (size_t Size : {347, 349}) {
    Entries.push_back(StartEntry("start, stored value of " + std::to_string(Size) + " bytes",
                                 Stored(ShortRecord(Size)), RULE::KeepsStored));
  }
  Entries.push_back(StartEntry("start, stored value of 400 bytes with RecordSize 401",
                               Stored(ShortRecord(400, 401)), RULE::KeepsStored));
  Entries.push_back(StartEntry("start, record of another processor", Stored([] {
                                 BYTES Data = EarlierBootRecord();
                                 RecordIn(Data).ProcessorClass = ProcClassF19M20;
                                 return Data;
                               }),
                               RULE::Rebuilds));
  Entries.push_back(StartEntry(
      "start, defaults forced by CMOSfailflag",
      Stored(EarlierBootRecord, KRX_SETUP_VARIABLE_ATTRIBUTES,
             [](PLATFORM &P) {
               P.Variables().Put({KRX_CMOS_FAIL_FLAG_NAME, KRX_CMOS_FAIL_FLAG_GUID, 7, {0, 1}});
             }),
      RULE::Rebuilds, true));
  Entries.push_back(StartEntry(
      "start, defaults forced by CMOS 0x55",
      Stored(EarlierBootRecord, KRX_SETUP_VARIABLE_ATTRIBUTES,
             [](PLATFORM &P) { P.SetCmos(CMOS_FORCE_DEFAULTS_INDEX, CMOS_FORCE_DEFAULTS_VALUE); }),
      RULE::Rebuilds, true));
  Entries.push_back(StartEntry("start, stored value of 1500 bytes", Stored([] {
                                 BYTES Data = EarlierBootRecord();
                                 for (size_t I = KRX_SETUP_DATA_SIZE; I < 1500; I++) {
                                   Data.push_back(static_cast<UINT8>(I));
                                 }
                                 return Data;
                               }),
                               RULE::KeepsStored));

  // The backup: the record alone in it, stale beside the record, and a variable under its
  // name that the store did not write.
  Entries.push_back(
      StartEntry("start, the record in the backup alone",
                 Stored([] { return BYTES(); }, KRX_SETUP_VARIABLE_ATTRIBUTES,
                        PlantBackup(EarlierBootRecord, KRX_SETUP_BACKUP_VARIABLE_ATTRIBUTES)),
                 RULE::KeepsStored));
  Entries.push_back(
      StartEntry("start, stale backup beside the record",
                 Stored(EarlierBootRecord, KRX_SETUP_VARIABLE_ATTRIBUTES,
                        PlantBackup(OlderLayoutRecord, KRX_SETUP_BACKUP_VARIABLE_ATTRIBUTES)),
                 RULE::KeepsStored));
  Entries.push_back(
      StartEntry("start, attributes 7 under the backup's name",
                 Stored([] { return BYTES(); }, KRX_SETUP_VARIABLE_ATTRIBUTES,
                        PlantBackup(EarlierBootRecord, KRX_SETUP_VARIABLE_ATTRIBUTES)),
                 RULE::Rebuilds));

  Entries.push_back(ExtractEntry("ExtractConfig, no request", nullptr));
  Entries.push_back(ExtractEntry("ExtractConfig, bare header", Header));
  Entries.push_back(ExtractEntry("ExtractConfig, block elements", [](const SWEEP_FIXTURE &F) {
    return Header(F) + u"&OFFSET=48&WIDTH=1&OFFSET=4a&WIDTH=2&OFFSET=15c&WIDTH=4";
  }));
  Entries.push_back(ExtractEntry("ExtractConfig, other store", [](const SWEEP_FIXTURE &) {
    return std::u16string(u"GUID=00112233445566778899aabbccddeeff&NAME=0041&PATH=00");
  }));
  {
    // A save whose write and restore both failed left the record in the backup alone.
    SWEEP_ENTRY E = ExtractEntry("ExtractConfig, the record in the backup alone", Header);
    E.Setup = AfterStart(HANDLER_BOARD, false, [](SWEEP_FIXTURE &F) {
      MoveRecordToBackup(*F.Driver->P);
      F.Text = Header(F);
    });
    Entries.push_back(E);
  }

  // 0: the record in the backup alone.
  for (UINT32 Attributes : {KRX_SETUP_VARIABLE_ATTRIBUTES, FOREIGN_ATTRIBUTES, 0u}) {
    SWEEP_ENTRY E;
    E.Name = "RouteConfig, changed Tcl";
    if (Attributes == 0) {
      E.Name += ", the record in the backup alone";
    } else if (Attributes != KRX_SETUP_VARIABLE_ATTRIBUTES) {
      E.Name += ", attributes " + std::to_string(Attributes);
    }
    E.Setup = AfterStart(
        HANDLER_BOARD, true,
        [Attributes](SWEEP_FIXTURE &F) {
          auto *Browser = BrowserOf(F);
          if (Browser == nullptr || !Browser->IsOpen()) {
            return;
          }
          if (Attributes == 0) {
            MoveRecordToBackup(*F.Driver->P);
          } else {
            PutStoredWith(*F.Driver->P, StoredSetup(*F.Driver->P).value_or(BYTES()), Attributes);
          }
          Browser->EditBuffer()[offsetof(KRX_SETUP_DATA, MemOverclockDdr4)] = 1;
          Browser->EditBuffer()[offsetof(KRX_SETUP_DATA, MemTimingTclDdr4)] = 18;
          F.Text = Browser->ConfigResp();
        },
        EarlierBootRecord);
    E.Run = RunRouteConfig;
    E.Allowed = {EFI_SUCCESS, EFI_NOT_FOUND};
    E.Check = CheckRouteConfig;
    E.CutRule = SWEEP_CUT_RULE::OldOrNew;
    Entries.push_back(E);
  }
  {
    SWEEP_ENTRY E;
    E.Name = "RouteConfig, other store";
    E.Setup = AfterStart(HANDLER_BOARD, false, [](SWEEP_FIXTURE &F) {
      F.Text = u"GUID=00112233445566778899aabbccddeeff&NAME=0041&PATH=00&OFFSET=0&WIDTH=1&VALUE=00";
    });
    E.Run = RunRouteConfig;
    E.Allowed = {EFI_NOT_FOUND};
    E.PassesOn = false;
    E.Check = CheckStoreUntouched;
    Entries.push_back(E);
  }

  Entries.push_back(CallbackEntry("Callback FORM_OPEN, first", LISTS_BOARD,
                                  EFI_BROWSER_ACTION_FORM_OPEN, 1, nullptr));
  Entries.back().Allowed = {EFI_SUCCESS};
  Entries.push_back(
      CallbackEntry("Callback FORM_OPEN, again", LISTS_BOARD, EFI_BROWSER_ACTION_FORM_OPEN, 1,
                    [](SWEEP_FIXTURE &F) { RunCallback(EFI_BROWSER_ACTION_FORM_OPEN, 1, 0)(F); }));
  Entries.back().Allowed = {EFI_SUCCESS};
  Entries.push_back(CallbackEntry("Callback FORM_CLOSE", HANDLER_BOARD,
                                  EFI_BROWSER_ACTION_FORM_CLOSE, 1, nullptr));
  Entries.back().Allowed = {EFI_SUCCESS};
  Entries.push_back(CallbackEntry("Callback RETRIEVE 2003", HANDLER_BOARD,
                                  EFI_BROWSER_ACTION_RETRIEVE, KRX_QUESTION_ID_ECO_MODE_FULL,
                                  nullptr));
  for (EFI_QUESTION_ID Q = KRX_QUESTION_ID_VDDIO_CONTROL; Q <= KRX_QUESTION_ID_ECO_MODE_SHORT;
       Q++) {
    const bool Eco = Q >= KRX_QUESTION_ID_ECO_MODE_FULL;
    Entries.push_back(CallbackEntry("Callback CHANGING " + std::to_string(Q), HANDLER_BOARD,
                                    EFI_BROWSER_ACTION_CHANGING, Q, Eco ? PickEcoMode : nullptr));
    Entries.push_back(CallbackEntry("Callback CHANGED " + std::to_string(Q), HANDLER_BOARD,
                                    EFI_BROWSER_ACTION_CHANGED, Q, Eco ? PickEcoMode : nullptr));
  }
  for (EFI_QUESTION_ID Q = KRX_QUESTION_ID_VDDIO_CONTROL; Q <= KRX_QUESTION_ID_ECO_MODE_SHORT;
       Q++) {
    Entries.push_back(CallbackEntry("Callback DEFAULT_STANDARD " + std::to_string(Q), HANDLER_BOARD,
                                    EFI_BROWSER_ACTION_DEFAULT_STANDARD, Q, StoreVddioAndEcoMode));
  }
  Entries.push_back(CallbackEntry("Callback DEFAULT_STANDARD 2003, no VDDIO control", HANDLER_BOARD,
                                  EFI_BROWSER_ACTION_DEFAULT_STANDARD,
                                  KRX_QUESTION_ID_ECO_MODE_FULL, nullptr));
  Entries.push_back(CallbackEntry("Callback DEFAULT_STANDARD 18", HANDLER_BOARD,
                                  EFI_BROWSER_ACTION_DEFAULT_STANDARD, KRX_QUESTION_ID_VTT_CONTROL,
                                  nullptr));

  {
    SWEEP_ENTRY E;
    E.Name = "BuildCoreControlOptions";
    E.Setup = AfterStart(LISTS_BOARD, false);
    E.Run = RunBuilder(BuildCoreControlOptions);
    E.Allowed = {EFI_SUCCESS, EFI_NOT_FOUND, EFI_OUT_OF_RESOURCES};
    E.Check = CheckStoreUntouched;
    Entries.push_back(E);
    E.Name = "BuildCcdControlOptions";
    E.Run = RunBuilder(BuildCcdControlOptions);
    Entries.push_back(E);
  }
  return Entries;
}

SWEEP_REPORT RunSweep(const SWEEP_ENTRY &Entry) {
  SWEEP_REPORT Report;
  Report.Entry = Entry.Name;

  // One run as the sweep makes them: set-up, snapshot, call (with the fault armed), checks.
  auto RunOnce = [&Entry](size_t FailedCall, const std::vector<JOURNAL_ENTRY> *Baseline,
                          const std::optional<BYTES> &NewStored, const BYTES &NewBrowser,
                          const BYTES &NewForms, std::vector<JOURNAL_ENTRY> *Journal) {
    SWEEP_FIXTURE F;
    Entry.Setup(F);
    PLATFORM &P = *F.Driver->P;
    F.StoredBefore = FoundRecord(P);
    F.BrowserBefore = BrowserCopy(P);
    F.FormsBefore = FormsOf(F);
    F.PoolBefore = PoolSnapshot(P);
    F.BadFreesBefore = P.BadFreeCount();
    P.ClearJournal();

    SWEEP_RUN Run;
    Run.FailedCall = FailedCall;
    if (FailedCall != 0) {
      const JOURNAL_ENTRY &Target = (*Baseline)[FailedCall - 1];
      Run.Service = Target.Service;
      Run.Key = Target.Key;
      Run.Injected = InjectedStatusFor(Target.Service);
      P.FailCall(FailedCall, Run.Injected);
    }
    Run.Result = Entry.Run(F);
    if (Journal != nullptr) {
      *Journal = P.Journal();
    }

    if (FailedCall != 0 &&
        (P.Journal().size() < FailedCall || !P.Journal()[FailedCall - 1].Injected)) {
      Run.Problems.push_back("the run took another path before the failing call");
    }
    const bool Allowed = Entry.Allowed.count(Run.Result) != 0 ||
                         (Entry.PassesOn && FailedCall != 0 && Run.Result == Run.Injected);
    if (!Allowed) {
      Run.Problems.push_back("status " + StatusName(Run.Result) + " is not one the entry gives");
    }
    Run.Leaked = NewPoolBlocks(P, F.PoolBefore);
    const bool KeepOk = Entry.Keeps == SWEEP_KEEPS::Nothing
                            ? Run.Leaked.empty()
                            : (Run.Result == EFI_SUCCESS ? IsKeptByStart(Run.Leaked)
                                                         : IsPartOfKeptByStart(Run.Leaked));
    if (!KeepOk) {
      std::string Sizes;
      for (size_t Size : Run.Leaked) {
        Sizes += (Sizes.empty() ? "" : ", ") + std::to_string(Size);
      }
      Run.Problems.push_back("pool left allocated: " + Sizes);
    }
    if (Entry.Keeps == SWEEP_KEEPS::StartRecords && KeepOk) {
      Run.Leaked.clear();  // what a started driver keeps is no leak
    }
    if (P.BadFreeCount() != F.BadFreesBefore) {
      Run.Problems.push_back("FreePool of a buffer the pool never handed out");
    }
    std::map<std::string, BYTES> Alternatives;
    if (Entry.Alternatives) {
      Alternatives = Entry.Alternatives(F);
    }
    Run.Store = ClassifyStore(FoundRecord(P), F.StoredBefore,
                              FailedCall == 0 ? FoundRecord(P) : NewStored, Alternatives, Run);
    Run.Browser =
        Compare(BrowserCopy(P), F.BrowserBefore, FailedCall == 0 ? BrowserCopy(P) : NewBrowser);
    Run.Forms = Compare(FormsOf(F), F.FormsBefore, FailedCall == 0 ? FormsOf(F) : NewForms);
    if (Entry.Check && Baseline != nullptr) {
      Entry.Check(F, *Baseline, Run);
    }
    struct OUTCOME {
      SWEEP_RUN Run;
      std::optional<BYTES> Stored;
      BYTES Browser;
      BYTES Forms;
    };
    return OUTCOME{Run, FoundRecord(P), BrowserCopy(P), FormsOf(F)};
  };

  std::vector<JOURNAL_ENTRY> Baseline;
  auto First = RunOnce(0, nullptr, std::nullopt, {}, {}, &Baseline);
  Report.Baseline = First.Run;
  Report.Calls = Baseline.size();
  const std::vector<size_t> Calls = FailableCalls(Baseline);
  Report.Faults = Calls.size();
  for (size_t Call : Calls) {
    auto Faulted = RunOnce(Call, &Baseline, First.Stored, First.Browser, First.Forms, nullptr);
    Report.Runs.push_back(Faulted.Run);
  }

  for (const SWEEP_RUN &Run : Report.Runs) {
    Report.Statuses[StatusName(Run.Result)]++;
    Report.Stores[Run.Store]++;
    Report.LeakingRuns += Run.Leaked.empty() ? 0 : 1;
    Report.ProblemRuns += Run.Problems.empty() ? 0 : 1;
  }
  return Report;
}

std::string FormatSweepTable(const std::vector<SWEEP_REPORT> &Reports) {
  auto Short = [](const std::string &Status) {
    return Status.rfind("EFI_", 0) == 0 ? Status.substr(4) : Status;
  };
  std::ostringstream Out;
  Out << "| entry point | calls | faults | outcomes (status x runs) | leaks | KRX_SETUP after the "
         "runs | problems |\n";
  Out << "|---|---|---|---|---|---|---|\n";
  for (const SWEEP_REPORT &R : Reports) {
    std::string Statuses;
    for (const auto &[Status, Count] : R.Statuses) {
      Statuses += (Statuses.empty() ? "" : ", ") + Short(Status) + " x" + std::to_string(Count);
    }
    std::string Stores;
    for (const auto &[Store, Count] : R.Stores) {
      Stores += (Stores.empty() ? "" : ", ") + Store + " x" + std::to_string(Count);
    }
    Out << "| " << R.Entry << " (" << Short(StatusName(R.Baseline.Result)) << ") | " << R.Calls
        << " | " << R.Faults << " | " << (Statuses.empty() ? "-" : Statuses) << " | "
        << R.LeakingRuns << " | " << (Stores.empty() ? "-" : Stores) << " | "
        << R.ProblemRuns + (R.Baseline.Problems.empty() ? 0 : 1) << " |\n";
  }
  return Out.str();
}

std::string FormatSweepProblems(const std::vector<SWEEP_REPORT> &Reports) {
  std::ostringstream Out;
  for (const SWEEP_REPORT &R : Reports) {
    for (const std::string &Problem : R.Baseline.Problems) {
      Out << R.Entry << ", no fault: " << Problem << "\n";
    }
    for (const SWEEP_CUT &C : R.Cuts) {
      for (const std::string &Problem : C.Problems) {
        Out << R.Entry << ", cut after " << C.Cut << " writes: " << Problem << "\n";
      }
    }
    for (const SWEEP_RUN &Run : R.Runs) {
      for (const std::string &Problem : Run.Problems) {
        Out << R.Entry << ", call " << Run.FailedCall << " " << Run.Service << " " << Run.Key
            << " -> " << StatusName(Run.Result) << ": " << Problem << "\n";
      }
    }
  }
  return Out.str();
}

}  // namespace sim
