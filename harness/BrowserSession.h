// The firmware's setup browser on the simulated platform: boots the driver on a board and
// drives its page the way the browser does, one action at a time, through the simulated form
// browser's copy of the settings store.
//
//   Open        the browser opens the form set: it builds the store's ConfigRequest from the
//               questions (one OFFSET/WIDTH element per question), asks the driver's
//               ExtractConfig for it, and enters the first form (FORM_OPEN, then RETRIEVE,
//               for each callback question of the form)
//   Set         changes a question in the browser's copy. The browser first moves to the
//               question's form (FORM_CLOSE for the callback questions of the form it leaves,
//               FORM_OPEN and RETRIEVE for those of the form it enters); a callback question
//               gets CHANGING with the chosen value before the copy changes (a failure other
//               than EFI_UNSUPPORTED refuses the change; the value the driver leaves in Value
//               is the one taken) and CHANGED after. A question that is hidden (itself, or its
//               form behind hidden links), grayed out, read-only or without storage is
//               refused, and so is a value that the question does not offer (a one-of's
//               options, a numeric's bounds, 0 or 1 for a checkbox). The question's own value
//               is no change: no callback
//   Defaults    F9, standard defaults: every question with storage that is not disabled, in
//               package order; a callback question gets DEFAULT_STANDARD with the value it had
//               before F9 (the browser does not read its questions back from the copy
//               meanwhile) and takes the value the callback leaves in Value when it answers
//               EFI_SUCCESS; every other question (and a callback question whose callback
//               fails, EFI_UNSUPPORTED included) takes its IFR default: a DEFAULT opcode of the
//               standard store, else the option flagged default, else the checkbox default
//               flag, else a numeric's minimum or a one-of's first option
//   Save        F10: RouteConfig with the ConfigResp of the copy, when the questions' values
//               differ from what the driver last delivered or took
//   Discard     drops the uncommitted changes
//   Reboot      ends this boot and starts the driver again on the same variable store
//   Show        the page from the browser's copy
// Set, Defaults, Save, Discard and Show work on the open form set: callers check IsOpen()
// first.
//
// Calls of the driver's handlers past the browser (the browser's copy changes only through
// the driver's own BrowserCallback calls). In a configuration string the element HDR stands
// for the settings store's ConfigHdr (GUID, NAME and the driver's PATH).
//   Extract     ExtractConfig (no request: a null request)
//   Route       RouteConfig
//   RawCallback Callback
// Each reports the status, the Progress offset (ExtractConfig, RouteConfig), the returned
// string or Value, and the fields of the stored record that changed; RawCallback on an open
// form set also the question fields of the browser's copy that the call changed (bytes
// outside every question are only counted). The handler's status is the step's status: a
// failing handler does not make the step fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pagereaders/IfrDecode.h"
#include "sim/Platform.h"
#include "uefi/Hii.h"

namespace krx {

// One configuration-token write, as the token store received it.
struct SESSION_TOKEN_WRITE {
  std::string Setter;  // "TokenSetBool", "TokenSetUint8", "TokenSetUint16"
  uint32_t TokenId = 0;
  uint64_t Value = 0;
};

// What one command did.
struct SESSION_STEP {
  size_t Line = 0;      // script line; 0 for the boot that precedes the script
  std::string Command;  // as written, without comment and surrounding blanks
  EFI_STATUS Status = EFI_SUCCESS;
  bool Ok = true;                  // false: refused, or a call failed
  std::string Error;               // why, when not Ok
  std::vector<std::string> Lines;  // what happened, for people
  std::vector<SESSION_TOKEN_WRITE> TokenWrites;
  std::optional<std::vector<uint8_t>> Stored;  // KRX_SETUP after the command, when present
  std::string Page;                            // show: the page text
};

// Marks Step failed with Status, for Message.
void FailStep(SESSION_STEP &Step, EFI_STATUS Status, const std::string &Message);

// A Callback made past the browser: the action, question and type as given, Value carrying
// the first Width bytes of Value.
struct RAW_CALLBACK {
  EFI_BROWSER_ACTION Action = 0;
  EFI_QUESTION_ID QuestionId = 0;
  UINT8 Type = EFI_IFR_TYPE_UNDEFINED;
  size_t Width = 0;
  uint64_t Value = 0;
};

class BROWSER_SESSION {
 public:
  // A platform for Board over Store (nullopt: the board's own variables); nothing runs yet.
  BROWSER_SESSION(sim::BOARD Board, std::optional<sim::VARIABLE_STORE> Store);
  ~BROWSER_SESSION();
  BROWSER_SESSION(const BROWSER_SESSION &) = delete;
  BROWSER_SESSION &operator=(const BROWSER_SESSION &) = delete;

