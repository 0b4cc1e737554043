// krx settings export and import run as a user runs them: profiles taken from machines of one
// board and applied to fresh machines of others, whose own page decides each setting.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "harness/DriverHarness.h"
#include "settings/SetupData.h"
#include "sim/Text.h"
#include "sim/TokenStore.h"
#include "tests/KrxToolFixture.h"
#include "tools/SettingsEdit.h"
#include "tools/SettingsProfile.h"

namespace {

namespace fs = std::filesystem;

constexpr const char *HEADER = "# krx settings profile, format 1\n";
constexpr const char *OVERCLOCK = R"(Q165 "Overclock" = "Enabled")";
constexpr const char *TCL = R"(Q168 "Tcl" = "0Ah Clk")";
constexpr const char *TRC_CTRL = R"(Q173 "Trc Ctrl" = "Manual")";
constexpr const char *TRC = R"(Q174 "Trc" = "60")";
constexpr const char *LN2 = R"(Q224 "LN2 Mode" = "Enabled")";
constexpr const char *EFIVARS_FILE = "KRX_SETUP-5ed15dc0-edef-4161-9151-6014c4cc630c";
// A board whose page has no LN2 mode, and one of another class that has the memory timings.
constexpr const char *WITHOUT_LN2 = "f17m18";
constexpr const char *OTHER_CLASS = "f19m20";

std::string Profile(const std::vector<std::string> &Lines) {
  std::string Text = HEADER;
  for (const std::string &Line : Lines) {
    Text += Line + "\n";
  }
  return Text;
}

class SettingsProfileTest : public krxtool::KrxToolTest {
 protected:
  // A fresh machine of Board: its variable file after the first start.
  std::string Machine(const std::string &Board, const std::string &Name) {
    fs::remove(Dir / Name);
    EXPECT_EQ(Krx("boot --board " + Board + " --nvram " + Path(Name)), 0) << Err;
    return "--nvram " + Path(Name);
  }
  std::vector<uint8_t> Record(const std::string &Name) const {
    const nlohmann::json Store = Json(Name);
    for (const auto &Variable : Store["variables"]) {
      if (Variable["name"] == "KRX_SETUP") {
        return *sim::ParseHex(Variable["data"].get<std::string>());
      }
    }
    return {};
  }
  // The stored record's fields.
  KRX_SETUP_DATA Fields(const std::string &Name) const {
    KRX_SETUP_DATA Data{};
    const std::vector<uint8_t> Bytes = Record(Name);
    std::memcpy(&Data, Bytes.data(), std::min(Bytes.size(), sizeof(Data)));
    return Data;
  }
  void PutRecord(const std::string &Name, const std::vector<uint8_t> &Record) const {
    nlohmann::json Store = Json(Name);
    for (auto &Variable : Store["variables"]) {
      if (Variable["name"] == "KRX_SETUP") {
        Variable["data"] = sim::HexText(Record);
      }
    }
    WriteText(Name, Store.dump());
  }
  void WriteText(const std::string &Name, const std::string &Text) const {
    Write(Name, std::vector<uint8_t>(Text.begin(), Text.end()));
  }
  // The source machine: the default board with the memory timings and LN2 mode tuned.
  std::string TunedSource() {
    const std::string Store = Machine("f17m70", "source.json");
    EXPECT_EQ(Krx("settings set " + Store +
                  " Overclock=Enabled 'Tcl=0Ah Clk' 'Trc Ctrl=Manual' Trc=60 'LN2 Mode=Enabled'"),
              0)
        << Err;
    return Store;
  }
};

TEST_F(SettingsProfileTest, ExportCarriesTheSourceAndTheChangedSettingsAndImportReadsBothForms) {
  const std::string Source = TunedSource();
  ASSERT_EQ(Krx("settings export " + Source + " --board f17m70 -o " + Path("p.json")), 0) << Err;
  const nlohmann::json J = Json("p.json");
  EXPECT_EQ(J["format"], "krx-settings-profile");
  EXPECT_EQ(J["version"], 1);
  EXPECT_EQ(J["source"], (nlohmann::json{{"processor_class", "ProcClassF17M70"},
                                         {"board", "f17m70"},
                                         {"record_size", KRX_SETUP_USED_SIZE},
                                         {"tool", "krx " KRX_VERSION}}));
  const nlohmann::json Expected = nlohmann::json::parse(R"([
    {"question": 165, "prompt": "Overclock", "field": "MemOverclockDdr4", "value": 1,
     "value_text": "Enabled "},
    {"question": 168, "prompt": "Tcl", "field": "MemTimingTclDdr4", "value": 10,
     "value_text": "0Ah Clk"},
    {"question": 173, "prompt": "Trc Ctrl", "field": "MemTimingTrcCtrlDdr4", "value": 1,
     "value_text": "Manual"},
    {"question": 174, "prompt": "Trc", "field": "MemTimingTrcDdr4", "value": 60,
     "value_text": "0x3C"},
    {"question": 224, "prompt": "LN2 Mode", "field": "LN2ModeCtrl", "value": 1,
     "value_text": "Enabled "}])");
  EXPECT_EQ(J["settings"], Expected);

