// Sequences of handler calls on a driver started afresh for every input: ExtractConfig,
// RouteConfig (with the browser's response or with elements from the input) and Callback,
// mixed with changes of the browser's copy, of KRX_SETUP and of the PCD values, power cuts
// (after the next few variable writes, then a boot on the store the cut left), variables
// that vanish, shrink or are answered as missing between the size probe and the read, short
// stored values and plain reboots. The input first sets up the start: the board, the stored
// value (bytes, length and attributes), CMOSfailflag, PCD values and the size the delivering
// ExportPackageLists reports, and a planted KRX_SETUP_BACKUP (attributes, length and the
// class of its record from the input). Operations may also answer the next reads of the
// variables falsely, once or twice: missing for a stored one, stored for a missing one, or an
// error. All driver state is cleared before and after every input.
//
// The oracle is the save rule: after a save the stored record differs from the one before
// exactly in the bytes its response addresses (the top byte of EcoModeCapability may follow
// a changed EcoMode), a longer stored value keeps its tail, the attributes become 7; a failed
// save changes nothing, and no other handler writes the variable. Every handler call
// releases what it allocated. After a power cut the next start leaves the store as a start
// leaves it from the store before the interrupted operation or from the one after it; a
// start may fail only on a record it cannot read, and then writes nothing; a successful save
// comes back with its settings unless defaults are forced; ExtractConfig does not serve a
// record it cannot read. A start passes the settings to the tokens at most once, and records
// the pass only after the pass; the start after it, on the record it stored, passes nothing.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apply/TokenPass.h"
#include "driver/BringUp.h"
#include "harness/DriverHarness.h"
#include "harness/DriverStart.h"
#include "harness/RecordDiff.h"
#include "settings/SetupData.h"
#include "setup/CallbackQuestions.h"
#include "sim/ConfigRouting.h"
#include "sim/FormBrowser.h"
#include "sim/HiiDatabase.h"
#include "sim/TokenStore.h"
#include "uefi/Ifr.h"

namespace {

using BYTES = std::vector<UINT8>;

// A broken rule names its line before the abort, so that a finding says which rule it broke.
void Require(bool Condition, unsigned Line = __builtin_LINE()) {
  if (!Condition) {
    std::fprintf(stderr, "fuzz_handler_sequence: the rule at line %u is broken\n", Line);
    abort();
  }
}

// The input read front to back; past its end every read gives 0.
class INPUT {
 public:
  INPUT(const uint8_t *Data, size_t Size) : Data(Data), Size(Size) {}
  bool Empty() const { return Pos >= Size; }
  UINT8 U8() { return Pos < Size ? Data[Pos++] : 0; }
  UINT16 U16() { return static_cast<UINT16>(U8() | U8() << 8); }
  UINT32 U32() { return static_cast<UINT32>(U16()) | static_cast<UINT32>(U16()) << 16; }

