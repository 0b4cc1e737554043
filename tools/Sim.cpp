// krx sim: a scripted setup browser session on a simulated board.
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>

#include "sim/Board.h"
#include "sim/Nvram.h"
#include "tools/Commands.h"
#include "tools/PageData.h"
#include "tools/SimSession.h"

namespace {

[[noreturn]] void Fail(const std::string &Message) {
  std::cerr << "krx sim: " << Message << "\n";
  throw CLI::RuntimeError(2);
}

struct SimOptions {
  std::string Board = sim::kDefaultBoard;
  std::string Nvram;
  bool Json = false;
  std::string Script;
};

void RunSim(const SimOptions &Options) {
  std::ifstream File(Options.Script);
  if (!File) {
    Fail("cannot read " + Options.Script);
  }
  const std::string Script{std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>()};
  sim::Board Board;
  std::optional<sim::VariableStore> Store;
  try {
    Board = sim::LoadBoard(Options.Board);
    if (!Options.Nvram.empty()) {
      Store = sim::LoadNvramFile(Options.Nvram);
    }
  } catch (const sim::BoardError &Error) {
    Fail(Error.what());
  }

  krx::BrowserSession Session(Board, std::move(Store));
  Session.SetStorageNames(SetupFieldName);
  const std::vector<krx::SessionStep> Steps = krx::RunScript(Session, Script);
  if (Options.Json) {
    std::cout << krx::SessionJson(Board.Name, Steps).dump(2) << "\n";
  } else {
    std::cout << krx::SessionText(Steps);
  }
  if (!Options.Nvram.empty()) {
    try {
      sim::SaveNvramFile(Options.Nvram, Session.Platform().Variables());
    } catch (const sim::BoardError &Error) {
      Fail(Error.what());
    }
  }
  for (const krx::SessionStep &Step : Steps) {
    if (!Step.Ok) {
      throw CLI::RuntimeError(1);
    }
  }
}

}  // namespace

void AddSimCommand(CLI::App &App) {
  auto *Sim = App.add_subcommand(
      "sim",
      "Boot the driver and drive its page with a browser script (one command a line: "
      "open, set QID VALUE, defaults, save, discard, reboot, show; # starts a comment)");
  auto Options = std::make_shared<SimOptions>();
  Sim->add_option("--board", Options->Board, "Built-in board name or board file")
      ->capture_default_str();
  Sim->add_option("--nvram", Options->Nvram,
                  "Variable-store file: read before the first boot, written after the script");
  Sim->add_flag("--json", Options->Json,
                "One JSON document: per command the status, token writes and stored KRX_SETUP");
  Sim->add_option("SCRIPT", Options->Script, "Script file")->required();
  Sim->callback([Options] { RunSim(*Options); });
}