  ASSERT_EQ(Krx("settings export " + Source + " --all"), 0) << Err;
  const nlohmann::json All = nlohmann::json::parse(Out)["settings"];
  EXPECT_GT(All.size(), Expected.size());
  for (const nlohmann::json &Setting : Expected) {
    EXPECT_NE(std::find(All.begin(), All.end(), Setting), All.end()) << Setting;
  }
  EXPECT_TRUE(std::any_of(All.begin(), All.end(),
                          [](const auto &S) { return S["prompt"] == "DRAM Latency Enhance"; }));

  ASSERT_EQ(Krx("settings export " + Source + " --format text", "p.txt"), 0) << Err;
  EXPECT_EQ(Out,
            "# krx settings profile, format 1\n"
            "# processor class: ProcClassF17M70\n"
            "# record size: " +
                std::to_string(KRX_SETUP_USED_SIZE) +
                "\n"
                "# tool: krx " KRX_VERSION
                "\n"
                "Q165 \"Overclock\" = \"Enabled \"  # MemOverclockDdr4 1\n"
                "Q168 \"Tcl\" = \"0Ah Clk\"  # MemTimingTclDdr4 10\n"
                "Q173 \"Trc Ctrl\" = \"Manual\"  # MemTimingTrcCtrlDdr4 1\n"
                "Q174 \"Trc\" = \"0x3C\"  # MemTimingTrcDdr4 60\n"
                "Q224 \"LN2 Mode\" = \"Enabled \"  # LN2ModeCtrl 1\n");

  for (const std::string File : {"p.json", "p.txt"}) {
    const std::string Target = Machine("f17m70", "target.json");
    ASSERT_EQ(Krx("settings import " + Target + " " + Path(File)), 0) << File << Err;
    EXPECT_EQ(std::count(Out.begin(), Out.end(), '\n'), 6) << Out;
    EXPECT_EQ(Out.rfind("applied: Q165 \"Overclock\" = \"Enabled \"\n", 0), 0) << Out;
    EXPECT_EQ(Record("target.json"), Record("source.json")) << File;
  }
}

// An efivarfs folder, as on the machine being tuned: the import writes it and the export of it
// gives the source's profile back.
TEST_F(SettingsProfileTest, ImportAndExportWorkOnAnEfivarsFolder) {
  const std::string Source = TunedSource();
  ASSERT_EQ(Krx("settings export " + Source + " --format text -o " + Path("p.txt")), 0) << Err;
  Machine("f17m70", "fresh.json");
  const std::vector<uint8_t> Fresh = Record("fresh.json");
  std::vector<uint8_t> File = {7, 0, 0, 0};
  File.insert(File.end(), Fresh.begin(), Fresh.end());
  fs::create_directories(Dir / "efivars");
  Write(std::string("efivars/") + EFIVARS_FILE, File);

  const std::string Target = "--efivars " + Path("efivars");
  ASSERT_EQ(Krx("settings import " + Target + " " + Path("p.txt")), 0) << Err;
  ASSERT_EQ(Krx("settings export " + Target + " --format text"), 0) << Err;
  EXPECT_EQ(Out, Read("p.txt"));
}