 private:
  const uint8_t *Data;
  size_t Size;
  size_t Pos = 0;
};

template <typename T, size_t N>
T Pick(INPUT &In, const T (&Table)[N]) {
  return Table[In.U8() % N];
}

constexpr UINTN PCD_TOKENS[] = {204, 227, 658, 452, 883, 646, 830, 143, 405, 314, 1061, 1009};
constexpr UINT32 ATTRIBUTES[] = {7, 7, 3, 6, 2};
// A backup the store wrote (3), and variables under its name that it did not write.
constexpr UINT32 BACKUP_ATTRIBUTES[] = {3, 3, 3, 7, 1, 0x27};
constexpr size_t BACKUP_SIZES[] = {KRX_SETUP_DATA_SIZE, KRX_SETUP_DATA_SIZE, 400, 1500, 34000};
// What a variable read may answer that does not match the store; a read that claims success
// without reading cannot be told from one that read, and is left out.
constexpr EFI_STATUS FALSE_ANSWERS[] = {EFI_NOT_FOUND, EFI_BUFFER_TOO_SMALL, EFI_DEVICE_ERROR,
                                        EFI_OUT_OF_RESOURCES};
// The second of a double failure: two false "missing" answers to both probes of a save
// cannot be told from a missing record.
constexpr EFI_STATUS SECOND_FALSE_ANSWERS[] = {EFI_BUFFER_TOO_SMALL, EFI_DEVICE_ERROR,
                                               EFI_OUT_OF_RESOURCES};
constexpr EFI_QUESTION_ID QUESTIONS[] = {KRX_QUESTION_ID_VTT_CONTROL,
                                         KRX_QUESTION_ID_VDDIO_CONTROL,
                                         KRX_QUESTION_ID_VDDIO_VALUE,
                                         KRX_QUESTION_ID_ECO_MODE_FULL,
                                         KRX_QUESTION_ID_ECO_MODE_SHORT,
                                         165,
                                         168,
                                         241,
                                         0,
                                         0xFFFF};
constexpr EFI_BROWSER_ACTION ACTIONS[] = {
    EFI_BROWSER_ACTION_CHANGING,         EFI_BROWSER_ACTION_CHANGED,
    EFI_BROWSER_ACTION_RETRIEVE,         EFI_BROWSER_ACTION_FORM_OPEN,
    EFI_BROWSER_ACTION_FORM_CLOSE,       EFI_BROWSER_ACTION_SUBMITTED,
    EFI_BROWSER_ACTION_DEFAULT_STANDARD, EFI_BROWSER_ACTION_DEFAULT_MANUFACTURING,
};
constexpr UINT8 TYPES[] = {EFI_IFR_TYPE_NUM_SIZE_8,  EFI_IFR_TYPE_NUM_SIZE_16,
                           EFI_IFR_TYPE_NUM_SIZE_32, EFI_IFR_TYPE_NUM_SIZE_64,
                           EFI_IFR_TYPE_BOOLEAN,     EFI_IFR_TYPE_STRING};

// Lengths around RecordSize and the layout's end: a stored value or a shrunk read.
constexpr size_t SHORT_SIZES[] = {
    1, 347, 348, 349, 351, 352, 400, KRX_SETUP_USED_SIZE - 1, KRX_SETUP_USED_SIZE, 1019};
constexpr sim::AFTER_PROBE PROBE_CHANGES[] = {
    sim::AFTER_PROBE::Vanish, sim::AFTER_PROBE::AnswerMissing, sim::AFTER_PROBE::Shrink};

// The variables whose reads a probe change can hit: the record, the store's backup and the
// record of the last token pass.
struct NAMED_VARIABLE {
  const CHAR16 *Name;
  EFI_GUID Guid;
};
constexpr NAMED_VARIABLE PROBED_VARIABLES[] = {
    {KRX_SETUP_VARIABLE_NAME, KRX_SETUP_VARIABLE_GUID},
    {KRX_SETUP_BACKUP_VARIABLE_NAME, KRX_SETUP_BACKUP_VARIABLE_GUID},
    {KRX_TOKEN_PASS_VARIABLE_NAME, KRX_TOKEN_PASS_VARIABLE_GUID},
};

constexpr size_t ECO_MODE = offsetof(KRX_SETUP_DATA, EcoMode);
constexpr size_t RECORD_SIZE = offsetof(KRX_SETUP_DATA, RecordSize);
constexpr size_t ECO_TOP_BYTE = offsetof(KRX_SETUP_DATA, EcoModeCapability) + 3;

// The record a first start stores on each page board, the base of the stored values.
const BYTES &FirstBootRecord(size_t BoardIndex) {
  static std::vector<std::optional<BYTES>> Records(sim::PageBoards().size());
  if (!Records[BoardIndex]) {
    sim::STARTED_DRIVER D(sim::PageBoards()[BoardIndex]);
    D.Start();
    Records[BoardIndex] = sim::StoredSetup(*D.P).value_or(BYTES(KRX_SETUP_DATA_SIZE, 0));
  }
  return *Records[BoardIndex];
}

struct STORE_STATE {
  std::optional<BYTES> Data;
  UINT32 Attributes = 0;
};

STORE_STATE StateIn(const sim::VARIABLE_STORE &Store) {
  STORE_STATE S;
  if (const sim::VARIABLE *V = Store.Find(KRX_SETUP_VARIABLE_NAME, KRX_SETUP_VARIABLE_GUID)) {
    S.Data = V->Data;
    S.Attributes = V->Attributes;
  }
  return S;
}

STORE_STATE ReadStore(sim::PLATFORM &P) {
  return StateIn(P.Variables());
}

bool SameStore(const STORE_STATE &A, const STORE_STATE &B) {
  return A.Data == B.Data && (!A.Data || A.Attributes == B.Attributes);
}

// The same variables, KRX_SETUP with the same settings, every other one the same.
bool SameSettings(const sim::VARIABLE_STORE &A, const sim::VARIABLE_STORE &B) {
  const auto WithoutRecord = [](sim::VARIABLE_STORE Store) {
    Store.Erase(KRX_SETUP_VARIABLE_NAME, KRX_SETUP_VARIABLE_GUID);
    return Store;
  };
  const std::optional<BYTES> RecordA = StateIn(A).Data;
  const std::optional<BYTES> RecordB = StateIn(B).Data;
  return sim::SameVariables(WithoutRecord(A), WithoutRecord(B)) &&
         RecordA.has_value() == RecordB.has_value() &&
         (!RecordA || krx::SettingBytes(*RecordA) == krx::SettingBytes(*RecordB));
}

// A change armed to hit the next size probe of a variable.
struct PROBE_CHANGE {
  NAMED_VARIABLE Variable;
  sim::AFTER_PROBE What;
  size_t ShrinkTo;
};

// Store as the change leaves it once it has hit.
sim::VARIABLE_STORE Changed(sim::VARIABLE_STORE Store, const PROBE_CHANGE &Change) {
  sim::VARIABLE *V = Store.Find(Change.Variable.Name, Change.Variable.Guid);
  if (V != nullptr && Change.What == sim::AFTER_PROBE::Vanish) {
    Store.Erase(Change.Variable.Name, Change.Variable.Guid);
  } else if (V != nullptr && Change.What == sim::AFTER_PROBE::Shrink) {
    V->Data.resize(std::min(V->Data.size(), Change.ShrinkTo));
  }
  return Store;
}

// The machine a boot runs on: the board with its CMOS bank.
sim::BOARD MachineOf(const sim::PLATFORM &P) {
  sim::BOARD B = P.GetBoard();
  B.Cmos = P.CmosBank();
  return B;
}

// What a start without faults returns and leaves in the store.
struct START_OUTCOME {
  EFI_STATUS Status;
  sim::VARIABLE_STORE Store;
};

size_t TokenCalls(const sim::PLATFORM &P, sim::TOKEN_STORE::EVENT_KIND Kind) {
  const sim::TOKEN_STORE *Tokens = P.FindModule<sim::TOKEN_STORE>();
  if (Tokens == nullptr) {
    return 0;
  }
  return static_cast<size_t>(
      std::count_if(Tokens->Events().begin(), Tokens->Events().end(),
                    [Kind](const sim::TOKEN_STORE::EVENT &E) { return E.Kind == Kind; }));
}

// The token calls of a start that succeeded on P: at most one pass, and KRX_TOKEN_PASS
// written only behind a pass.
void CheckPassCalls(const sim::PLATFORM &P) {
  const size_t Passes = TokenCalls(P, sim::TOKEN_STORE::EVENT_KIND::Begin);
  Require(Passes <= 1);
  Require(P.Count("SetVariable", "KRX_TOKEN_PASS") == 0 || Passes == 1);
}

// A reference start: it starts a platform of its own, so it runs before the session's start
// (each start takes the driver-wide state for itself). A start that passed is followed by one
// more on the store it left: on the same record that one passes nothing.
START_OUTCOME StartOutcome(const sim::BOARD &Machine, const sim::VARIABLE_STORE &Store) {
  sim::STARTED_DRIVER D(Machine, Store);
  const EFI_STATUS Status = D.Start();
  if (Status == EFI_SUCCESS && !D.P->PowerWasCut()) {
    CheckPassCalls(*D.P);
    if (TokenCalls(*D.P, sim::TOKEN_STORE::EVENT_KIND::Begin) != 0) {
      sim::STARTED_DRIVER Again(Machine, D.P->Variables());
      if (Again.Start() == EFI_SUCCESS && sim::StoredSetup(*Again.P) == sim::StoredSetup(*D.P)) {
        Require(TokenCalls(*Again.P, sim::TOKEN_STORE::EVENT_KIND::Begin) == 0);
        Require(Again.P->Count("SetVariable", "KRX_TOKEN_PASS") == 0);
      }
    }
  }
  return {Status, D.P->Variables()};
}

// Defaults are forced at every start while CMOSfailflag holds 1 in byte 1 of its two bytes
// or the CMOS force byte holds its value.
constexpr UINT8 CMOS_FORCE_DEFAULTS_INDEX = 0x9F;
constexpr UINT8 CMOS_FORCE_DEFAULTS_VALUE = 0x55;

bool DefaultsForced(const sim::BOARD &Machine, const sim::VARIABLE_STORE &Store) {
  const sim::VARIABLE *Flag = Store.Find(KRX_CMOS_FAIL_FLAG_NAME, KRX_CMOS_FAIL_FLAG_GUID);
  const auto Cmos = Machine.Cmos.find(CMOS_FORCE_DEFAULTS_INDEX);
  return (Flag != nullptr && Flag->Data.size() == 2 && Flag->Data[1] == 1) ||
         (Cmos != Machine.Cmos.end() && Cmos->second == CMOS_FORCE_DEFAULTS_VALUE);
}

UINT32 ProcessorClassIn(const BYTES &Record) {
  UINT32 Class = 0;
  if (Record.size() >= offsetof(KRX_SETUP_DATA, ProcessorClass) + sizeof(Class)) {
    std::memcpy(&Class, Record.data() + offsetof(KRX_SETUP_DATA, ProcessorClass), sizeof(Class));
  }
  return Class;
}

std::u16string Hex(UINT32 Value) {
  static const char16_t DIGITS[] = u"0123456789abcdef";
  std::u16string Text;
  do {
    Text.insert(Text.begin(), DIGITS[Value & 0xF]);
    Value >>= 4;
  } while (Value != 0);
  return Text;
}

// Block elements from the input, now and then with a broken one behind them.
std::u16string ElementsFrom(INPUT &In) {
  std::u16string Text;
  const UINT8 Count = In.U8() % 5;
  for (UINT8 I = 0; I < Count; I++) {
    const UINT32 Offset = In.U16() % 1100;
    const UINT32 Width = 1 + In.U8() % 4;
    Text += u"&OFFSET=" + Hex(Offset) + u"&WIDTH=" + Hex(Width) + u"&VALUE=";
    for (UINT32 B = 0; B < Width; B++) {
      const UINT8 Byte = In.U8();
      Text += Hex(Byte >> 4) + Hex(Byte & 0xF);
    }
  }
  if ((In.U8() & 0x1F) == 0) {
    Text += u"&OFFSET=zz";
  }
  return Text;
}

// The save rule, for one RouteConfig with Response.
void CheckSave(const STORE_STATE &Before, const STORE_STATE &After, const std::u16string &Response,
               EFI_STATUS Status) {
  if (Status != EFI_SUCCESS) {
    Require(SameStore(Before, After));
    return;
  }
  Require(After.Data.has_value() && After.Attributes == KRX_SETUP_VARIABLE_ATTRIBUTES);
  // A byte the response addresses reads the same over zeros and over 0xFF bytes.
  BYTES Low(KRX_SETUP_DATA_SIZE, 0x00);
  BYTES High(KRX_SETUP_DATA_SIZE, 0xFF);
  Require(sim::ConvertConfigToBlock(Response, Low.data(), Low.size()).Status == EFI_SUCCESS);
  Require(sim::ConvertConfigToBlock(Response, High.data(), High.size()).Status == EFI_SUCCESS);
  const size_t BeforeSize = Before.Data ? Before.Data->size() : 0;
  const BYTES &Now = *After.Data;
  Require(Now.size() == std::max(BeforeSize, KRX_SETUP_DATA_SIZE));
  for (size_t I = 0; I < Now.size(); I++) {
    const bool Addressed = I < KRX_SETUP_DATA_SIZE && Low[I] == High[I];
    if (!Addressed && I >= BeforeSize) {
      continue;  // completed from the record a start stores
    }
    const UINT8 Expected = Addressed ? Low[I] : (*Before.Data)[I];
    if (Now[I] == Expected) {
      continue;
    }
    // EcoMode before the save: unknown when the stored value did not reach it.
    const bool EcoModeChanged = BeforeSize <= ECO_MODE || Now[ECO_MODE] != (*Before.Data)[ECO_MODE];
    Require(I == ECO_TOP_BYTE && EcoModeChanged && Now[ECO_MODE] <= 2 &&
            Now[ECO_TOP_BYTE] == Now[ECO_MODE]);
  }
}

struct SESSION {
  std::unique_ptr<sim::STARTED_DRIVER> D;
  sim::FORM_BROWSER *Browser = nullptr;
  sim::HII_DATABASE *Database = nullptr;
  // The probe change armed on this platform, while it has not hit.
  std::optional<PROBE_CHANGE> Armed;
  // The last GetVariable call of this platform armed to answer falsely.
  size_t FalseAnswersUntil = 0;

