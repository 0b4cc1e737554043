/*
 * Turns script text into checked commands without running any of them. ParseScript feeds the lines
 * one by one to ParseScriptLine, which looks the verb up in SCRIPT_VERBS, checks the argument
 * count and converts the numbers. The same table supplies the usage text in messages, so the two
 * stay in step. A callback line goes on to ReadRawCallback, which reads its words by name or
 * number.
 */
#include "tools/BrowserScript.h"

#include <sstream>

#include "harness/CallbackContract.h"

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
  // std::stoull accepts a sign and wraps a negative number, so "-1" would otherwise become the
  // largest 64-bit value.
  if (Text.empty() || Text[0] == '-' || Text[0] == '+') {
    return std::nullopt;
  }
  try {
    size_t Used = 0;
    // Base 0 picks the base from the prefix: "0x10" gives 16 and "010" gives 8. Used must reach
    // the end of the text, which refuses "12abc" and also "08", where parsing stops after the 0. A
    // number past 64 bits throws and ends as nullopt.
    const uint64_t Value = std::stoull(Text, &Used, 0);
    return Used == Text.size() ? std::optional<uint64_t>(Value) : std::nullopt;
  } catch (const std::exception &) {
    return std::nullopt;
  }
}

struct IFR_TYPE_NAME {
  const char *Name;
  UINT8 Type;
  size_t Width;      // bytes of Value the type carries
  uint64_t Largest;  // the largest value it carries
};

// Largest is what Width bytes can hold, except for bool, which takes one byte but only 0 or 1.
// Keep the two in step when adding a row.
constexpr IFR_TYPE_NAME IFR_TYPE_NAMES[] = {
    {"u8", EFI_IFR_TYPE_NUM_SIZE_8, 1, 0xFF},
    {"u16", EFI_IFR_TYPE_NUM_SIZE_16, 2, 0xFFFF},
    {"u32", EFI_IFR_TYPE_NUM_SIZE_32, 4, 0xFFFFFFFF},
    {"u64", EFI_IFR_TYPE_NUM_SIZE_64, 8, UINT64_MAX},
    {"bool", EFI_IFR_TYPE_BOOLEAN, 1, 1},
    {"string", EFI_IFR_TYPE_STRING, 2, 0xFFFF},  // a string id
};

constexpr uint64_t LARGEST_QUESTION_ID = 0xFFFF;
constexpr uint64_t LARGEST_ACTION = 0xFFFF;

std::string ActionNames() {
  std::string List;
  for (const CALLBACK_CONTRACT &C : CALLBACK_CONTRACTS) {
    List += std::string(C.Name) + ", ";
  }
  return List + "or a number up to " + std::to_string(LARGEST_ACTION);
}

std::string TypeNames() {
  std::string List;
  for (const IFR_TYPE_NAME &T : IFR_TYPE_NAMES) {
    List += std::string(T.Name) + " (" + std::to_string(T.Type) + "), ";
  }
  // Cuts the ", " left after the last name; ActionNames keeps its own because more text follows.
  return List.substr(0, List.size() - 2);
}

std::optional<EFI_BROWSER_ACTION> ActionOf(const std::string &Text) {
  for (const CALLBACK_CONTRACT &C : CALLBACK_CONTRACTS) {
    if (Text == C.Name) {
      return C.Action;
    }
  }
  const auto Value = ParseNumberText(Text);
  // A number needs no entry in CALLBACK_CONTRACTS, so a script can also pass an action the table
  // does not name.
  return Value && *Value <= LARGEST_ACTION ? std::optional<EFI_BROWSER_ACTION>(*Value)
                                           : std::nullopt;
}

const IFR_TYPE_NAME *TypeOf(const std::string &Text) {
  const auto Number = ParseNumberText(Text);
  for (const IFR_TYPE_NAME &T : IFR_TYPE_NAMES) {
    // Text that is no number leaves Number empty, and an empty optional never equals a value, so
    // an unknown name cannot match the type numbered 0.
    if (Text == T.Name || Number == uint64_t(T.Type)) {
      return &T;
    }
  }
  return nullptr;
}