// The page's conditions order the settings: Tcl waits for Overclock and Trc for Trc Ctrl, in
// whatever order the lines come, and every order ends in the same record.
TEST_F(SettingsProfileTest, EveryOrderOfTheLinesGivesTheSameRecord) {
  std::vector<std::string> Lines = {TRC, TCL, TRC_CTRL, OVERCLOCK};
  std::sort(Lines.begin(), Lines.end());
  Machine(OTHER_CLASS, "fresh.json");
  std::vector<uint8_t> First;
  do {
    WriteText("p.txt", Profile(Lines));
    WriteText("target.json", Read("fresh.json"));
    ASSERT_EQ(Krx("settings import --nvram " + Path("target.json") + " " + Path("p.txt")), 0)
        << Profile(Lines) << Out << Err;
    EXPECT_EQ(Out.find("refused"), std::string::npos) << Out;
    if (First.empty()) {
      First = Record("target.json");
      EXPECT_EQ(Fields("target.json").MemTimingTclDdr4, 10);
      EXPECT_EQ(Fields("target.json").MemTimingTrcDdr4, 60);
    }
    EXPECT_EQ(Record("target.json"), First) << Profile(Lines);
  } while (std::next_permutation(Lines.begin(), Lines.end()));
}

// One refused setting keeps the whole profile out, --partial writes the others, --dry-run
// writes nothing; the exit status says whether every setting was taken.
TEST_F(SettingsProfileTest, ARefusedSettingWritesNothingUnlessPartial) {
  struct CASE {
    const char *Flags;
    std::vector<std::string> Lines;
    int Exit;
    bool Written;
  };
  const CASE Cases[] = {
      {"", {OVERCLOCK, TCL, LN2}, 1, false},
      {"--partial", {OVERCLOCK, TCL, LN2}, 1, true},
      {"--dry-run", {OVERCLOCK, TCL, LN2}, 1, false},
      {"--dry-run", {OVERCLOCK, TCL}, 0, false},
      {"", {OVERCLOCK, TCL}, 0, true},
  };
  Machine(WITHOUT_LN2, "fresh.json");
  for (const CASE &C : Cases) {
    SCOPED_TRACE(std::string(C.Flags) + " " + std::to_string(C.Lines.size()) + " settings");
    WriteText("p.txt", Profile(C.Lines));
    WriteText("target.json", Read("fresh.json"));
    EXPECT_EQ(Krx("settings import " + std::string(C.Flags) + " --nvram " + Path("target.json") +
                  " " + Path("p.txt")),
              C.Exit)
        << Err;
    EXPECT_NE(Out.find("applied: " + std::string(TCL) + "\n"), std::string::npos) << Out;
    EXPECT_EQ(Out.find("refused: ") != std::string::npos, C.Lines.size() == 3) << Out;
    EXPECT_EQ(Fields("target.json").MemTimingTclDdr4 == 10, C.Written);
    EXPECT_EQ(Fields("target.json").LN2ModeCtrl, Fields("fresh.json").LN2ModeCtrl);
  }
}

// Each refusal names the setting and the page's reason, on the target as stored.
TEST_F(SettingsProfileTest, EachRefusalSaysWhy) {
  struct CASE {
    const char *Board;
    std::vector<std::string> Lines;
    std::string Line;  // the report of the last line
  };
  const CASE Cases[] = {
      {"f17m70",
       {TCL},
       "refused: " + std::string(TCL) +
           ": hidden (SUPPRESS_IF NOT (Q329 == 1) OR NOT (Q165 == 1) with Q329 "
           "MemTimingTclDdr4Visible = 1, Q165 MemOverclockDdr4 = 255)"},
      {"f17m70",
       {R"(Q241 "SoC Voltage" = "100")"},
       "refused: Q241 \"SoC Voltage\" = \"100\": grayed out (GRAY_OUT_IF NOT (Q242 == 1) with Q242 "
       "GnbFclkOcFlag = 0)"},
      {"f17m70",
       {OVERCLOCK, TRC_CTRL, R"(Q174 "Trc" = "200")"},
       "refused: Q174 \"Trc\" = \"200\": out of range: not a number from 29 to 135"},
      {WITHOUT_LN2,
       {LN2},
       "refused: " + std::string(LN2) +
           ": no such question on this processor class (no shown link leads to its form)"},
      {"f17m70", {R"(Q165 "Overclock" = "Auto")"}, "already so: Q165 \"Overclock\" = \"Auto\""},
  };
  for (const CASE &C : Cases) {
    SCOPED_TRACE(C.Line);
    const std::string Target = Machine(C.Board, "target.json");
    const std::vector<uint8_t> Before = Record("target.json");
    WriteText("p.txt", Profile(C.Lines));
    Krx("settings import " + Target + " " + Path("p.txt"));
    std::vector<std::string> Lines;
    std::istringstream Stream(Out);
    for (std::string Line; std::getline(Stream, Line);) {
      Lines.push_back(Line);
    }
    ASSERT_GE(Lines.size(), 2u) << Out << Err;
    EXPECT_EQ(Lines[Lines.size() - 2], C.Line) << Out;
    EXPECT_EQ(Record("target.json"), Before);
  }
}

