// krx_board_dump OUTPUT.json BOARD.json...: reads the board files as the simulator does and
// writes, in file-path order, what the emulator's board simulator needs of each
// ({"boards": [BoardSimulatorValues...]}). Exit status 1, with one line naming the file, for a
// malformed board, two boards of one name, or an output that cannot be written.
#include <algorithm>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "sim/Board.h"
#include "sim/BoardValues.h"
#include "sim/HostFile.h"

int main(int Argc, char **Argv) {
  if (Argc < 3) {
    std::cerr << "usage: krx_board_dump OUTPUT.json BOARD.json...\n";
    return 1;
  }
  std::vector<std::string> Paths(Argv + 2, Argv + Argc);
  std::sort(Paths.begin(), Paths.end());
  nlohmann::json Boards = nlohmann::json::array();
  std::map<std::string, std::string> FileOfName;
  for (const std::string &Path : Paths) {
    sim::BOARD B;
    try {
      B = sim::LoadBoardFile(Path);
    } catch (const sim::BOARD_ERROR &E) {
      std::cerr << "krx_board_dump: " << Path << ": " << E.what() << "\n";
      return 1;
    }
    auto [Known, Added] = FileOfName.emplace(B.Name, Path);
    if (!Added) {
      std::cerr << "krx_board_dump: " << Path << ": board \"" << B.Name << "\" is already given in "
                << Known->second << "\n";
      return 1;
    }
    Boards.push_back(sim::BoardSimulatorValues(B));
  }
  std::string Error;
  if (!sim::WriteHostFileReplacing(Argv[1], nlohmann::json{{"boards", Boards}}.dump(1) + "\n",
                                   Error)) {
    std::cerr << "krx_board_dump: " << Error << "\n";
    return 1;
  }
  return 0;
}
