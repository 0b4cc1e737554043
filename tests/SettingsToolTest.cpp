// krx settings run as a user runs it, on the three stores: a fixture efivarfs folder, a copy
// of Debian's OVMF_VARS_4M.fd and the simulator's variable file, each holding the record the
// driver stored at its start on the default board beside other variables. Also the store
// writes stopped after each of their system calls, as a power cut or a kill stops them.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "settings/SetupData.h"
#include "sim/HostFile.h"
#include "sim/Text.h"
#include "tests/KrxToolFixture.h"
#include "tests/PageQuestions.h"
#include "tools/OvmfVarStore.h"
#include "tools/SettingsStore.h"

namespace {

namespace fs = std::filesystem;

constexpr const char *EMPTY_STORE = "/usr/share/OVMF/OVMF_VARS_4M.fd";
constexpr const char *EFIVARS_FILE = "KRX_SETUP-5ed15dc0-edef-4161-9151-6014c4cc630c";
constexpr size_t TCL_OFFSET = offsetof(KRX_SETUP_DATA, MemTimingTclDdr4);
constexpr size_t OVERCLOCK_OFFSET = offsetof(KRX_SETUP_DATA, MemOverclockDdr4);
constexpr size_t LATENCY_OFFSET = offsetof(KRX_SETUP_DATA, DramLatencyEnhance);
constexpr const char *BOOT_ENTRY_FILE = "Boot0000-8be4df61-93ca-11d2-aa0d-00e098032b8c";
constexpr EFI_GUID GLOBAL_GUID = {
    0x8BE4DF61, 0x93CA, 0x11D2, {0xAA, 0x0D, 0x00, 0xE0, 0x98, 0x03, 0x2B, 0x8C}};

enum class STORE : uint8_t { Efivars, OvmfVars, Nvram };

// A set's report without its closing line, which names the store and what the next start
// passes to the platform.
std::string ChangeLines(const std::string &Out) {
  const size_t Closing = Out.find("stored in the ");
  return Closing == std::string::npos ? Out : Out.substr(0, Closing);
}

class SettingsToolTest : public krxtool::KrxToolTest {
 protected:
  void SetUp() override {
    KrxToolTest::SetUp();
    ASSERT_EQ(Krx("boot --nvram " + Path("nvram.json")), 0) << Err;
    nlohmann::json Store = Json("nvram.json");
    for (const auto &Variable : Store["variables"]) {
      if (Variable["name"] == "KRX_SETUP") {
        Started = *sim::ParseHex(Variable["data"].get<std::string>());
      }
    }
    ASSERT_EQ(Started.size(), KRX_SETUP_DATA_SIZE);
  }

  // The store holding Record with Attributes and a boot entry; returns the option that
  // names it.
  std::string MakeStore(STORE Kind, const std::vector<uint8_t> &Record, UINT32 Attributes = 7) {
    switch (Kind) {
      case STORE::Efivars: {
        fs::create_directories(Dir / "efivars");
        std::vector<uint8_t> File(sizeof(Attributes) + Record.size());
        std::memcpy(File.data(), &Attributes, sizeof(Attributes));
        std::copy(Record.begin(), Record.end(), File.begin() + sizeof(Attributes));
        Write(std::string("efivars/") + EFIVARS_FILE, File);
        Write(std::string("efivars/") + BOOT_ENTRY_FILE, {7, 0, 0, 0, 1, 2, 3});
        return "--efivars " + Path("efivars");
      }
      case STORE::OvmfVars: {
        std::string Error;
        auto Store = krx::ParseOvmfVariableStore(EmptyOvmfStore(), Error);
        EXPECT_TRUE(Store) << Error;
        EXPECT_TRUE(krx::UpdateOvmfVariable(*Store, u"Boot0000", GLOBAL_GUID, 7, {1, 2, 3}, Error));
        EXPECT_TRUE(krx::UpdateOvmfVariable(*Store, KRX_SETUP_VARIABLE_NAME,
                                            KRX_SETUP_VARIABLE_GUID, Attributes, Record, Error));
        Write("vars.fd", Store->Image);
        return "--ovmf-vars " + Path("vars.fd");
      }
      case STORE::Nvram: {
        nlohmann::json Store = Json("nvram.json");
        for (auto &Variable : Store["variables"]) {
          if (Variable["name"] == "KRX_SETUP") {
            Variable["data"] = sim::HexText(Record);
            Variable["attributes"] = Attributes;
          }
        }
        nlohmann::json Boot = {{"name", "Boot0000"},
                               {"guid", sim::GuidText(GLOBAL_GUID)},
                               {"attributes", 7},
                               {"data", "010203"}};
        if (Store["variables"].front()["name"] != "Boot0000") {
          Store["variables"].insert(Store["variables"].begin(), Boot);
        }
        std::string Text = Store.dump();
        Write("nvram.json", std::vector<uint8_t>(Text.begin(), Text.end()));
        return "--nvram " + Path("nvram.json");
      }
    }
    return {};
  }

  // The store MakeStore made.
  krx::SETTINGS_STORE StoreOf(STORE Kind) const {
    switch (Kind) {
      case STORE::Efivars:
        return {krx::SETTINGS_STORE_KIND::Efivars, Path("efivars")};
      case STORE::OvmfVars:
        return {krx::SETTINGS_STORE_KIND::OvmfVars, Path("vars.fd")};
      case STORE::Nvram:
        return {krx::SETTINGS_STORE_KIND::Nvram, Path("nvram.json")};
    }
    return {};
  }

  // Every variable of the store but KRX_SETUP, by name, with its attributes and data.
  std::map<std::string, std::vector<uint8_t>> OtherVariables(STORE Kind) const {
    std::map<std::string, std::vector<uint8_t>> Others;
    switch (Kind) {
      case STORE::Efivars:
        for (const auto &Entry : fs::directory_iterator(Dir / "efivars")) {
          std::string Name = Entry.path().filename().string();
          if (Name != EFIVARS_FILE) {
            Others[Name] = Bytes("efivars/" + Name);
          }
        }
        break;
      case STORE::OvmfVars: {
        std::string Error;
        auto Store = krx::ParseOvmfVariableStore(Bytes("vars.fd"), Error);
        EXPECT_TRUE(Store) << Error;
        for (const krx::OVMF_VARIABLE_RECORD &Record : Store->Records) {
          std::u16string Name = Record.Name.substr(0, Record.Name.size() - 1);
          if (Name != KRX_SETUP_VARIABLE_NAME &&
              krx::FindOvmfVariable(*Store, Name, Record.Guid) == &Record) {
            Others[sim::ToUtf8(Name)] = krx::OvmfVariableData(*Store, Record);
          }
        }
        break;
      }
      case STORE::Nvram: {
        nlohmann::json Store = Json("nvram.json");
        for (const auto &Variable : Store["variables"]) {
          if (Variable["name"] != "KRX_SETUP") {
            std::string Text = Variable.dump();
            Others[Variable["name"].get<std::string>() + Variable["guid"].get<std::string>()] = {
                Text.begin(), Text.end()};
          }
        }
        break;
      }
    }
    return Others;
  }

  std::vector<uint8_t> EmptyOvmfStore() const {
    std::ifstream File(EMPTY_STORE, std::ios::binary);
    return {std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>()};
  }

  // Every file of the test's folder with its bytes, to show that a refusal wrote nothing.
  std::map<std::string, std::vector<uint8_t>> Files() const {
    std::map<std::string, std::vector<uint8_t>> All;
    for (const auto &Entry : fs::recursive_directory_iterator(Dir)) {
      std::string Name = fs::relative(Entry.path(), Dir).string();
      if (Entry.is_regular_file() && Name != "out.txt" && Name != "err.txt") {
        All[Name] = Bytes(Name);
      }
    }
    return All;
  }

