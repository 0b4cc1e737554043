/*
 * Plays the firmware's setup browser against a driver that runs on a simulated platform. Boot or
 * Publish puts the driver's page in place. Open then finds the form set, decodes it into the model
 * M, has the driver fill the browser's copy of the store, and enters the first form. Set,
 * Defaults, Save and Discard work on that copy, and driver callbacks go through CallDriver, which
 * logs what each call changed. Committed and CommittedResp hold the state last agreed with the
 * driver, so Save and Discard measure against them. BeginStep and EndStep bracket a command to
 * collect its token writes and the stored record.
 */
#include "harness/BrowserSession.h"

#include <algorithm>
#include <cstring>

#include "harness/CallbackContract.h"
#include "harness/DriverHarness.h"
#include "harness/DriverStart.h"
#include "harness/RecordDiff.h"
#include "pagereaders/ConditionEval.h"
#include "pagereaders/FormSetModel.h"
#include "pagereaders/IfrDecode.h"
#include "pagereaders/PageView.h"
#include "pagereaders/StringDecode.h"
#include "settings/RecordField.h"
#include "settings/SetupData.h"
#include "setup/FormSetIds.h"
#include "sim/ConfigRouting.h"
#include "sim/FormBrowser.h"
#include "sim/HiiDatabase.h"
#include "sim/Text.h"
#include "sim/TokenStore.h"
#include "uefi/Ifr.h"

