// The board files built into the program, defined in the BuiltinBoards.cpp that
// sim/EmbedBoards.cmake generates from sim/boards/*.json.
#pragma once

#include <cstddef>

namespace sim {

// One board file: its name (the file name without ".json") and its JSON text.
struct BuiltinBoardText {
  const char *Name;
  const char *Json;
};
extern const BuiltinBoardText kBuiltinBoardTexts[];
extern const size_t kBuiltinBoardCount;

}  // namespace sim
