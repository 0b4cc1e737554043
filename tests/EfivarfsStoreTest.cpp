// krx settings on a model of the kernel's efivarfs (tests/EfivarfsModel.h): files that cannot
// be seeked and read size 0, one SetVariable for each write(), immutable variables, a full
// firmware store, a user without the right to clear the flag, a read-only mount. Every
// failure is one line and exit status 2, and leaves the variable as it was, its immutable
// flag set again.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "harness/DriverHarness.h"
#include "settings/SetupData.h"
#include "sim/Board.h"
#include "tests/EfivarfsModel.h"
#include "tools/Commands.h"
#include "tools/SettingsStore.h"

namespace {

namespace fs = std::filesystem;
using efivarfs_model::EFIVARFS;

// efivarfs names a file after the variable and its vendor GUID, joined by a dash. Both parts must
// match what the driver uses, or the command finds no KRX_SETUP.
constexpr const char *SETUP_FILE = "KRX_SETUP-5ed15dc0-edef-4161-9151-6014c4cc630c";
// A second variable, so the cases can show that a set of KRX_SETUP leaves the other files in
// place. Its GUID is the UEFI global-variable GUID.
constexpr const char *BOOT_ENTRY_FILE = "Boot0000-8be4df61-93ca-11d2-aa0d-00e098032b8c";
// The record byte that "set Overclock=..." changes. The tests patch the same byte in a copy of the
// stored record to get the expected one.
constexpr size_t OVERCLOCK_OFFSET = offsetof(KRX_SETUP_DATA, MemOverclockDdr4);
// The length of one complete write: the 4-byte attribute word and the 1020-byte record, 1024 bytes
// together. One byte less, 1023, is the short write of the case where the kernel takes only part.
constexpr size_t WHOLE_WRITE = sizeof(UINT32) + KRX_SETUP_DATA_SIZE;

// Each test starts from a record that a simulated driver start really stored, kept in Started.
// MountedStore wraps it in a kernel model, and Settings runs the command on that model and leaves
// its output in Out and Err.
class EfivarfsStoreTest : public ::testing::Test {
 protected:
  // A fatal failure here stops the test before its body runs, so the bodies can rely on Started
  // holding a complete record.
  void SetUp() override {
    // The folder carries the name of the running test, so differently named tests running side by
    // side do not delete each other's files.
    Folder = fs::path(KRX_BINARY_DIR) / "test-output" /
             ::testing::UnitTest::GetInstance()->current_test_info()->name() / "efivars";
    // Entries left by an earlier run, such as the FIFO of the last test, would otherwise still be
    // there.
    fs::remove_all(Folder);
    fs::create_directories(Folder);
    sim::STARTED_DRIVER Driver(sim::LoadBoard(sim::DEFAULT_BOARD));
    ASSERT_EQ(Driver.Start(), EFI_SUCCESS);
    // The bytes are kept in the fixture because Driver ends with this function.
    Started = *sim::StoredSetup(*Driver.P);
    ASSERT_EQ(Started.size(), KRX_SETUP_DATA_SIZE);
  }

  // The kernel's efivarfs with KRX_SETUP as the driver stored it and a boot entry.
  EFIVARFS MountedStore(UINT32 Attributes = KRX_SETUP_VARIABLE_ATTRIBUTES) const {
    // Each call builds a new model, so flags cleared or bytes written in one case do not reach the
    // next.
    EFIVARFS Kernel(Folder.string());
    Kernel.Files[SETUP_FILE] = {true, Attributes, Started, true};
    Kernel.Files[BOOT_ENTRY_FILE] = {true, 7, {1, 2, 3}, true};
    return Kernel;
  }

  // krx settings with the arguments on Kernel, in this process; its exit status.
  int Settings(krx::STORE_FILE_CALLS &Kernel, const std::string &Arguments) {
    // A new App for each call keeps options parsed for one command from carrying over into the
    // next one of the same test.
    CLI::App App;
    AddSettingsCommand(App, Kernel);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // The status stays 0 unless parse() throws. CLI11 runs the chosen command inside parse(), so a
    // CLI::ParseError covers bad arguments as well as a failure that the command reports with that
    // type.
    int Status = 0;
    try {
      // CLI11 splits this string at spaces, so each argument has to be a single word, as
      // "Overclock=Enabled" is.
      App.parse("settings " + Arguments + " --efivars " + Folder.string());
    } catch (const CLI::ParseError &Error) {
      Status = Error.get_exit_code();
    }
    // The capture works on the file descriptor, so text still held in the stream's buffer has to
    // be pushed out before it is read.
    std::cout.flush();
    // Both strings are replaced by each call. Tests that run several commands check the output of
    // one before running the next.
    Out = ::testing::internal::GetCapturedStdout();
    Err = ::testing::internal::GetCapturedStderr();
    return Status;
  }