  std::vector<uint8_t> Started;
};

// The settings whose tokens a start passes differently after the change than before, as
// the question file's token rules give them (the last write of a token counts), titled as
// the tool titles a setting: "\"Prompt\" (Field)".
std::string PassedDifferently(const std::vector<uint8_t> &Before,
                              const std::vector<uint8_t> &After) {
  auto LastWrites = [](const std::vector<uint8_t> &Record) {
    std::map<UINT32, UINT32> Last;
    for (const pagequestions::TOKEN_WRITE &W : pagequestions::RuleWrites(Record.data())) {
      Last[W.Token] = W.Value;
    }
    return Last;
  };
  const std::map<UINT32, UINT32> Old = LastWrites(Before);
  const std::map<UINT32, UINT32> New = LastWrites(After);
  std::vector<std::string> Fields;
  for (const pagequestions::ROW *Row : pagequestions::TokenRows()) {
    const std::string Field = Row->Field.substr(0, Row->Field.find('['));
    const UINT32 Token = Row->Token->Id;
    if ((Old.count(Token) != New.count(Token) ||
         (Old.count(Token) && Old.at(Token) != New.at(Token))) &&
        std::find(Fields.begin(), Fields.end(), Field) == Fields.end()) {
      Fields.push_back(Field);
    }
  }
  std::string Titles;
  for (const std::string &Field : Fields) {
    std::string Prompt;
    for (const pagequestions::ROW &Row : pagequestions::Rows()) {
      if (Prompt.empty() && Row.Kind == pagequestions::KIND::Question && Row.Field == Field) {
        Prompt = Row.Prompt;
      }
    }
    Titles += (Titles.empty() ? "" : ", ") +
              (Prompt.empty() ? Field : "\"" + Prompt + "\" (" + Field + ")");
  }
  return Titles;
}

class SettingsOnEachStore : public SettingsToolTest, public ::testing::WithParamInterface<STORE> {};

TEST_P(SettingsOnEachStore, SetChangesTheRecordAndGetListAndDiffReadIt) {
  std::string Store = MakeStore(GetParam(), Started);
  ASSERT_EQ(Krx("settings get " + Store + " Overclock 'ECO Mode'"), 0) << Err;
  EXPECT_EQ(Out,
            "one-of Q165 \"Overclock\" = Auto (MemOverclockDdr4 255)\n"
            "  takes one of its options: \"Auto\" (255), \"Enabled \" (1)\n"
            "one-of Q2003 \"ECO Mode\" = Disable (EcoMode 0)\n"
            "  takes one of its options: \"Disable\" (0), \"Eco-Mode (65W)\" (2)\n");
  ASSERT_EQ(Krx("settings get " + Store + " tcl"), 0) << Err;
  EXPECT_EQ(Out.substr(0, Out.find("\"9 Clk\"")),
            "one-of Q168 \"Tcl\" = Auto (MemTimingTclDdr4 255) [hidden]\n"
            "  takes one of its 27 options:\n"
            "    \"Auto\" (255)\n"
            "    \"8 Clk\" (8)\n"
            "    ");
  ASSERT_EQ(Krx("settings list " + Store), 0) << Err;
  EXPECT_NE(Out.find("Form 28 \"DRAM Timing Configuration\"\n  one-of Q165 \"Overclock\""),
            std::string::npos)
      << Out;
  EXPECT_EQ(Out.find("\"Tcl\""), std::string::npos) << "hidden questions are not listed";
  ASSERT_EQ(Krx("settings diff " + Store), 0) << Err;
  EXPECT_EQ(Out, "");

  // The switch first: it shows Tcl for the second assignment. Text or number, any case.
  ASSERT_EQ(Krx("settings set " + Store + " overclock=enabled 'Tcl=0x0A'"), 0) << Err;
  EXPECT_EQ(ChangeLines(Out),
            "\"Overclock\" (MemOverclockDdr4): 255 -> 1\n\"Tcl\" (MemTimingTclDdr4): 255 -> 10\n");
  std::vector<uint8_t> Changed = Started;
  Changed[OVERCLOCK_OFFSET] = 1;
  Changed[TCL_OFFSET] = 10;
  const std::string Passed = PassedDifferently(Started, Changed);
  EXPECT_EQ(Passed.find("\"Overclock\" (MemOverclockDdr4), "), 0u) << Passed;
  EXPECT_NE(Passed.find("\"Tcl\" (MemTimingTclDdr4)"), std::string::npos) << Passed;
  EXPECT_NE(Out.find("; the page shows it now, and it takes effect after the next start, which "
                     "passes to the platform: " +
                     Passed + "\n"),
            std::string::npos)
      << Out;

  ASSERT_EQ(Krx("settings get --json " + Store + " MemTimingTclDdr4"), 0) << Err;
  nlohmann::json Tcl = nlohmann::json::parse(Out).at(0);
  EXPECT_EQ(Tcl["value"], 10);
  EXPECT_EQ(Tcl["value_text"], "0Ah Clk");
  EXPECT_EQ(Tcl["visible"], true);
  ASSERT_EQ(Krx("settings list --json " + Store), 0) << Err;
  EXPECT_NE(Out.find("\"0Ah Clk\""), std::string::npos);
  // As diff(1): 1 when they differ.
  ASSERT_EQ(Krx("settings diff " + Store), 1) << Err;
  EXPECT_EQ(Out,
            "MemOverclockDdr4 \"Overclock\": 255 -> 1 (Enabled )\n"
            "MemTimingTclDdr4 \"Tcl\": 255 -> 10 (0Ah Clk)\n");
  ASSERT_EQ(Krx("settings set " + Store + " Tcl=0x0A"), 0) << Err;
  EXPECT_EQ(Out.rfind("nothing changes", 0), 0u) << Out;
}

TEST_P(SettingsOnEachStore, DryRunWritesNothingAndResetGoesBackToTheDefaults) {
  std::string Store = MakeStore(GetParam(), Started);
  auto Before = Files();
  ASSERT_EQ(Krx("settings set --dry-run " + Store + " Overclock=Enabled"), 0) << Err;
  EXPECT_EQ(Out.rfind("\"Overclock\" (MemOverclockDdr4): 255 -> 1\ndry run: nothing written", 0),
            0u)
      << Out;
  EXPECT_EQ(Files(), Before);
  ASSERT_EQ(Krx("settings set " + Store + " Overclock=Enabled 'Tcl=14h' 'ECO Mode=2'"), 0) << Err;
  // One named: only it goes back.
  ASSERT_EQ(Krx("settings reset " + Store + " 'ECO Mode'"), 0) << Err;
  // As on the page, the ECO mode's callback takes its limits back with it.
  EXPECT_NE(Out.find("\"ECO Mode\" (EcoMode): 2 -> 0\n"), std::string::npos) << Out;
  EXPECT_EQ(Out.find("(MemOverclockDdr4)"), std::string::npos) << Out;
  ASSERT_EQ(Krx("settings reset --dry-run " + Store), 0) << Err;
  auto Changed = Files();
  // All of them: Tcl while the switch still shows it, then the switch.
  ASSERT_EQ(Krx("settings reset " + Store), 0) << Err;
  EXPECT_EQ(ChangeLines(Out),
            "\"Overclock\" (MemOverclockDdr4): 1 -> 255\n\"Tcl\" (MemTimingTclDdr4): 20 -> 255\n");
  EXPECT_NE(Files(), Changed);
  EXPECT_EQ(Krx("settings diff " + Store), 0) << Out;
  ASSERT_EQ(Krx("settings list " + Store), 0) << Err;
  std::string Shown = Out;
  ASSERT_EQ(Krx("settings list --all " + Store), 0) << Err;
  EXPECT_EQ(Shown.find("[hidden]"), std::string::npos);
  EXPECT_NE(Out.find("one-of Q168 \"Tcl\" = Auto (MemTimingTclDdr4 255) [hidden]"),
            std::string::npos);
}

TEST_P(SettingsOnEachStore, RefusalsPrintOneLineEachAndWriteNothing) {
  std::string Store = MakeStore(GetParam(), Started);
  struct CASE {
    std::string Arguments;
    std::vector<std::string> Lines;  // a part of each stderr line, in order
  };
  const CASE Cases[] = {
      {"Overclock=Sometimes", {"\"Sometimes\" is not one of its options: \"Auto\" (255)"}},
      {"Overclock=2", {"\"2\" is not one of its options"}},
      {"'Tcl=0Ah Clk'",
       {"Q168 \"Tcl\" (MemTimingTclDdr4, form 28) is hidden for the stored "
        "record (SUPPRESS_IF NOT (Q329 == 1) OR NOT (Q165 == 1)"}},
      {"'SoC Voltage=100'", {"is grayed out for the stored record"}},
      {"--force Trc=0x100000", {"\"0x100000\" is not a number from"}},
      // Two rows of one setting: the value picks the control, hidden here.
      {"'Vantorr Scalar=Auto'",
       {"one-of Q232 \"Vantorr Scalar\" (NbioVNTScalarCtl, form 16) is hidden for the stored "
        "record"}},
      {"'Vantorr Scalar=1X'",
       {"one-of Q233 \"Vantorr Scalar\" (NbioVNTScalar, form 16) is hidden"}},
      {"=5", {"\"=5\" has no NAME before the = (NAME=VALUE)"}},
      {"' =5'", {"\" =5\" has no NAME before the ="}},
      {"NoSuchSetting=1", {"\"NoSuchSetting\" names no question of the page"}},
      {"--force 'core control=5'",
       {"Q3002 \"Core control\" (CpuCoreCtrl, form 25): \"5\" is not one of its options: "
        "\"Auto\" (0), \"TWO (1 + 1)\" (2)"}},
      {"'CCD Control=1'",
       {"\"CCD Control\" (CpuCcdCtrl) is not on the page for the stored "
        "record"}},
      {"Overclock", {"\"Overclock\" is not NAME=VALUE"}},
      {"Overclock=Enabled Tcl=0x0B Overclock=bad NoSuch=1",
       {"\"bad\" is not one of its options", "\"NoSuch\" names no question"}},
  };
  auto Before = Files();
  for (const CASE &Case : Cases) {
    EXPECT_EQ(Krx("settings set " + Store + " " + Case.Arguments), 2) << Case.Arguments;
    EXPECT_EQ(Out, "") << Case.Arguments;
    std::vector<std::string> Lines;
    for (size_t Begin = 0, End; (End = Err.find('\n', Begin)) != std::string::npos;
         Begin = End + 1) {
      Lines.push_back(Err.substr(Begin, End - Begin));
    }
    ASSERT_EQ(Lines.size(), Case.Lines.size()) << Err;
    for (size_t I = 0; I < Lines.size(); I++) {
      EXPECT_EQ(Lines[I].rfind("krx settings: ", 0), 0u) << Lines[I];
      EXPECT_NE(Lines[I].find(Case.Lines[I]), std::string::npos) << Lines[I];
    }
    EXPECT_EQ(Files(), Before) << Case.Arguments;
  }
}

// "VDDP Voltage Control" is the prompt of the Auto/Manual control and of the voltage that
// Manual shows: one setting, found by its prompt whichever the stored control is.
TEST_P(SettingsOnEachStore, APromptOfAControlAndItsValueNamesOneSettingInEveryStoredState) {
  struct CASE {
    UINT8 Control;  // VddpVoltageCtl stored: 0 Auto, 1 Manual
    std::string Command;
    int Status;
    std::vector<std::string> Lines;  // a part of each stdout (status 0) or stderr line
  };
  const CASE Cases[] = {
      {0,
       "get 'VDDP Voltage Control'",
       0,
       {"one-of Q243 \"VDDP Voltage Control\" = Auto",
        "  takes one of its options: \"Auto\" (0), \"Manual\" (1)"}},
      {1,
       "get 'vddp voltage control'",
       0,
       {"one-of Q243 \"VDDP Voltage Control\" = Manual", "  takes one of its options",
        "numeric Q244 \"VDDP Voltage Control\"", "  takes a number from "}},
      {0,
       "set 'VDDP Voltage Control=Manual'",
       0,
       {"(VddpVoltageCtl): 0 -> 1", "takes effect after the next start"}},
      {1,
       "set 'VDDP Voltage Control=Auto'",
       0,
       {"(VddpVoltageCtl): 1 -> 0", "takes effect after the next start"}},
      {1,
       "set 'VDDP Voltage Control=800'",
       0,
       {"(VddpVoltage): ", "takes effect after the next start"}},
      {0,
       "set 'VDDP Voltage Control=800'",
       2,
       {"Q243 \"VDDP Voltage Control\" (VddpVoltageCtl, form "}},
      {1, "set 'VDDP Voltage Control=5'", 2, {"\"5\" is a value of none of its rows: one-of Q243"}},
      {0, "get ''", 2, {"an empty NAME names no question"}},
  };
  for (const CASE &Case : Cases) {
    std::vector<uint8_t> Record = Started;
    Record[offsetof(KRX_SETUP_DATA, VddpVoltageCtl)] = Case.Control;
    std::string Store = MakeStore(GetParam(), Record);
    const auto Before = Files();
    EXPECT_EQ(Krx("settings " + Case.Command.substr(0, 4) + Store + " " + Case.Command.substr(4)),
              Case.Status)
        << Case.Command << ": " << Err;
    const std::string &Text = Case.Status == 0 ? Out : Err;
    std::vector<std::string> Lines;
    for (size_t Begin = 0, End; (End = Text.find('\n', Begin)) != std::string::npos;
         Begin = End + 1) {
      Lines.push_back(Text.substr(Begin, End - Begin));
    }
    ASSERT_EQ(Lines.size(), Case.Lines.size()) << Case.Command << ": " << Text;
    for (size_t I = 0; I < Lines.size(); I++) {
      EXPECT_NE(Lines[I].find(Case.Lines[I]), std::string::npos)
          << Case.Command << ": " << Lines[I];
    }
    if (Case.Status != 0) {
      EXPECT_EQ(Files(), Before) << Case.Command;
    }
  }
}

TEST_P(SettingsOnEachStore, ForceChangesAHiddenQuestionAndSaysSo) {
  std::string Store = MakeStore(GetParam(), Started);
  ASSERT_EQ(Krx("settings set --force " + Store + " 'Tcl=0Ah Clk'"), 0) << Err;
  EXPECT_EQ(Out.rfind("forced: one-of Q168 \"Tcl\" (MemTimingTclDdr4, form 28) is hidden", 0), 0u)
      << Out;
  EXPECT_NE(Out.find("\n\"Tcl\" (MemTimingTclDdr4): 255 -> 10\n"), std::string::npos) << Out;

  ASSERT_EQ(Krx("settings set --force --json " + Store + " Trc=0x30"), 0) << Err;
  nlohmann::json Report = nlohmann::json::parse(Out);
  EXPECT_EQ(Report["changes"],
            nlohmann::json::parse(
                R"([{"field": "MemTimingTrcDdr4", "prompt": "Trc", "from": "57", "to": "48"}])"));
  ASSERT_EQ(Report["forced"].size(), 1u);
  EXPECT_EQ(Report["forced"][0].get<std::string>().rfind("forced: numeric Q174 \"Trc\"", 0), 0u);

  // The core-count question the driver builds from the record's counts when the page opens.
  ASSERT_EQ(Krx("settings set --force " + Store + " 'Core control=TWO (1 + 1)'"), 0) << Err;
  EXPECT_EQ(ChangeLines(Out),
            "forced: one-of Q3002 \"Core control\" (CpuCoreCtrl, form 25) is hidden: no shown "
            "link leads to its form\n\"Core control\" (CpuCoreCtrl): 0 -> 2\n");
}

TEST_P(SettingsOnEachStore, RecordsTheDriverWouldNotWriteAreRefused) {
  struct CASE {
    size_t Size;
    UINT32 Attributes;
    const char *Expected;
  };
  const CASE Cases[] = {
      {KRX_SETUP_DATA_SIZE - 1, 7, "holds 1019 bytes, not 1020"},
      {KRX_SETUP_DATA_SIZE + 4, 7, "holds 1024 bytes, not 1020"},
      {KRX_SETUP_DATA_SIZE, 3, "has attributes 3, not 7"},
  };
  for (const CASE &Case : Cases) {
    std::vector<uint8_t> Record = Started;
    Record.resize(Case.Size, 0);
    std::string Store = MakeStore(GetParam(), Record, Case.Attributes);
    auto Before = Files();
    for (const char *Command : {"list", "set Overclock=Enabled"}) {
      EXPECT_EQ(Krx(std::string("settings ") + Command + " " + Store), 2) << Command;
      EXPECT_NE(Err.find(Case.Expected), std::string::npos) << Err;
    }
    EXPECT_EQ(Files(), Before);
  }
}

// Two sets of different questions run at once: each reads, checks and writes under the
// store's hold, so both changes are stored whichever runs first. Without the hold both read
// the old record and the later write drops the earlier change (nearly every round here).
TEST_P(SettingsOnEachStore, ConcurrentSetsBothKeepTheirChange) {
  // One set in the background: its output and then its exit status into Output.
  auto InBackground = [this](const std::string &Store, const std::string &Assignment,
                             const std::string &Output) {
    return "(" + std::string(KRX_TOOL) + " settings set " + Store + " " + Assignment + " > " +
           Path(Output) + " 2>&1; echo $? >> " + Path(Output) + ") & ";
  };
  for (int Round = 0; Round < 10; Round++) {
    std::string Store = MakeStore(GetParam(), Started);
    std::string Command = InBackground(Store, "Overclock=Enabled", "one.txt");
    Command += InBackground(Store, "'DRAM Latency Enhance=Enabled'", "two.txt");
    Command += "wait";
    ASSERT_EQ(std::system(Command.c_str()), 0);
    EXPECT_EQ(ChangeLines(Read("one.txt")), "\"Overclock\" (MemOverclockDdr4): 255 -> 1\n")
        << Round;
    EXPECT_EQ(ChangeLines(Read("two.txt")),
              "\"DRAM Latency Enhance\" (DramLatencyEnhance): 0 -> 1\n")
        << Round;
    EXPECT_EQ(Read("one.txt").substr(Read("one.txt").size() - 3), "\n0\n") << Round;
    EXPECT_EQ(Read("two.txt").substr(Read("two.txt").size() - 3), "\n0\n") << Round;
    std::string Error;
    std::optional<krx::STORED_SETUP> Stored = krx::ReadSetupVariable(StoreOf(GetParam()), Error);
    ASSERT_TRUE(Stored) << Error;
    ASSERT_EQ(Stored->Data[OVERCLOCK_OFFSET], 1) << "round " << Round;
    ASSERT_EQ(Stored->Data[LATENCY_OFFSET], 1) << "round " << Round;
  }
}

// The system's calls with a stop: after the Stop-th call the process is gone (a power cut or
// a kill) and no later call does anything, or only that call fails and the rest run. Keeps
// track of what a power cut could still lose: a file renamed into place before its data was
// synced, and a rename whose folder was not synced after it. A write to a file of the
// efivarfs folder replaces the whole variable, as the kernel turns each write() into one
// SetVariable of what it brings.
class STOPPING_CALLS : public krx::STORE_FILE_CALLS {
 public:
  STOPPING_CALLS(size_t Stop, bool FailOnly, std::string Efivars)
      : StopAt(Stop), FailOnlyThat(FailOnly), EfivarsFolder(std::move(Efivars)) {}

