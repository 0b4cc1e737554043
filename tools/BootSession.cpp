/*
 * Carries a command from its options to a platform and back to the variable file. AddBootOptions
 * binds the options, OpenPlatform builds the platform from them once they are parsed, and
 * SaveVariables writes the store after the start. Options.Keep links the three: it decides whether
 * a missing file is acceptable and whether anything is written. Board and file errors leave
 * through FailCommand.
 */
#include "tools/BootSession.h"

#include <iostream>

// Options must outlive the parse, since CLI11 fills it in through references.
void AddBootOptions(CLI::App &Command, BOOT_OPTIONS &Options, NVRAM_USE Use) {
  Command.add_option("--board", Options.Board, "Built-in board name or board file")
      ->capture_default_str();
  if (Use == NVRAM_USE::Kept) {
    Command.add_option("--nvram", Options.Nvram,
                       "Variable-store file, read before the boot and written after it "
                       "(created when absent)");
    return;
  }
  // BOOT_OPTIONS starts with Keep true, and a flag that is not given leaves its variable alone, so
  // the default has to be turned off here.
  Options.Keep = false;
  auto *Nvram = Command.add_option("--nvram", Options.Nvram,
                                   "Variable-store file, read before the boot; left as it is "
                                   "unless --keep-start is given");
  Command
      .add_flag("--keep-start", Options.Keep,
                "Write the store as the driver's start left it back to the --nvram file "
                "(created when absent), as krx boot --nvram does")
      ->needs(Nvram);
}

void FailCommand(const std::string &Command, const std::string &Message) {
  std::cerr << "krx " << Command << ": " << Message << "\n";
  throw CLI::RuntimeError(2);
}

std::unique_ptr<sim::PLATFORM> OpenPlatform(const std::string &Command,
                                            const BOOT_OPTIONS &Options) {
  try {
    sim::BOARD Board = sim::LoadBoard(Options.Board);
    if (!Options.Nvram.empty()) {
      // An empty result means there is no file yet. With Keep set, control falls through to the
      // board's own variables and SaveVariables later creates the file; without it the command
      // stops.
      if (auto Store = sim::LoadNvramFile(Options.Nvram)) {
        return std::make_unique<sim::PLATFORM>(std::move(Board), std::move(*Store));
      }
      if (!Options.Keep) {
        FailCommand(Command, "cannot read " + Options.Nvram +
                                 ": No such file or directory (--keep-start creates it)");
      }
    }
    return std::make_unique<sim::PLATFORM>(std::move(Board));
  } catch (const sim::BOARD_ERROR &Error) {
    FailCommand(Command, Error.what());
  }
}

void SaveVariables(const std::string &Command, const BOOT_OPTIONS &Options,
                   const sim::PLATFORM &Platform) {
  if (Options.Nvram.empty() || !Options.Keep) {
    return;
  }
  try {
    sim::SaveNvramFile(Options.Nvram, Platform.Variables());
  } catch (const sim::BOARD_ERROR &Error) {
    FailCommand(Command, Error.what());
  }
}

nlohmann::json JournalJson(const sim::PLATFORM &Platform) {
  nlohmann::json Calls = nlohmann::json::array();
  for (const auto &E : Platform.Journal()) {
    Calls.push_back({{"index", E.Index},
                     {"service", E.Service},
                     {"key", E.Key},
                     {"detail", E.Detail},
                     {"status", sim::StatusName(E.Status)},
                     {"failable", E.Failable},
                     {"injected", E.Injected}});
  }
  return Calls;
}
