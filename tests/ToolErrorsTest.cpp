// krx as a user meets its errors: a path that cannot be read, a variable-store write that
// fails, a store that gives a variable twice, a script with a mistake, a wrong command line
// and a board file with a bad value. Each ends with one line on stderr and exit status 2 (a
// script command that fails: 1), and leaves the files it was given as they were.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "sim/HostFile.h"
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

// A file size limit stands in for a full disk (the write fails part way, for root too). The
// signal it raises would end krx in the middle of the write; krx ignores it, so that every
// command that writes a file reports the failure, keeps the old file and leaves no temporary,
// whether or not the shell ignored the signal already.
TEST_F(ToolErrorsTest, AWriteStoppedByTheFileSizeLimitKeepsTheOldFileAndNoTemporary) {
  WriteCompactStore("nvram.json");
  const std::string Before = Read("nvram.json");
  ASSERT_GT(Before.size(), 1024u);
  ASSERT_EQ(Krx("record defaults -o " + Path("record.bin")), 0) << Err;
  ASSERT_EQ(Krx("record decode " + Path("record.bin"), "record.json"), 0) << Err;
  nlohmann::json Long = Json("record.json");
  Long["Trailing"] = std::string(400, 'a');  // 1220 bytes: past the limit
  std::ofstream(Dir / "long.json") << Long.dump();
  std::ofstream(Dir / "script.txt") << "open\n";
  const std::string Store = Path("nvram.json");
  const struct {
    std::string Setting;
    std::string Arguments;
    std::string Target;  // the file the command writes, which exists before
  } Cases[] = {
      {"trap '' XFSZ; ulimit -f 1", "boot --board f19m20 --nvram " + Store, "nvram.json"},
      {"ulimit -f 1", "boot --board f19m20 --nvram " + Store, "nvram.json"},
      {"ulimit -f 1", "page --board f19m20 --keep-start --nvram " + Store, "nvram.json"},
      {"ulimit -f 1", "handlers --board f19m20 --keep-start --nvram " + Store, "nvram.json"},
      {"ulimit -f 1", "sim --board f19m20 --nvram " + Store + " " + Path("script.txt"),
       "nvram.json"},
      {"ulimit -f 1", "settings set --nvram " + Store + " Overclock=Enabled", "nvram.json"},
      {"ulimit -f 1", "record encode " + Path("long.json") + " -o " + Path("record.bin"),
       "record.bin"},
  };
  for (const auto &Case : Cases) {
    const std::string Old = Read(Case.Target);
    EXPECT_EQ(Krx(Case.Arguments, "out.txt", Case.Setting), 2) << Case.Arguments;
    EXPECT_NE(Err.find("cannot write " + Path(Case.Target) + ": File too large"), std::string::npos)
        << Case.Arguments << ": " << Err;
    EXPECT_EQ(Lines(Err), 1u) << Err;
    EXPECT_EQ(Read(Case.Target), Old) << Case.Arguments;
    for (const auto &Entry : fs::directory_iterator(Dir)) {
      EXPECT_EQ(Entry.path().filename().string().find(Case.Target + ".tmp"), std::string::npos)
          << Case.Arguments << ": a temporary file was left behind: " << Entry.path();
    }
  }
  // Without the limit the same start replaces the file.
  EXPECT_EQ(Krx("boot --board f19m20 --nvram " + Store), 0) << Err;
  EXPECT_NE(Read("nvram.json"), Before);
}

// A new file gets the mode any program gives one (0666 less the umask); a file written again
// keeps the mode its owner gave it.
TEST_F(ToolErrorsTest, AWrittenFileHasTheUsualModeOrKeepsItsOwn) {
  const struct {
    mode_t Umask;
    std::optional<mode_t> Existing;  // the mode of the file before, when there is one
    mode_t Mode;
  } Cases[] = {
      {022, std::nullopt, 0644}, {002, std::nullopt, 0664}, {077, std::nullopt, 0600},
      {022, 0604, 0604},         {077, 0664, 0664},         {0, 0400, 0400},
  };
  for (const auto &Case : Cases) {
    fs::remove(Dir / "file");
    if (Case.Existing) {
      std::ofstream(Dir / "file") << "old";
      fs::permissions(Dir / "file", static_cast<fs::perms>(*Case.Existing));
    }
    const mode_t Saved = ::umask(Case.Umask);
    std::string Error;
    const bool Written = sim::WriteHostFileReplacing(Path("file"), "new", Error);
    ::umask(Saved);
    ASSERT_TRUE(Written) << Error;
    EXPECT_EQ(fs::status(Dir / "file").permissions(), static_cast<fs::perms>(Case.Mode))
        << std::oct << Case.Umask << " " << Case.Mode;
    EXPECT_EQ(Read("file"), "new");
  }
}

// Calls that end the process with a signal in the middle of the temporary file's write.
class SIGNALLED_CALLS : public sim::HOST_FILE_CALLS {
 public:
  explicit SIGNALLED_CALLS(int Signal) : Signal(Signal) {}
  ssize_t Write(int Descriptor, const void *Bytes, size_t Size) override {
    const ssize_t Written = HOST_FILE_CALLS::Write(Descriptor, Bytes, Size / 2);
    ::raise(Signal);
    return Written;
  }

 private:
  int Signal;
};

// A signal that ends krx while it writes takes the temporary file with it, and ends the
// program as it would have.
TEST_F(ToolErrorsTest, ASignalDuringAWriteEndsTheProgramWithoutATemporary) {
  for (const int Signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    std::ofstream(Dir / "store.json") << "old";
    const pid_t Child = ::fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
      sim::RemoveTemporariesOnSignals();
      SIGNALLED_CALLS Calls(Signal);
      std::string Error;
      sim::WriteHostFileReplacing(Path("store.json"), std::string(4096, 'n'), Error, Calls);
      ::_exit(0);
    }
    int Status = 0;
    ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
    EXPECT_TRUE(WIFSIGNALED(Status) && WTERMSIG(Status) == Signal) << Signal << ": " << Status;
    EXPECT_EQ(Read("store.json"), "old") << Signal;
    for (const auto &Entry : fs::directory_iterator(Dir)) {
      EXPECT_EQ(Entry.path().filename().string().find("store.json.tmp"), std::string::npos)
          << Signal << ": a temporary file was left behind: " << Entry.path();
    }
  }
}

// A mistyped argument is named in one line, exit status 2; --version is no mistake.
TEST_F(ToolErrorsTest, AMistakenArgumentIsNamed) {
  std::ofstream(Dir / "file") << "x";
  const struct {
    std::string Arguments;
    int Status;
    std::string Line;  // the one line printed (stdout for status 0, else stderr), its start
  } Cases[] = {
      {"--version", 0, "krx 0."},
      {"sweep --entry nosuch", 2,
       "krx sweep: --entry \"nosuch\" is in no entry point's name (\"start, first boot\"; "},
      {"settings list --efivars " + Path("file"), 2,
       "krx settings: --efivars " + Path("file") + " is a file, not a folder"},
      {"settings get --efivars " + Path("missing") + " Tcl", 2,
       "krx settings: --efivars " + Path("missing") + ": no such folder"},
  };
  for (const auto &Case : Cases) {
    EXPECT_EQ(Krx(Case.Arguments), Case.Status) << Case.Arguments << ": " << Err;
    const std::string &Text = Case.Status == 0 ? Out : Err;
    EXPECT_EQ(Text.rfind(Case.Line, 0), 0u) << Text;
    EXPECT_EQ(Lines(Text), 1u) << Text;
  }
  EXPECT_EQ(Read("file"), "x");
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