  int Open(const char *Path, int Flags, mode_t Mode) override {
    if (Stopped()) {
      return -1;
    }
    int Descriptor = HOST_FILE_CALLS::Open(Path, Flags, Mode);
    if (Descriptor >= 0) {
      Paths[Descriptor] = Path;
      Unsynced[Descriptor] = false;
    }
    return Descriptor;
  }
  ssize_t Write(int Descriptor, const void *Bytes, size_t Size) override {
    if (Stopped()) {
      return -1;
    }
    Unsynced[Descriptor] = true;
    if (fs::path(Paths[Descriptor]).parent_path() == EfivarsFolder) {
      return ftruncate(Descriptor, 0) == 0 ? pwrite(Descriptor, Bytes, Size, 0) : -1;
    }
    return HOST_FILE_CALLS::Write(Descriptor, Bytes, Size);
  }
  int Fsync(int Descriptor) override {
    if (Stopped()) {
      return -1;
    }
    Unsynced[Descriptor] = false;
    if (Paths[Descriptor] == UnsyncedFolder) {
      UnsyncedFolder.clear();
    }
    return HOST_FILE_CALLS::Fsync(Descriptor);
  }
  int Fchown(int Descriptor, uid_t Owner, gid_t Group) override {
    return Stopped() ? -1 : HOST_FILE_CALLS::Fchown(Descriptor, Owner, Group);
  }
  int Fchmod(int Descriptor, mode_t Mode) override {
    return Stopped() ? -1 : HOST_FILE_CALLS::Fchmod(Descriptor, Mode);
  }
  int Ioctl(int Descriptor, unsigned long Request, int *Argument) override {
    return Stopped() ? -1 : HOST_FILE_CALLS::Ioctl(Descriptor, Request, Argument);
  }
  int Rename(const char *From, const char *To) override {
    if (Stopped()) {
      return -1;
    }
    RenamedUnsynced = RenamedUnsynced || ClosedUnsynced[From];
    UnsyncedFolder = fs::path(To).parent_path().string();
    return HOST_FILE_CALLS::Rename(From, To);
  }
  int Unlink(const char *Path) override { return Stopped() ? -1 : HOST_FILE_CALLS::Unlink(Path); }
  int Close(int Descriptor) override {
    if (Stopped()) {
      return -1;
    }
    ClosedUnsynced[Paths[Descriptor]] = Unsynced[Descriptor];
    return HOST_FILE_CALLS::Close(Descriptor);
  }

