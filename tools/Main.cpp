// krx: the host tools of the KRX setup driver.
#include <CLI/CLI.hpp>

#include "tools/Commands.h"

int main(int Argc, char **Argv) {
  CLI::App App{"krx: tools for the KRX setup-page driver on the simulated platform"};
  App.require_subcommand(1);

  AddBoardsCommand(App);
  AddBootCommand(App);
  AddRecordCommand(App);
  AddSimCommand(App);
  AddIfrCommand(App);
  AddPageCommand(App);
  AddStringsCommand(App);
  AddSweepCommand(App);
  AddHandlersCommand(App);
  AddSettingsCommand(App);

  CLI11_PARSE(App, Argc, Argv);
  return 0;
}