// The call the words of a callback command give (ACTION QID TYPE VALUE), or Error set to
// the one that is not what the command takes.
std::optional<RAW_CALLBACK> ReadRawCallback(const std::vector<std::string> &Words,
                                            std::string &Error) {
  // Reads Words[0] to Words[3] unchecked, so the caller must have checked the argument count. TYPE
  // is read before VALUE because it sets the range: "u8 256" fails with "u8 takes 0 to 255".
  const auto Action = ActionOf(Words[0]);
  if (!Action) {
    Error = "ACTION \"" + Words[0] + "\" is not an action (" + ActionNames() + ")";
    return std::nullopt;
  }
  const auto Question = ParseNumberText(Words[1]);
  if (!Question || *Question > LARGEST_QUESTION_ID) {
    Error = "QID \"" + Words[1] + "\" is not a question id (0 to 65535)";
    return std::nullopt;
  }
  const IFR_TYPE_NAME *Type = TypeOf(Words[2]);
  if (Type == nullptr) {
    Error = "TYPE \"" + Words[2] + "\" is not a type (" + TypeNames() + ")";
    return std::nullopt;
  }
  const auto Value = ParseNumberText(Words[3]);
  const std::string Range =
      std::string(Type->Name) + " takes 0 to " + std::to_string(Type->Largest);
  if (!Value) {
    Error = "VALUE \"" + Words[3] + "\" is not a number (" + Range + ", decimal or 0x hex)";
    return std::nullopt;
  }
  if (*Value > Type->Largest) {
    Error = "VALUE \"" + Words[3] + "\" does not fit " + Type->Name + " (" + Range + ")";
    return std::nullopt;
  }
  // The cast to the 16-bit question id loses nothing after the range check above.
  return RAW_CALLBACK{*Action, EFI_QUESTION_ID(*Question), Type->Type, Type->Width, *Value};
}

std::string Trim(const std::string &Text) {
  // std::getline leaves the \r of a CRLF script on the line; were it not trimmed, a blank line
  // would be taken for an unknown command.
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
  // Both a blank line and a mistake return nullopt, and ParseScript tells them apart by Error
  // alone, so text left from an earlier call must go.
  Error.clear();
  SCRIPT_COMMAND Command;
  Command.Line = Line;
  // A # ends the command wherever it stands, even inside a text argument. Without one, find gives
  // npos and the whole line is kept.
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
  // For extract, Expected and Optional are both 1, so no word or one word passes and two fail. For
  // set, one word fails because 1 + 0 is below 2.
  if (Given.size() > Expected || Given.size() + Verb->Optional < Expected) {
    Error = "\"" + Command.Text + "\": " + Command.Verb + " takes " +
            (Expected == 0 ? std::string("no arguments")
                           : std::to_string(Expected) + " (" + Usage(*Verb) + ")") +
            ", not " + std::to_string(Given.size());
    return std::nullopt;
  }
  Command.Words = Given;
  // Commands with Texts skip this loop and leave Arguments empty; their input stays in Words.
  for (size_t I = 0; I < Given.size() && !Verb->Texts; I++) {
    const std::optional<uint64_t> Number = ParseNumberText(Given[I]);
    if (!Number) {
      Error = "\"" + Command.Text + "\": " + Verb->Arguments[I] + " \"" + Given[I] +
              "\" is not a number (" + Usage(*Verb) + ")";
      return std::nullopt;
    }
    Command.Arguments.push_back(*Number);
  }
  // Arguments[0] exists here, as set has no optional arguments and both have been converted by
  // now.
  if (Command.Verb == "set" && Command.Arguments[0] > LARGEST_QUESTION_ID) {
    Error = "\"" + Command.Text + "\": QID \"" + Given[0] + "\" is not a question id (0 to 65535)";
    return std::nullopt;
  }
  if (Command.Verb == "callback") {
    std::string Why;
    const std::optional<RAW_CALLBACK> Call = ReadRawCallback(Given, Why);
    if (!Call) {
      Error = "\"" + Command.Text + "\": " + Why;
      return std::nullopt;
    }
    Command.Callback = *Call;
  }
  return Command;
}

std::optional<std::vector<SCRIPT_COMMAND>> ParseScript(const std::string &Script,
                                                       std::string &Error) {
  std::vector<SCRIPT_COMMAND> Commands;
  std::istringstream Lines(Script);
  size_t Number = 0;
  // Blank and comment lines are counted too, so the number in a message matches the line in the
  // script.
  for (std::string Line; std::getline(Lines, Line);) {
    Number++;
    std::optional<SCRIPT_COMMAND> Command = ParseScriptLine(Number, Line, Error);
    // Error is tested before Command, since an empty Command alone may be just a blank line. One
    // mistake drops the commands gathered so far, so the caller never gets part of a script.
    if (!Error.empty()) {
      Error = "line " + std::to_string(Number) + ": " + Error;
      return std::nullopt;
    }
    if (Command) {
      Commands.push_back(std::move(*Command));
    }
  }
  // A script with no commands gives an empty vector, not nullopt.
  return Commands;
}

}  // namespace krx