  size_t Made = 0;               // calls made, the stopped ones among them
  bool RenamedUnsynced = false;  // a power cut could leave the store empty
  std::string UnsyncedFolder;    // a power cut could undo the rename

 private:
  bool Stopped() {
    Made++;
    if (FailOnlyThat) {
      if (Made != StopAt) {
        return false;
      }
      errno = EIO;
      return true;
    }
    if (Made <= StopAt) {
      return false;
    }
    errno = EIO;
    return true;
  }

  size_t StopAt;
  bool FailOnlyThat;
  std::string EfivarsFolder;
  std::map<int, std::string> Paths;
  std::map<int, bool> Unsynced;
  std::map<std::string, bool> ClosedUnsynced;
};

// A store write stopped after each of its calls in turn holds the old or the new record
// whole and every other variable as it was; a write that completes is durable; a write whose
// one call fails reports it, holds the old record and leaves no file behind (once the new file
// is in place, only the folder's sync can still fail, and the error says it was written).
TEST_P(SettingsOnEachStore, WriteStoppedOrFailingAtEachCallKeepsOneWholeRecord) {
  std::vector<uint8_t> New = Started;
  New[OVERCLOCK_OFFSET] = 1;
  New[TCL_OFFSET] = 10;
  // The calls of a whole write: the first stop after which no call was stopped.
  size_t Total = SIZE_MAX;
  for (bool FailOnly : {false, true}) {
    for (size_t Stop = FailOnly ? 1 : 0; Stop <= Total; Stop++) {
      MakeStore(GetParam(), Started);
      auto Others = OtherVariables(GetParam());
      ASSERT_FALSE(Others.empty());
      auto FilesBefore = Files();
      STOPPING_CALLS Calls(Stop, FailOnly, Path("efivars"));
      std::string Error;
      bool Written = krx::WriteSetupVariable(StoreOf(GetParam()), New, Error, Calls);
      if (!FailOnly && Calls.Made <= Stop) {
        Total = Calls.Made;
      }
      std::string Case = (FailOnly ? "call failing: " : "stopped after call: ") +
                         std::to_string(Stop) + " " + Error;

      std::string ReadError;
      std::optional<krx::STORED_SETUP> Stored =
          krx::ReadSetupVariable(StoreOf(GetParam()), ReadError);
      ASSERT_TRUE(Stored) << Case << ": " << ReadError;
      EXPECT_EQ(Stored->Attributes, 7u) << Case;
      EXPECT_TRUE(Stored->Data == Started || Stored->Data == New) << Case;
      EXPECT_EQ(OtherVariables(GetParam()), Others) << Case;
      EXPECT_FALSE(Calls.RenamedUnsynced) << Case;
      if (Written) {
        EXPECT_EQ(Stored->Data, New) << Case;
        EXPECT_EQ(Calls.UnsyncedFolder, "") << Case;
      }
      if (FailOnly) {
        // The system's own calls ran; what is left in the folder is the store alone.
        auto FilesAfter = Files();
        EXPECT_EQ(FilesAfter.size(), FilesBefore.size()) << Case;
        if (!Written && Error.rfind("wrote ", 0) != 0) {
          EXPECT_EQ(Stored->Data, Started) << Case;
          EXPECT_EQ(FilesAfter, FilesBefore) << Case;
        }
      }
    }
  }
  EXPECT_GE(Total, 3u);
}

// The system's calls, with the temporary file's calls failing as a case says, and the mode
// the temporary file has from its creation on.
class FAULTY_TEMPORARY_CALLS : public krx::STORE_FILE_CALLS {
 public:
  int Open(const char *Path, int Flags, mode_t Mode) override {
    int Descriptor = HOST_FILE_CALLS::Open(Path, Flags, Mode);
    if (Descriptor >= 0 && std::string(Path).find(".tmp") != std::string::npos) {
      Temporary = Descriptor;
      struct stat Info {};
      fstat(Descriptor, &Info);
      CreatedMode = Info.st_mode & 07777;
    }
    return Descriptor;
  }
  ssize_t Write(int Descriptor, const void *Bytes, size_t Size) override {
    return Fails(Descriptor, WriteErrno) ? -1 : HOST_FILE_CALLS::Write(Descriptor, Bytes, Size);
  }
  int Fsync(int Descriptor) override {
    return Fails(Descriptor, FsyncErrno) ? -1 : HOST_FILE_CALLS::Fsync(Descriptor);
  }
  int Close(int Descriptor) override {
    // The descriptor is released whatever close() answers, as the kernel does.
    int Status = HOST_FILE_CALLS::Close(Descriptor);
    return Fails(Descriptor, CloseErrno) ? -1 : Status;
  }
  int Rename(const char *From, const char *To) override {
    Renamed = true;
    if (RenameErrno != 0) {
      errno = RenameErrno;
      return -1;
    }
    return HOST_FILE_CALLS::Rename(From, To);
  }

