// An edit of the stored settings record as the setup page makes it: the driver's page is
// published on the record as stored (no start runs, so nothing is derived anew), opened in the
// simulated setup browser, each change is made as the browser makes it (for a question that
// reports to the driver, its Callback with CHANGING and then CHANGED) and the browser's copy is
// saved by the driver's RouteConfig. The platform has no token services: the save passes
// nothing to the tokens, and the next start of the machine passes the record to them. Other
// runs of the driver on the simulated platform (reading the page, for one) may come between
// the calls, so each call plays the edit so far on a page published afresh.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "harness/BrowserSession.h"
#include "sim/Platform.h"

namespace krx {

class SETTINGS_EDIT {
 public:
  // The page over Variables (the store's settings variables), whose record is Stored.
  SETTINGS_EDIT(const sim::VARIABLE_STORE &Variables, std::vector<uint8_t> Stored);
  ~SETTINGS_EDIT();
  SETTINGS_EDIT(const SETTINGS_EDIT &) = delete;
  SETTINGS_EDIT &operator=(const SETTINGS_EDIT &) = delete;

  // Empty once the page is open; otherwise why it did not open.
  const std::string &OpenError() const { return Error; }
  // The record as the page holds it now: the stored record with the questions' bytes of the
  // browser's copy.
  const std::vector<uint8_t> &Record() const { return Now; }
  // Changes the question as the browser does. FALSE with Why set when the page refuses it:
  // the question is hidden, grayed out or does not offer Value, or the driver's CHANGING
  // callback refused it.
  bool Set(EFI_QUESTION_ID QuestionId, UINT64 Value, std::string &Why);
  // Writes Value into the browser's copy of the Width bytes at Offset, past the page's
  // checks and callbacks (a forced change of a question the page does not let the user change).
  void Force(UINT16 Offset, UINT8 Width, UINT64 Value);
  // Saves the browser's copy with the driver's RouteConfig: the variables as the save left
  // them, or nullopt with Why set when the driver did not take it.
  std::optional<sim::VARIABLE_STORE> Save(std::string &Why);

 private:
  struct CHANGE {
    EFI_QUESTION_ID QuestionId;  // 0: forced
    UINT16 Offset;
    UINT8 Width;
    UINT64 Value;
  };
  // The page published afresh with the changes made on it; nullptr with Why set when it did
  // not open or the last change was refused.
  std::unique_ptr<BROWSER_SESSION> Replay(std::string &Why) const;

  sim::VARIABLE_STORE Variables;
  std::vector<uint8_t> Stored;
  std::vector<uint8_t> Now;
  std::vector<CHANGE> Changes;
  std::string Error;
};

// The token writes a pass over Record makes (ApplySettingsToTokens on the simulated
// platform), without the platform's own values, which only the machine knows.
std::vector<SESSION_TOKEN_WRITE> TokenWritesOf(const std::vector<uint8_t> &Record);

// The record fields whose token writes differ between the passes over Before and After (a
// write added, changed or gone), by field name, in token-table order.
std::vector<std::string> FieldsPassedDifferently(const std::vector<uint8_t> &Before,
                                                 const std::vector<uint8_t> &After);

}  // namespace krx