  sim::PLATFORM &P() { return *D->P; }
  EFI_HII_CONFIG_ACCESS_PROTOCOL *Access() { return D->Access; }

  // TRUE when the armed change, pending before a call (WasPending), hit during it.
  bool ChangeHit(bool WasPending) const { return WasPending && !D->P->ProbeChangePending(); }
  // A hit that left the record unreadable, not gone or short.
  bool HitAnsweredMissing(bool WasPending, const CHAR16 *Name) const {
    return ChangeHit(WasPending) && Armed->What == sim::AFTER_PROBE::AnswerMissing &&
           std::u16string_view(Armed->Variable.Name) == Name;
  }

  void Adopt(std::unique_ptr<sim::STARTED_DRIVER> Next) {
    Require(D == nullptr || P().BadFreeCount() == 0);
    D = std::move(Next);
    FalseAnswersUntil = 0;
    Browser = P().FindModule<sim::FORM_BROWSER>();
    Database = P().FindModule<sim::HII_DATABASE>();
  }

  // A pool copy of Text, zero-terminated, as the browser hands strings to the driver.
  CHAR16 *PoolString(const std::u16string &Text) {
    auto *Copy = static_cast<CHAR16 *>(P().PoolAllocate((Text.size() + 1) * sizeof(CHAR16)));
    std::copy(Text.begin(), Text.end(), Copy);
    Copy[Text.size()] = 0;
    return Copy;
  }

