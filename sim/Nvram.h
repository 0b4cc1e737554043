// The variable-store file of `krx ... --nvram FILE`: a JSON document
//   {"variables": [{"name": "KRX_SETUP", "guid": "5ED15DC0-...", "attributes": 7,
//                   "data": "00ff..."}, ...]}
// read before a boot and written back after it, so successive boots see what earlier ones
// stored.
#pragma once

#include <optional>
#include <string>

#include "sim/Platform.h"

namespace sim {

// The store in the file; nullopt when the file does not exist. Throws BOARD_ERROR when the
// file cannot be read, is malformed or gives a variable (name and GUID) twice.
std::optional<VARIABLE_STORE> LoadNvramFile(const std::string &Path);
// The file's text for the store.
std::string NvramFileText(const VARIABLE_STORE &Store);
// Writes the store to the file (created or replaced through a temporary file beside it, so a
// failed write leaves the old file whole). Throws BOARD_ERROR on an I/O failure.
void SaveNvramFile(const std::string &Path, const VARIABLE_STORE &Store);

}  // namespace sim
