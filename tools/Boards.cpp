// krx boards: the built-in boards with their class and description.
#include <cstdio>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>

#include "sim/Sim.h"
#include "tools/Commands.h"

void AddBoardsCommand(CLI::App &App) {
  auto *Command = App.add_subcommand("boards", "List the built-in boards");
  auto Json = std::make_shared<bool>(false);
  Command->add_flag("--json", *Json, "Print the list as JSON");
  Command->callback([Json] {
    nlohmann::json List = nlohmann::json::array();
    for (const auto &Name : sim::BuiltinBoardNames()) {
      sim::Board B = *sim::FindBuiltinBoard(Name);
      std::string Class = B.ExpectedClass.empty() ? "(none)" : B.ExpectedClass;
      if (*Json) {
        List.push_back(
            {{"name", B.Name}, {"class", B.ExpectedClass}, {"description", B.Description}});
      } else {
        std::printf("%-14s %-24s %s%s\n", B.Name.c_str(), Class.c_str(), B.Description.c_str(),
                    Name == sim::kDefaultBoard ? " (default)" : "");
      }
    }
    if (*Json) {
      std::cout << List.dump(2) << "\n";
    }
  });
}