  void Extract(INPUT &In) {
    const std::u16string Header = sim::DriverConfigHdr(P(), *D->Private);
    std::optional<std::u16string> Request;
    switch (In.U8() % 4) {
      case 0:
        break;
      case 1:
        Request = Header;
        break;
      case 2:
        Request = Browser != nullptr && Browser->IsOpen() ? Browser->ConfigRequest() : Header;
        break;
      default:
        Request = Header + ElementsFrom(In);
        break;
    }
    CHAR16 *Text = Request ? PoolString(*Request) : nullptr;
    const auto Pool = sim::PoolSnapshot(P());
    const bool Pending = P().ProbeChangePending();
    EFI_STRING Progress = nullptr;
    EFI_STRING Results = nullptr;
    const EFI_STATUS Status = Access()->ExtractConfig(Access(), Text, &Progress, &Results);
    // A record that is stored but answered missing is not served, as defaults or otherwise,
    // unless a read of it after that answer served the stored bytes (a value shorter than the
    // record with RecordSize counting no more of them).
    if (HitAnsweredMissing(Pending, KRX_SETUP_VARIABLE_NAME) && Status == EFI_SUCCESS) {
      const std::optional<BYTES> Stored = ReadStore(P()).Data;
      Require(Stored.has_value());
      for (size_t I = 0; I < std::min(Stored->size(), KRX_SETUP_DATA_SIZE); I++) {
        Require(D->Private->SetupBuffer[I] == (*Stored)[I] ||
                (I >= RECORD_SIZE && I < RECORD_SIZE + sizeof(UINT32)));
      }
    }
    if (Text == nullptr) {
      Require(Progress == nullptr);
    } else {
      Require(Progress >= Text && Progress <= Text + Request->size());
    }
    if (Results != nullptr) {
      P().BootServices()->FreePool(Results);
    }
    Require(sim::NewPoolBlocks(P(), Pool).empty());
    if (Text != nullptr) {
      P().BootServices()->FreePool(Text);
    }
  }

