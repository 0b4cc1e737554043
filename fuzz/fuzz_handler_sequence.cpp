// Sequences of handler calls on a driver started afresh for every input: ExtractConfig,
// RouteConfig (with the browser's response or with elements from the input) and Callback,
// mixed with changes of the browser's copy, of KRX_SETUP and of the PCD values. The input
// first sets up the start: the board, the stored value (bytes, length and attributes),
// CMOSfailflag, PCD values and the size the delivering ExportPackageLists reports.
//
// The oracle is the save rule: after a save the stored record differs from the one before
// exactly in the bytes its response addresses (the top byte of EcoModeCapability may follow
// a changed EcoMode), a longer stored value keeps its tail, the attributes become 7; a failed
// save changes nothing, and no other handler writes the variable. Every handler call
// releases what it allocated.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "driver/BringUp.h"
#include "harness/DriverHarness.h"
#include "settings/SetupData.h"
#include "setup/CallbackQuestions.h"
#include "sim/ConfigRouting.h"
#include "sim/FormBrowser.h"
#include "sim/HiiDatabase.h"
#include "uefi/Ifr.h"

namespace {

using BYTES = std::vector<UINT8>;

void Require(bool Condition) {
  if (!Condition) {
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

constexpr size_t ECO_MODE = offsetof(KRX_SETUP_DATA, EcoMode);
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

STORE_STATE ReadStore(sim::PLATFORM &P) {
  STORE_STATE S;
  if (const sim::VARIABLE *V =
          P.Variables().Find(KRX_SETUP_VARIABLE_NAME, KRX_SETUP_VARIABLE_GUID)) {
    S.Data = V->Data;
    S.Attributes = V->Attributes;
  }
  return S;
}

bool SameStore(const STORE_STATE &A, const STORE_STATE &B) {
  return A.Data == B.Data && (!A.Data || A.Attributes == B.Attributes);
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

  sim::PLATFORM &P() { return *D->P; }
  EFI_HII_CONFIG_ACCESS_PROTOCOL *Access() { return D->Access; }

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
    EFI_STRING Progress = nullptr;
    EFI_STRING Results = nullptr;
    Access()->ExtractConfig(Access(), Text, &Progress, &Results);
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
    const STORE_STATE Before = ReadStore(P());
    EFI_STRING Progress = nullptr;
    const EFI_STATUS Status = Access()->RouteConfig(Access(), Text, &Progress);
    Require(Progress >= Text && Progress <= Text + Response.size());
    CheckSave(Before, ReadStore(P()), Response, Status);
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
    switch (In.U8() % 4) {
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
      default:
        if (S.Data) {
          S.Data->resize(1 + In.U16() % 1600);
        }
        break;
    }
    P().Variables().Erase(KRX_SETUP_VARIABLE_NAME, KRX_SETUP_VARIABLE_GUID);
    if (S.Data && !S.Data->empty()) {
      P().Variables().Put({KRX_SETUP_VARIABLE_NAME, KRX_SETUP_VARIABLE_GUID,
                           S.Attributes != 0 ? S.Attributes : KRX_SETUP_VARIABLE_ATTRIBUTES,
                           *S.Data});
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
  return D;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  INPUT In(Data, Size);
  SESSION S;
  S.D = PrepareStart(In);
  if (S.D->Start() != EFI_SUCCESS || S.D->Access == nullptr) {
    return 0;
  }
  S.Browser = S.P().FindModule<sim::FORM_BROWSER>();
  S.Database = S.P().FindModule<sim::HII_DATABASE>();
  for (unsigned Step = 0; Step < 64 && !In.Empty(); Step++) {
    const STORE_STATE Before = ReadStore(S.P());
    const UINT8 Op = In.U8() % 9;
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
      default:
        if (S.Database != nullptr) {
          S.Database->OverstateDeliveredSize(In.U8());
        }
        break;
    }
    // Only a save and the input's own changes touch the variable.
    if (Op != 1 && Op != 2 && Op != 6) {
      Require(SameStore(Before, ReadStore(S.P())));
    }
  }
  Require(S.P().BadFreeCount() == 0);
  return 0;
}
