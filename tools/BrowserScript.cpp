#include "tools/BrowserScript.h"

#include <sstream>

namespace krx {
namespace {

// A verb and the arguments it takes (at most four, the rest null); every argument is a
// number (decimal, 0x hex or 0 octal), except for the handler commands, whose arguments are
// texts the command reads itself. The last Optional arguments may be left out.
struct SCRIPT_VERB {
  const char *Verb;
  const char *Arguments[4];
  bool Texts = false;
  size_t Optional = 0;
};

constexpr SCRIPT_VERB SCRIPT_VERBS[] = {
    {"open", {}},
    {"set", {"QID", "VALUE"}},
    {"defaults", {}},
    {"save", {}},
    {"discard", {}},
    {"reboot", {}},
    {"show", {}},
    {"extract", {"[REQUEST]"}, true, 1},
    {"route", {"RESPONSE"}, true},
    {"callback", {"ACTION", "QID", "TYPE", "VALUE"}, true},
};

size_t ArgumentCount(const SCRIPT_VERB &Verb) {
  size_t Count = 0;
  for (const char *Argument : Verb.Arguments) {
    Count += Argument != nullptr ? 1 : 0;
  }
  return Count;
}

std::optional<uint64_t> ParseNumberText(const std::string &Text) {
  if (Text.empty() || Text[0] == '-' || Text[0] == '+') {
    return std::nullopt;
  }
  try {
    size_t Used = 0;
    const uint64_t Value = std::stoull(Text, &Used, 0);
    return Used == Text.size() ? std::optional<uint64_t>(Value) : std::nullopt;
  } catch (const std::exception &) {
    return std::nullopt;
  }
}

std::string Trim(const std::string &Text) {
  const size_t First = Text.find_first_not_of(" \t\r");
  if (First == std::string::npos) {
    return {};
  }
  const size_t Last = Text.find_last_not_of(" \t\r");
  return Text.substr(First, Last - First + 1);
}

std::string Usage(const SCRIPT_VERB &Verb) {
  std::string Text = Verb.Verb;
  for (size_t I = 0; I < ArgumentCount(Verb); I++) {
    Text += std::string(" ") + Verb.Arguments[I];
  }
  return Text;
}

}  // namespace

std::string ScriptCommandList() {
  std::string List;
  for (const SCRIPT_VERB &Verb : SCRIPT_VERBS) {
    List += (List.empty() ? "" : ", ") + Usage(Verb);
  }
  return List;
}

std::optional<SCRIPT_COMMAND> ParseScriptLine(size_t Line, const std::string &Text,
                                              std::string &Error) {
  Error.clear();
  SCRIPT_COMMAND Command;
  Command.Line = Line;
  Command.Text = Trim(Text.substr(0, Text.find('#')));
  if (Command.Text.empty()) {
    return std::nullopt;
  }
  std::istringstream Words(Command.Text);
  Words >> Command.Verb;
  std::vector<std::string> Given;
  for (std::string Word; Words >> Word;) {
    Given.push_back(Word);
  }
  const SCRIPT_VERB *Verb = nullptr;
  for (const SCRIPT_VERB &Candidate : SCRIPT_VERBS) {
    Verb = Command.Verb == Candidate.Verb ? &Candidate : Verb;
  }
  if (Verb == nullptr) {
    Error = "unknown command \"" + Command.Verb + "\" (commands: " + ScriptCommandList() + ")";
    return std::nullopt;
  }
  const size_t Expected = ArgumentCount(*Verb);
  if (Given.size() > Expected || Given.size() + Verb->Optional < Expected) {
    Error = "\"" + Command.Text + "\": " + Command.Verb + " takes " +
            (Expected == 0 ? std::string("no arguments")
                           : std::to_string(Expected) + " (" + Usage(*Verb) + ")") +
            ", not " + std::to_string(Given.size());
    return std::nullopt;
  }
  Command.Words = Given;
  for (size_t I = 0; I < Given.size() && !Verb->Texts; I++) {
    const std::optional<uint64_t> Number = ParseNumberText(Given[I]);
    if (!Number) {
      Error = "\"" + Command.Text + "\": " + Verb->Arguments[I] + " \"" + Given[I] +
              "\" is not a number (" + Usage(*Verb) + ")";
      return std::nullopt;
    }
    Command.Arguments.push_back(*Number);
  }
  return Command;
}

std::optional<std::vector<SCRIPT_COMMAND>> ParseScript(const std::string &Script,
                                                       std::string &Error) {
  std::vector<SCRIPT_COMMAND> Commands;
  std::istringstream Lines(Script);
  size_t Number = 0;
  for (std::string Line; std::getline(Lines, Line);) {
    Number++;
    std::optional<SCRIPT_COMMAND> Command = ParseScriptLine(Number, Line, Error);
    if (!Error.empty()) {
      Error = "line " + std::to_string(Number) + ": " + Error;
      return std::nullopt;
    }
    if (Command) {
      Commands.push_back(std::move(*Command));
    }
  }
  return Commands;
}

}  // namespace krx
