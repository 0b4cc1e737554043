// krx boot: the driver's start on a board; prints the start status and the journal of
// platform calls.
#include <iostream>
#include <memory>

#include "harness/DriverStart.h"
#include "tools/BootSession.h"
#include "tools/Commands.h"

namespace {

struct BOOT_COMMAND {
  BOOT_OPTIONS Options;
  bool Json = false;
};

// Status only goes into the report and is not turned into an exit status here, so a failed start
// still prints its journal.
void RunBoot(const BOOT_COMMAND &Command) {
  std::unique_ptr<sim::PLATFORM> Platform = OpenPlatform("boot", Command.Options);
  EFI_STATUS Status = sim::StartDriver(*Platform);
  // Runs whatever Status says and before the report, so a failed write ends the command through
  // FailCommand instead of following a printed result.
  SaveVariables("boot", Command.Options, *Platform);

  if (Command.Json) {
    nlohmann::json Report = {
        {"board", Platform->GetBoard().Name},
        {"status", sim::StatusName(Status)},
        {"journal", JournalJson(*Platform)},
        {"pool",
         {{"blocks", Platform->PoolBlocksOutstanding()},
          {"bytes", Platform->PoolBytesOutstanding()},
          {"bad_frees", Platform->BadFreeCount()}}},
        {"resets", Platform->ResetCount()},
    };
    std::cout << Report.dump(2) << "\n";
    return;
  }
  std::cout << "board: " << Platform->GetBoard().Name << "\n";
  std::cout << "status: " << sim::StatusName(Status) << "\n";
  std::cout << "pool outstanding: " << Platform->PoolBlocksOutstanding() << " blocks, "
            << Platform->PoolBytesOutstanding() << " bytes\n";
  std::cout << "journal (" << Platform->CallCount() << " calls):\n" << Platform->FormatJournal();
}

}  // namespace

void AddBootCommand(CLI::App &App) {
  auto *Sub = App.add_subcommand("boot", "Run the driver's start on a board");
  // CLI11 keeps references to these fields and runs the callback during parsing, after this
  // function has returned. The callback's copy of the shared_ptr keeps the object alive until
  // then; a local would leave both with dangling references.
  auto Command = std::make_shared<BOOT_COMMAND>();
  AddBootOptions(*Sub, Command->Options, NVRAM_USE::Kept);
  Sub->add_flag("--json", Command->Json, "Print the result as JSON");
  Sub->callback([Command] { RunBoot(*Command); });
}