namespace krx {
namespace {

using hostifr::QUESTION_INFO;

// The question's field of the settings record in a copy of the store; nullopt when the
// question does not lie within the copy or is wider than a record field.
std::optional<KRX_FIELD> QuestionField(const std::vector<uint8_t> &Copy, const QUESTION_INFO &Q) {
  // The end of the field must lie within the copy: offset 1018 with width 4 ends at 1022 and is
  // turned down for a copy of 1020 bytes. An empty copy turns down every question.
  if (Q.Width == 0 || Q.Width > sizeof(UINT32) || Q.Offset + Q.Width > Copy.size()) {
    return std::nullopt;
  }
  return MakeField(Q.Offset, Q.Width);
}

// A question without a field in the copy reads as 0, so callers cannot tell that case from a
// stored 0.
UINT64 ReadQuestion(const std::vector<uint8_t> &Copy, const QUESTION_INFO &Q) {
  const std::optional<KRX_FIELD> Field = QuestionField(Copy, Q);
  return Field ? ReadRecordField(reinterpret_cast<const KRX_SETUP_DATA *>(Copy.data()), *Field) : 0;
}

// Leaves the copy alone when the question has no field in it. The cast keeps the low 32 bits,
// which is as wide as a field from QuestionField gets.
void WriteQuestion(std::vector<uint8_t> &Copy, const QUESTION_INFO &Q, UINT64 Value) {
  if (const std::optional<KRX_FIELD> Field = QuestionField(Copy, Q)) {
    WriteRecordField(reinterpret_cast<KRX_SETUP_DATA *>(Copy.data()), *Field, UINT32(Value));
  }
}

}  // namespace

// Only records the failure; the caller has to return by itself. A second call replaces Status and
// Error, while both messages stay in Lines.
void FailStep(SESSION_STEP &Step, EFI_STATUS Status, const std::string &Message) {
  Step.Ok = false;
  Step.Status = Status;
  Step.Error = Message;
  Step.Lines.push_back("error: " + Message);
}

// Derives from the decoder's model so that the header can get by with a forward declaration of the
// nested type.
struct BROWSER_SESSION::Model : hostifr::FORM_SET_MODEL {};

// Board is moved into TheBoard first, so the body builds the platform from the member and not from
// the emptied parameter. Reboot uses the same member again.
BROWSER_SESSION::BROWSER_SESSION(sim::BOARD Board, std::optional<sim::VARIABLE_STORE> Store)
    : TheBoard(std::move(Board)) {
  P = Store ? std::make_unique<sim::PLATFORM>(TheBoard, std::move(*Store))
            : std::make_unique<sim::PLATFORM>(TheBoard);
}

// Defaulted here and not in the header, because destroying the unique_ptr to Model needs the
// complete type.
BROWSER_SESSION::~BROWSER_SESSION() = default;

// M is the one mark of an open form set. Any path that gives up on an open form set has to reset
// it, or callers would go on with a null Access.
bool BROWSER_SESSION::IsOpen() const {
  return M != nullptr;
}

// Returns a snapshot, so later callbacks and edits do not show in it.
std::vector<uint8_t> BROWSER_SESSION::EditCopy() const {
  auto *Browser = P->FindModule<sim::FORM_BROWSER>();
  return IsOpen() && Browser != nullptr ? Browser->EditBuffer() : std::vector<uint8_t>();
}

SESSION_STEP BROWSER_SESSION::Boot() {
  // A step like a command's: the start's own token pass is among what it reports.
  SESSION_STEP Step = BeginStep(0, "boot");
  StartDriver(Step);
  EndStep(Step);
  return Step;
}

// Runs outside BeginStep and EndStep, so the step it returns carries no token writes and no stored
// record.
SESSION_STEP BROWSER_SESSION::Publish() {
  SESSION_STEP Step;
  Step.Command = "publish";
  Step.Status = sim::PublishDriverPage(*P);
  Step.Ok = !EFI_ERROR(Step.Status);
  Step.Lines.push_back("page published on board " + TheBoard.Name + ": " +
                       sim::StatusName(Step.Status));
  return Step;
}

void BROWSER_SESSION::StartDriver(SESSION_STEP &Step) {
  const EFI_STATUS Status = sim::StartDriver(*P);
  Step.Status = Status;
  Step.Ok = !EFI_ERROR(Status);
  Step.Lines.push_back("driver start on board " + TheBoard.Name + ": " + sim::StatusName(Status));
  // Counted after a failed start as well, so the log shows what such a start left allocated.
  Step.Lines.push_back("pool: " + std::to_string(P->PoolBlocksOutstanding()) + " blocks, " +
                       std::to_string(P->PoolBytesOutstanding()) + " bytes outstanding");
}

// Drops the session's view of the page without telling the driver: no FORM_CLOSE callbacks go out.
// CurrentForm 0 means that no form is entered, which keeps the next EnterForm from closing a form
// of the earlier session. Works on a session that is already closed.
void BROWSER_SESSION::CloseBrowser() {
  if (auto *Browser = P->FindModule<sim::FORM_BROWSER>()) {
    Browser->CloseStore();
  }
  M.reset();
  Access = nullptr;
  HiiHandle = nullptr;
  Committed.clear();
  CommittedResp.clear();
  CurrentForm = 0;
}

// Finds the form set in the HII database and decodes it afresh: a form open may have
// changed the package list.
bool BROWSER_SESSION::RefreshModel(SESSION_STEP &Step) {
  auto *Db = P->FindModule<sim::HII_DATABASE>();
  if (Db == nullptr) {
    FailStep(Step, EFI_NOT_FOUND, "the platform has no HII database");
    return false;
  }
  // Built aside and moved into M only when complete, so a failure leaves the former model in
  // place. A success frees the old model, and pointers obtained from M->Find end with it.
  auto Next = std::make_unique<Model>();
  EFI_HII_HANDLE Found = nullptr;
  for (EFI_HII_HANDLE Handle : Db->Handles()) {
    const std::vector<uint8_t> List = Db->ExportedBytes(Handle);
    auto Packages = sim::SplitPackageList(List.data(), List.size());
    // A list that does not split into packages is passed over, and the search goes on with the
    // next handle.
    if (!Packages) {
      continue;
    }
    for (const auto &Package : *Packages) {
      // A package header is a 24-bit length followed by the type, so byte 3 holds the type. The
      // form package taken is the first that opens with a form set of the wanted GUID.
      if (Package[3] == EFI_HII_PACKAGE_FORMS && Next->FormPackage.empty()) {
        hostifr::IFR_DECODE Decoded = hostifr::DecodeFormPackage(Package);
        if (!Decoded.Opcodes.empty() && Decoded.Opcodes[0].OpCode == EFI_IFR_FORM_SET_OP &&
            GuidEquals(Decoded.Opcodes[0].Guid, KRX_SETUP_FORMSET_GUID)) {
          Next->FormPackage = Package;
          Next->Forms = std::move(Decoded);
          Found = Handle;
        }
      }
    }
    // Strings come only from the list that supplied the forms, since string ids have a meaning
    // only within their own package list. The first string package wins, and so does the first
    // matching list.
    if (Found == Handle) {
      for (const auto &Package : *Packages) {
        if (Package[3] == EFI_HII_PACKAGE_STRINGS && Next->StringPackage.empty()) {
          Next->StringPackage = Package;
          Next->Strings = hostifr::DecodeStringPackage(Package);
        }
      }
      break;
    }
  }
  if (Found == nullptr) {
    FailStep(Step, EFI_NOT_FOUND, "no package list holds the form set");
    return false;
  }
  HiiHandle = Found;

  if (!hostifr::ReadFormSetModel(*Next)) {
    FailStep(Step, EFI_NOT_FOUND, "the form set declares no buffer store");
    return false;
  }
  M = std::move(Next);
  return true;
}

BROWSER_SESSION::CALLBACK_RESULT BROWSER_SESSION::CallDriver(SESSION_STEP &Step,
                                                             EFI_BROWSER_ACTION Action,
                                                             EFI_QUESTION_ID QuestionId,
                                                             uint64_t Offered) {
  // The contract is used without a null check, so callers may pass only actions that have one. The
  // form set must be open too: M, Access and the browser are used directly.
  const CALLBACK_CONTRACT &Contract = *FindCallbackContract(Action);
  const QUESTION_INFO *Q = M->Find(QuestionId);
  UINT8 Type = EFI_IFR_TYPE_UNDEFINED;
  if (Q != nullptr) {
    // Indexed by width in bytes: 1, 2, 4 and 8 select the matching numeric type, and the other
    // entries are fillers. The cap at 8 keeps a wider question inside the nine entries.
    static constexpr UINT8 TYPE_BY_WIDTH[] = {
        0, EFI_IFR_TYPE_NUM_SIZE_8, EFI_IFR_TYPE_NUM_SIZE_16, 0, EFI_IFR_TYPE_NUM_SIZE_32, 0, 0,
        0, EFI_IFR_TYPE_NUM_SIZE_64};
    Type = Q->OpCode == EFI_IFR_CHECKBOX_OP ? EFI_IFR_TYPE_BOOLEAN
                                            : TYPE_BY_WIDTH[std::min<size_t>(Q->Width, 8)];
  }
  auto *Browser = P->FindModule<sim::FORM_BROWSER>();
  // A question unknown to the model has width 0: both copies below then move nothing, the driver
  // sees a zeroed Value, and Answer stays 0.
  const size_t Width = Q != nullptr ? std::min<size_t>(Q->Width, sizeof(uint64_t)) : 0;
  const uint64_t Passed = Contract.Passed == PASSED_VALUE::Current && Q != nullptr
                              ? ReadQuestion(Browser->EditBuffer(), *Q)
                              : Offered;
  EFI_IFR_TYPE_VALUE TypeValue;
  // The whole union is cleared first, so a driver that reads more than the question's width finds
  // zeros above it and not stack contents.
  std::memset(&TypeValue, 0, sizeof TypeValue);
  std::memcpy(&TypeValue, &Passed, Width);
  EFI_BROWSER_ACTION_REQUEST Request = EFI_BROWSER_ACTION_REQUEST_NONE;
  // A copy, not a reference: the driver can write into the browser's buffer during the call, and
  // the comparison afterwards needs the old bytes.
  const std::vector<uint8_t> Before = Browser->EditBuffer();
  CALLBACK_RESULT Result;
  Result.Status = Access->Callback(Access, Action, QuestionId, Type, &TypeValue, &Request);
  Result.Succeeded = CallbackSucceeded(Contract, Result.Status);
  // Taken whatever the status is; callers look at Succeeded before they use it.
  std::memcpy(&Result.Answer, &TypeValue, Width);
  std::string Line =
      std::string("Callback ") + Contract.Name + " question " + std::to_string(QuestionId);
  if (Q != nullptr) {
    Line += " value " + std::to_string(Passed);
  }
  Line += " -> " + sim::StatusName(Result.Status);
  if (Q != nullptr && Contract.TakesAnswer) {
    Line += ", answers " + std::to_string(Result.Answer);
  }
  Step.Lines.push_back(Line);
  // Logged before the answer is written below, so these lines show only what the driver itself
  // changed in the copy. The answer has its place in the callback's own line.
  NoteDriverChanges(Step, Before);
  if (Result.Succeeded && Contract.TakesAnswer && Q != nullptr) {
    WriteQuestion(Browser->EditBuffer(), *Q, Result.Answer);
  }
  return Result;
}

void BROWSER_SESSION::NoteDriverChanges(SESSION_STEP &Step, const std::vector<uint8_t> &Before) {
  NoteCopyChanges(Step, Before, "");
}

void BROWSER_SESSION::NoteCopyChanges(SESSION_STEP &Step, const std::vector<uint8_t> &Before,
                                      const std::string &Heading) {
  const auto *Browser = P->FindModule<sim::FORM_BROWSER>();
  const std::vector<uint8_t> &After = Browser->EditBuffer();
  // After's question bytes over Before: what differs then is the questions' values.
  std::vector<uint8_t> Questions = Before;
  // Brings the image to After's size, so that the exchanged bytes can be laid over it. Example:
  // Before 1 2 3, After 1 5 9 and one range at offset 1 of width 1 give Questions 1 5 3, which
  // differs in one byte, and Outside becomes 1 for the last byte.
  Questions.resize(After.size());
  std::vector<bool> Exchanged(After.size(), false);
  for (const sim::BLOCK_RANGE &R : Browser->ExchangedRanges()) {
    for (size_t At = R.Offset; At < R.Offset + R.Width && At < After.size(); At++) {
      Questions[At] = After[At];
      Exchanged[At] = true;
    }
  }
  size_t Outside = 0;
  for (size_t At = 0; At < After.size(); At++) {
    // A byte past the end of Before counts as changed, because there is no old value to compare it
    // with.
    Outside += !Exchanged[At] && (At >= Before.size() || Before[At] != After[At]) ? 1 : 0;
  }
  const std::vector<RECORD_DIFFERENCE> Differences = DiffRecordImages(Before, Questions);
  if (!Heading.empty()) {
    Step.Lines.push_back(Heading + (Differences.empty() ? " unchanged" : " changes:"));
  }
  for (const RECORD_DIFFERENCE &D : Differences) {
    Step.Lines.push_back("  " + DifferenceText(D));
  }
  if (Outside != 0) {
    Step.Lines.push_back("  (" + std::to_string(Outside) +
                         " bytes outside the questions changed too; the browser never "
                         "exchanges them)");
  }
}

// Does nothing when the form is already entered, so several changes on one form cause a single
// round of open callbacks. Callback failures are logged by CallDriver but do not stop the move.
void BROWSER_SESSION::EnterForm(SESSION_STEP &Step, EFI_FORM_ID Form) {
  if (Form == CurrentForm) {
    return;
  }
  if (CurrentForm != 0) {
    const std::vector<EFI_QUESTION_ID> Leaving = M->CallbackQuestions[CurrentForm];
    for (EFI_QUESTION_ID Id : Leaving) {
      CallDriver(Step, EFI_BROWSER_ACTION_FORM_CLOSE, Id);
    }
  }
  Step.Lines.push_back("form " + std::to_string(Form));
  CurrentForm = Form;
  // A copy, because RefreshModel below replaces M and would destroy the list that the RETRIEVE
  // loop still walks.
  const std::vector<EFI_QUESTION_ID> Entering = M->CallbackQuestions[Form];
  for (EFI_QUESTION_ID Id : Entering) {
    CallDriver(Step, EFI_BROWSER_ACTION_FORM_OPEN, Id);
  }
  // The form open may have changed the forms (run-time questions).
  if (!Entering.empty()) {
    const EFI_HII_HANDLE Keep = HiiHandle;
    // Takes the failure messages of the refresh, so that a form set that no longer decodes does
    // not fail the command. The session then goes on with the earlier model.
    SESSION_STEP Scratch;
    if (RefreshModel(Scratch)) {
      HiiHandle = Keep;
    }
  }
  // Runs after the refresh, so CallDriver looks up type and width in the new forms, while the ids
  // are those that got FORM_OPEN.
  for (EFI_QUESTION_ID Id : Entering) {
    CallDriver(Step, EFI_BROWSER_ACTION_RETRIEVE, Id);
  }
}

void BROWSER_SESSION::Open(SESSION_STEP &Step) {
  // Opening again starts afresh: uncommitted changes of an earlier open are lost here.
  CloseBrowser();
  auto *Browser = P->FindModule<sim::FORM_BROWSER>();
  auto *Db = P->FindModule<sim::HII_DATABASE>();
  if (Browser == nullptr || Db == nullptr || !RefreshModel(Step)) {
    // RefreshModel has already recorded its own failure. A step that is still Ok got here because
    // the browser or the database is absent.
    if (Step.Ok) {
      FailStep(Step, EFI_NOT_FOUND, "the platform has no form browser or HII database");
    }
    return;
  }
  const EFI_HANDLE Driver = Db->DriverHandleOf(HiiHandle).value_or(nullptr);
  Access = static_cast<EFI_HII_CONFIG_ACCESS_PROTOCOL *>(
      Driver == nullptr ? nullptr : P->FindProtocol(Driver, EFI_HII_CONFIG_ACCESS_PROTOCOL_GUID));
  if (Access == nullptr) {
    FailStep(Step, EFI_NOT_FOUND, "the form set's driver handle carries no ConfigAccess");
    // RefreshModel has set M by now; without the reset IsOpen() would report an open form set that
    // has no driver to call.
    M.reset();
    return;
  }
  const auto *Path = static_cast<const EFI_DEVICE_PATH_PROTOCOL *>(
      P->FindProtocol(Driver, EFI_DEVICE_PATH_PROTOCOL_GUID));

  // One element per question, in package order, as the browser builds its request.
  std::vector<sim::BLOCK_RANGE> Ranges;
  for (const QUESTION_INFO &Q : M->Questions) {
    // Questions that share both offset and width give one element. Ranges that merely overlap stay
    // apart: (4,1), (4,1), (4,2) become two elements.
    const bool Seen = std::any_of(Ranges.begin(), Ranges.end(), [&](const sim::BLOCK_RANGE &R) {
      return R.Offset == Q.Offset && R.Width == Q.Width;
    });
    if (!Seen) {
      Ranges.push_back({Q.Offset, Q.Width});
    }
  }
  // The copy starts as zeros; the driver's values arrive with TakeConfigResp below.
  Browser->OpenStore(M->StoreGuid, M->StoreName,
                     sim::MakeConfigHdr(M->StoreGuid, M->StoreName, sim::DevicePathBytes(Path)),
                     std::vector<uint8_t>(M->StoreSize, 0), Ranges);

  std::u16string Request = Browser->ConfigRequest();
  EFI_STRING Progress = nullptr;
  EFI_STRING Results = nullptr;
  const EFI_STATUS Status = Access->ExtractConfig(Access, Request.data(), &Progress, &Results);
  Step.Lines.push_back("ExtractConfig (" + std::to_string(Ranges.size()) + " elements) -> " +
                       sim::StatusName(Status));
  if (EFI_ERROR(Status) || Results == nullptr) {
    FailStep(Step, EFI_ERROR(Status) ? Status : EFI_NOT_FOUND, "the driver delivered no settings");
    CloseBrowser();
    return;
  }
  const EFI_STATUS Taken = Browser->TakeConfigResp(Results);
  // The caller owns Results, so it is freed once it has been converted, and before the check so
  // that the failing path frees it too.
  P->BootServices()->FreePool(Results);
  if (EFI_ERROR(Taken)) {
    FailStep(Step, Taken, "the driver's results do not convert");
    CloseBrowser();
    return;
  }
  // Recorded before the first form is entered. Whatever the FORM_OPEN and RETRIEVE callbacks then
  // change in the questions counts as unsaved: Save sends it and Discard drops it.
  Committed = Browser->EditBuffer();
  CommittedResp = Browser->ConfigResp();
  EnterForm(Step, M->FirstForm);
}

void BROWSER_SESSION::Set(SESSION_STEP &Step, EFI_QUESTION_ID QuestionId, uint64_t Value) {
  const QUESTION_INFO *Found = M->Find(QuestionId);
  if (Found == nullptr) {
    FailStep(Step, EFI_NOT_FOUND,
             "question " + std::to_string(QuestionId) + " has no storage in the settings store");
    return;
  }
  // A copy: entering the question's form may decode the forms afresh.
  const QUESTION_INFO Question = *Found;
  const QUESTION_INFO *Q = &Question;
  const std::vector<uint8_t> Copy = EditCopy();
  hostifr::PAGE_OPTIONS Options;
  // Hidden items have to be in the view, so that the checks below can refuse them with the right
  // reason.
  Options.IncludeHidden = true;
  const hostifr::PAGE_VIEW View = hostifr::BuildPageView(M->Forms, M->Strings, Copy, Options);
  const hostifr::PAGE_ITEM *Item = nullptr;
  bool Reachable = false;
  for (const hostifr::PAGE_FORM &Form : View.Forms) {
    for (const hostifr::PAGE_ITEM &I : Form.Items) {
      // When the opcode turns up on several forms, an item on a reachable form replaces one found
      // earlier, so a single reachable place is enough.
      if (I.OpcodeIndex == Q->Opcode && (Item == nullptr || Form.Reachable)) {
        Item = &I;
        Reachable = Form.Reachable;
      }
    }
  }
  const std::string Name = "question " + std::to_string(QuestionId) + " \"" + M->Prompt(*Q) + "\"";
  if (Item == nullptr || !Reachable) {
    FailStep(Step, EFI_ACCESS_DENIED, Name + " is hidden: its form is not reachable");
    return;
  }
  if (Item->State == hostifr::ITEM_STATE::Hidden) {
    FailStep(Step, EFI_ACCESS_DENIED, Name + " is hidden");
    return;
  }
  if (Item->State == hostifr::ITEM_STATE::Grayed || Item->ReadOnly) {
    FailStep(Step, EFI_WRITE_PROTECTED, Name + " is grayed out (read-only)");
    return;
  }
  bool Offered = false;
  std::string Allowed;
  if (Q->OpCode == EFI_IFR_ONE_OF_OP) {
    for (const auto &[OptionValue, Flags] : Q->Options) {
      Offered = Offered || OptionValue == Value;
      Allowed += (Allowed.empty() ? "" : ", ") + std::to_string(OptionValue) + " \"" +
                 M->OptionText(*Q, OptionValue) + "\"";
    }
  } else if (Q->OpCode == EFI_IFR_CHECKBOX_OP) {
    Offered = Value <= 1;
    Allowed = "0, 1";
  } else {
    // Applies to every opcode that is neither a one-of nor a checkbox. Both bounds are allowed:
    // with 5..10 the value 10 passes and 11 is refused.
    Offered = Value >= Q->Minimum && Value <= Q->Maximum;
    Allowed = std::to_string(Q->Minimum) + ".." + std::to_string(Q->Maximum);
  }
  if (!Offered) {
    FailStep(Step, EFI_INVALID_PARAMETER,
             Name + " does not offer " + std::to_string(Value) + " (offers " + Allowed + ")");
    return;
  }

  // Entered only after the checks, so a refused change causes no callbacks and leaves the browser
  // on its form.
  EnterForm(Step, Q->Form);
  auto *Browser = P->FindModule<sim::FORM_BROWSER>();
  // Compared after entering the form, because the form's callbacks may just have changed the value
  // in the copy.
  if (ReadQuestion(Browser->EditBuffer(), *Q) == Value) {
    // The browser sees no change: no callback, nothing to save.
    const std::string Text = M->OptionText(*Q, Value);
    Step.Lines.push_back("set " + Name + " = " + std::to_string(Value) +
                         (Text.empty() ? "" : " \"" + Text + "\"") + ", its value already");
    return;
  }
  if (Q->Callback) {
    const CALLBACK_RESULT Changing =
        CallDriver(Step, EFI_BROWSER_ACTION_CHANGING, QuestionId, Value);
    if (!Changing.Succeeded) {
      FailStep(Step, Changing.Status, "the driver refused the change");
      return;
    }
    // The driver may have replaced the value: if 9 was offered and it left 8, the step reports 8.
    // CallDriver has already dealt with the copy, so there is no write in this branch.
    Value = Changing.Answer;
  } else {
    WriteQuestion(Browser->EditBuffer(), *Q, Value);
  }
  const std::string Text = M->OptionText(*Q, Value);
  Step.Lines.push_back("set " + Name + " = " + std::to_string(Value) +
                       (Text.empty() ? "" : " \"" + Text + "\""));
  if (Q->Callback) {
    // The result is not looked at: by now the change has been made, and a failure shows only in
    // the callback's log line.
    CallDriver(Step, EFI_BROWSER_ACTION_CHANGED, QuestionId);
  }
}

void BROWSER_SESSION::Defaults(SESSION_STEP &Step) {
  auto *Browser = P->FindModule<sim::FORM_BROWSER>();
  const std::vector<uint8_t> Before = Browser->EditBuffer();
  // Evaluated once, on the copy as it was, so defaults written in the loop cannot switch a later
  // question between disabled and enabled.
  const hostifr::PAGE_EVALUATION Evaluation = hostifr::EvaluatePage(M->Forms, Before, M->StoreId);
  size_t FromIfr = 0;
  for (const QUESTION_INFO &Q : M->Questions) {
    const hostifr::STATEMENT_STATE *State = Evaluation.FindStatement(Q.Opcode);
    // Only a disable-if condition exempts a question. One hidden by another kind of condition
    // still gets its default.
    const bool Disabled =
        State != nullptr &&
        std::any_of(State->HiddenBy.begin(), State->HiddenBy.end(), [&](size_t Condition) {
          return M->Forms.Opcodes[Condition].OpCode == EFI_IFR_DISABLE_IF_OP;
        });
    if (Disabled) {
      continue;
    }
    if (Q.Callback &&
        CallDriver(Step, EFI_BROWSER_ACTION_DEFAULT_STANDARD, Q.Id, ReadQuestion(Before, Q))
            .Succeeded) {
      continue;
    }
    std::optional<UINT64> Default = Q.StandardDefault;
    for (const auto &[OptionValue, Flags] : Q.Options) {
      // The first flagged option wins: with 0, 2 (flagged) and 3 (flagged) the default is 2. A
      // default from the standard store is never overridden here.
      if (!Default && (Flags & EFI_IFR_OPTION_DEFAULT) != 0) {
        Default = OptionValue;
      }
    }
    if (!Default && Q.OpCode == EFI_IFR_CHECKBOX_OP) {
      Default = (Q.Flags & 0x01) != 0 ? 1 : 0;  // EFI_IFR_CHECKBOX_DEFAULT
    }
    if (!Default && Q.OpCode == EFI_IFR_NUMERIC_OP) {
      Default = Q.Minimum;
    }
    if (!Default && !Q.Options.empty()) {
      Default = Q.Options.front().first;
    }
    // A question for which no rule gave a value keeps what it has and is not counted. The count
    // includes questions that already held their default.
    if (Default) {
      WriteQuestion(Browser->EditBuffer(), Q, *Default);
      FromIfr++;
    }
  }
  Step.Lines.push_back(std::to_string(FromIfr) + " questions took their IFR default");
  Step.Lines.push_back("changes to the copy:");
  // Compares with the copy from before the whole command, so callback answers and IFR defaults
  // appear together.
  NoteDriverChanges(Step, Before);
}

void BROWSER_SESSION::Save(SESSION_STEP &Step) {
  auto *Browser = P->FindModule<sim::FORM_BROWSER>();
  // Like the firmware's browser, only the questions' bytes count: what the driver's callbacks
  // wrote elsewhere in the copy is no change of the user's.
  if (Browser->ConfigResp() == CommittedResp) {
    Step.Lines.push_back("nothing changed: nothing to save");
    return;
  }
  // Kept in a local because Progress may point into this string, and the offset below is measured
  // from its start in 16-bit units.
  std::u16string Response = Browser->ConfigResp();
  EFI_STRING Progress = nullptr;
  const EFI_STATUS Status = Access->RouteConfig(Access, Response.data(), &Progress);
  Step.Status = Status;
  Step.Lines.push_back("RouteConfig -> " + sim::StatusName(Status));
  if (EFI_ERROR(Status)) {
    const size_t At = Progress == nullptr ? 0 : size_t(Progress - Response.data());
    FailStep(Step, Status,
             "the driver did not take the settings (progress at unit " + std::to_string(At) + ")");
    return;
  }
  // The baseline moves only after the driver took the settings. After a failure the changes stay
  // pending, and another Save sends them again.
  Committed = Browser->EditBuffer();
  CommittedResp = Browser->ConfigResp();
}

void BROWSER_SESSION::Discard(SESSION_STEP &Step) {
  auto *Browser = P->FindModule<sim::FORM_BROWSER>();
  const std::vector<uint8_t> Before = Browser->EditBuffer();
  // Restores the whole copy, including bytes outside the questions. The driver is not called, so
  // it does not learn of the discard.
  Browser->EditBuffer() = Committed;
  Step.Lines.push_back("uncommitted changes dropped:");
  NoteDriverChanges(Step, Before);
}

void BROWSER_SESSION::Reboot(SESSION_STEP &Step) {
  // Has to come first: Access, the HII handle and the open store belong to the platform that is
  // about to be destroyed.
  CloseBrowser();
  // Taken out before the reset, since the variables are what has to outlive the old platform.
  sim::VARIABLE_STORE Store = P->Variables();
  P.reset();
  P = std::make_unique<sim::PLATFORM>(TheBoard, std::move(Store));
  // The new platform has its own token store, so counting from 0 lets EndStep report all the
  // writes of the new start.
  TokenWritesSeen = 0;
  StartDriver(Step);
}

void BROWSER_SESSION::Show(SESSION_STEP &Step) {
  hostifr::PAGE_OPTIONS Options;
  Options.StorageName = StorageName;
  Step.Page =
      hostifr::FormatPageText(hostifr::BuildPageView(M->Forms, M->Strings, EditCopy(), Options));
}

// Remembers how many token writes there were before the command. With 12 at the start and 15 at
// the end, EndStep reports entries 12 to 14.
SESSION_STEP BROWSER_SESSION::BeginStep(size_t Line, const std::string &Command) {
  SESSION_STEP Step;
  Step.Line = Line;
  Step.Command = Command;
  const auto *Tokens = P->FindModule<sim::TOKEN_STORE>();
  TokenWritesSeen = Tokens != nullptr ? Tokens->Writes().size() : 0;
  return Step;
}

void BROWSER_SESSION::EndStep(SESSION_STEP &Step) {
  // A reboot replaced the platform, and its token store, meanwhile.
  const auto *Tokens = P->FindModule<sim::TOKEN_STORE>();
  if (Tokens != nullptr) {
    const auto Writes = Tokens->Writes();
    for (size_t I = std::min(TokenWritesSeen, Writes.size()); I < Writes.size(); I++) {
      Step.TokenWrites.push_back(
          {sim::TOKEN_STORE::KindName(Writes[I].Kind), Writes[I].TokenId, Writes[I].Value});
    }
  }
  // Read last, so that it reflects everything the command stored.
  Step.Stored = StoredRecord();
}

}  // namespace krx