  void Save(const std::u16string &Response) {
    CHAR16 *Text = PoolString(Response);
    const auto Pool = sim::PoolSnapshot(P());
    const sim::VARIABLE_STORE StoreBefore = P().Variables();
    const bool Pending = P().ProbeChangePending();
    EFI_STRING Progress = nullptr;
    const EFI_STATUS Status = Access()->RouteConfig(Access(), Text, &Progress);
    Require(Progress >= Text && Progress <= Text + Response.size());
    // A change that hit the save's read is the store it started from.
    const STORE_STATE Before =
        StateIn(ChangeHit(Pending) ? Changed(StoreBefore, *Armed) : StoreBefore);
    CheckSave(Before, ReadStore(P()), Response, Status);
    Require(!HitAnsweredMissing(Pending, KRX_SETUP_VARIABLE_NAME) || Status != EFI_SUCCESS);
    Require(sim::NewPoolBlocks(P(), Pool).empty());
    P().BootServices()->FreePool(Text);
  }

  void Callback(INPUT &In) {
    const EFI_BROWSER_ACTION Action = Pick(In, ACTIONS);
    const EFI_QUESTION_ID Question = (In.U8() & 1) != 0 ? Pick(In, QUESTIONS) : In.U16();
    const UINT8 Type = Pick(In, TYPES);
    EFI_IFR_TYPE_VALUE Value{};
    Value.u64 = static_cast<UINT64>(In.U32()) | static_cast<UINT64>(In.U32()) << 32;
    EFI_BROWSER_ACTION_REQUEST Request = EFI_BROWSER_ACTION_REQUEST_NONE;
    const auto Pool = sim::PoolSnapshot(P());
    const EFI_STATUS Status =
        Access()->Callback(Access(), Action, Question, Type, &Value, &Request);
    Require(Request == EFI_BROWSER_ACTION_REQUEST_NONE);
    Require(Status == EFI_SUCCESS || Status == EFI_UNSUPPORTED || Status == EFI_NOT_FOUND ||
            Status == EFI_INVALID_PARAMETER);
    Require(sim::NewPoolBlocks(P(), Pool).empty());
  }

  void OpenBrowser(INPUT &In) {
    if (Browser == nullptr || !Browser->Installed()) {
      return;
    }
    BYTES Contents = ReadStore(P()).Data.value_or(BYTES());
    Contents.resize(KRX_SETUP_DATA_SIZE);
    std::optional<std::vector<sim::BLOCK_RANGE>> Ranges;
    if ((In.U8() & 1) != 0) {
      // Ranges as questions give them: a few fields of 1 to 4 bytes.
      Ranges.emplace();
      const UINT8 Count = 1 + In.U8() % 8;
      for (UINT8 I = 0; I < Count; I++) {
        const size_t Width = 1 + In.U8() % 4;
        Ranges->push_back({In.U16() % (KRX_SETUP_DATA_SIZE - Width + 1), Width});
      }
    }
    Browser->OpenStore(KRX_SETUP_VARIABLE_GUID, u"KRX_SETUP",
                       sim::DriverConfigHdr(P(), *D->Private), Contents, Ranges);
  }

  void ChangeBrowserCopy(INPUT &In) {
    if (Browser != nullptr && Browser->IsOpen() && !Browser->EditBuffer().empty()) {
      BYTES &Copy = Browser->EditBuffer();
      const size_t At = In.U16() % Copy.size();
      Copy[At] = In.U8();
    }
  }

