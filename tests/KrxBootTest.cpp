// The krx program's boards, boot and handlers commands, run as a user runs them.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cpu/ProcessorClass.h"
#include "sim/Board.h"

namespace {

// Runs the krx program through a shell and checks its exit status and what it prints. RunKrx waits
// for the child and returns stdout and stderr as one string, so a JSON test also fails when stray
// text reaches stderr. Exit status 0 means the command did its work, even when the booted board
// answers EFI_UNSUPPORTED; 1 is a handlers start that failed, and 2 an unknown board. Tests share
// no state, and the one file carried from run to run belongs to the NVRAM test, which removes it
// first.
struct RUN_RESULT {
  int ExitCode;
  std::string Output;
};

RUN_RESULT RunKrx(const std::string &Arguments) {
  // The shell splits Arguments at its spaces, so one string can carry several arguments.
  std::string Command = std::string(KRX_TOOL) + " " + Arguments + " 2>&1";
  FILE *Pipe = popen(Command.c_str(), "r");
  if (Pipe == nullptr) {
    return {-1, ""};
  }
  std::string Output;
  std::array<char, 4096> Chunk;
  size_t Got;
  // Reads to end of file before pclose, since closing the pipe early would cut the output and
  // could end krx with SIGPIPE.
  while ((Got = fread(Chunk.data(), 1, Chunk.size(), Pipe)) > 0) {
    Output.append(Chunk.data(), Got);
  }
  int Status = pclose(Pipe);
  // pclose returns a wait status, so an exit code of 2 arrives as 0x200 and has to be unpacked; -1
  // covers an end by signal.
  return {WIFEXITED(Status) ? WEXITSTATUS(Status) : -1, Output};
}

TEST(KrxBoot, RefusedBoardPrintsUnsupportedAndTheJournal) {
  RUN_RESULT R = RunKrx("boot --board f19m40pkg0");
  EXPECT_EQ(R.ExitCode, 0) << R.Output;
  EXPECT_NE(R.Output.find("status: EFI_UNSUPPORTED"), std::string::npos) << R.Output;
  EXPECT_NE(R.Output.find("ServiceRequest 94"), std::string::npos) << R.Output;
}

TEST(KrxBoot, JsonReportsStatusAndJournal) {
  RUN_RESULT R = RunKrx("boot --board f16m00 --json");
  // Stops here on failure, so the output is shown instead of a parse exception.
  ASSERT_EQ(R.ExitCode, 0) << R.Output;
  auto Report = nlohmann::json::parse(R.Output);
  EXPECT_EQ(Report["status"], "EFI_UNSUPPORTED");
  EXPECT_EQ(Report["board"], "f16m00");
  ASSERT_FALSE(Report["journal"].empty());
  EXPECT_EQ(Report["journal"][0]["index"], 1);
}

// krx handlers, which the benchmark counts: the start and each handler once, in order, with
// their statuses; a start that publishes nothing ends the run with status 1.
TEST(KrxHandlers, RunsTheStartAndEachHandlerOnceOrStopsAtTheFailure) {
  const struct {
    const char *Arguments;
    int ExitCode;
    std::vector<std::string> Lines;
  } Cases[] = {
      {"handlers --board f17m70",
       0,
       {"start                EFI_SUCCESS", "ExtractConfig        EFI_SUCCESS",
        "RouteConfig          EFI_SUCCESS", "Callback FORM_OPEN   EFI_SUCCESS"}},
      {"handlers --board f19m40pkg0", 1, {"start                EFI_UNSUPPORTED"}},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Arguments);
    RUN_RESULT R = RunKrx(Case.Arguments);
    EXPECT_EQ(R.ExitCode, Case.ExitCode) << R.Output;
    std::string Expected;
    for (const std::string &Line : Case.Lines) {
      Expected += Line + "\n";
    }
    // Equality rather than a search: an extra handler line or anything on stderr fails, and the
    // refused board must print its start line alone.
    EXPECT_EQ(R.Output, Expected);
  }
}