  fs::path Folder;
  // The record alone, without the attribute word that the efivarfs file has in front of it.
  std::vector<uint8_t> Started;
  std::string Out;
  std::string Err;
};

// What KRX_SETUP holds after the command.
enum class LEFT : uint8_t { AsItWas, Changed, Gone, Neither };

// Every case runs the same command on a fresh model with one situation set up, then checks the
// exit status, the output, the writes made, the other files, the bytes left and the immutable
// flag.
TEST_F(EfivarfsStoreTest, EachKernelAnswerGivesOneLineAndLeavesTheVariableAsItWas) {
  struct CASE {
    const char *Name;
    bool ReadOnly = false;
    bool MayChangeFlags = true;
    // 64 KiB is far more than the 1020-byte record needs, so the store is full only in the cases
    // that lower it.
    size_t FreeBytes = size_t{64} * 1024;
    bool DeleteOtherFirst = false;  // the boot entry deleted before the set
    int FirmwareError = 0;
    bool FirmwareLosesTheVariable = false;
    bool FirmwareGarbles = false;
    bool SettingTheFlagFails = false;
    // SIZE_MAX means that a write is not cut short.
    size_t TakesAtMost = SIZE_MAX;
    int InterruptedReads = 0;
    UINT32 StoredAttributes = KRX_SETUP_VARIABLE_ATTRIBUTES;
    bool NoSetup = false;
    // Failure is the default outcome, with one write and the variable unchanged. A case names only
    // what differs from that.
    int Status = 2;
    std::vector<std::string> Parts = {};  // parts of the one line on stderr, in order
    LEFT Left = LEFT::AsItWas;
    // How many write() calls reach the model. It is 0 where the command has to give up before
    // writing.
    size_t Writes = 1;
  };
  // Designated initializers must follow the order in which the fields are declared, so a new
  // field's place in CASE decides its place in these rows. The full-store cases leave 1019 free
  // bytes, one fewer than the record needs.
  const CASE Cases[] = {
      {.Name = "root on a read-write mount", .Status = 0, .Left = LEFT::Changed},
      {.Name = "no CAP_LINUX_IMMUTABLE",
       .MayChangeFlags = false,
       .Parts = {"cannot clear the immutable flag of ", SETUP_FILE,
                 ": Operation not permitted: changing a firmware variable needs root "
                 "(CAP_LINUX_IMMUTABLE); nothing was written"},
       .Writes = 0},
      {.Name = "read-only mount",
       .ReadOnly = true,
       .Parts = {"cannot clear the immutable flag of ", SETUP_FILE,
                 ": Read-only file system: the efivarfs mount is read-only; remount it "
                 "read-write (mount -o remount,rw /sys/firmware/efi/efivars); nothing was "
                 "written"},
       .Writes = 0},
      {.Name = "full firmware store",
       .FreeBytes = KRX_SETUP_DATA_SIZE - 1,
       .Parts = {"cannot write ", SETUP_FILE,
                 ": No space left on device: the firmware's variable store is full, and "
                 "deleting other variables frees no space until the next boot; KRX_SETUP is "
                 "as it was"}},
      {.Name = "full firmware store after deleting another variable",
       .FreeBytes = KRX_SETUP_DATA_SIZE - 1,
       .DeleteOtherFirst = true,
       .Parts = {"No space left on device", "KRX_SETUP is as it was"}},
      {.Name = "firmware refuses the write",
       .FirmwareError = EINVAL,
       .Parts = {"cannot write ", SETUP_FILE,
                 ": Invalid argument: the firmware refused the write (it takes only the stored "
                 "attributes); KRX_SETUP is as it was"}},
      {.Name = "firmware fails and loses the variable",
       .FirmwareError = EIO,
       .FirmwareLosesTheVariable = true,
       .Parts = {"cannot write ", SETUP_FILE,
                 ": Input/output error: the firmware could not write its variable store; "
                 "KRX_SETUP is gone from the firmware's store (the driver's next start stores "
                 "its defaults)"},
       .Left = LEFT::Gone},
      {.Name = "firmware fails and leaves another value of the same length",
       .FirmwareError = EIO,
       .FirmwareGarbles = true,
       .Parts = {"cannot write ", SETUP_FILE,
                 ": Input/output error: the firmware could not write its variable store; "
                 "KRX_SETUP now holds neither the old record nor the new one"},
       .Left = LEFT::Neither},
      {.Name = "the kernel takes part of the write",
       .TakesAtMost = WHOLE_WRITE - 1,
       .Parts = {"cannot write ", SETUP_FILE, ": the kernel took 1023 of its 1024 bytes",
                 "KRX_SETUP now holds neither the old record nor the new one"},
       .Left = LEFT::Neither},
      {.Name = "reads interrupted by signals",
       .InterruptedReads = 3,
       .Status = 0,
       .Left = LEFT::Changed},
      {.Name = "flag cannot be set again",
       .SettingTheFlagFails = true,
       .Parts = {"wrote ", SETUP_FILE, " but could not set its immutable flag again"},
       .Left = LEFT::Changed},
      {.Name = "stored attributes the firmware would refuse to match",
       .StoredAttributes = 3,
       .Parts = {"has attributes 3, not 7"},
       .Writes = 0},
      {.Name = "no KRX_SETUP", .NoSetup = true, .Parts = {"holds no KRX_SETUP"}, .Writes = 0},
  };
  // What a successful set must leave: the stored record with the single byte at OVERCLOCK_OFFSET
  // turned from 255 to 1.
  std::vector<uint8_t> Changed = Started;
  Changed[OVERCLOCK_OFFSET] = 1;
  for (const CASE &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    EFIVARFS Kernel = MountedStore(Case.StoredAttributes);
    if (Case.NoSetup) {
      Kernel.Files.erase(SETUP_FILE);
    }
    Kernel.ReadOnly = Case.ReadOnly;
    Kernel.MayChangeFlags = Case.MayChangeFlags;
    Kernel.FreeBytes = Case.FreeBytes;
    if (Case.DeleteOtherFirst) {
      // The flag is cleared directly in the model, since this deletion only prepares the case and
      // is not what is being tested.
      Kernel.Files[BOOT_ENTRY_FILE].Immutable = false;
      int Boot = Kernel.Open((Folder / BOOT_ENTRY_FILE).c_str(), O_WRONLY, 0);
      // The word equals the attributes the boot entry was given in MountedStore. Written alone,
      // with no data after it, it deletes the variable, as the count of 0 below confirms.
      UINT32 Attributes = 7;
      ASSERT_EQ(Kernel.Write(Boot, &Attributes, sizeof(Attributes)), 4);
      Kernel.Close(Boot);
      ASSERT_EQ(Kernel.Files.count(BOOT_ENTRY_FILE), 0u);
      // The deletion was itself a write() and would otherwise be counted among those of the
      // command.
      Kernel.WriteSizes.clear();
    }
    Kernel.FirmwareError = Case.FirmwareError;
    Kernel.FirmwareLosesTheVariable = Case.FirmwareLosesTheVariable;
    Kernel.FirmwareGarbles = Case.FirmwareGarbles;
    Kernel.TakesAtMost = Case.TakesAtMost;
    Kernel.InterruptedReads = Case.InterruptedReads;
    Kernel.SettingTheFlagFails = Case.SettingTheFlagFails;
    // Taken after the optional deletion, so the comparison below sees only what the command did.
    auto OthersBefore = Kernel.Files;
    OthersBefore.erase(SETUP_FILE);
    std::vector<uint8_t> Before = Case.NoSetup ? std::vector<uint8_t>() : Kernel.Bytes(SETUP_FILE);

    int Status = Settings(Kernel, "set Overclock=Enabled");

    EXPECT_EQ(Status, Case.Status) << Err;
    if (Case.Status == 0) {
      // The text from "stored in the " on is cut off before the comparison. If it is missing,
      // find() gives npos and the whole output is compared.
      EXPECT_EQ(Out.substr(0, Out.find("stored in the ")),
                "\"Overclock\" (MemOverclockDdr4): 255 -> 1\n");
      EXPECT_EQ(Err, "");
    } else {
      // rfind() from position 0 can match only at the start, so this tests for the prefix.
      EXPECT_EQ(Err.rfind("krx settings: ", 0), 0u) << Err;
      // The first newline must be the last character, which makes the message exactly one line. An
      // empty Err would pass here, as both sides would be npos, but it fails the prefix check
      // above.
      EXPECT_EQ(Err.find('\n'), Err.size() - 1) << Err;
      size_t At = 0;
      for (const std::string &Part : Case.Parts) {
        // Each search starts where the previous part was found, which enforces the order. After a
        // miss At stays npos, so the parts that follow are reported too.
        At = At == std::string::npos ? At : Err.find(Part, At);
        EXPECT_NE(At, std::string::npos) << Part << " in " << Err;
      }
    }
    // Each write() carried the attribute word and the whole record.
    EXPECT_EQ(Kernel.WriteSizes, std::vector<size_t>(Case.Writes, WHOLE_WRITE));
    auto Others = Kernel.Files;
    Others.erase(SETUP_FILE);
    EXPECT_EQ(Others.size(), OthersBefore.size());
    if (Case.NoSetup) {
      EXPECT_EQ(Kernel.Files.count(SETUP_FILE), 0u);
      continue;
    }
    switch (Case.Left) {
      case LEFT::AsItWas:
        // A missing file is compared as an empty record, so a lost variable shows up as a
        // difference here.
        EXPECT_EQ(
            Kernel.Files.count(SETUP_FILE) == 1 ? Kernel.Bytes(SETUP_FILE) : std::vector<uint8_t>(),
            Before);
        break;
      case LEFT::Changed: {
        std::string Error;
        // Read back through the program's own reader on the same model, which checks the attribute
        // word along with the data.
        auto Stored = krx::ReadEfivarsSetup(Folder.string(), Error, Kernel);
        EXPECT_TRUE(Stored && Stored->Attributes == KRX_SETUP_VARIABLE_ATTRIBUTES &&
                    Stored->Data == Changed)
            << Error;
        break;
      }
      case LEFT::Gone:
        EXPECT_EQ(Kernel.Files.count(SETUP_FILE), 0u);
        break;
      case LEFT::Neither:
        ASSERT_EQ(Kernel.Files.count(SETUP_FILE), 1u);
        EXPECT_NE(Kernel.Bytes(SETUP_FILE), Before);
        break;
    }
    // Whatever the outcome, a file that still exists must be immutable again, except where the
    // model was told to fail that very step.
    if (Case.Left != LEFT::Gone && Kernel.Files.count(SETUP_FILE) == 1) {
      EXPECT_EQ(Kernel.Files[SETUP_FILE].Immutable, !Case.SettingTheFlagFails);
    }
  }
}

// Setting values already stored writes nothing, so it succeeds on a read-only mount too.
TEST_F(EfivarfsStoreTest, SetOfTheStoredValuesWritesNothing) {
  EFIVARFS Kernel = MountedStore();
  Kernel.ReadOnly = true;
  auto Before = Kernel.Bytes(SETUP_FILE);
  // Auto is 255, the value the driver's start stored, so the new record equals the old one.
  EXPECT_EQ(Settings(Kernel, "set Overclock=Auto"), 0) << Err;
  EXPECT_NE(Out.find("nothing changes; the efivarfs folder"), std::string::npos) << Out;
  EXPECT_TRUE(Kernel.WriteSizes.empty());
  EXPECT_EQ(Kernel.Bytes(SETUP_FILE), Before);
  EXPECT_TRUE(Kernel.Files[SETUP_FILE].Immutable);
}

// list and get read files that cannot be seeked and read size 0, and see what set wrote.
TEST_F(EfivarfsStoreTest, ReadsTakeTheWholeFileWithoutItsSize) {
  EFIVARFS Kernel = MountedStore();
  ASSERT_EQ(Settings(Kernel, "get Overclock"), 0) << Err;
  EXPECT_EQ(Out.rfind("one-of Q165 \"Overclock\" = Auto (MemOverclockDdr4 255)\n", 0), 0u) << Out;
  ASSERT_EQ(Settings(Kernel, "list"), 0) << Err;
  EXPECT_NE(Out.find("  one-of Q165 \"Overclock\" = Auto"), std::string::npos) << Out;
  // The same Kernel serves all four commands, so the last get reads what this set wrote.
  ASSERT_EQ(Settings(Kernel, "set Overclock=Enabled"), 0) << Err;
  ASSERT_EQ(Settings(Kernel, "get Overclock"), 0) << Err;
  EXPECT_EQ(Out.rfind("one-of Q165 \"Overclock\" = Enabled  (MemOverclockDdr4 1)\n", 0), 0u) << Out;
}

// The store's own refusals, before any write: an empty record (efivarfs would delete the
// variable) and a missing KRX_SETUP (opening it to write would make an empty file).
TEST_F(EfivarfsStoreTest, WritesThatWouldDeleteOrCreateAreRefused) {
  struct CASE {
    const char *Name;
    bool NoSetup;
    std::vector<uint8_t> Data;
    const char *Message;
  };
  std::vector<uint8_t> Changed = Started;
  Changed[OVERCLOCK_OFFSET] = 1;
  // The second case passes a complete, valid record, so the missing variable is the only ground
  // for refusing it.
  const CASE Cases[] = {
      {"empty record", false, {}, "efivarfs deletes a variable written with its attribute word"},
      {"no KRX_SETUP", true, Changed, "holds no KRX_SETUP"},
  };
  for (const CASE &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    EFIVARFS Kernel = MountedStore();
    if (Case.NoSetup) {
      Kernel.Files.erase(SETUP_FILE);
    }
    auto Before = Kernel.Files;
    std::string Error;
    // Calls the store function directly, without the command, because the checks under test belong
    // to the store itself.
    EXPECT_FALSE(krx::WriteSetupVariable({krx::SETTINGS_STORE_KIND::Efivars, Folder.string()},
                                         Case.Data, Error, Kernel));
    EXPECT_NE(Error.find(Case.Message), std::string::npos) << Error;
    EXPECT_TRUE(Kernel.WriteSizes.empty());
    // An unchanged count shows that no empty KRX_SETUP file was created by opening it for writing.
    EXPECT_EQ(Kernel.Files.size(), Before.size());
    if (!Case.NoSetup) {
      EXPECT_EQ(Kernel.Files[SETUP_FILE].Data, Started);
      EXPECT_TRUE(Kernel.Files[SETUP_FILE].Immutable);
    }
  }
}

}  // namespace

