// The text of a `krx sim` browser script: one command a line, `#` starts a comment. Every
// line is checked before anything runs, so a script with a mistake changes nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "harness/BrowserSession.h"

namespace krx {

// One command as the script gives it: a known verb with the arguments it takes, as numbers.
struct SCRIPT_COMMAND {
  size_t Line = 0;                  // line number in the script, from 1
  std::string Text;                 // as written, without comment and surrounding blanks
  std::string Verb;                 // "open", "set", ...
  std::vector<uint64_t> Arguments;  // the numbers; empty for the handler commands
  std::vector<std::string> Words;   // the arguments as written
  RAW_CALLBACK Callback;            // callback: the call its arguments give
};

// The command on one line; nullopt for a blank or comment-only line, or with Error set to
// what is wrong with the line: an unknown verb, the wrong number of arguments, or the one
// argument that is not what the command takes (a question id past 65535; for callback an
// action or type that is not one, or a value that does not fit its type).
std::optional<SCRIPT_COMMAND> ParseScriptLine(size_t Line, const std::string &Text,
                                              std::string &Error);

// Every command of the script, or nullopt with Error set to "line N: ..." for the first line
// that is not a command.
std::optional<std::vector<SCRIPT_COMMAND>> ParseScript(const std::string &Script,
                                                       std::string &Error);

// The commands with their arguments, for messages: "open, set QID VALUE, ...".
std::string ScriptCommandList();

}  // namespace krx