TEST(KrxHandlers, JournalShowsThePlatformCallsOfEachCall) {
  RUN_RESULT R = RunKrx("handlers --board f17m70 --journal");
  ASSERT_EQ(R.ExitCode, 0) << R.Output;
  const size_t Extract = R.Output.find("ExtractConfig        EFI_SUCCESS");
  const size_t Route = R.Output.find("RouteConfig          EFI_SUCCESS");
  ASSERT_NE(Extract, std::string::npos) << R.Output;
  ASSERT_NE(Route, std::string::npos) << R.Output;
  const size_t Open = R.Output.find("Callback FORM_OPEN   EFI_SUCCESS");
  ASSERT_NE(Open, std::string::npos) << R.Output;
  // Each status line is followed by the calls it made, and only those.
  const size_t Registered = R.Output.find("NewPackageList");
  // A search that finds nothing gives npos, the largest size_t, so EXPECT_LT also fails when the
  // call is absent.
  EXPECT_LT(Registered, Extract);
  EXPECT_EQ(R.Output.find("NewPackageList", Extract), std::string::npos);
  const size_t Block = R.Output.find("BlockToConfig");
  EXPECT_GT(Block, Extract);
  EXPECT_LT(Block, Route);
  // The search begins at the RouteConfig line, so an earlier SetVariable does not count.
  const size_t Stored = R.Output.find("SetVariable", Route);
  EXPECT_LT(Stored, Open);
  EXPECT_NE(R.Output.find("UpdatePackageList", Open), std::string::npos);
}

TEST(KrxBoot, UnknownBoardFails) {
  RUN_RESULT R = RunKrx("boot --board f99m00");
  EXPECT_EQ(R.ExitCode, 2);
  EXPECT_NE(R.Output.find("f99m00"), std::string::npos) << R.Output;
}

TEST(KrxBoot, NvramFileCarriesVariablesFromBootToBoot) {
  std::string Path = testing::TempDir() + "krx_boot_nvram.json";
  // A file left by an earlier run would make the first boot a later one; a missing file is no
  // error here.
  std::remove(Path.c_str());
  RUN_RESULT First = RunKrx("boot --board f17m70 --json --nvram " + Path);
  ASSERT_EQ(First.ExitCode, 0) << First.Output;
  std::ifstream File(Path);
  ASSERT_TRUE(File) << "the boot did not create " << Path;
  auto Stored = nlohmann::json::parse(File);
  bool HasSetup = false;
  for (const auto &V : Stored["variables"]) {
    HasSetup = HasSetup || V["name"] == "KRX_SETUP";
  }
  ASSERT_TRUE(HasSetup) << Stored.dump();

  // The next boot finds what the first one stored.
  RUN_RESULT Second = RunKrx("boot --board f17m70 --json --nvram " + Path);
  ASSERT_EQ(Second.ExitCode, 0) << Second.Output;
  bool Found = false;
  auto Report = nlohmann::json::parse(Second.Output);
  for (const auto &E : Report["journal"]) {
    // EFI_BUFFER_TOO_SMALL is the proof: GetVariable gives it for a variable that exists, while an
    // absent one gives EFI_NOT_FOUND. All three fields must match in one entry.
    Found = Found || (E["service"] == "GetVariable" && E["key"] == "KRX_SETUP" &&
                      E["status"] == "EFI_BUFFER_TOO_SMALL");
  }
  EXPECT_TRUE(Found) << Second.Output;
  std::remove(Path.c_str());
}

TEST(KrxBoards, ListsEveryBoardWithTheDefaultFirst) {
  RUN_RESULT R = RunKrx("boards --json");
  ASSERT_EQ(R.ExitCode, 0) << R.Output;
  auto List = nlohmann::json::parse(R.Output);
  ASSERT_EQ(List.size(), sim::BuiltinBoardNames().size());
  EXPECT_EQ(List[0]["name"], "f17m70");
  EXPECT_EQ(List[0]["class"], "ProcClassF17M70");
}

