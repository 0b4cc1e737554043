#include "tools/Commands.h"

void AddBootCommand(CLI::App &App) {
  App.add_subcommand("boot", "Run the driver's start on a board");
}
