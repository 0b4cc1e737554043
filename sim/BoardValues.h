// The values of a board that the emulator's board simulator answers with, as JSON: what
// krx_board_dump writes for e2e/boardsim/GenerateBoardTable.py. Every value is read and
// defaulted by ParseBoard, so the generator only maps them to the constant table.
#pragma once

#include <nlohmann/json.hpp>

#include "sim/Board.h"

namespace sim {

// {"name", "cpuid_80000001_eax", "cpuid_80000001_ebx", "registers", "service_requests",
//  "pcd" (each a list of [key, value] in key order), "protocols" (in PROTOCOL_NAMES order),
//  "core_ccd_mask", "core_disable_mask", "core_smt", "core_status", "fabric_outputs",
//  "fabric2_outputs", "fabric_status"}; statuses by name, everything else a JSON number.
nlohmann::json BoardSimulatorValues(const BOARD &B);

}  // namespace sim