  // Starts the driver (the step before the first command).
  SESSION_STEP Boot();
  // Publishes the driver's page on the store as it stands, without the rest of the start
  // (sim::PublishDriverPage): the browser then opens the record as stored.
  SESSION_STEP Publish();
  // A step for one command: the token writes and the stored record that EndStep gives it
  // are those of what runs in between.
  SESSION_STEP BeginStep(size_t Line, const std::string &Command);
  void EndStep(SESSION_STEP &Step);

  void Open(SESSION_STEP &Step);
  void Set(SESSION_STEP &Step, EFI_QUESTION_ID QuestionId, uint64_t Value);
  void Defaults(SESSION_STEP &Step);
  void Save(SESSION_STEP &Step);
  void Discard(SESSION_STEP &Step);
  void Reboot(SESSION_STEP &Step);
  void Show(SESSION_STEP &Step);
  // Request, Response: configuration strings, HDR elements expanded.
  void Extract(SESSION_STEP &Step, const std::optional<std::string> &Request);
  void Route(SESSION_STEP &Step, const std::string &Response);
  void RawCallback(SESSION_STEP &Step, const RAW_CALLBACK &Call);

  // Names the storage of a question in the conditions Show prints (as `krx page` does).
  void SetStorageNames(std::function<std::string(const hostifr::IFR_OPCODE &)> Names) {
    StorageName = std::move(Names);
  }

  sim::PLATFORM &Platform() { return *P; }
  // The browser's copy of the store; empty while the form set is not open.
  std::vector<uint8_t> EditCopy() const;
  bool IsOpen() const;

 private:
  struct Model;

  // The driver's ConfigAccess, also while no form set is open; nullptr after a failure.
  EFI_HII_CONFIG_ACCESS_PROTOCOL *DriverAccess(SESSION_STEP &Step);
  std::u16string ExpandHeader(const std::string &Text);
  void NoteStoredChanges(SESSION_STEP &Step, const std::optional<std::vector<uint8_t>> &Before);
  std::optional<std::vector<uint8_t>> StoredRecord() const;
  void StartDriver(SESSION_STEP &Step);
  void CloseBrowser();

  bool RefreshModel(SESSION_STEP &Step);
  void EnterForm(SESSION_STEP &Step, EFI_FORM_ID Form);
  struct CALLBACK_RESULT {
    EFI_STATUS Status = EFI_SUCCESS;
    bool Succeeded = false;  // as the browser counts it (see CallbackContract.h)
    uint64_t Answer = 0;     // what the driver left in Value
  };
  // Calls the driver's Callback as the browser does for Action (harness/CallbackContract.h):
  // Value carries the question's value in the copy, or Offered where the action passes the
  // proposed or held value; an answer the browser takes is written into the copy.
  CALLBACK_RESULT CallDriver(SESSION_STEP &Step, EFI_BROWSER_ACTION Action,
                             EFI_QUESTION_ID QuestionId, uint64_t Offered = 0);
  void NoteDriverChanges(SESSION_STEP &Step, const std::vector<uint8_t> &Before);
  // The questions' fields that differ between Before and the browser's copy now, one line
  // each after Heading (when given), and one line for the bytes outside every question that
  // differ: the driver writes its whole record into the copy, but the browser exchanges only
  // the questions' bytes, so the rest are no setting of the page.
  void NoteCopyChanges(SESSION_STEP &Step, const std::vector<uint8_t> &Before,
                       const std::string &Heading);

  sim::BOARD TheBoard;
  std::unique_ptr<sim::PLATFORM> P;
  std::unique_ptr<Model> M;
  EFI_HII_CONFIG_ACCESS_PROTOCOL *Access = nullptr;
  EFI_HII_HANDLE HiiHandle = nullptr;
  std::vector<uint8_t> Committed;
  std::u16string CommittedResp;  // the questions' values as last delivered or taken
  EFI_FORM_ID CurrentForm = 0;
  size_t TokenWritesSeen = 0;
  std::function<std::string(const hostifr::IFR_OPCODE &)> StorageName;
};

}  // namespace krx
