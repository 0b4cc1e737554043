// The JSON form of one variable, shared by board files and variable-store files:
//   {"name": "KRX_SETUP", "guid": "5ED15DC0-...", "attributes": 7, "data": "00ff..."}
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "sim/Board.h"

namespace sim {

// Throws BOARD_ERROR naming Where when the entry is malformed.
VARIABLE ParseVariableJson(const nlohmann::json &Entry, const std::string &Where);
nlohmann::json VariableJson(const VARIABLE &V);

}  // namespace sim
