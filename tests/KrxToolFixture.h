// A fixture for the tests that run the krx program as a user runs it: each test gets an empty
// folder of its own under the build tree for the files it hands to krx and the files krx writes.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace krxtool {

class KrxToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = std::filesystem::path(KRX_BINARY_DIR) / "test-output" /
          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directories(Dir);
  }
  // Runs krx with the arguments, stdout to the named file in Dir and stderr to "err.txt"; Out
  // and Err receive both. Returns the exit status, -1 when krx did not exit. Shell commands in
  // Setting (limits, for one) run first, in the same shell.
  int Krx(const std::string &Arguments, const std::string &Stdout = "out.txt",
          const std::string &Setting = "") {
    std::string Command = Setting + (Setting.empty() ? "" : "; ") + "exec " +
                          std::string(KRX_TOOL) + " " + Arguments + " > " + Path(Stdout) + " 2> " +
                          Path("err.txt");
    int Status = std::system(Command.c_str());
    Out = Read(Stdout);
    Err = Read("err.txt");
    return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
  }
  std::string Path(const std::string &Name) const { return (Dir / Name).string(); }
  std::string Read(const std::string &Name) const {
    std::ifstream File(Dir / Name, std::ios::binary);
    return {std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>()};
  }
  std::vector<uint8_t> Bytes(const std::string &Name) const {
    std::ifstream File(Dir / Name, std::ios::binary);
    return {std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>()};
  }
  nlohmann::json Json(const std::string &Name) const {
    std::ifstream File(Dir / Name);
    return nlohmann::json::parse(File);
  }
  void Write(const std::string &Name, const std::vector<uint8_t> &Data) const {
    std::ofstream File(Dir / Name, std::ios::binary);
    File.write(reinterpret_cast<const char *>(Data.data()),
               static_cast<std::streamsize>(Data.size()));
  }

  std::filesystem::path Dir;
  std::string Out;
  std::string Err;
};

}  // namespace krxtool