// A target whose record is of an older layout takes the settings its layout holds; one past its
// RecordSize would be set afresh by the next start's migration, so import and set refuse it.
TEST_F(SettingsProfileTest, AnOlderLayoutTakesTheSettingsItHolds) {
  const std::string Target = Machine("f17m70", "target.json");
  const UINT8 FreshNps = Fields("target.json").NpsCtrl;
  std::vector<uint8_t> Old = Record("target.json");
  constexpr UINT32 OLD_SIZE = offsetof(KRX_SETUP_DATA, RecordSize);
  std::memcpy(Old.data() + offsetof(KRX_SETUP_DATA, RecordSize), &OLD_SIZE, sizeof(OLD_SIZE));
  PutRecord("target.json", Old);
  WriteText("p.txt", Profile({OVERCLOCK, TCL, R"(Q249 "NUMA nodes per socket" = "NPS1")"}));
  EXPECT_EQ(Krx("settings import --partial " + Target + " " + Path("p.txt")), 1) << Err;
  EXPECT_NE(Out.find("applied: " + std::string(TCL)), std::string::npos) << Out;
  EXPECT_NE(Out.find("refused: Q249 \"NUMA nodes per socket\" = \"NPS1\": the stored record is "
                     "of an older layout (RecordSize 348)"),
            std::string::npos)
      << Out;
  EXPECT_EQ(Fields("target.json").MemTimingTclDdr4, 10);
  EXPECT_EQ(Fields("target.json").NpsCtrl, FreshNps);
  // set refuses it for the same reason.
  EXPECT_EQ(Krx("settings set " + Target + " 'NUMA nodes per socket=NPS1'"), 2);
  EXPECT_NE(Err.find("the stored record is of an older layout (RecordSize 348)"), std::string::npos)
      << Err;
  EXPECT_EQ(Fields("target.json").NpsCtrl, FreshNps);
}

