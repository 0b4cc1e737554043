// Scripted browser sessions on the simulated boards: the typical save on every processor
// class that gets the page, what the browser refuses, and the ECO-mode, defaults, discard
// and reboot paths, down to the stored record, the token writes and the pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "harness/BrowserSession.h"
#include "harness/DriverHarness.h"
#include "harness/RecordDiff.h"
#include "settings/SetupData.h"
#include "sim/Sim.h"
#include "sim/TokenStore.h"
#include "tools/RecordJson.h"
#include "tools/SimSession.h"

namespace {

using BYTES = std::vector<uint8_t>;

constexpr uint32_t OVERCLOCK_TOKEN = 0x593292BE;
constexpr uint32_t TCL_TOKEN = 0xB2D12C4E;

struct SESSION {
  explicit SESSION(const std::string &BoardName)
      : Board(*sim::FindBuiltinBoard(BoardName)), Browser(Board, std::nullopt) {}
  std::vector<krx::SESSION_STEP> Run(const std::string &Script) {
    return krx::RunScript(Browser, Script);
  }
  sim::BOARD Board;
  krx::BROWSER_SESSION Browser;
};

const KRX_SETUP_DATA &AsRecord(const BYTES &Image) {
  return *reinterpret_cast<const KRX_SETUP_DATA *>(Image.data());
}

std::vector<std::string> Fields(const std::vector<krx::RECORD_DIFFERENCE> &Differences) {
  std::vector<std::string> Names;
  for (const krx::RECORD_DIFFERENCE &D : Differences) {
    Names.push_back(D.Field + " " + D.A + " -> " + D.B);
  }
  return Names;
}

TEST(BrowserSession, TypicalSaveOnEveryPageClass) {
  for (const sim::BOARD &Board : sim::PageBoards()) {
    const std::string &Name = Board.Name;
    SESSION S(Name);
    const auto Steps = S.Run("open\nset 165 1   # Overclock: Enabled\nset 168 20\nsave\n");
    ASSERT_EQ(Steps.size(), 5u) << Name;
    for (const krx::SESSION_STEP &Step : Steps) {
      EXPECT_TRUE(Step.Ok) << Name << ": " << Step.Command << " "
                           << (Step.Lines.empty() ? "" : Step.Lines.back());
    }
    // The variable: the user's two changes and nothing else.
    ASSERT_TRUE(Steps[0].Stored && Steps[4].Stored) << Name;
    EXPECT_EQ(Steps[4].Stored->size(), KRX_SETUP_DATA_SIZE) << Name;
    EXPECT_EQ(Fields(krx::DiffRecordImages(*Steps[0].Stored, *Steps[4].Stored)),
              (std::vector<std::string>{"MemOverclockDdr4 255 -> 1", "MemTimingTclDdr4 255 -> 20"}))
        << Name;
    const sim::VARIABLE *Stored =
        S.Browser.Platform().Variables().Find(KRX_SETUP_VARIABLE_NAME, KRX_SETUP_VARIABLE_GUID);
    ASSERT_NE(Stored, nullptr);
    EXPECT_EQ(Stored->Attributes, 7u);

    // The tokens: the overclock switch, then Tcl, then group B as a save without the Tcl
    // change writes it.
    const auto &Writes = Steps[4].TokenWrites;
    ASSERT_GE(Writes.size(), 2u) << Name;
    EXPECT_EQ(Writes[0].Setter, "TokenSetUint8");
    EXPECT_EQ(Writes[0].TokenId, OVERCLOCK_TOKEN);
    EXPECT_EQ(Writes[0].Value, 1u);
    EXPECT_EQ(Writes[1].Setter, "TokenSetUint8");
    EXPECT_EQ(Writes[1].TokenId, TCL_TOKEN);
    EXPECT_EQ(Writes[1].Value, 20u);
    SESSION Without(Name);
    const auto Plain = Without.Run("open\nset 165 1\nsave\n");
    std::vector<krx::SESSION_TOKEN_WRITE> Expected = Plain.back().TokenWrites;
    ASSERT_FALSE(Expected.empty()) << Name;
    Expected.insert(Expected.begin() + 1, Writes[1]);
    ASSERT_EQ(Writes.size(), Expected.size()) << Name;
    for (size_t I = 0; I < Writes.size(); I++) {
      EXPECT_EQ(Writes[I].TokenId, Expected[I].TokenId) << Name << " write " << I;
      EXPECT_EQ(Writes[I].Value, Expected[I].Value) << Name << " write " << I;
    }
    // One pass, opened and committed.
    const auto &Events = S.Browser.Platform().FindModule<sim::TOKEN_STORE>()->Events();
    ASSERT_GE(Events.size(), 4u);
    EXPECT_EQ(Events.front().Kind, sim::TOKEN_STORE::EVENT_KIND::Begin);
    EXPECT_EQ(Events[1].Kind, sim::TOKEN_STORE::EVENT_KIND::SelectStore);
    EXPECT_EQ(Events[1].Store, 2);
    EXPECT_EQ(Events[Events.size() - 2].Kind, sim::TOKEN_STORE::EVENT_KIND::Commit);
    EXPECT_EQ(Events.back().Kind, sim::TOKEN_STORE::EVENT_KIND::End);

    // Nothing leaked: the private record and its working copy are all the driver keeps.
    EXPECT_EQ(S.Browser.Platform().PoolBlocksOutstanding(), 2u) << Name;
    EXPECT_EQ(S.Browser.Platform().PoolBytesOutstanding(), 80u + KRX_SETUP_DATA_SIZE) << Name;
    EXPECT_EQ(S.Browser.Platform().BadFreeCount(), 0u) << Name;

    // The next start reloads the saved settings.
    auto Reboot = krx::Execute(S.Browser, 1, "reboot");
    ASSERT_TRUE(Reboot && Reboot->Ok) << Name;
    auto Next = krx::Execute(S.Browser, 1, "open");
    ASSERT_TRUE(Next && Next->Ok) << Name;
    EXPECT_EQ(AsRecord(S.Browser.EditCopy()).MemTimingTclDdr4, 20) << Name;
    EXPECT_EQ(AsRecord(S.Browser.EditCopy()).MemOverclockDdr4, 1) << Name;
  }
}

TEST(BrowserSession, RefusesWhatTheBrowserWouldRefuse) {
  SESSION S("f17m70");
  ASSERT_TRUE(S.Browser.Boot().Ok);
  // One command at a time: a refused command leaves the session as it was.
  const struct {
    const char *Command;
    bool Ok;
    EFI_STATUS Status;
  } Cases[] = {
      {"set 165 1", false, EFI_NOT_READY},  // not open yet
      {"defaults", false, EFI_NOT_READY},
      {"save", false, EFI_NOT_READY},
      {"discard", false, EFI_NOT_READY},
      {"show", false, EFI_NOT_READY},
      {"open", true, EFI_SUCCESS},
      {"set 168 20", false, EFI_ACCESS_DENIED},       // hidden until the overclock switch is on
      {"set 165 7", false, EFI_INVALID_PARAMETER},    // not an option
      {"set 241 1000", false, EFI_WRITE_PROTECTED},   // grayed out until SoC/Uncore OC Mode
      {"set 16 5", false, EFI_ACCESS_DENIED},         // on a form behind a hidden link
      {"set 1 1", false, EFI_NOT_FOUND},              // a link has no storage
      {"set 174 20", false, EFI_ACCESS_DENIED},       // below the minimum (hidden as well)
      {"set 70000 1", false, EFI_INVALID_PARAMETER},  // not a question id
      {"frobnicate", false, EFI_INVALID_PARAMETER},
      {"set 242 1", true, EFI_SUCCESS},
      {"set 241 1000", true, EFI_SUCCESS},
  };
  for (const auto &Case : Cases) {
    const auto Step = krx::Execute(S.Browser, 1, Case.Command);
    ASSERT_TRUE(Step) << Case.Command;
    EXPECT_EQ(Step->Ok, Case.Ok) << Case.Command;
    EXPECT_EQ(Step->Status, Case.Status) << Case.Command;
  }
  const BYTES Edit = S.Browser.EditCopy();
  const KRX_SETUP_DATA &Copy = AsRecord(Edit);
  EXPECT_EQ(Copy.MemOverclockDdr4, 255);
  EXPECT_EQ(Copy.MemTimingTclDdr4, 255);
  EXPECT_EQ(Copy.SocOverclockingVoltage, 1000u);
}

TEST(BrowserSession, ScriptStopsAtItsFirstFailure) {
  SESSION S("f17m70");
  const auto Steps = S.Run("open\nset 165 1\nset 168 300\nsave\n");
  ASSERT_EQ(Steps.size(), 4u) << "the save after the refused set does not run";
  EXPECT_FALSE(Steps.back().Ok);
  EXPECT_EQ(Steps.back().Line, 3u);
  ASSERT_TRUE(Steps[0].Stored && Steps.back().Stored);
  EXPECT_EQ(*Steps.back().Stored, *Steps[0].Stored) << "nothing was saved";
}

TEST(BrowserSession, ScriptWithAMistakeRunsNothing) {
  const struct {
    const char *Script;
    const char *Message;
  } Cases[] = {
      {"open\nfrobnicate\nsave\n", "line 2: unknown command \"frobnicate\""},
      {"open\nset 168\nsave\n", "line 2: \"set 168\": set takes 2 (set QID VALUE), not 1"},
      {"open\nset 168 21 extra\n",
       "line 2: \"set 168 21 extra\": set takes 2 (set QID VALUE), not 3"},
      {"open now\n", "line 1: \"open now\": open takes no arguments, not 1"},
      {"# tune\n\nset 168 0x1g\n", "line 3: \"set 168 0x1g\": VALUE \"0x1g\" is not a number"},
      {"route\n", "line 1: \"route\": route takes 1 (route RESPONSE), not 0"},
      {"extract HDR HDR\n", "extract takes 1 (extract [REQUEST]), not 2"},
      {"callback CHANGING 2003 u8\n", "callback takes 4 (callback ACTION QID TYPE VALUE), not 3"},
      {"set 70000 1\n", "line 1: \"set 70000 1\": QID \"70000\" is not a question id"},
      // A callback's arguments are read with the script, each named when it is wrong: the
      // open before it does not run either.
      {"open\ncallback BOGUS 2003 u8 1\n",
       "line 2: \"callback BOGUS 2003 u8 1\": ACTION \"BOGUS\""},
      {"open\ncallback 65536 2003 u8 1\n", "ACTION \"65536\" is not an action"},
      {"open\ncallback CHANGED 2003 u9 1\n", "TYPE \"u9\" is not a type"},
      {"open\ncallback CHANGED 2003 5 1\n", "TYPE \"5\" is not a type"},
      {"open\ncallback CHANGED 2003 u8 hello\n", "VALUE \"hello\" is not a number (u8 takes"},
      {"open\ncallback CHANGED 2003 u8 -1\n", "VALUE \"-1\" is not a number"},
      {"open\ncallback CHANGED 0x10000 u8 1\n", "QID \"0x10000\" is not a question id"},
      // A value that does not fit its type is refused, never cut.
      {"open\ncallback CHANGED 2003 u8 300\n", "VALUE \"300\" does not fit u8 (u8 takes 0 to 255)"},
      {"open\ncallback CHANGED 2003 u8 0x100\n", "VALUE \"0x100\" does not fit u8"},
      {"open\ncallback CHANGED 2003 u16 65536\n", "VALUE \"65536\" does not fit u16"},
      {"open\ncallback CHANGED 2003 u32 0x100000000\n", "VALUE \"0x100000000\" does not fit u32"},
      {"open\ncallback CHANGED 2003 u64 18446744073709551616\n", "is not a number (u64 takes"},
      {"open\ncallback CHANGED 2003 bool 2\n", "VALUE \"2\" does not fit bool (bool takes 0 to 1)"},
      {"open\ncallback CHANGED 2003 string 0x10000\n", "does not fit string"},
  };
  for (const auto &Case : Cases) {
    SESSION S("f17m70");
    const auto Steps = S.Run(Case.Script);
    ASSERT_EQ(Steps.size(), 1u) << Case.Script;
    EXPECT_FALSE(Steps[0].Ok);
    ASSERT_FALSE(Steps[0].Lines.empty());
    EXPECT_NE(Steps[0].Lines[0].find(Case.Message), std::string::npos) << Steps[0].Lines[0];
    EXPECT_EQ(S.Browser.Platform().CallCount(), 0u) << "the driver did not even start";
  }
}

TEST(BrowserSession, EcoModeEditsAndTheirSave) {
  SESSION S("f17m70");
  const auto Steps = S.Run("open\nset 2003 2\nsave\n");
  ASSERT_EQ(Steps.size(), 4u);
  ASSERT_TRUE(Steps[2].Ok) << Steps[2].Lines.back();
  // The callback rewrote the browser's copy, and the save stored it.
  const KRX_SETUP_DATA &Saved = AsRecord(*Steps[3].Stored);
  EXPECT_EQ(Saved.EcoMode, 2);
  EXPECT_EQ(Saved.NbioVNTCtl, 2);
  EXPECT_EQ(Saved.NbioVNTAdvancedCtl, 2);
  EXPECT_EQ(Saved.NbioSocketPPTLimit, 87u);
  EXPECT_EQ(Saved.NbioTDCVDDLimit, 60u);
  EXPECT_EQ(Saved.NbioEDCVDDLimit, 90u);
  EXPECT_EQ(Saved.EcoModeCapability >> 24, 2u);
  // Entering the ECO form opened it: the option lists were built, once.
  const sim::PLATFORM &P = S.Browser.Platform();
  EXPECT_EQ(P.Count("UpdatePackageList"), 1u) << "one CCD: only Core control";
  auto Back = krx::Execute(S.Browser, 1, "set 2003 0");
  ASSERT_TRUE(Back && Back->Ok);
  const BYTES Edit = S.Browser.EditCopy();
  const KRX_SETUP_DATA &Copy = AsRecord(Edit);
  EXPECT_EQ(Copy.NbioVNTCtl, 15);
  EXPECT_EQ(Copy.NbioVNTAdvancedCtl, 15);
  EXPECT_EQ(Copy.NbioSocketPPTLimit, 0u);
  EXPECT_EQ(Copy.NbioTDCVDDLimit, 0u);
  EXPECT_EQ(Copy.NbioEDCVDDLimit, 0u);
}

TEST(BrowserSession, DefaultsDiscardAndNothingToSave) {
  SESSION S("f17m70");
  const auto Steps = S.Run(
      "open\nset 165 1\nset 168 20\nsave\n"
      "set 168 22\ndiscard\nsave\n"  // dropped: nothing left to save
      "defaults\nsave\n");
  ASSERT_EQ(Steps.size(), 10u);
  for (const krx::SESSION_STEP &Step : Steps) {
    EXPECT_TRUE(Step.Ok) << Step.Command;
  }
  EXPECT_EQ(AsRecord(*Steps[6].Stored).MemTimingTclDdr4, 20);
  EXPECT_TRUE(Steps[7].TokenWrites.empty()) << "discarded changes are not saved";
  const KRX_SETUP_DATA &AfterDefaults = AsRecord(*Steps[9].Stored);
  EXPECT_EQ(AfterDefaults.MemOverclockDdr4, 255);
  EXPECT_EQ(AfterDefaults.MemTimingTclDdr4, 255);
  EXPECT_FALSE(Steps[9].TokenWrites.empty());
  EXPECT_NE(Steps[9].TokenWrites.front().TokenId, OVERCLOCK_TOKEN) << "Auto is never written";
}

// The browser's side of a Callback, over the driver's own handlers: a hook around the
// driver's Callback answers one action on one question as a case says, as another driver
// might; the copy shows what the browser made of the answer. Both ECO Mode lists (2003,
// 2004) store EcoMode: the hook answers for both.
struct CALLBACK_HOOK {
  EFI_BROWSER_ACTION Action;
  EFI_STATUS Status;
  std::optional<uint64_t> Answer;  // nullopt: Value is left as the browser passed it
  EFI_HII_ACCESS_FORM_CALLBACK Driver = nullptr;
  std::vector<std::pair<EFI_BROWSER_ACTION, uint64_t>> Passed;  // for 2003, in order
};
CALLBACK_HOOK *gHook = nullptr;

EFI_STATUS EFIAPI HookedCallback(const EFI_HII_CONFIG_ACCESS_PROTOCOL *This,
                                 EFI_BROWSER_ACTION Action, EFI_QUESTION_ID Question, UINT8 Type,
                                 EFI_IFR_TYPE_VALUE *Value, EFI_BROWSER_ACTION_REQUEST *Request) {
  const uint64_t Passed = Value->u64;
  if (Question == 2003) {
    gHook->Passed.emplace_back(Action, Passed);
  }
  const EFI_STATUS Status = gHook->Driver(This, Action, Question, Type, Value, Request);
  if (Action != gHook->Action || (Question != 2003 && Question != 2004)) {
    return Status;
  }
  Value->u64 = gHook->Answer.value_or(Passed);
  return gHook->Status;
}

TEST(BrowserSession, CallbackAnswersAreTakenAsTheFirmwareBrowserTakesThem) {
  struct CASE {
    const char *Name;
    EFI_BROWSER_ACTION Action;
    EFI_STATUS Status;
    std::optional<uint64_t> Answer;
    const char *Command;
    bool Ok;
    uint8_t EcoMode;  // in the copy after Command
  };
  // The ECO Mode list (2003) was saved at 2 ("Eco-Mode (65W)") before each command.
  const CASE Cases[] = {
      {"F9 takes the answered default", EFI_BROWSER_ACTION_DEFAULT_STANDARD, EFI_SUCCESS, 0,
       "defaults", true, 0},
      // Earlier callbacks of the same F9 rewrote the copy: the browser still holds 2.
      {"F9 keeps the held value when nothing is answered", EFI_BROWSER_ACTION_DEFAULT_STANDARD,
       EFI_SUCCESS, std::nullopt, "defaults", true, 2},
      {"F9 declined: the IFR default, not the answer", EFI_BROWSER_ACTION_DEFAULT_STANDARD,
       EFI_UNSUPPORTED, 2, "defaults", true, 0},
      {"F9 failed: the IFR default", EFI_BROWSER_ACTION_DEFAULT_STANDARD, EFI_DEVICE_ERROR, 2,
       "defaults", true, 0},
      {"a change the driver does not handle is made", EFI_BROWSER_ACTION_CHANGING, EFI_UNSUPPORTED,
       std::nullopt, "set 2003 0", true, 0},
      {"a change the driver refuses is not made", EFI_BROWSER_ACTION_CHANGING, EFI_ACCESS_DENIED,
       std::nullopt, "set 2003 0", false, 2},
      {"CHANGING's answer is the value taken", EFI_BROWSER_ACTION_CHANGING, EFI_SUCCESS, 2,
       "set 2003 0", true, 2},
      {"CHANGED's answer is not taken", EFI_BROWSER_ACTION_CHANGED, EFI_SUCCESS, 2, "set 2003 0",
       true, 0},
  };
  for (const CASE &C : Cases) {
    SESSION S("f17m70");
    const auto Before = S.Run("open\nset 2003 2\nsave\nopen\n");
    ASSERT_TRUE(Before.back().Ok) << C.Name;
    auto *Access = static_cast<EFI_HII_CONFIG_ACCESS_PROTOCOL *>(
        S.Browser.Platform().FindProtocol(EFI_HII_CONFIG_ACCESS_PROTOCOL_GUID));
    ASSERT_NE(Access, nullptr);
    CALLBACK_HOOK Hook{C.Action, C.Status, C.Answer, Access->Callback, {}};
    gHook = &Hook;
    Access->Callback = HookedCallback;
    const auto Step = krx::Execute(S.Browser, 1, C.Command);
    Access->Callback = Hook.Driver;
    gHook = nullptr;
    ASSERT_TRUE(Step.has_value());
    EXPECT_EQ(Step->Ok, C.Ok) << C.Name;
    const BYTES Copy = S.Browser.EditCopy();
    ASSERT_EQ(Copy.size(), KRX_SETUP_DATA_SIZE) << C.Name;
    EXPECT_EQ(AsRecord(Copy).EcoMode, C.EcoMode) << C.Name;
    // F9 passes the value the question showed; a change passes the value chosen.
    const auto Hooked = std::find_if(Hook.Passed.begin(), Hook.Passed.end(),
                                     [&](const auto &Call) { return Call.first == C.Action; });
    ASSERT_NE(Hooked, Hook.Passed.end()) << C.Name;
    EXPECT_EQ(Hooked->second, C.Action == EFI_BROWSER_ACTION_DEFAULT_STANDARD ? 2u : 0u) << C.Name;
  }
}

TEST(BrowserSession, RawHandlerCommandsReportWhatTheHandlersDid) {
  struct CASE {
    const char *Command;
    EFI_STATUS Status;
    bool Ok;
    const char *Line;  // one line the command prints
  };
  // In order, on one session: offset 0x4A is MemTimingTclDdr4.
  const CASE Cases[] = {
      {"route HDR&OFFSET=004a&WIDTH=0001&VALUE=14", EFI_SUCCESS, true,
       "  MemTimingTclDdr4: 255 -> 20"},
      {"route HDR&OFFSET=004a&WIDTH=0001&VALUE=14", EFI_SUCCESS, true, "stored record unchanged"},
      {"extract HDR&OFFSET=004a&WIDTH=0001", EFI_SUCCESS, true, "progress: unit 156 (the end)"},
      {"extract HDR&OFFSET=004a&WIDTH=0001", EFI_SUCCESS, true,
       "&PATH=0104140031c69ae3ed485e44904255b34f4058437fff0400&OFFSET=004a&WIDTH=0001&VALUE=14"},
      {"extract", EFI_SUCCESS, true, "progress: null"},
      {"route GUID=00&NAME=00&PATH=00&OFFSET=0&WIDTH=1&VALUE=0", EFI_NOT_FOUND, true,
       "progress: unit 0"},
      // No form set is open: the driver cannot read the browser's copy.
      {"callback CHANGING 2003 u8 2", EFI_NOT_FOUND, true, "Callback -> EFI_NOT_FOUND, Value 2"},
      {"callback 3 2003 0 0", EFI_SUCCESS, true, "Callback -> EFI_SUCCESS, Value 0"},
      // The largest value of each type is taken whole.
      {"callback 3 2003 u8 255", EFI_SUCCESS, true, "Value 255,"},
      {"callback 3 2003 u16 0xFFFF", EFI_SUCCESS, true, "Value 65535,"},
      {"callback 3 2003 u32 4294967295", EFI_SUCCESS, true, "Value 4294967295,"},
      {"callback 3 2003 u64 0xFFFFFFFFFFFFFFFF", EFI_SUCCESS, true, "Value 18446744073709551615,"},
      {"callback OPEN 2003 u8 0", EFI_INVALID_PARAMETER, false, "ACTION \"OPEN\" is not an action"},
  };
  SESSION S("f17m70");
  S.Run("");
  for (const CASE &C : Cases) {
    const auto Step = krx::Execute(S.Browser, 1, C.Command);
    ASSERT_TRUE(Step.has_value());
    EXPECT_EQ(Step->Status, C.Status) << C.Command;
    EXPECT_EQ(Step->Ok, C.Ok) << C.Command;
    const bool Printed = std::any_of(Step->Lines.begin(), Step->Lines.end(), [&](const auto &L) {
      return L.find(C.Line) != std::string::npos;
    });
    EXPECT_TRUE(Printed) << C.Command << ": no line " << C.Line << "\n"
                         << krx::SessionText({*Step});
  }
}

TEST(BrowserSession, RawCallbackListsTheQuestionsItChangedInTheCopy) {
  // The driver writes its whole record into the browser's copy; of that only the questions'
  // bytes are the copy as the browser exchanges it. Fields no question stores (the processor
  // class, the record size, the visibility bytes) are no change of the page.
  SESSION S("f17m70");
  ASSERT_TRUE(S.Run("open").back().Ok);
  const char *const NO_QUESTION[] = {"ProcessorClass", "RecordSize", "VddioFormVisible",
                                     "EcoModeCapability", "CcdCount"};
  for (int Call = 0; Call < 2; Call++) {
    const auto Step = krx::Execute(S.Browser, 2, "callback DEFAULT_STANDARD 2003 u8 2");
    ASSERT_TRUE(Step.has_value() && Step->Ok);
    const std::string Text = krx::SessionText({*Step});
    for (const char *Field : NO_QUESTION) {
      EXPECT_EQ(Text.find(Field), std::string::npos) << "call " << Call << ": " << Text;
    }
    // The second call finds the copy as the first left it.
    if (Call == 1) {
      EXPECT_NE(Text.find("browser copy unchanged"), std::string::npos) << Text;
      EXPECT_EQ(Text.find("outside the questions"), std::string::npos) << Text;
    } else {
      EXPECT_NE(Text.find("bytes outside the questions changed too"), std::string::npos) << Text;
    }
  }
}

TEST(BrowserSession, JsonReportsEveryCommand) {
  SESSION S("f17m70");
  const auto Steps = S.Run("# a comment line\n\nopen\nset 165 1\nset 168 20\nsave\nshow\n");
  const nlohmann::ordered_json Doc = krx::SessionJson("f17m70", Steps);
  ASSERT_EQ(Doc["commands"].size(), 6u);
  EXPECT_EQ(Doc["board"], "f17m70");
  const auto &Save = Doc["commands"][4];
  EXPECT_EQ(Save["line"], 6);
  EXPECT_EQ(Save["command"], "save");
  EXPECT_EQ(Save["status"], "EFI_SUCCESS");
  EXPECT_EQ(Save["token_writes"][1]["setter"], "TokenSetUint8");
  EXPECT_EQ(Save["token_writes"][1]["token"], TCL_TOKEN);
  EXPECT_EQ(Save["token_writes"][1]["value"], 20);
  EXPECT_EQ(Save["stored"]["MemTimingTclDdr4"], 20);
  EXPECT_EQ(Save["stored"], krx::DecodeRecordImage(*Steps[4].Stored));
  EXPECT_NE(Doc["commands"][5]["page"].get<std::string>().find("one-of 168 \"Tcl\" = 20"),
            std::string::npos);
}

}  // namespace