  int WriteErrno = 0;
  int FsyncErrno = 0;
  int CloseErrno = 0;
  int RenameErrno = 0;
  mode_t CreatedMode = 0;
  bool Renamed = false;

 private:
  bool Fails(int Descriptor, int Errno) const {
    if (Descriptor != Temporary || Errno == 0) {
      return false;
    }
    errno = Errno;
    return true;
  }
  int Temporary = -1;
};

// A failing call of the temporary file fails the write before the rename, leaves the old
// record and no temporary file, and the error names the failure that happened first, not a
// later one. The temporary file of a 0600 store is no more open than 0600 from its creation,
// whatever the umask.
TEST_F(SettingsToolTest, FailingTemporaryFileCallsFailTheWriteWithTheirCause) {
  struct CASE {
    const char *Name;
    int WriteErrno;
    int FsyncErrno;
    int CloseErrno;
    int RenameErrno;
    const char *Cause;
    bool Renamed;
  };
  const CASE Cases[] = {
      {"close fails", 0, 0, EIO, 0, "Input/output error", false},
      {"write and close fail", ENOSPC, 0, EIO, 0, "No space left on device", false},
      {"sync and close fail", 0, EDQUOT, EIO, 0, "Disk quota exceeded", false},
      {"rename fails", 0, 0, 0, EXDEV, "Invalid cross-device link", true},
  };
  std::vector<uint8_t> New = Started;
  New[OVERCLOCK_OFFSET] = 1;
  const mode_t Umask = umask(0);
  for (STORE Kind : {STORE::OvmfVars, STORE::Nvram}) {
    for (const CASE &Case : Cases) {
      SCOPED_TRACE(std::string(Case.Name) + (Kind == STORE::OvmfVars ? " OVMF" : " nvram"));
      MakeStore(Kind, Started);
      const char *Name = Kind == STORE::OvmfVars ? "vars.fd" : "nvram.json";
      ASSERT_EQ(chmod(Path(Name).c_str(), 0600), 0);
      auto Before = Files();
      FAULTY_TEMPORARY_CALLS Calls;
      Calls.WriteErrno = Case.WriteErrno;
      Calls.FsyncErrno = Case.FsyncErrno;
      Calls.CloseErrno = Case.CloseErrno;
      Calls.RenameErrno = Case.RenameErrno;
      std::string Error;
      EXPECT_FALSE(krx::WriteSetupVariable(StoreOf(Kind), New, Error, Calls));
      EXPECT_NE(Error.find(Case.Cause), std::string::npos) << Error;
      EXPECT_EQ(Calls.Renamed, Case.Renamed);
      EXPECT_EQ(Calls.CreatedMode & 077, 0u) << std::oct << Calls.CreatedMode;
      EXPECT_EQ(Files(), Before);
    }
  }
  umask(Umask);
}

// A store file reached through a symbolic link is replaced at the link's target, in the
// target's folder, with the target's owner and mode; the link stays. In an efivarfs folder a
// KRX_SETUP entry that is a link is refused, and the file it points to is left alone.
TEST_P(SettingsOnEachStore, LinkedStoresAreWrittenThroughOrRefused) {
  std::string Store = MakeStore(GetParam(), Started);
  fs::create_directories(Dir / "elsewhere");
  fs::path Link = GetParam() == STORE::Efivars    ? Dir / "efivars" / EFIVARS_FILE
                  : GetParam() == STORE::OvmfVars ? Dir / "vars.fd"
                                                  : Dir / "nvram.json";
  fs::path Target = Dir / "elsewhere" / Link.filename();
  fs::rename(Link, Target);
  fs::create_symlink(fs::relative(Target, Link.parent_path()), Link);
  ASSERT_EQ(chmod(Target.c_str(), 0640), 0);
  bool Root = geteuid() == 0;
  if (Root) {
    ASSERT_EQ(chown(Target.c_str(), 65534, 65534), 0);
  }
  std::vector<uint8_t> Before = Bytes(fs::relative(Target, Dir).string());

  int Status = Krx("settings set " + Store + " Overclock=Enabled");
  EXPECT_TRUE(fs::is_symlink(Link));
  EXPECT_EQ(std::distance(fs::directory_iterator(Dir / "elsewhere"), fs::directory_iterator()), 1);
  struct stat Info {};
  ASSERT_EQ(stat(Target.c_str(), &Info), 0);
  EXPECT_EQ(Info.st_mode & 07777, 0640u);
  if (Root) {
    EXPECT_EQ(Info.st_uid, 65534u);
    EXPECT_EQ(Info.st_gid, 65534u);
  }
  if (GetParam() == STORE::Efivars) {
    EXPECT_EQ(Status, 2);
    EXPECT_NE(Err.find("is a symbolic link, which efivarfs never holds; refused"),
              std::string::npos)
        << Err;
    EXPECT_EQ(Bytes(fs::relative(Target, Dir).string()), Before);
    return;
  }
  ASSERT_EQ(Status, 0) << Err;
  std::string Error;
  std::optional<krx::STORED_SETUP> Stored = krx::ReadSetupVariable(StoreOf(GetParam()), Error);
  ASSERT_TRUE(Stored) << Error;
  EXPECT_EQ(Stored->Data[OVERCLOCK_OFFSET], 1);
}

std::string StoreName(const ::testing::TestParamInfo<STORE> &Info) {
  constexpr const char *kNames[] = {"Efivars", "OvmfVars", "Nvram"};
  return kNames[static_cast<int>(Info.param)];
}

// Where a replacement left the record in KRX_SETUP_BACKUP alone, the tool reads it there, as
// the next start does, and a set stores it as KRX_SETUP through the driver's save, the backup
// deleted; a variable under the backup's name that the driver did not write (attributes 7)
// is no record. Efivarfs never shows the backup: it has no runtime access.
TEST_F(SettingsToolTest, ARecordInTheBackupAloneIsReadAndStoredWhereTheNextStartFindsIt) {
  std::vector<uint8_t> Record = Started;
  Record[TCL_OFFSET] = 20;
  Record[OVERCLOCK_OFFSET] = 1;
  for (const STORE Kind : {STORE::OvmfVars, STORE::Nvram}) {
    for (const UINT32 Attributes : {3u, 7u}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(Kind)) + ", attributes " +
                   std::to_string(Attributes));
      std::string Store;
      if (Kind == STORE::OvmfVars) {
        std::string Error;
        auto Vars = krx::ParseOvmfVariableStore(EmptyOvmfStore(), Error);
        ASSERT_TRUE(Vars) << Error;
        ASSERT_TRUE(krx::UpdateOvmfVariable(*Vars, KRX_SETUP_BACKUP_VARIABLE_NAME,
                                            KRX_SETUP_BACKUP_VARIABLE_GUID, Attributes, Record,
                                            Error));
        Write("vars.fd", Vars->Image);
        Store = "--ovmf-vars " + Path("vars.fd");
      } else {
        ASSERT_EQ(Krx("boot --nvram " + Path("nvram.json")), 0) << Err;
        nlohmann::json Vars = Json("nvram.json");
        for (auto &Variable : Vars["variables"]) {
          if (Variable["name"] == "KRX_SETUP") {
            Variable = {{"name", "KRX_SETUP_BACKUP"},
                        {"guid", sim::GuidText(KRX_SETUP_BACKUP_VARIABLE_GUID)},
                        {"attributes", Attributes},
                        {"data", sim::HexText(Record)}};
          }
        }
        std::string Text = Vars.dump();
        Write("nvram.json", std::vector<uint8_t>(Text.begin(), Text.end()));
        Store = "--nvram " + Path("nvram.json");
      }
      if (Attributes != KRX_SETUP_BACKUP_VARIABLE_ATTRIBUTES) {
        EXPECT_EQ(Krx("settings get " + Store + " Tcl"), 2);
        EXPECT_NE(Err.find("holds no KRX_SETUP"), std::string::npos) << Err;
        continue;
      }
      ASSERT_EQ(Krx("settings get " + Store + " Tcl"), 0) << Err;
      EXPECT_EQ(Out.substr(0, Out.find('\n')),
                "one-of Q168 \"Tcl\" = 14h Clk (MemTimingTclDdr4 20)");
      ASSERT_EQ(Krx("settings set " + Store + " Tcl=0x0A"), 0) << Err;
      EXPECT_EQ(ChangeLines(Out), "\"Tcl\" (MemTimingTclDdr4): 20 -> 10\n");
      std::string Error;
      auto Vars = krx::ReadSettingsVariables(StoreOf(Kind), Error, krx::SystemStoreCalls());
      ASSERT_TRUE(Vars) << Error;
      const sim::VARIABLE *Setup = Vars->Find(KRX_SETUP_VARIABLE_NAME, KRX_SETUP_VARIABLE_GUID);
      ASSERT_NE(Setup, nullptr);
      EXPECT_EQ(Setup->Attributes, KRX_SETUP_VARIABLE_ATTRIBUTES);
      EXPECT_EQ(Setup->Data[TCL_OFFSET], 10);
      EXPECT_EQ(Setup->Data[OVERCLOCK_OFFSET], 1);
      EXPECT_EQ(Vars->Find(KRX_SETUP_BACKUP_VARIABLE_NAME, KRX_SETUP_BACKUP_VARIABLE_GUID),
                nullptr);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Stores, SettingsOnEachStore,
                         ::testing::Values(STORE::Efivars, STORE::OvmfVars, STORE::Nvram),
                         StoreName);

TEST_F(SettingsToolTest, StoresWithoutTheRecordOrWithTwoStoreOptionsAreRefused) {
  fs::create_directories(Dir / "efivars");
  auto Empty = EmptyOvmfStore();
  Write("vars.fd", Empty);
  std::string NoVariables = R"({"variables": []})";
  Write("empty.json", {NoVariables.begin(), NoVariables.end()});
  const std::pair<std::string, std::string> Cases[] = {
      {"--efivars " + Path("efivars"), "holds no KRX_SETUP"},
      {"--ovmf-vars " + Path("vars.fd"), "holds no KRX_SETUP"},
      {"--nvram " + Path("empty.json"), "holds no KRX_SETUP"},
      {"--nvram " + Path("missing.json"), "does not exist"},
      {"--ovmf-vars " + Path("empty.json"), "too short for a firmware volume header"},
      {"--efivars " + Path("efivars") + " --nvram " + Path("empty.json"), "one store only"},
  };
  for (const auto &[Store, Expected] : Cases) {
    EXPECT_EQ(Krx("settings set " + Store + " Overclock=Enabled"), 2) << Store;
    EXPECT_NE(Err.find(Expected), std::string::npos) << Err;
  }
  EXPECT_EQ(Bytes("vars.fd"), Empty);
}

// What a user mistypes: a part of a prompt or a near miss gets the prompts it may mean, a
// word that begins one option's text alone is that option, and a long list of options is
// printed one a line.
TEST_F(SettingsToolTest, MistypedNamesAreSuggestedAndTheBeginningOfAnOptionIsTaken) {
  std::string Store = MakeStore(STORE::Nvram, Started);
  const std::pair<std::string, std::string> Suggested[] = {
      {"ECO", "did you mean \"ECO Mode\"?"},
      {"Overclok", "did you mean \"Overclock\"?"},
      {"Tcll", "did you mean \"Tcl\" or \"Tcwl\"?"},
  };
  for (const auto &[Name, Hint] : Suggested) {
    EXPECT_EQ(Krx("settings get " + Store + " " + Name), 2) << Name;
    EXPECT_NE(Err.find(Hint), std::string::npos) << Err;
  }
  EXPECT_EQ(Krx("settings set " + Store + " Overclock=enbled"), 2);
  EXPECT_NE(Err.find("\"enbled\" is not one of its options (did you mean \"Enabled\"?): "),
            std::string::npos)
      << Err;
  EXPECT_EQ(Krx("settings set " + Store + " Overclock=Enabled Tcl=33h"), 2);
  std::vector<std::string> Lines;
  for (size_t At = 0, End; (End = Err.find('\n', At)) != std::string::npos; At = End + 1) {
    Lines.push_back(Err.substr(At, End - At));
  }
  ASSERT_EQ(Lines.size(), 28u) << Err;
  EXPECT_TRUE(Lines[0].ends_with("\"33h\" is not one of its 27 options:")) << Lines[0];
  EXPECT_EQ(Lines[1], "  \"Auto\" (255)");
  EXPECT_EQ(Lines[14], "  \"14h Clk\" (20)");
  ASSERT_EQ(Krx("settings set " + Store + " Overclock=Enabled Tcl=14h"), 0) << Err;
  EXPECT_EQ(ChangeLines(Out),
            "\"Overclock\" (MemOverclockDdr4): 255 -> 1\n\"Tcl\" (MemTimingTclDdr4): 255 -> 20\n");
  // A beginning several options share names none.
  EXPECT_EQ(Krx("settings set " + Store + " Tcl=1"), 2);
}

// Sets an environment variable for the krx runs of one test.
class SCOPED_ENVIRONMENT {
 public:
  SCOPED_ENVIRONMENT(const char *Name, const std::string &Value) : Name(Name) {
    ::setenv(Name, Value.c_str(), 1);
  }
  ~SCOPED_ENVIRONMENT() { ::unsetenv(Name); }
  SCOPED_ENVIRONMENT(const SCOPED_ENVIRONMENT &) = delete;
  SCOPED_ENVIRONMENT &operator=(const SCOPED_ENVIRONMENT &) = delete;

