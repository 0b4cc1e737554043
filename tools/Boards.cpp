#include "tools/Commands.h"

void AddBoardsCommand(CLI::App &App) {
  App.add_subcommand("boards", "List the built-in boards");
}
