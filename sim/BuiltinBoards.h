// The board files built into the program, defined in the BuiltinBoards.cpp that
// sim/EmbedBoards.cmake generates from sim/boards/*.json.
#pragma once

#include <cstddef>

namespace sim {

// One board file: its name (the file name without ".json") and its JSON text.
struct BUILTIN_BOARD_TEXT {
  const char *Name;
  const char *Json;
};
extern const BUILTIN_BOARD_TEXT BUILTIN_BOARD_TEXTS[];
extern const size_t BUILTIN_BOARD_COUNT;

}  // namespace sim