 private:
  const char *Name;
};

// With no store option krx works on the system's efivarfs folder, as efivar and efibootmgr
// do; KRX_EFIVARS stands in for it here, with a fixture folder.
TEST_F(SettingsToolTest, WithoutAStoreOptionTheEfivarsFolderIsTheStore) {
  std::string Efivars = MakeStore(STORE::Efivars, Started);
  ASSERT_EQ(Krx("settings get " + Efivars + " Overclock"), 0) << Err;
  std::string Named = Out;
  SCOPED_ENVIRONMENT Folder("KRX_EFIVARS", Path("efivars"));
  ASSERT_EQ(Krx("settings get Overclock"), 0) << Err;
  EXPECT_EQ(Out, Named);
  ASSERT_EQ(Krx("settings set Overclock=Enabled"), 0) << Err;
  EXPECT_EQ(Krx("settings diff"), 1) << Err;
  EXPECT_EQ(Out, "MemOverclockDdr4 \"Overclock\": 255 -> 1 (Enabled )\n");
  std::vector<uint8_t> Stored = Bytes(std::string("efivars/") + EFIVARS_FILE);
  EXPECT_EQ(Stored[sizeof(UINT32) + OVERCLOCK_OFFSET], 1);
  // A store option wins over the default.
  MakeStore(STORE::Nvram, Started);
  EXPECT_EQ(Krx("settings diff --nvram " + Path("nvram.json")), 0) << Err;
  EXPECT_EQ(Out, "");
  ASSERT_EQ(Krx("settings --help"), 0);
  ASSERT_EQ(Krx("settings list --help"), 0);
  EXPECT_NE(Out.find("/sys/firmware/efi/efivars"), std::string::npos) << Out;
  // Trouble is 2, as diff(1) has it.
  SCOPED_ENVIRONMENT Missing("KRX_EFIVARS", Path("nothere"));
  EXPECT_EQ(Krx("settings diff"), 2);
  EXPECT_NE(Err.find("KRX_EFIVARS=" + Path("nothere") + ": no such folder"), std::string::npos)
      << Err;
}

// Root may replace a file its owner made read-only, but the owner said no: refused unless
// --force, and then the mode stays.
TEST_F(SettingsToolTest, StoreFileMarkedReadOnlyIsWrittenOnlyWithForce) {
  for (STORE Kind : {STORE::OvmfVars, STORE::Nvram}) {
    std::string Store = MakeStore(Kind, Started);
    // A profile to import, made on the store before it is marked read-only.
    const std::string Profile = Path("overclock.json");
    ASSERT_EQ(Krx("settings set " + Store + " Overclock=Enabled"), 0) << Err;
    ASSERT_EQ(Krx("settings export " + Store + " -o " + Profile), 0) << Err;
    ASSERT_EQ(Krx("settings reset " + Store + " Overclock"), 0) << Err;
    fs::permissions(StoreOf(Kind).Path,
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    auto Before = Files();
    EXPECT_EQ(Krx("settings set " + Store + " Overclock=Enabled"), 2);
    EXPECT_NE(Err.find("is read-only (mode 0444): make it writable, or --force"), std::string::npos)
        << Err;
    EXPECT_EQ(Files(), Before);
    EXPECT_EQ(Krx("settings import " + Store + " " + Profile), 2);
    EXPECT_NE(Err.find("is read-only (mode 0444): make it writable, or --force"), std::string::npos)
        << Err;
    EXPECT_EQ(Files(), Before);
    EXPECT_EQ(Krx("settings set --force " + Store + " Overclock=Enabled"), 0) << Err;
    EXPECT_NE(Files(), Before);
    EXPECT_EQ(fs::status(StoreOf(Kind).Path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(StoreOf(Kind).Path, fs::perms::owner_write, fs::perm_options::add);
  }
}

// A damaged record header behind KRX_SETUP hides the boot entry after it: every command
// refuses the store with one line and the file stays as it was, rather than a rewrite that
// leaves the hidden records out.
TEST_F(SettingsToolTest, OvmfStoreThatCannotBeWalkedWholeIsRefusedUntouched) {
  std::string Store = MakeStore(STORE::OvmfVars, Started);
  std::string Error;
  auto Parsed = krx::ParseOvmfVariableStore(Bytes("vars.fd"), Error);
  ASSERT_TRUE(Parsed) << Error;
  ASSERT_TRUE(krx::UpdateOvmfVariable(*Parsed, u"Boot0001", GLOBAL_GUID, 7, {4, 5}, Error));
  ASSERT_TRUE(krx::UpdateOvmfVariable(*Parsed, u"Boot0002", GLOBAL_GUID, 7, {6, 7}, Error));
  std::vector<uint8_t> Damaged = Parsed->Image;
  Damaged[Parsed->Records[2].Offset + 1] = 0x00;
  Write("vars.fd", Damaged);
  for (const char *Command : {"list", "set Overclock=Enabled"}) {
    EXPECT_EQ(Krx(std::string("settings ") + Command + " " + Store), 2) << Command;
    EXPECT_EQ(Err.find('\n'), Err.size() - 1) << Err;
    EXPECT_NE(Err.find("programmed bytes in its free space"), std::string::npos) << Err;
  }
  EXPECT_EQ(Bytes("vars.fd"), Damaged);
}

// QEMU holds a read lock on byte 101 of a variable store it runs on (seen on a running
// machine); replacing the file under it would lose its later writes or this change. The set
// is refused until the lock is gone.
// A lock on the bytes QEMU takes is a running machine's; one on the byte that refuses other
// writers alone is what another krx writing the store holds, and is named so.
TEST_F(SettingsToolTest, OvmfStoreLockedByAMachineOrAnotherWriterIsRefusedAndTheLockNamed) {
  struct CASE {
    off_t Byte;
    const char *Named;
  };
  const CASE CASES[] = {
      {101, "is in use by a running machine"},
      {201, "is being written by another program (another krx"},
  };
  for (const CASE &C : CASES) {
    SCOPED_TRACE(C.Byte);
    std::string Store = MakeStore(STORE::OvmfVars, Started);
    std::vector<uint8_t> Before = Bytes("vars.fd");
    int Holder = open(Path("vars.fd").c_str(), O_RDWR);
    ASSERT_GE(Holder, 0);
    struct flock Lock {};
    Lock.l_type = F_RDLCK;
    Lock.l_whence = SEEK_SET;
    Lock.l_start = C.Byte;
    Lock.l_len = 1;
    ASSERT_EQ(fcntl(Holder, F_OFD_SETLK, &Lock), 0);
    EXPECT_EQ(Krx("settings set " + Store + " Overclock=Enabled"), 2);
    EXPECT_NE(Err.find(C.Named), std::string::npos) << Err;
    EXPECT_EQ(Err.find(C.Byte == 101 ? "another program" : "running machine"), std::string::npos)
        << Err;
    EXPECT_EQ(Bytes("vars.fd"), Before);
    close(Holder);
    EXPECT_EQ(Krx("settings set " + Store + " Overclock=Enabled"), 0) << Err;
  }
}

// Replacing a file with another link would leave that link with the old record, and two
// sets through two links would each lose the other's change: such a file is refused, and
// every link keeps its bytes.
TEST_F(SettingsToolTest, StoreFileWithAnotherHardLinkIsRefused) {
  for (STORE Kind : {STORE::OvmfVars, STORE::Nvram}) {
    const char *Name = Kind == STORE::OvmfVars ? "vars.fd" : "nvram.json";
    SCOPED_TRACE(Name);
    std::string Store = MakeStore(Kind, Started);
    const fs::path Other = Dir / "elsewhere" / Name;
    fs::create_directories(Other.parent_path());
    fs::remove(Other);
    fs::create_hard_link(Dir / Name, Other);
    std::vector<uint8_t> Before = Bytes(Name);
    EXPECT_EQ(Krx("settings set " + Store + " Overclock=Enabled"), 2);
    EXPECT_NE(Err.find("has 2 hard links, and replacing it would leave the others with the old"),
              std::string::npos)
        << Err;
    EXPECT_EQ(Bytes(Name), Before);
    EXPECT_EQ(Bytes((fs::path("elsewhere") / Name).string()), Before);
    EXPECT_EQ(fs::hard_link_count(Dir / Name), 2u);
  }
}

// The hold is on the folder of the store's target: a command through a symbolic link and
// one on the target itself wait for each other.
TEST_F(SettingsToolTest, StoreThroughALinkIsHeldWhereItsTargetIs) {
  for (STORE Kind : {STORE::OvmfVars, STORE::Nvram}) {
    const char *Name = Kind == STORE::OvmfVars ? "vars.fd" : "nvram.json";
    SCOPED_TRACE(Name);
    MakeStore(Kind, Started);
    const fs::path Target = Dir / "target" / Name;
    fs::create_directories(Target.parent_path());
    fs::rename(Dir / Name, Target);
    fs::create_directories(Dir / "links");
    fs::create_symlink(Target, Dir / "links" / Name);
    krx::SETTINGS_STORE Linked{Kind == STORE::OvmfVars ? krx::SETTINGS_STORE_KIND::OvmfVars
                                                       : krx::SETTINGS_STORE_KIND::Nvram,
                               (Dir / "links" / Name).string()};
    std::string Error;
    std::optional<krx::SETTINGS_STORE_LOCK> Hold = krx::LockSettingsStore(Linked, Error);
    ASSERT_TRUE(Hold) << Error;
    auto TryHold = [](const fs::path &Folder) {
      int Descriptor = open(Folder.c_str(), O_RDONLY | O_DIRECTORY);
      bool Taken = flock(Descriptor, LOCK_EX | LOCK_NB) == 0;
      close(Descriptor);
      return Taken;
    };
    EXPECT_FALSE(TryHold(Target.parent_path()));
    EXPECT_TRUE(TryHold(Dir / "links"));
    Hold.reset();
    EXPECT_TRUE(TryHold(Target.parent_path()));
    fs::remove(Dir / "links" / Name);
    fs::rename(Target, Dir / Name);
  }
}

// A FIFO or a folder where a store file should be is refused at once: opening a FIFO to
// read would wait for a writer for ever.
TEST_F(SettingsToolTest, StoreFileThatIsAFifoOrAFolderIsRefusedWithoutWaiting) {
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  fs::create_directory(Dir / "folder");
  for (const char *Entry : {"fifo", "folder"}) {
    for (const char *Option : {"--ovmf-vars", "--nvram"}) {
      SCOPED_TRACE(std::string(Entry) + " " + Option);
      std::string Command = "timeout 20 " + std::string(KRX_TOOL) + " settings get " + Option +
                            " " + Path(Entry) + " Overclock > " + Path("out.txt") + " 2> " +
                            Path("err.txt");
      int Status = std::system(Command.c_str());
      ASSERT_TRUE(WIFEXITED(Status));
      EXPECT_EQ(WEXITSTATUS(Status), 2) << Read("err.txt");
      EXPECT_NE(Read("err.txt").find(std::string("cannot read ") + Path(Entry)), std::string::npos)
          << Read("err.txt");
    }
  }
}

// UEFIExtract, an independent reader of firmware volumes, finds the volume and its checksum
// valid, one live KRX_SETUP holding the new record, and the fault-tolerant-write store after it.
TEST_F(SettingsToolTest, OvmfStoreStaysValidForAnIndependentReader) {
  std::string Store = MakeStore(STORE::OvmfVars, Started);
  ASSERT_EQ(Krx("settings set " + Store + " Overclock=Enabled 'Tcl=0Ah Clk'"), 0) << Err;
  std::vector<uint8_t> Expected = Started;
  Expected[OVERCLOCK_OFFSET] = 1;
  Expected[TCL_OFFSET] = 10;

  std::string Command = "cd " + Dir.string() + " && UEFIExtract vars.fd all > extract.txt 2>&1";
  ASSERT_EQ(std::system(Command.c_str()), 0) << Read("extract.txt");
  std::string Report = Read("vars.fd.report.txt");
  size_t Live = 0;
  for (size_t At = 0; (At = Report.find("| KRX_SETUP", At)) != std::string::npos; At++) {
    Live++;
  }
  EXPECT_EQ(Live, 1u) << Report;
  EXPECT_NE(Report.find("FTW store"), std::string::npos) << Report;
  bool Found = false;
  for (const auto &Entry : fs::recursive_directory_iterator(Dir / "vars.fd.dump")) {
    std::string Name = Entry.path().filename().string();
    if (Name == "info.txt" &&
        Read(fs::relative(Entry.path(), Dir).string()).find("Subtype: NVRAM") !=
            std::string::npos) {
      EXPECT_NE(Read(fs::relative(Entry.path(), Dir).string()).find("Checksum: B8AFh, valid"),
                std::string::npos);
    }
    if (Name.size() > 9 && Name.substr(Name.size() - 9) == "KRX_SETUP") {
      Found = true;
      EXPECT_EQ(Bytes(fs::relative(Entry.path() / "body.bin", Dir).string()), Expected);
    }
  }
  EXPECT_TRUE(Found);
}

// Linux marks efivarfs files immutable; the tool clears the flag for its one write and sets it
// again. Needs a file system with inode flags and the right to change them (root on ext4).
TEST_F(SettingsToolTest, EfivarsImmutableFlagIsClearedForTheWriteAndSetAgain) {
  std::string Store = MakeStore(STORE::Efivars, Started);
  std::string File = Path(std::string("efivars/") + EFIVARS_FILE);
  int Descriptor = open(File.c_str(), O_RDONLY);
  ASSERT_GE(Descriptor, 0);
  int Flags = 0;
  bool Settable = ioctl(Descriptor, FS_IOC_GETFLAGS, &Flags) == 0;
  int Immutable = Flags | FS_IMMUTABLE_FL;
  Settable = Settable && ioctl(Descriptor, FS_IOC_SETFLAGS, &Immutable) == 0;
  if (!Settable) {
    close(Descriptor);
    GTEST_SKIP() << "inode flags cannot be set here";
  }
  int Status = Krx("settings set " + Store + " Overclock=Enabled");
  int After = 0;
  ioctl(Descriptor, FS_IOC_GETFLAGS, &After);
  ioctl(Descriptor, FS_IOC_SETFLAGS, &Flags);
  close(Descriptor);
  ASSERT_EQ(Status, 0) << Err;
  EXPECT_NE(After & FS_IMMUTABLE_FL, 0);
  std::vector<uint8_t> Stored = Bytes(std::string("efivars/") + EFIVARS_FILE);
  ASSERT_EQ(Stored.size(), 4 + KRX_SETUP_DATA_SIZE);
  EXPECT_EQ(Stored[0], 7);
  EXPECT_EQ(Stored[4 + OVERCLOCK_OFFSET], 1);
}

}  // namespace
