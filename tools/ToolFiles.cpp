/*
 * Turns a failed host file read or write into a failed command that reports the helper's error
 * text.
 */
#include "tools/ToolFiles.h"

#include "sim/HostFile.h"
#include "tools/BootSession.h"

std::vector<uint8_t> ReadToolFile(const std::string &Command, const std::string &Path) {
  std::string Error;
  std::optional<std::vector<uint8_t>> Bytes = sim::ReadHostFile(Path, Error);
  if (!Bytes) {
    FailCommand(Command, Error);
  }
  // FailCommand must not return, or this would dereference an empty optional.
  return std::move(*Bytes);
}

void WriteToolFile(const std::string &Command, const std::string &Path, std::string_view Bytes) {
  std::string Error;
  if (!sim::WriteHostFileReplacing(Path, Bytes, Error)) {
    FailCommand(Command, Error);
  }
}
