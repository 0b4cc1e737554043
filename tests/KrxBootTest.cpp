// The krx program's boards and boot commands, run as a user runs them.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

namespace {

struct RunResult {
  int ExitCode;
  std::string Output;
};

RunResult RunKrx(const std::string &Arguments) {
  std::string Command = std::string(KRX_TOOL) + " " + Arguments + " 2>&1";
  FILE *Pipe = popen(Command.c_str(), "r");
  if (Pipe == nullptr) {
    return {-1, ""};
  }
  std::string Output;
  std::array<char, 4096> Chunk;
  size_t Got;
  while ((Got = fread(Chunk.data(), 1, Chunk.size(), Pipe)) > 0) {
    Output.append(Chunk.data(), Got);
  }
  int Status = pclose(Pipe);
  return {WIFEXITED(Status) ? WEXITSTATUS(Status) : -1, Output};
}

TEST(KrxBoot, RefusedBoardPrintsUnsupportedAndTheJournal) {
  RunResult R = RunKrx("boot --board f19m40pkg0");
  EXPECT_EQ(R.ExitCode, 0) << R.Output;
  EXPECT_NE(R.Output.find("status: EFI_UNSUPPORTED"), std::string::npos) << R.Output;
  EXPECT_NE(R.Output.find("ServiceRequest 94"), std::string::npos) << R.Output;
}

TEST(KrxBoot, JsonReportsStatusAndJournal) {
  RunResult R = RunKrx("boot --board f16m00 --json");
  ASSERT_EQ(R.ExitCode, 0) << R.Output;
  auto Report = nlohmann::json::parse(R.Output);
  EXPECT_EQ(Report["status"], "EFI_UNSUPPORTED");
  EXPECT_EQ(Report["board"], "f16m00");
  ASSERT_FALSE(Report["journal"].empty());
  EXPECT_EQ(Report["journal"][0]["index"], 1);
}

TEST(KrxBoot, UnknownBoardFails) {
  RunResult R = RunKrx("boot --board f99m00");
  EXPECT_EQ(R.ExitCode, 2);
  EXPECT_NE(R.Output.find("f99m00"), std::string::npos) << R.Output;
}

TEST(KrxBoot, NvramFileCarriesVariablesFromBootToBoot) {
  std::string Path = testing::TempDir() + "krx_boot_nvram.json";
  std::remove(Path.c_str());
  RunResult First = RunKrx("boot --board f17m70 --json --nvram " + Path);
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
  RunResult Second = RunKrx("boot --board f17m70 --json --nvram " + Path);
  ASSERT_EQ(Second.ExitCode, 0) << Second.Output;
  bool Found = false;
  auto Report = nlohmann::json::parse(Second.Output);
  for (const auto &E : Report["journal"]) {
    Found = Found || (E["service"] == "GetVariable" && E["key"] == "KRX_SETUP" &&
                      E["status"] == "EFI_BUFFER_TOO_SMALL");
  }
  EXPECT_TRUE(Found) << Second.Output;
  std::remove(Path.c_str());
}

TEST(KrxBoards, ListsEveryBoardWithTheDefaultFirst) {
  RunResult R = RunKrx("boards --json");
  ASSERT_EQ(R.ExitCode, 0) << R.Output;
  auto List = nlohmann::json::parse(R.Output);
  ASSERT_EQ(List.size(), 25u);
  EXPECT_EQ(List[0]["name"], "f17m70");
  EXPECT_EQ(List[0]["class"], "ProcClassF17M70");
}

}  // namespace
