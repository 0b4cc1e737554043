// Whole-file reads and replacing writes for the host tools and the simulator's stores. A
// read failure (missing, a directory, unreadable) is an error text, never an exception; a
// write goes to a temporary file beside the target and is renamed over it only once it is
// complete, so a failed write leaves the old file as it was.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// The file's bytes, or std::nullopt with Error set to one line naming the path and the cause.
std::optional<std::vector<uint8_t>> ReadHostFile(const std::string &Path, std::string &Error);

// Replaces Path with Bytes; FALSE with Error set when nothing was replaced. An existing file
// keeps its permission bits.
bool WriteHostFileReplacing(const std::string &Path, std::string_view Bytes, std::string &Error);

}  // namespace sim
