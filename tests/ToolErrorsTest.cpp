// krx as a user meets its errors: a path that cannot be read, a variable-store write that
// fails, a store that gives a variable twice, a script with a mistake, a wrong command line
// and a board file with a bad value. Each ends with one line on stderr and exit status 2 (a
// script command that fails: 1), and leaves the files it was given as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/KrxToolFixture.h"

namespace {

namespace fs = std::filesystem;

class ToolErrorsTest : public krxtool::KrxToolTest {
 protected:
  // A variable store that any rewrite would change: compact, where krx writes it indented.
  void WriteCompactStore(const std::string &Name) {
    ASSERT_EQ(Krx("boot --nvram " + Path("first.json")), 0) << Err;
    std::ofstream(Dir / Name) << Json("first.json").dump();
  }
  size_t Lines(const std::string &Text) const {
    return static_cast<size_t>(std::count(Text.begin(), Text.end(), '\n'));
  }
};

TEST_F(ToolErrorsTest, AFolderWhereAFileIsExpectedIsOneLineAndExitTwo) {
  fs::create_directory(Dir / "folder");
  const std::string F = Path("folder");
  for (const std::string &Arguments :
       {"ifr " + F, "strings " + F, "sim " + F, "record decode " + F, "record decode --nvram " + F,
        "record encode " + F + " -o " + Path("x.bin"), "record diff " + F + " " + F,
        "page --record " + F, "boot --board " + F, "boot --nvram " + F}) {
    EXPECT_EQ(Krx(Arguments), 2) << Arguments;
    EXPECT_NE(Err.find("cannot read " + F + ": Is a directory"), std::string::npos) << Err;
    EXPECT_EQ(Lines(Err), 1u) << Err;
  }
}

// A file size limit stands in for a full disk (the write fails part way, for root too); the
// signal it raises is ignored so that the write itself reports the failure.
TEST_F(ToolErrorsTest, AFailedStoreWriteLeavesTheOldFileWhole) {
  WriteCompactStore("nvram.json");
  const std::string Before = Read("nvram.json");
  ASSERT_GT(Before.size(), 1024u);
  EXPECT_EQ(Krx("boot --board f19m20 --nvram " + Path("nvram.json"), "out.txt",
                "trap '' XFSZ; ulimit -f 2"),
            2);
  EXPECT_NE(Err.find("cannot write " + Path("nvram.json") + ": File too large"), std::string::npos)
      << Err;
  EXPECT_EQ(Read("nvram.json"), Before);
  for (const auto &Entry : fs::directory_iterator(Dir)) {
    EXPECT_EQ(Entry.path().filename().string().find("nvram.json."), std::string::npos)
        << "a temporary file was left behind: " << Entry.path();
  }
  // Without the limit the same start replaces the file.
  EXPECT_EQ(Krx("boot --board f19m20 --nvram " + Path("nvram.json")), 0) << Err;
  EXPECT_NE(Read("nvram.json"), Before);
}

TEST_F(ToolErrorsTest, AStoreThatGivesAVariableTwiceIsRefused) {
  WriteCompactStore("nvram.json");
  nlohmann::json Store = Json("nvram.json");
  Store["variables"].push_back(Store["variables"][0]);
  Store["variables"].back()["data"] = "00";
  std::ofstream(Dir / "twice.json") << Store.dump();
  const std::string Before = Read("twice.json");
  for (const char *Command : {"boot", "page", "record decode"}) {
    EXPECT_EQ(Krx(std::string(Command) + " --nvram " + Path("twice.json")), 2) << Command;
    EXPECT_NE(Err.find("is already given in variables[0]"), std::string::npos) << Err;
    EXPECT_EQ(Read("twice.json"), Before);
  }
}

TEST_F(ToolErrorsTest, AScriptStopsAtItsFirstErrorAndChangesNothing) {
  WriteCompactStore("nvram.json");
  const std::string Before = Read("nvram.json");
  const struct {
    const char *Script;
    int Status;
    const char *Message;
  } Cases[] = {
      // Found before anything runs.
      {"open\nset 165 1\nfrobnicate\nsave\n", 2, "line 3: unknown command \"frobnicate\""},
      {"open\nset 168\nsave\n", 2, "line 2: \"set 168\": set takes 2 (set QID VALUE), not 1"},
      {"open\nset 168 21 extra\nsave\n", 2,
       "line 2: \"set 168 21 extra\": set takes 2 (set QID VALUE), not 3"},
      // Found when it runs: the save on the next line does not.
      {"open\nset 168 20\nsave\n", 1, "line 2: \"set 168 20\" failed: question 168"},
  };
  for (const auto &Case : Cases) {
    std::ofstream(Dir / "script.txt") << Case.Script;
    EXPECT_EQ(Krx("sim --nvram " + Path("nvram.json") + " " + Path("script.txt")), Case.Status)
        << Case.Script;
    EXPECT_NE(Err.find(Case.Message), std::string::npos) << Err;
    EXPECT_EQ(Lines(Err), 1u) << Err;
    EXPECT_EQ(Out.find("RouteConfig"), std::string::npos) << Out;
    if (Case.Status == 2) {
      EXPECT_EQ(Read("nvram.json"), Before) << "nothing ran, nothing was written";
    } else {
      EXPECT_EQ(Json("nvram.json"), nlohmann::json::parse(Before))
          << "the start stored nothing new";
    }
  }
}

TEST_F(ToolErrorsTest, UsageErrorsExitTwoAndNameWhatIsWrong) {
  const struct {
    const char *Arguments;
    const char *Message;
  } Cases[] = {
      {"frobnicate", "krx: unknown subcommand \"frobnicate\" (one of: boards, boot, record"},
      {"record frobnicate", "krx record: unknown subcommand \"frobnicate\" (one of: decode"},
      {"boot --no-such-option", "--no-such-option"},
      {"sim", "SCRIPT is required"},
      {"", "A subcommand is required"},
  };
  for (const auto &Case : Cases) {
    EXPECT_EQ(Krx(Case.Arguments), 2) << Case.Arguments;
    EXPECT_NE(Err.find(Case.Message), std::string::npos) << Err;
  }
  EXPECT_EQ(Krx("--help"), 0);
  EXPECT_NE(Out.find("Subcommands:"), std::string::npos);
}

TEST_F(ToolErrorsTest, BoardFileMessagesNameTheFullKey) {
  const struct {
    const char *Json;
    const char *Message;
  } Cases[] = {
      {R"({"name": "b", "core_smt": 300})", "b: core_smt: 300 is out of range (at most 255)"},
      {R"({"name": "b", "cpuid_80000001_eax": "0x100000000"})",
       "b: cpuid_80000001_eax: 4294967296 is out of range"},
      {R"({"name": "b", "cmos": {"0x72": 256}})", "b: cmos.0x72: 256 is out of range"},
      {R"({"name": "b", "protocols": ["Nope"]})", "b: protocols[0]: unknown protocol \"Nope\""},
      {R"({"name": "b", "variables": [{"name": "V", "guid": "5ED15DC0-EDEF-4161-9151-6014C4CC630C",
           "attributes": 4294967296, "data": ""}]})",
       "b: variables[0].attributes: 4294967296 is out of range"},
  };
  for (const auto &Case : Cases) {
    std::ofstream(Dir / "board.json") << Case.Json;
    EXPECT_EQ(Krx("boot --board " + Path("board.json")), 2) << Case.Json;
    EXPECT_EQ(Err.rfind(std::string("krx boot: ") + Case.Message, 0), 0u) << Err;
    EXPECT_EQ(Lines(Err), 1u) << Err;
  }
}

}  // namespace
