// krx: the host tools of the KRX setup driver.
#include <CLI/CLI.hpp>
#include <iostream>
#include <string>

#include "sim/HostFile.h"
#include "tools/Commands.h"

namespace {

// A word where a subcommand name is due that names none: the command-line library would only
// say that a subcommand is required. Returns TRUE when it printed that message.
bool ReportUnknownSubcommand(CLI::App &App, int Argc, char **Argv) {
  CLI::App *Current = &App;
  std::string Path = "krx";
  for (int I = 1; I < Argc; I++) {
    const std::string Word = Argv[I];
    const std::vector<CLI::App *> Subcommands = Current->get_subcommands({});
    if (Word.empty() || Word[0] == '-' || Subcommands.empty()) {
      return false;
    }
    CLI::App *Next = nullptr;
    std::string Names;
    for (CLI::App *Subcommand : Subcommands) {
      Names += (Names.empty() ? "" : ", ") + Subcommand->get_name();
      if (Subcommand->get_name() == Word) {
        Next = Subcommand;
      }
    }
    if (Next == nullptr) {
      std::cerr << Path << ": unknown subcommand \"" << Word << "\" (one of: " << Names << ")\n";
      return true;
    }
    Current = Next;
    Path += " " + Word;
  }
  return false;
}

}  // namespace

int main(int Argc, char **Argv) {
  CLI::App App{"krx: tools for the KRX setup-page driver on the simulated platform"};
  App.require_subcommand(1);
  App.set_version_flag("--version", "krx " KRX_VERSION);
  sim::RemoveTemporariesOnSignals();

  AddBoardsCommand(App);
  AddBootCommand(App);
  AddRecordCommand(App);
  AddSimCommand(App);
  AddIfrCommand(App);
  AddPageCommand(App);
  AddStringsCommand(App);
  AddSweepCommand(App);
  AddHandlersCommand(App);
  AddTokensCommand(App);
  AddSettingsCommand(App);

  if (ReportUnknownSubcommand(App, Argc, Argv)) {
    return 2;
  }
  try {
    App.parse(Argc, Argv);
  } catch (const CLI::ParseError &Error) {
    // A command's own failure keeps its status; help is a success; every usage error is 2.
    const int Status = App.exit(Error);
    if (Error.get_name() == "RuntimeError" || Status == 0) {
      return Status;
    }
    return 2;
  }
  return 0;
}