  void ChangeVariable(INPUT &In) {
    STORE_STATE S = ReadStore(P());
    switch (In.U8() % 5) {
      case 0:
        if (S.Data && !S.Data->empty()) {
          const size_t At = In.U16() % S.Data->size();
          (*S.Data)[At] = In.U8();
        }
        break;
      case 1:
        S.Data.reset();
        break;
      case 2:
        S.Attributes = Pick(In, ATTRIBUTES);
        break;
      case 3:
        if (S.Data) {
          S.Data->resize(1 + In.U16() % 1600);
        }
        break;
      default:
        ChangePassRecord(In);
        return;
    }
    P().Variables().Erase(KRX_SETUP_VARIABLE_NAME, KRX_SETUP_VARIABLE_GUID);
    if (S.Data && !S.Data->empty()) {
      P().Variables().Put({KRX_SETUP_VARIABLE_NAME, KRX_SETUP_VARIABLE_GUID,
                           S.Attributes != 0 ? S.Attributes : KRX_SETUP_VARIABLE_ATTRIBUTES,
                           *S.Data});
    }
  }
  // The record of the last token pass: a byte changed, its attributes, or gone.
  void ChangePassRecord(INPUT &In) {
    sim::VARIABLE *V =
        P().Variables().Find(KRX_TOKEN_PASS_VARIABLE_NAME, KRX_TOKEN_PASS_VARIABLE_GUID);
    if (V == nullptr) {
      return;
    }
    switch (In.U8() % 3) {
      case 0:
        V->Data[In.U8() % V->Data.size()] ^= static_cast<UINT8>(1 + In.U8() % 255);
        break;
      case 1:
        V->Attributes = Pick(In, ATTRIBUTES);
        break;
      default:
        P().Variables().Erase(KRX_TOKEN_PASS_VARIABLE_NAME, KRX_TOKEN_PASS_VARIABLE_GUID);
        break;
    }
  }
  void ArmProbeChange(INPUT &In) {
    PROBE_CHANGE Change{Pick(In, PROBED_VARIABLES), Pick(In, PROBE_CHANGES), Pick(In, SHORT_SIZES)};
    P().ChangeAfterProbe(Change.Variable.Name, Change.What, Change.ShrinkTo);
    Armed = Change;
  }

  // One of the next few GetVariable calls answers falsely; now and then a second one too.
  // One double failure at a time: false "missing" answers to both probes of one save cannot
  // be told from a missing record.
  void AnswerFalsely(INPUT &In) {
    const size_t Next = P().Count("GetVariable") + 1;
    if (Next <= FalseAnswersUntil) {
      return;
    }
    FalseAnswersUntil = Next + In.U8() % 4;
    P().FailService("GetVariable", FalseAnswersUntil, Pick(In, FALSE_ANSWERS));
    if ((In.U8() & 3) == 0) {
      FalseAnswersUntil += 4 + In.U8() % 4;
      P().FailService("GetVariable", FalseAnswersUntil, Pick(In, SECOND_FALSE_ANSWERS));
    }
  }

  void StoreShortValue(INPUT &In) {
    if (sim::VARIABLE *V = P().Variables().Find(KRX_SETUP_VARIABLE_NAME, KRX_SETUP_VARIABLE_GUID)) {
      V->Data.resize(Pick(In, SHORT_SIZES));
    }
  }

