// The files a krx command reads and writes: every failure is one line on stderr naming the
// command, the path and the cause, and exit status 2; a written file is replaced only once
// it is complete.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The bytes of Path, or the command fails.
std::vector<uint8_t> ReadToolFile(const std::string &Command, const std::string &Path);

// Replaces Path with Bytes, or the command fails with the old file left as it was.
void WriteToolFile(const std::string &Command, const std::string &Path, std::string_view Bytes);
