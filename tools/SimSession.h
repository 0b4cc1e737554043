// A `krx sim` browser script run on the simulated platform: boots the driver on a board and
// hands each command to the browser session (harness/BrowserSession.h), one at a time.
//
//   open            the browser opens the form set and enters its first form
//   set QID VALUE   changes a question in the browser's copy, with the callbacks the browser
//                   makes; a question the browser would not let the user change is refused
//   defaults        F9, standard defaults
//   save            F10: RouteConfig with the ConfigResp of the copy, when something changed
//   discard         drops the uncommitted changes
//   reboot          ends this boot and starts the driver again on the same variable store
//   show            prints the page from the browser's copy
// set, defaults, save, discard and show need an open form set.
//
// Commands that call the driver's handlers directly, past the browser. In a configuration
// string the word HDR stands for the settings store's ConfigHdr (GUID, NAME and the driver's
// PATH).
//   extract [REQUEST]             ExtractConfig (no REQUEST: a null request)
//   route RESPONSE                RouteConfig
//   callback ACTION QID TYPE VALUE  Callback; ACTION a name (CHANGING, CHANGED, RETRIEVE,
//                                 FORM_OPEN, FORM_CLOSE, DEFAULT_STANDARD) or a number, TYPE
//                                 u8, u16, u32, u64, bool, string or its number, VALUE a
//                                 number that fits TYPE (checked with the script)
// Each prints the status, the Progress offset (ExtractConfig, RouteConfig), the returned
// string or Value, and the fields of the stored record that changed; callback on an open form
// set also the question fields of the browser's copy that the call changed. The handler's
// status is the command's result: a failing handler does not make the command fail.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "harness/BrowserSession.h"
#include "tools/BrowserScript.h"

namespace krx {

// Runs one command line; blank and comment-only lines yield nothing, a line that is not a
// command a failed step.
std::optional<SESSION_STEP> Execute(BROWSER_SESSION &Session, size_t Line, const std::string &Text);
// Runs one command.
SESSION_STEP Execute(BROWSER_SESSION &Session, const SCRIPT_COMMAND &Command);

// Boot, then the commands in order, up to the first step that fails: no later command runs.
std::vector<SESSION_STEP> RunScript(BROWSER_SESSION &Session,
                                    const std::vector<SCRIPT_COMMAND> &Commands);
// The same for a script text; a text with a line that is not a command runs nothing and
// yields one failed step that names the line.
std::vector<SESSION_STEP> RunScript(BROWSER_SESSION &Session, const std::string &Script);

// The session as one JSON document: the board and, per step, the command, its status, the
// token writes in order and the stored record decoded as `krx record decode` prints it.
nlohmann::ordered_json SessionJson(const std::string &Board,
                                   const std::vector<SESSION_STEP> &Steps);

// The session for people: each command, then what it did, indented.
std::string SessionText(const std::vector<SESSION_STEP> &Steps);

}  // namespace krx