// A profile that does not fit the page at all is refused in one line before anything is made.
TEST_F(SettingsProfileTest, BadProfilesGetOneLineAndWriteNothing) {
  const std::string Json = R"({"format": "krx-settings-profile", "version": 1, "settings": [
    {"question": 165, "prompt": "Overclock", "value": 1, "value_text": "Enabled"},
    {"question": 168, "prompt": "Tcl", "field": "MemTimingTclDdr4", "value": VALUE,
     "value_text": "0Ah Clk"}]})";
  const auto WithValue = [&](const std::string &Value) {
    std::string Text = Json;
    return Text.replace(Text.find("VALUE"), 5, Value);
  };
  struct CASE {
    std::string Text;
    std::string Error;
  };
  const CASE Cases[] = {
      {R"({"format": "krx-settings-profile", "version": 2, "settings": []})",
       "a profile of format version 2; this krx reads version 1"},
      {"# krx settings profile, format 2\n",
       "a profile of format version 2; this krx reads version 1"},
      {"Tcl=0Ah Clk\n", "neither a JSON profile nor a text profile"},
      {"{\"format\": ", "the profile starts as JSON but is not JSON"},
      {WithValue("\"10\""), "is not {question, prompt, field, value, value_text}"},
      {Profile({TCL, OVERCLOCK, TCL}), "the same setting twice (MemTimingTclDdr4)"},
      {Profile({TCL, R"(Q168 "Tcl" = "0Bh Clk")"}), "conflicting values (MemTimingTclDdr4)"},
      {WithValue("11"), "conflicting values: the text names option 10, the value is 11"},
      {Profile({R"(Q999 "Turbo Boost" = "On")"}), "the page has no question with this prompt"},
      {Profile({R"(Q168 "Tcl" = "fast")"}), "no option of the question has the text \"fast\""},
      {Profile({R"(Q174 "Trc" = "sixty")"}), "\"sixty\" is no value of a numeric"},
      {Profile({"Tcl = 10"}), "line 2 is not Q<id> \"PROMPT\" = \"VALUE\""},
      {Profile({"Q168 \"Tcl\" = \"" + std::string(100000, 'x') + "\""}),
       "line 2 is longer than 1000 characters"},
  };
  const std::string Target = Machine("f17m70", "target.json");
  const std::string Before = Read("target.json");
  for (const CASE &C : Cases) {
    SCOPED_TRACE(C.Text);
    WriteText("p.txt", C.Text);
    EXPECT_EQ(Krx("settings import " + Target + " " + Path("p.txt")), 2);
    EXPECT_EQ(std::count(Err.begin(), Err.end(), '\n'), 1) << Err;
    EXPECT_NE(Err.find(C.Error), std::string::npos) << Err;
    EXPECT_EQ(Out, "");
    EXPECT_EQ(Read("target.json"), Before);
  }
  WriteText("p.txt", WithValue("10"));
  EXPECT_EQ(Krx("settings import " + Target + " " + Path("p.txt")), 0) << Err;
}

// The import makes each change as set makes it, so the ECO mode brings its limits along.
TEST_F(SettingsProfileTest, ImportMakesTheChangesAsSetDoes) {
  const std::string Set = Machine(OTHER_CLASS, "set.json");
  const std::string Imported = Machine(OTHER_CLASS, "import.json");
  Machine(OTHER_CLASS, "fresh.json");
  ASSERT_EQ(Krx("settings set " + Set + " 'ECO Mode=Eco-Mode (65W)'"), 0) << Err;
  WriteText("p.txt", Profile({R"p(Q2003 "ECO Mode" = "Eco-Mode (65W)")p"}));
  ASSERT_EQ(Krx("settings import " + Imported + " " + Path("p.txt")), 0) << Err;
  EXPECT_NE(Fields("import.json").NbioSocketPPTLimit, Fields("fresh.json").NbioSocketPPTLimit);
  EXPECT_EQ(Record("import.json"), Record("set.json"));
}

// The start after an import passes the imported timings to the platform's tokens.
TEST(SettingsProfile, TheNextStartPassesTheImportToTheTokens) {
  const sim::BOARD Board = sim::PageBoards().front();
  sim::STARTED_DRIVER First(Board);
  ASSERT_EQ(First.Start(), EFI_SUCCESS);
  const std::vector<uint8_t> Record = sim::StoredSetup(*First.P).value();
  std::string Error;
  const std::optional<krx::PROFILE> Profile =
      krx::ParseProfile(std::string(HEADER) + TCL + "\n" + OVERCLOCK + "\n", Error);
  ASSERT_TRUE(Profile) << Error;
  krx::SETTINGS_EDIT Edit(First.P->Variables(), Record);
  const auto Reports = krx::ApplyProfile(Edit, Record, *Profile, Error);
  ASSERT_TRUE(Reports) << Error;
  std::optional<sim::VARIABLE_STORE> Saved = Edit.Save(Error);
  ASSERT_TRUE(Saved) << Error;

  sim::STARTED_DRIVER Next(Board, *Saved);
  ASSERT_EQ(Next.Start(), EFI_SUCCESS);
  const auto &Writes = Next.P->FindModule<sim::TOKEN_STORE>()->Writes();
  constexpr uint32_t TCL_TOKEN = 0xB2D12C4E;
  EXPECT_TRUE(std::any_of(Writes.begin(), Writes.end(), [](const sim::TOKEN_STORE::EVENT &E) {
    return E.TokenId == TCL_TOKEN && E.Value == 10;
  }));
}

}  // namespace
