// krx sim: a scripted setup browser session on a simulated board.
#include <iostream>
#include <memory>
#include <string>

#include "sim/Board.h"
#include "sim/Nvram.h"
#include "tools/BootSession.h"
#include "tools/BrowserScript.h"
#include "tools/Commands.h"
#include "tools/PageData.h"
#include "tools/SimSession.h"
#include "tools/ToolFiles.h"

namespace {

// Being noreturn, this lets callers use a value right after the check that failed without it, as
// RunSim does with Commands.
[[noreturn]] void Fail(const std::string &Message) {
  FailCommand("sim", Message);
}

// An empty Nvram means that no store file is used: nothing is loaded before the boot and nothing
// is saved after the script.
struct SIM_OPTIONS {
  std::string Board = sim::DEFAULT_BOARD;
  std::string Nvram;
  bool Json = false;
  std::string Script;
};

void RunSim(const SIM_OPTIONS &Options) {
  const std::vector<uint8_t> Text = ReadToolFile("sim", Options.Script);
  std::string Error;
  // The whole script is parsed before the board is loaded, so a mistake in its last line stops the
  // command before any boot and before the store file is touched.
  const std::optional<std::vector<krx::SCRIPT_COMMAND>> Commands =
      krx::ParseScript(std::string(Text.begin(), Text.end()), Error);
  if (!Commands) {
    Fail(Options.Script + ": " + Error + "; nothing was run");
  }
  sim::BOARD Board;
  std::optional<sim::VARIABLE_STORE> Store;
  try {
    Board = sim::LoadBoard(Options.Board);
    if (!Options.Nvram.empty()) {
      // A file that does not exist gives an empty Store rather than an exception, so a first run
      // can name a file that the save below then creates.
      Store = sim::LoadNvramFile(Options.Nvram);
    }
  } catch (const sim::BOARD_ERROR &Error) {
    Fail(Error.what());
  }

  krx::BROWSER_SESSION Session(Board, std::move(Store));
  Session.SetStorageNames(SetupFieldName);
  const std::vector<krx::SESSION_STEP> Steps = krx::RunScript(Session, *Commands);
  if (Options.Json) {
    std::cout << krx::SessionJson(Board.Name, Steps).dump(2) << "\n";
  } else {
    std::cout << krx::SessionText(Steps);
  }
  // Flushed here so that the report is out before any error from the save or the failed step is
  // printed to stderr.
  std::cout.flush();
  // What ran changed the store as it would on a machine, so it is kept even after a failure.
  if (!Options.Nvram.empty()) {
    try {
      sim::SaveNvramFile(Options.Nvram, Session.Platform().Variables());
    } catch (const sim::BOARD_ERROR &Error) {
      Fail(Error.what());
    }
  }
  // RunScript puts the boot step first, so Steps is never empty. It also stops at the first
  // failure, so only the last step can be a failed one.
  const krx::SESSION_STEP &Last = Steps.back();
  if (!Last.Ok) {
    const std::string Where =
        Last.Line == 0 ? "the driver's start" : "line " + std::to_string(Last.Line);
    // A step's own error text is more specific than its status, so the status name is used only
    // when there is no text.
    const std::string Cause = Last.Error.empty() ? sim::StatusName(Last.Status) : Last.Error;
    std::cerr << "krx sim: " << Options.Script << ": " << Where << ": \"" << Last.Command
              << "\" failed: " << Cause << "; the script stopped there\n";
    // Thrown last, so the report is printed and the store saved before the command ends with exit
    // code 1.
    throw CLI::RuntimeError(1);
  }
}

}  // namespace

void AddSimCommand(CLI::App &App) {
  auto *Sim = App.add_subcommand(
      "sim",
      "Boot the driver and drive its page with a browser script (one command a line: " +
          krx::ScriptCommandList() +
          "; # starts a comment). extract, route and callback call the driver's handlers past "
          "the browser: HDR in a configuration string stands for the store's ConfigHdr, "
          "ACTION is CHANGING, CHANGED, RETRIEVE, FORM_OPEN, FORM_CLOSE, DEFAULT_STANDARD or a "
          "number, TYPE u8, u16, u32, u64, bool or string, and VALUE must fit TYPE. Every line "
          "and every argument is checked before anything runs; the script stops at the first "
          "command that fails");
  // The option parser keeps references to these fields and fills them after this function has
  // returned. The callback's copy of the shared pointer keeps them alive until then.
  auto Options = std::make_shared<SIM_OPTIONS>();
  Sim->add_option("--board", Options->Board, "Built-in board name or board file")
      ->capture_default_str();
  Sim->add_option("--nvram", Options->Nvram,
                  "Variable-store file: read before the first boot, written after the script");
  Sim->add_flag("--json", Options->Json,
                "One JSON document: per command the status, token writes and stored KRX_SETUP");
  Sim->add_option("SCRIPT", Options->Script, "Script file")->required();
  Sim->callback([Options] { RunSim(*Options); });
}
