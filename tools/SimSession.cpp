/*
 * Runs parsed browser commands against a session and reports what each one did. Each command
 * becomes one step: it is begun on the session, dispatched by its verb and ended, and the step
 * gathers status, messages, token writes and page text on the way. RunScript boots the session
 * first and stops after the first step that is not Ok, so a failure is the last entry of its list.
 * SessionJson and SessionText only read the finished steps.
 */
#include "tools/SimSession.h"

#include <algorithm>
#include <iterator>
#include <sstream>
#include <string_view>

#include "settings/SetupData.h"
#include "sim/Text.h"
#include "tools/RecordJson.h"

namespace krx {

std::optional<SESSION_STEP> Execute(BROWSER_SESSION &Session, size_t Line,
                                    const std::string &Text) {
  std::string Error;
  const std::optional<SCRIPT_COMMAND> Command = ParseScriptLine(Line, Text, Error);
  if (Command) {
    return Execute(Session, *Command);
  }
  // No command and no error means the line holds nothing to run, such as a comment, so no step is
  // reported.
  if (Error.empty()) {
    return std::nullopt;
  }
  SESSION_STEP Step;
  Step.Line = Line;
  Step.Command = Text;
  // A line that does not parse gives a failed step without BeginStep or EndStep, so the session is
  // not touched.
  FailStep(Step, EFI_INVALID_PARAMETER, Error);
  return Step;
}

// Command must come from the script parser: Arguments and Words are indexed here without a size
// check, as set needs two arguments and route one word.
SESSION_STEP Execute(BROWSER_SESSION &Session, const SCRIPT_COMMAND &Command) {
  SESSION_STEP Step = Session.BeginStep(Command.Line, Command.Text);
  const std::string &Verb = Command.Verb;
  // The browser's own commands work on an open form set; the raw handler commands do not.
  static constexpr std::string_view PAGE_VERBS[] = {"set", "defaults", "save", "discard", "show"};
  const bool NeedsOpen =
      std::find(std::begin(PAGE_VERBS), std::end(PAGE_VERBS), Verb) != std::end(PAGE_VERBS);
  // Tested ahead of the verbs, so a page command on a closed form set never reaches the session.
  // Its step still passes through EndStep like the others.
  if (NeedsOpen && !Session.IsOpen()) {
    FailStep(Step, EFI_NOT_READY, "the form set is not open (run open first)");
  } else if (Verb == "set") {
    Session.Set(Step, EFI_QUESTION_ID(Command.Arguments[0]), Command.Arguments[1]);
  } else if (Verb == "open") {
    Session.Open(Step);
  } else if (Verb == "defaults") {
    Session.Defaults(Step);
  } else if (Verb == "save") {
    Session.Save(Step);
  } else if (Verb == "discard") {
    Session.Discard(Step);
  } else if (Verb == "reboot") {
    Session.Reboot(Step);
  } else if (Verb == "show") {
    Session.Show(Step);
  } else if (Verb == "extract") {
    // A missing word is passed as nullopt, which keeps extract without a request distinct from one
    // with an empty string.
    Session.Extract(
        Step, Command.Words.empty() ? std::nullopt : std::optional<std::string>(Command.Words[0]));
  } else if (Verb == "route") {
    Session.Route(Step, Command.Words[0]);
  } else if (Verb == "callback") {
    Session.RawCallback(Step, Command.Callback);
  }
  Session.EndStep(Step);
  return Step;
}

std::vector<SESSION_STEP> RunScript(BROWSER_SESSION &Session,
                                    const std::vector<SCRIPT_COMMAND> &Commands) {
  std::vector<SESSION_STEP> Steps;
  SESSION_STEP First = Session.Boot();
  // The boot step does not pass through Execute, so its stored record is filled in here. It stays
  // unset when the boot left no such variable.
  if (const sim::VARIABLE *Stored =
          Session.Platform().Variables().Find(KRX_SETUP_VARIABLE_NAME, KRX_SETUP_VARIABLE_GUID)) {
    First.Stored = Stored->Data;
  }
  Steps.push_back(std::move(First));
  for (const SCRIPT_COMMAND &Command : Commands) {
    // Checked before each command, so a failed boot runs none of them. With five commands and a
    // failure in the second, the list has three steps: the boot, the first command and the failed
    // one.
    if (!Steps.back().Ok) {
      break;
    }
    Steps.push_back(Execute(Session, Command));
  }
  return Steps;
}

std::vector<SESSION_STEP> RunScript(BROWSER_SESSION &Session, const std::string &Script) {
  std::string Error;
  const std::optional<std::vector<SCRIPT_COMMAND>> Commands = ParseScript(Script, Error);
  if (!Commands) {
    // A script that does not parse gives a single failed step and no boot, so callers still get a
    // list that is not empty.
    SESSION_STEP Refused;
    Refused.Command = "script";
    FailStep(Refused, EFI_INVALID_PARAMETER, Error);
    return {Refused};
  }
  return RunScript(Session, *Commands);
}

nlohmann::ordered_json SessionJson(const std::string &Board,
                                   const std::vector<SESSION_STEP> &Steps) {
  nlohmann::ordered_json Document;
  Document["board"] = Board;
  nlohmann::ordered_json List = nlohmann::ordered_json::array();
  for (const SESSION_STEP &Step : Steps) {
    nlohmann::ordered_json Item;
    Item["line"] = Step.Line;
    Item["command"] = Step.Command;
    Item["status"] = sim::StatusName(Step.Status);
    Item["ok"] = Step.Ok;
    Item["messages"] = Step.Lines;
    nlohmann::ordered_json Writes = nlohmann::ordered_json::array();
    for (const SESSION_TOKEN_WRITE &W : Step.TokenWrites) {
      Writes.push_back({{"setter", W.Setter}, {"token", W.TokenId}, {"value", W.Value}});
    }
    Item["token_writes"] = Writes;
    // Null means the step has no stored record; otherwise the raw bytes are decoded into named
    // values.
    Item["stored"] = Step.Stored ? nlohmann::ordered_json(DecodeRecordImage(*Step.Stored))
                                 : nlohmann::ordered_json(nullptr);
    // The key is left out altogether when the step printed no page, so readers have to test for
    // it.
    if (!Step.Page.empty()) {
      Item["page"] = Step.Page;
    }
    List.push_back(std::move(Item));
  }
  Document["commands"] = std::move(List);
  return Document;
}

std::string SessionText(const std::vector<SESSION_STEP> &Steps) {
  std::ostringstream Out;
  for (const SESSION_STEP &Step : Steps) {
    Out << (Step.Line == 0 ? std::string("boot") : std::to_string(Step.Line) + ": " + Step.Command)
        << " -> " << sim::StatusName(Step.Status) << (Step.Ok ? "" : " (failed)") << "\n";
    for (const std::string &Line : Step.Lines) {
      Out << "  " << Line << "\n";
    }
    for (const SESSION_TOKEN_WRITE &W : Step.TokenWrites) {
      // std::hex stays in force on the stream, so std::dec follows at once to print the value in
      // decimal. A token id of 26 appears as 0x1a.
      Out << "  token " << W.Setter << " 0x" << std::hex << W.TokenId << std::dec << " = "
          << W.Value << "\n";
    }
    if (!Step.Page.empty()) {
      Out << Step.Page;
      // The newline is added only where the page text lacks one, so the next step starts on its
      // own line without a blank one between. Calling back() is valid because the text is not
      // empty here.
      if (Step.Page.back() != '\n') {
        Out << "\n";
      }
    }
  }
  return Out.str();
}

}  // namespace krx