// Board names are written in lower case; typed in another case they name the same board,
// and a near miss is answered with the names it may mean.
TEST(KrxBoards, NamesAreTakenInAnyCaseAndANearMissIsSuggested) {
  RUN_RESULT Upper = RunKrx("boot --board F17M70");
  EXPECT_EQ(Upper.ExitCode, 0) << Upper.Output;
  EXPECT_EQ(Upper.Output.rfind("board: f17m70\n", 0), 0u) << Upper.Output;
  const std::pair<const char *, const char *> Cases[] = {
      {"f17m7", "(did you mean f17m70? see krx boards)"},
      {"f18m70", "(did you mean f17m70? see krx boards)"},
      {"f19m40", "(did you mean f19m40pkg0 or f19m40pkg1 or f19m40pkg2? see krx boards)"},
      {"zzz", "\"zzz\" (see krx boards)"},
  };
  for (const auto &[Name, Hint] : Cases) {
    RUN_RESULT R = RunKrx(std::string("boot --board ") + Name);
    EXPECT_EQ(R.ExitCode, 2) << Name;
    EXPECT_NE(R.Output.find(Hint), std::string::npos) << R.Output;
  }
}

// The emulator decides from these facts which boards QEMU can present (no MSR reads, the same
// class when the package type reads 0) and why a board gets no page, so they must be the
// classifier's and the start gate's own.
TEST(KrxBoards, NamedBoardsCarryTheClassifiersView) {
  struct CASE {
    const char *Board;
    UINT32 Family, Model, PackageType, Class, ClassAtPackageType0;
    bool ReadsMsr, PageClass;
  };
  constexpr CASE kCases[] = {
      {"f17m70", 0x17, 0x71, 2, ProcClassF17M70, ProcClassF17M70, false, true},
      {"f17m18", 0x17, 0x18, 2, ProcClassF17M18, ProcClassF17M18, true, true},
      {"f19m40pkg1", 0x19, 0x44, 1, ProcClassF19M40Pkg1, ProcClassF19M40Pkg0, false, true},
      {"f16m00", 0x16, 0x00, 0, 0, 0, false, false},
      {"f15m60", 0x15, 0x60, 0, ProcClassF15M60, ProcClassF15M60, false, false},
  };
  std::string Names;
  for (const CASE &C : kCases) {
    Names += std::string(" ") + C.Board;
  }
  RUN_RESULT R = RunKrx("boards --json" + Names);
  ASSERT_EQ(R.ExitCode, 0) << R.Output;
  auto List = nlohmann::json::parse(R.Output);
  ASSERT_EQ(List.size(), std::size(kCases));
  for (size_t I = 0; I < std::size(kCases); I++) {
    const CASE &C = kCases[I];
    const auto &Processor = List[I]["processor"];
    EXPECT_EQ(List[I]["name"], C.Board);
    EXPECT_EQ(Processor["family"], C.Family) << C.Board;
    EXPECT_EQ(Processor["model"], C.Model) << C.Board;
    EXPECT_EQ(Processor["package_type"], C.PackageType) << C.Board;
    EXPECT_EQ(Processor["class"], C.Class) << C.Board;
    EXPECT_EQ(Processor["class_at_package_type_0"], C.ClassAtPackageType0) << C.Board;
    EXPECT_EQ(Processor["msrs_read"] == nlohmann::json{"0xC0010292"}, C.ReadsMsr) << C.Board;
    EXPECT_EQ(Processor["page_class"], C.PageClass) << C.Board;
    EXPECT_EQ(Processor["gate"], C.PageClass ? "EFI_SUCCESS" : "EFI_UNSUPPORTED") << C.Board;
  }
  EXPECT_EQ(RunKrx("boards --json f99m00").ExitCode, 2);
}

}  // namespace
