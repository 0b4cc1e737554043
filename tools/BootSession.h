// What every krx command that boots the simulated platform shares: the --board and --nvram
// options, opening the platform over the stored variables, writing them back, and the
// journal as JSON.
#pragma once

#include <CLI/CLI.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "sim/Sim.h"

struct BOOT_OPTIONS {
  std::string Board = sim::DEFAULT_BOARD;
  std::string Nvram;  // empty: the store starts with the board's variables and is not kept
  bool Keep = true;   // write the store back to the --nvram file after the start
};

// What a command does with its --nvram file. A command that runs the start to change the
// store writes it back (created when absent); one that only shows what the start did reads
// an existing file and writes nothing, unless the user asks with --keep-start.
enum class NVRAM_USE { Kept, Shown };

// Adds --board NAME|PATH and --nvram FILE to a subcommand (for NVRAM_USE::Shown also
// --keep-start).
void AddBootOptions(CLI::App &Command, BOOT_OPTIONS &Options, NVRAM_USE Use);

// Prints "krx COMMAND: MESSAGE" on stderr and leaves the program with status 2.
[[noreturn]] void FailCommand(const std::string &Command, const std::string &Message);

// A platform on the chosen board over the variables of the --nvram file (or the board's
// own when there is no file yet and the store is kept). Fails the command on a bad board or
// variable file, or a missing file that is only shown.
std::unique_ptr<sim::PLATFORM> OpenPlatform(const std::string &Command,
                                            const BOOT_OPTIONS &Options);

// Writes the platform's variable store back to the --nvram file, when one was given and the
// store is kept.
void SaveVariables(const std::string &Command, const BOOT_OPTIONS &Options,
                   const sim::PLATFORM &Platform);

// [{"index": 1, "service": "LocateProtocol", "key": "HiiDatabase", "detail": "",
//   "status": "EFI_SUCCESS", "failable": true, "injected": false}, ...]
nlohmann::json JournalJson(const sim::PLATFORM &Platform);