  // Boots the machine again on the store the power left, with Cut and Change armed for the
  // start. Candidates are the stores the start may begin from: the store before and the one
  // after an operation a cut interrupted (a save among them). A start interrupted by its own
  // cut is followed by one more. FALSE when the start failed: the input ends there.
  bool Reboot(std::vector<sim::VARIABLE_STORE> Candidates, std::optional<size_t> Cut,
              std::optional<PROBE_CHANGE> Change) {
    for (;;) {
      const sim::BOARD Machine = MachineOf(P());
      std::unique_ptr<sim::STARTED_DRIVER> Next = sim::NextBoot(P());
      const sim::VARIABLE_STORE Durable = Next->P->Variables();
      // The references start first: each start takes the driver-wide state for itself.
      std::vector<START_OUTCOME> Expected;
      std::vector<START_OUTCOME> ExpectedIfHit;
      // With defaults forced, a record that cannot be read may give way to the defaults as a
      // missing one does; only its bytes that have no default are then not kept.
      std::vector<START_OUTCOME> ForcedOverUnreadable;
      for (const sim::VARIABLE_STORE &Candidate : Candidates) {
        Expected.push_back(StartOutcome(Machine, Candidate));
        if (Change) {
          ExpectedIfHit.push_back(StartOutcome(Machine, Changed(Candidate, *Change)));
        }
        if (Change && Change->What == sim::AFTER_PROBE::AnswerMissing &&
            DefaultsForced(Machine, Candidate)) {
          sim::VARIABLE_STORE Missing = Candidate;
          Missing.Erase(Change->Variable.Name, Change->Variable.Guid);
          ForcedOverUnreadable.push_back(StartOutcome(Machine, Missing));
        }
      }
      if (Cut) {
        Next->P->CutPowerAfterWrites(*Cut);
      }
      if (Change) {
        Next->P->ChangeAfterProbe(Change->Variable.Name, Change->What, Change->ShrinkTo);
      }
      const EFI_STATUS Status = Next->Start();
      const bool Hit = Change && !Next->P->ProbeChangePending();
      const auto &Outcomes = Hit ? ExpectedIfHit : Expected;
      const bool AsExpected =
          std::any_of(Outcomes.begin(), Outcomes.end(), [&](const START_OUTCOME &O) {
            return O.Status == Status && sim::SameVariables(O.Store, Next->P->Variables());
          });
      const bool AsForced =
          Hit && std::any_of(ForcedOverUnreadable.begin(), ForcedOverUnreadable.end(),
                             [&](const START_OUTCOME &O) {
                               return O.Status == Status &&
                                      SameSettings(O.Store, Next->P->Variables());
                             });
      // Otherwise only a record that cannot be read ends a start, and then nothing is written.
      Require(AsExpected || AsForced ||
              (Hit && Status != EFI_SUCCESS && Next->P->VariableWrites() == 0));
      if (Status != EFI_SUCCESS || Next->Access == nullptr) {
        return false;
      }
      CheckPassCalls(*Next->P);
      // The stored settings of one of the candidates come back (a successful save's among
      // them), unless defaults are forced, the processor class changed, or the platform
      // itself took the record away. The class that counts is the one of the record the
      // start found (or its backup): a save that landed may have stored another class, and
      // then the candidate from before it does not come back either.
      const BYTES Now = sim::StoredSetup(*Next->P).value_or(BYTES());
      const bool Taken = Hit && Change->What != sim::AFTER_PROBE::AnswerMissing;
      const std::optional<BYTES> Found = sim::FoundRecordIn(Durable);
      const bool ClassChanged = Found && ProcessorClassIn(*Found) != 0 &&
                                ProcessorClassIn(*Found) != ProcessorClassIn(Now);
      bool Checked = false;
      bool Kept = false;
      for (const sim::VARIABLE_STORE &Candidate : Candidates) {
        const std::optional<BYTES> Stored = sim::FoundRecordIn(Candidate);
        if (!Stored || Taken || ClassChanged || DefaultsForced(Machine, Candidate) ||
            (ProcessorClassIn(*Stored) != 0 &&
             ProcessorClassIn(*Stored) != ProcessorClassIn(Now))) {
          continue;
        }
        Checked = true;
        Kept = Kept || krx::LostSettings(*Stored, Now).empty();
      }
      Require(!Checked || Kept);

      const bool CutAgain = Next->P->PowerWasCut();
      Candidates = {Durable, Next->P->Variables()};
      if (Hit) {
        Candidates.push_back(Changed(Durable, *Change));
      }
      const std::optional<PROBE_CHANGE> StillArmed = Hit ? std::nullopt : Change;
      Adopt(std::move(Next));
      Armed = StillArmed;
      if (!CutAgain) {
        return true;
      }
      Cut.reset();
      Change.reset();
    }
  }
};

// The platform before the start, as the input's head describes it.
std::unique_ptr<sim::STARTED_DRIVER> PrepareStart(INPUT &In) {
  const size_t BoardIndex = In.U8() % sim::PageBoards().size();
  sim::BOARD B = sim::PageBoards()[BoardIndex];
  const UINT8 Flags = In.U8();
  const UINT8 PcdChanges = In.U8() % 4;
  for (UINT8 I = 0; I < PcdChanges; I++) {
    const UINTN Token = Pick(In, PCD_TOKENS);
    B.Pcd[Token] = In.U32();
  }
  std::optional<BYTES> Stored;
  if ((Flags & 1) != 0) {
    Stored = FirstBootRecord(BoardIndex);
    if ((Flags & 2) != 0) {
      Stored->resize(1 + In.U16() % 1600);
    }
    const UINT8 Patches = In.U8() % 8;
    for (UINT8 I = 0; I < Patches; I++) {
      const size_t At = In.U16() % Stored->size();
      (*Stored)[At] = In.U8();
    }
  }
  const UINT32 Attributes = (Flags & 4) != 0 ? Pick(In, ATTRIBUTES) : 7;
  // The record of a board of another class, or of this one, at a length from the table; made
  // before this start's platform, since a first-boot record takes a platform of its own.
  std::optional<sim::VARIABLE> Backup;
  if ((Flags & 32) != 0) {
    BYTES Data = FirstBootRecord(In.U8() % sim::PageBoards().size());
    Data.resize(Pick(In, BACKUP_SIZES), In.U8());
    Backup = sim::VARIABLE{KRX_SETUP_BACKUP_VARIABLE_NAME, KRX_SETUP_BACKUP_VARIABLE_GUID,
                           Pick(In, BACKUP_ATTRIBUTES), Data};
  }
  auto D = std::make_unique<sim::STARTED_DRIVER>(B);
  if (Stored) {
    D->P->Variables().Put({KRX_SETUP_VARIABLE_NAME, KRX_SETUP_VARIABLE_GUID, Attributes, *Stored});
  }
  if ((Flags & 8) != 0) {
    BYTES Flag(1 + In.U8() % 3);
    for (UINT8 &Byte : Flag) {
      Byte = In.U8() % 3;
    }
    D->P->Variables().Put({KRX_CMOS_FAIL_FLAG_NAME, KRX_CMOS_FAIL_FLAG_GUID, 7, Flag});
  }
  if ((Flags & 16) != 0) {
    if (auto *Db = D->P->FindModule<sim::HII_DATABASE>()) {
      Db->OverstateDeliveredSize(In.U8());
    }
  }
  if (Backup) {
    D->P->Variables().Put(*Backup);
  }
  return D;
}

// One input: the start, then up to 64 operations.
void RunInput(INPUT &In) {
  SESSION S;
  S.Adopt(PrepareStart(In));
  const sim::BOARD Machine = MachineOf(S.P());
  const std::optional<BYTES> Found = sim::FoundRecordIn(S.P().Variables());
  const bool Forced = DefaultsForced(Machine, S.P().Variables());
  // A start on this store, for its token-pass checks.
  StartOutcome(Machine, S.P().Variables());
  if (S.D->Start() != EFI_SUCCESS || S.D->Access == nullptr) {
    // Nothing the store holds keeps the page away for more than one start, but for a known
    // case: a time-based authenticated variable under the backup's name, which no delete
    // without its signed payload removes, blocks the backup that replacing a KRX_SETUP
    // under other attributes than 7 needs.
    const sim::VARIABLE *Backup =
        S.P().Variables().Find(KRX_SETUP_BACKUP_VARIABLE_NAME, KRX_SETUP_BACKUP_VARIABLE_GUID);
    const STORE_STATE Setup = ReadStore(S.P());
    const bool Blocked =
        Backup != nullptr &&
        (Backup->Attributes & EFI_VARIABLE_TIME_BASED_AUTHENTICATED_WRITE_ACCESS) != 0 &&
        Setup.Data && Setup.Attributes != KRX_SETUP_VARIABLE_ATTRIBUTES;
    Require(Blocked || StartOutcome(Machine, S.P().Variables()).Status == EFI_SUCCESS);
    return;
  }
  // The record where the start found it keeps its settings, unless defaults are forced or it
  // was derived for another processor class.
  const BYTES Now = sim::StoredSetup(S.P()).value_or(BYTES());
  if (Found && !Forced &&
      (ProcessorClassIn(*Found) == 0 || ProcessorClassIn(*Found) == ProcessorClassIn(Now))) {
    Require(krx::LostSettings(*Found, Now).empty());
  }
  CheckPassCalls(S.P());
  for (unsigned Step = 0; Step < 64 && !In.Empty(); Step++) {
    const sim::VARIABLE_STORE StoreBefore = S.P().Variables();
    const bool Pending = S.P().ProbeChangePending();
    const UINT8 Op = In.U8() % 14;
    switch (Op) {
      case 0:
        S.Extract(In);
        break;
      case 1:
        if (S.Browser != nullptr && S.Browser->IsOpen()) {
          S.Save(S.Browser->ConfigResp());
        }
        break;
      case 2:
        S.Save(sim::DriverConfigHdr(S.P(), *S.D->Private) + ElementsFrom(In));
        break;
      case 3:
        S.Callback(In);
        break;
      case 4:
        S.OpenBrowser(In);
        break;
      case 5:
        S.ChangeBrowserCopy(In);
        break;
      case 6:
        S.ChangeVariable(In);
        break;
      case 7:
        S.P().MutableBoard().Pcd[Pick(In, PCD_TOKENS)] = In.U32();
        break;
      case 8:
        if (S.Database != nullptr) {
          S.Database->OverstateDeliveredSize(In.U8());
        }
        break;
      case 9:
        S.P().CutPowerAfterWrites(1 + In.U8() % 4);
        break;
      case 10:
        S.ArmProbeChange(In);
        break;
      case 11: {
        // A reboot without a cut before it; its start may get one, and a probe change.
        const UINT8 Arm = In.U8();
        std::optional<size_t> Cut;
        if ((Arm & 1) != 0) {
          Cut = 1 + In.U8() % 4;
        }
        std::optional<PROBE_CHANGE> Change;
        if ((Arm & 2) != 0) {
          Change = PROBE_CHANGE{Pick(In, PROBED_VARIABLES), Pick(In, PROBE_CHANGES),
                                Pick(In, SHORT_SIZES)};
        }
        if (!S.Reboot({StoreBefore}, Cut, Change)) {
          return;
        }
        continue;
      }
      case 12:
        S.StoreShortValue(In);
        break;
      default:
        S.AnswerFalsely(In);
        break;
    }
    // A change that hit a probe changed the store as the input's own changes do.
    const std::optional<PROBE_CHANGE> Hit =
        S.ChangeHit(Pending) ? S.Armed : std::optional<PROBE_CHANGE>();
    STORE_STATE Expected = StateIn(StoreBefore);
    if (Hit) {
      Expected = StateIn(Changed(StoreBefore, *Hit));
      S.Armed.reset();
    }
    // Only a save and the input's own changes touch the variable.
    if (Op != 1 && Op != 2 && Op != 6 && Op != 12) {
      Require(SameStore(Expected, ReadStore(S.P())));
    }
    if (S.P().PowerWasCut()) {
      // The next boot begins from the store before the operation the cut interrupted or from
      // the one it left: a save it made may be lost with it.
      std::vector<sim::VARIABLE_STORE> Candidates = {StoreBefore, S.P().Variables()};
      if (Hit) {
        Candidates.push_back(Changed(StoreBefore, *Hit));
      }
      if (!S.Reboot(Candidates, std::nullopt, std::nullopt)) {
        return;
      }
    }
  }
  Require(S.P().BadFreeCount() == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  // Nothing of the driver outlives an input: no driver-wide variable points into a platform
  // that is gone, and no cache carries from one input to the next.
  sim::ResetDriverState();
  INPUT In(Data, Size);
  RunInput(In);
  sim::ResetDriverState();
  return 0;
}