namespace {

// What no variable's file is, in a plain folder read through the system's calls: a FIFO
// (opening it to read would wait for a writer for ever), a folder, and files too short for
// the attribute word. Each is refused with one line, at once.
TEST_F(EfivarfsStoreTest, EntriesThatAreNoVariableAreRefusedWithoutWaiting) {
  struct CASE {
    const char *Name;
    std::function<void(const fs::path &)> Make;
    const char *Message;
  };
  // Returns a maker for a file of the given length. Lengths 1, 2 and 3 are all the non-empty sizes
  // below the 4-byte attribute word.
  auto Short = [](size_t Length) {
    return [Length](const fs::path &Entry) {
      std::ofstream(Entry, std::ios::binary) << std::string(Length, '\x07');
    };
  };
  const CASE Cases[] = {
      {"FIFO", [](const fs::path &Entry) { ASSERT_EQ(mkfifo(Entry.c_str(), 0600), 0); },
       "is not a regular file; refused"},
      {"folder", [](const fs::path &Entry) { fs::create_directory(Entry); },
       "is not a regular file; refused"},
      {"1 byte", Short(1), "is shorter than its attribute word"},
      {"2 bytes", Short(2), "is shorter than its attribute word"},
      {"3 bytes", Short(3), "is shorter than its attribute word"},
  };
  // A read that waits kills the test rather than hanging it.
  alarm(30);
  for (const CASE &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const fs::path Entry = Folder / SETUP_FILE;
    // The previous case left an entry of another type under the same name. remove_all takes away a
    // FIFO or a file as well as a folder.
    fs::remove_all(Entry);
    Case.Make(Entry);
    for (const char *Command : {"get Overclock", "set Overclock=Enabled"}) {
      EXPECT_EQ(Settings(krx::SystemStoreCalls(), Command), 2) << Command;
      EXPECT_NE(Err.find(Case.Message), std::string::npos) << Err;
      EXPECT_EQ(Err.find('\n'), Err.size() - 1) << Err;
    }
  }
  // Cancels the timer, which would otherwise end the process during a later test.
  alarm(0);
}

}  // namespace
