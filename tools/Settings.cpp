// krx settings: KRX_SETUP read and changed outside the setup browser, question by question,
// with the checks the browser makes: only values a question offers, only questions the page
// shows and lets the user change for the record as stored.
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <tuple>
#include <utility>

#include "harness/RecordDiff.h"
#include "settings/SetupData.h"
#include "settings/SetupDefaults.h"
#include "sim/Text.h"
#include "tools/BootSession.h"
#include "tools/Commands.h"
#include "tools/RecordJson.h"
#include "tools/SettingsEdit.h"
#include "tools/SettingsPage.h"
#include "tools/SettingsProfile.h"
#include "tools/SettingsRecord.h"
#include "tools/SettingsStore.h"
#include "tools/ToolFiles.h"

namespace {

// Works on KRX_SETUP in a variable store through a model of the setup page instead of through raw
// bytes. A command fills a SETTINGS_COMMAND from its options, picks one store with ChosenStore and
// gets the record from ReadRecord, which ends the command unless the record is whole. Commands
// that read then look at the page built from it. Commands that change it lock the store, edit in
// memory through SETTINGS_EDIT and write once at the end, so a refusal on the way leaves the store
// alone. A reset becomes a list of assignments for RunSet.
constexpr const char *COMMAND = "settings";

// An empty string means the option was not given. ChosenStore ends the command when more than one
// is set.
struct STORE_OPTIONS {
  std::string Efivars;
  std::string OvmfVars;
  std::string Nvram;
};

// One instance belongs to each subcommand, made by AddSub. Options a subcommand does not register
// keep the defaults given here.
struct SETTINGS_COMMAND {
  // Not owned: AddSub points it at the object given to AddSettingsCommand, which has to outlive
  // the parsing because the callbacks use it.
  krx::STORE_FILE_CALLS *Calls = nullptr;
  STORE_OPTIONS Store;
  // The positional arguments: names for get and reset, NAME=VALUE texts for set, and the single
  // profile path for import. For reset an empty list means every changed setting.
  std::vector<std::string> Arguments;
  bool Json = false;
  // For set and reset this covers both hidden or grayed-out questions and a read-only store file;
  // for import it covers the read-only file alone.
  bool Force = false;
  bool DryRun = false;
  // list --all, export --all
  bool All = false;
  // export and import
  std::string Output;
  // Kept to "json" or "text" by the option's check; RunExport treats whatever is not "text" as
  // JSON.
  std::string Format = "json";
  std::string Board;
  bool Partial = false;
};

// Refusals print one line each and end the command with status 2 before anything is written.
[[noreturn]] void Refuse(const std::vector<std::string> &Lines) {
  for (const std::string &Line : Lines) {
    std::cerr << "krx " << COMMAND << ": " << Line << "\n";
  }
  // CLI11's RuntimeError carries the exit status. Throwing instead of exiting lets the stack
  // unwind, so the callers' local objects, such as a held store lock, are destroyed on the way
  // out.
  throw CLI::RuntimeError(2);
}

// Where efivar and efibootmgr read the running system's variables, the store used when no
// option names one; the environment variable names another folder instead (a copy to try
// the tool on).
constexpr const char *SYSTEM_EFIVARS = "/sys/firmware/efi/efivars";
constexpr const char *EFIVARS_VARIABLE = "KRX_EFIVARS";

// The efivarfs folder a command without a store option works on, and how it was chosen for
// messages; an empty folder where there is none.
std::pair<std::string, std::string> DefaultEfivars() {
  // A variable that is set but empty counts as unset. The folder it names is not tested for being
  // an efivarfs mount, so an ordinary directory with a copy works too.
  if (const char *Folder = std::getenv(EFIVARS_VARIABLE); Folder != nullptr && *Folder != '\0') {
    return {Folder, std::string(EFIVARS_VARIABLE) + "=" + Folder};
  }
  struct statfs Mounted {};
  // The directory can exist with nothing mounted on it, so its presence proves little; the file
  // system type does. Without this test an empty directory would be taken for a store.
  if (::statfs(SYSTEM_EFIVARS, &Mounted) == 0 && Mounted.f_type == EFIVARFS_MAGIC) {
    return {SYSTEM_EFIVARS, SYSTEM_EFIVARS};
  }
  return {};
}

// Collects each store that was named and insists on exactly one, so a command cannot read one
// store while the user meant another. The default folder is looked up only when all three options
// are empty, which means that KRX_EFIVARS does not conflict with an explicit --nvram or
// --ovmf-vars.
krx::SETTINGS_STORE ChosenStore(const STORE_OPTIONS &Options) {
  std::vector<krx::SETTINGS_STORE> Given;
  std::string Efivars = Options.Efivars;
  // The wording later messages use for the folder. It is replaced along with the folder when the
  // default is taken, so an error can say KRX_EFIVARS=/tmp/vars instead of blaming an option
  // nobody gave.
  std::string Named = "--efivars " + Efivars;
  if (Options.Efivars.empty() && Options.OvmfVars.empty() && Options.Nvram.empty()) {
    std::tie(Efivars, Named) = DefaultEfivars();
    if (Efivars.empty()) {
      FailCommand(COMMAND,
                  "give a store: --efivars DIR, --ovmf-vars FILE or --nvram FILE (no "
                  "efivarfs is mounted at " +
                      std::string(SYSTEM_EFIVARS) + ")");
    }
  }
  if (!Efivars.empty()) {
    Given.push_back({krx::SETTINGS_STORE_KIND::Efivars, Efivars});
  }
  if (!Options.OvmfVars.empty()) {
    Given.push_back({krx::SETTINGS_STORE_KIND::OvmfVars, Options.OvmfVars});
  }
  if (!Options.Nvram.empty()) {
    Given.push_back({krx::SETTINGS_STORE_KIND::Nvram, Options.Nvram});
  }
  // The list cannot be empty here, because a missing default has already ended the command; this
  // catches two or three stores.
  if (Given.size() != 1) {
    FailCommand(COMMAND, "give one store only: --efivars DIR, --ovmf-vars FILE or --nvram FILE");
  }
  // A mistyped folder is named as such, before the variable's file inside it is looked for.
  struct stat Folder {};
  if (!Efivars.empty() && ::stat(Efivars.c_str(), &Folder) != 0) {
    FailCommand(COMMAND, Named + ": no such folder (" + std::strerror(errno) + ")");
  }
  // Reads the structure filled by the stat call just above, so the two checks must stay in this
  // order.
  if (!Efivars.empty() && !S_ISDIR(Folder.st_mode)) {
    FailCommand(COMMAND, Named + " is a file, not a folder (an efivarfs folder such as " +
                             SYSTEM_EFIVARS + ")");
  }
  return Given.front();
}

// A store file its owner marked read-only (no write permission for anyone) is not replaced,
// though root could, unless --force says so.
void RefuseReadOnlyFile(const krx::SETTINGS_STORE &Store, bool Force) {
  struct stat File {};
  // Efivars is left out because its path is a folder and not a store file. A failed stat also
  // returns quietly, leaving a missing or unreachable file to be reported when the store is
  // opened.
  if (Store.Kind == krx::SETTINGS_STORE_KIND::Efivars || Force ||
      ::stat(Store.Path.c_str(), &File) != 0 ||
      (File.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0) {
    return;
  }
  char Mode[8];
  // The mask drops the file type bits and keeps the permission and set-id bits: 0100444 becomes
  // 0444. Four octal digits and the terminator fit in the buffer.
  std::snprintf(Mode, sizeof(Mode), "%04o", File.st_mode & 07777U);
  FailCommand(COMMAND, Store.Path + " is read-only (mode " + Mode +
                           "): make it writable, or --force writes it anyway");
}

// The store's settings variables, and the record in them where the next start finds it (read
// by the driver's own store code): KRX_SETUP, or the backup where only the backup holds it.
struct STORED_RECORD {
  sim::VARIABLE_STORE Variables;
  std::vector<uint8_t> Data;  // the whole record
};

// Refused unless the record is what the driver writes: 1020 bytes, under attributes 7 (or the
// backup's own, where only the backup holds it).
STORED_RECORD ReadRecord(const krx::SETTINGS_STORE &Store, krx::STORE_FILE_CALLS &Calls) {
  std::string Error;
  std::optional<sim::VARIABLE_STORE> Variables = krx::ReadSettingsVariables(Store, Error, Calls);
  if (!Variables) {
    FailCommand(COMMAND, Error);
  }
  krx::SETTINGS_RECORD Record = krx::ReadSettingsRecord(*Variables);
  // Tested apart from other failures so that a store that was never set up gets a plain message
  // and not a status name.
  if (Record.Status == EFI_NOT_FOUND) {
    FailCommand(COMMAND, "the " + krx::DescribeStore(Store) + " holds no KRX_SETUP");
  }
  if (Record.Status != EFI_SUCCESS) {
    FailCommand(COMMAND, "the driver cannot read KRX_SETUP in the " + krx::DescribeStore(Store) +
                             " (" + sim::StatusName(Record.Status) + ")");
  }
  const std::string Where = std::string(Record.InBackup ? "KRX_SETUP_BACKUP" : "KRX_SETUP") +
                            " in the " + krx::DescribeStore(Store);
  if (Record.Data.size() != KRX_SETUP_DATA_SIZE) {
    FailCommand(COMMAND, Where + " holds " + std::to_string(Record.Data.size()) + " bytes, not " +
                             std::to_string(KRX_SETUP_DATA_SIZE));
  }
  if (!Record.InBackup && Record.Attributes != KRX_SETUP_VARIABLE_ATTRIBUTES) {
    FailCommand(COMMAND, Where + " has attributes " + std::to_string(Record.Attributes) + ", not " +
                             std::to_string(KRX_SETUP_VARIABLE_ATTRIBUTES));
  }
  // Both parts are moved out, as the locals are finished with. The variables go along because a
  // later save starts from them and the write compares against them.
  return {std::move(*Variables), std::move(Record.Data)};
}

// Turns page errors into a refusal with status 2. Some callers ignore the returned page and call
// this just for that check.
krx::SETTINGS_PAGE ReadPage(const std::vector<uint8_t> &Record) {
  krx::SETTINGS_PAGE Page = krx::ReadSettingsPage(Record);
  if (!Page.Errors.empty()) {
    Refuse(Page.Errors);
  }
  return Page;
}

// ", did you mean A or B?" for a refusal line; empty without candidates.
std::string Suggestion(const std::vector<std::string> &Candidates) {
  std::vector<std::string> Quoted;
  for (const std::string &Candidate : Candidates) {
    Quoted.push_back("\"" + Candidate + "\"");
  }
  return Quoted.empty() ? ""
                        : "; did you mean " + sim::JoinFirst(Quoted, Quoted.size(), " or ") + "?";
}

// The prompts of the page's questions, shown or hidden, nearest to a NAME that names none.
std::vector<std::string> NearestPrompts(const krx::SETTINGS_PAGE &Page, const std::string &Name) {
  std::vector<std::string> Prompts;
  for (const krx::SETTING_QUESTION &Q : Page.Questions) {
    if (!Q.Prompt.empty()) {
      Prompts.push_back(Q.Prompt);
    }
  }
  return sim::NearestNames(Name, Prompts);
}

// The questions NAME names: one, or the rows of one setting (see IsOneSetting); empty with
// the reason added to Refusals.
std::vector<const krx::SETTING_QUESTION *> ResolveQuestions(const krx::SETTINGS_PAGE &Page,
                                                            const std::string &Name,
                                                            std::vector<std::string> &Refusals) {
  // Checked first, so that a blank name gets its own message and is not looked up, where questions
  // without a prompt might come into play.
  if (Name.find_first_not_of(" \t") == std::string::npos) {
    Refusals.push_back("an empty NAME names no question (a prompt, field name or Q<id>)");
    return {};
  }
  // The pointers refer to questions held by Page, so Page has to stay alive and unchanged for as
  // long as the result is used.
  std::vector<const krx::SETTING_QUESTION *> Found = krx::FindSettingQuestions(Page, Name);
  if (Found.empty()) {
    // Comes before the general message because the name is a real one; calling it unknown and
    // suggesting other prompts would mislead.
    if (const krx::RUN_TIME_QUESTION *RunTime = krx::FindRunTimeQuestion(Page, Name)) {
      Refusals.push_back(
          "\"" + RunTime->Prompt + "\" (" + RunTime->Field +
          ") is not on the page for the stored record: the driver builds it when the "
          "page opens, only where the processor's counts give it choices");
      return {};
    }
    Refusals.push_back("\"" + Name +
                       "\" names no question of the page and no field a question stores" +
                       Suggestion(NearestPrompts(Page, Name)));
    return {};
  }
  // Several matches are fine when they are rows of one setting; QuestionTaking later picks between
  // them by value. Unrelated questions that share a name are refused, since choosing one could
  // change the wrong setting.
  if (Found.size() > 1 && !krx::IsOneSetting(Found)) {
    std::vector<std::string> Descriptions;
    for (const krx::SETTING_QUESTION *Q : Found) {
      Descriptions.push_back(krx::DescribeQuestion(*Q));
    }
    Refusals.push_back("\"" + Name + "\" is ambiguous, name one by its id (Q...): " +
                       sim::JoinFirst(Descriptions, 4, "; "));
    return {};
  }
  return Found;
}

// Of the rows of one setting, the one that takes Text ("Manual" the control, "800" the
// voltage); nullptr with the reason added to Refusals when none or several do.
const krx::SETTING_QUESTION *QuestionTaking(const std::vector<const krx::SETTING_QUESTION *> &Rows,
                                            const std::string &Name, const std::string &Text,
                                            std::vector<std::string> &Refusals) {
  // A single row is returned without trying the value, so a bad value is not reported here. RunSet
  // parses it again and gives the reason for that one question.
  if (Rows.size() == 1) {
    return Rows.front();
  }
  // Tries the text on each row and keeps the rows that accept it. With a control offering "Manual"
  // and a voltage from 500 to 1000, "800" fits the voltage alone and "Manual" the control alone.
  // The reasons are gathered along the way for the case where no row accepts it.
  std::vector<const krx::SETTING_QUESTION *> Taking;
  std::string Reasons;
  for (const krx::SETTING_QUESTION *Q : Rows) {
    std::string Why;
    if (krx::ParseSettingValue(*Q, Text, Why)) {
      Taking.push_back(Q);
    }
    Reasons += (Reasons.empty() ? "" : "; ") + krx::DescribeQuestion(*Q) + " " + Why;
  }
  if (Taking.size() == 1) {
    return Taking.front();
  }
  if (Taking.empty()) {
    Refusals.push_back("\"" + Name + "\": \"" + Text +
                       "\" is a value of none of its rows: " + Reasons);
  } else {
    Refusals.push_back("\"" + Name + "\": \"" + Text + "\" is a value of several of its rows, " +
                       "name one by its id (Q...)");
  }
  return nullptr;
}

nlohmann::json QuestionJson(const krx::SETTING_QUESTION &Q) {
  nlohmann::json J = {{"question", Q.QuestionId}, {"prompt", Q.Prompt},
                      {"kind", Q.Kind},           {"field", Q.Field},
                      {"value", Q.Value},         {"value_text", Q.ValueText},
                      {"visible", Q.Visible},     {"read_only", Q.ReadOnly}};
  // The range is given for numerics alone, so a reader of the JSON should test for the keys before
  // using them.
  if (Q.Kind == "numeric") {
    J["minimum"] = Q.Minimum;
    J["maximum"] = Q.Maximum;
  }
  if (!Q.Options.empty()) {
    nlohmann::json Options = nlohmann::json::array();
    for (const krx::SETTING_OPTION &O : Q.Options) {
      Options.push_back({{"value", O.Value}, {"text", O.Text}});
    }
    J["options"] = std::move(Options);
  }
  return J;
}

// Shows both the text and the raw number: a numeric question 12 with prompt P, field F and value
// 800 reads: numeric Q12 "P" = 800 (F 800). A question that is both hidden and read-only is marked
// hidden only.
std::string QuestionLine(const krx::SETTING_QUESTION &Q) {
  std::string Line = Q.Kind + " Q" + std::to_string(Q.QuestionId) + " \"" + Q.Prompt +
                     "\" = " + Q.ValueText + " (" + Q.Field + " " + std::to_string(Q.Value) + ")";
  if (!Q.Visible) {
    Line += " [hidden]";
  } else if (Q.ReadOnly) {
    Line += " [read-only]";
  }
  return Line;
}

// What a question takes, for people, as set parses it.
std::string ValuesTaken(const krx::SETTING_QUESTION &Q) {
  if (Q.Kind == "numeric") {
    return "a number from " + std::to_string(Q.Minimum) + " to " + std::to_string(Q.Maximum);
  }
  if (Q.Kind == "checkbox") {
    return "on or off (1 or 0)";
  }
  return "one of its " + krx::OfferedValues(Q);
}

void RunList(const SETTINGS_COMMAND &Command) {
  krx::SETTINGS_STORE Store = ChosenStore(Command.Store);
  krx::SETTINGS_PAGE Page = ReadPage(ReadRecord(Store, *Command.Calls).Data);
  nlohmann::json Forms = nlohmann::json::array();
  // The starting value does not matter: the Forms.empty() test below opens the first form even if
  // its id is 0.
  EFI_FORM_ID Form = 0;
  for (const krx::SETTING_QUESTION &Q : Page.Questions) {
    if (!Q.Visible && !Command.All) {
      continue;
    }
    // A new group starts whenever the form id differs from that of the last listed question. This
    // counts on the questions of a form being next to each other; a form met again later would get
    // a second group. Hidden questions are skipped before this point, so a form with none to show
    // prints no heading.
    if (Forms.empty() || Q.FormId != Form) {
      Form = Q.FormId;
      Forms.push_back(
          {{"form", Q.FormId}, {"title", Q.FormTitle}, {"questions", nlohmann::json::array()}});
      if (!Command.Json) {
        std::cout << "Form " << Q.FormId << " \"" << Q.FormTitle << "\"\n";
      }
    }
    Forms.back()["questions"].push_back(QuestionJson(Q));
    if (!Command.Json) {
      std::cout << "  " << QuestionLine(Q) << "\n";
    }
  }
  if (Command.Json) {
    // The JSON is printed in one piece after the loop, while the text form is printed as the loop
    // runs.
    std::cout << nlohmann::json{{"store", krx::DescribeStore(Store)}, {"forms", Forms}}.dump(2)
              << "\n";
  }
}

void RunGet(const SETTINGS_COMMAND &Command) {
  krx::SETTINGS_STORE Store = ChosenStore(Command.Store);
  krx::SETTINGS_PAGE Page = ReadPage(ReadRecord(Store, *Command.Calls).Data);
  std::vector<std::string> Refusals;
  std::vector<const krx::SETTING_QUESTION *> Wanted;
  // All names are resolved before anything is printed, so one bad name gives the full list of
  // refusals and no partial output. A name covering several rows adds each of them, and a name
  // given twice is listed twice.
  for (const std::string &Name : Command.Arguments) {
    for (const krx::SETTING_QUESTION *Q : ResolveQuestions(Page, Name, Refusals)) {
      Wanted.push_back(Q);
    }
  }
  if (!Refusals.empty()) {
    Refuse(Refusals);
  }
  nlohmann::json List = nlohmann::json::array();
  for (const krx::SETTING_QUESTION *Q : Wanted) {
    if (Command.Json) {
      List.push_back(QuestionJson(*Q));
    } else {
      std::string Taken = ValuesTaken(*Q);
      // Indents the continuation lines by two spaces. In "a\nb" the newline is at 1, the spaces go
      // in at 2, and the search resumes at 4, just past them.
      for (size_t At = Taken.find('\n'); At != std::string::npos; At = Taken.find('\n', At + 3)) {
        Taken.insert(At + 1, "  ");
      }
      std::cout << QuestionLine(*Q) << "\n  takes " << Taken << "\n";
    }
  }
  if (Command.Json) {
    std::cout << List.dump(2) << "\n";
  }
}

// "Tcl" (MemTimingTclDdr4), or the field alone where no question of the page stores it.
std::string FieldTitle(const krx::SETTINGS_PAGE &Page, const std::string &Field) {
  const std::vector<const krx::SETTING_QUESTION *> Questions =
      krx::FindSettingQuestions(Page, Field);
  if (Questions.empty() || Questions.front()->Prompt.empty()) {
    return Field;
  }
  return "\"" + Questions.front()->Prompt + "\" (" + Field + ")";
}

// Each assignment is made on the page as the browser makes it, in order, against the record
// with the earlier ones (and what the driver's callbacks made of them) applied: turning a
// switch on can show the questions behind it, and picking an ECO mode sets its limits. The
// store is held from the read to the write, so that a command run beside this one changes
// the record before or after it, never in between.
void RunSet(const SETTINGS_COMMAND &Command) {
  krx::SETTINGS_STORE Store = ChosenStore(Command.Store);
  // Done before the lock and the read, so a file that may not be replaced is turned down at once.
  RefuseReadOnlyFile(Store, Command.Force);
  std::string Error;
  // Must stay in scope until the function returns. Releasing it before the write would let another
  // command change the record between this read and this write, and its change would be lost.
  std::optional<krx::SETTINGS_STORE_LOCK> Hold = krx::LockSettingsStore(Store, Error);
  if (!Hold) {
    FailCommand(COMMAND, Error);
  }
  const STORED_RECORD Read = ReadRecord(Store, *Command.Calls);
  // The record as it was before any assignment. It stays untouched while Edit moves on, and serves
  // as the base for the layout check and for the list of changes.
  const std::vector<uint8_t> &Stored = Read.Data;
  krx::SETTINGS_EDIT Edit(Read.Variables, Stored);
  if (!Edit.OpenError().empty()) {
    FailCommand(COMMAND,
                "the driver's page does not open on the stored record: " + Edit.OpenError());
  }
  std::vector<std::string> Refusals;
  std::vector<std::string> Lines;
  for (const std::string &Assignment : Command.Arguments) {
    // Splits at the first equals sign, so a value may contain others: A=B=C sets A to "B=C". An
    // empty value passes here and is left to ParseSettingValue to judge.
    size_t Equals = Assignment.find('=');
    if (Equals == std::string::npos) {
      Refusals.push_back("\"" + Assignment + "\" is not NAME=VALUE");
      continue;
    }
    std::string Name = Assignment.substr(0, Equals);
    std::string Text = Assignment.substr(Equals + 1);
    // ResolveQuestions would refuse this as well, but its message could not show the assignment at
    // fault.
    if (Name.find_first_not_of(" \t") == std::string::npos) {
      Refusals.push_back("\"" + Assignment + "\" has no NAME before the = (NAME=VALUE)");
      continue;
    }
    // Built anew for each assignment, because an earlier one may have shown, hidden or changed
    // questions. Found points into this page, so it must not be kept past the iteration.
    krx::SETTINGS_PAGE Page = ReadPage(Edit.Record());
    const std::vector<const krx::SETTING_QUESTION *> Rows = ResolveQuestions(Page, Name, Refusals);
    const krx::SETTING_QUESTION *Found =
        Rows.empty() ? nullptr : QuestionTaking(Rows, Name, Text, Refusals);
    // The reason is already in Refusals. The loop goes on so that the user sees the trouble with
    // every assignment in one run.
    if (Found == nullptr) {
      continue;
    }
    const krx::SETTING_QUESTION &Q = *Found;
    std::string Why;
    std::optional<UINT64> Value = krx::ParseSettingValue(Q, Text, Why);
    if (!Value) {
      Refusals.push_back(krx::DescribeQuestion(Q) + ": \"" + Text + "\" is " + Why);
      continue;
    }
    // Stands before the visibility test on purpose: --force lifts the page's restrictions but not
    // this refusal.
    if (const std::string Lost = krx::LayoutRefusal(Q, Stored); !Lost.empty()) {
      Refusals.push_back(krx::DescribeQuestion(Q) + ": " + Lost);
      continue;
    }
    // Hidden is looked at before read-only, so a question that is both is reported as hidden. The
    // conditions are joined into the message to show which other settings stand in the way.
    if (!Q.Visible || Q.ReadOnly) {
      std::string Conditions;
      for (const std::string &C : Q.Conditions) {
        Conditions += (Conditions.empty() ? "" : "; ") + C;
      }
      std::string State;
      if (!Q.Visible) {
        State = Conditions.empty() ? "hidden: no shown link leads to its form"
                                   : "hidden for the stored record (" + Conditions + ")";
      } else {
        State = Conditions.empty() ? "read-only"
                                   : "grayed out for the stored record (" + Conditions + ")";
      }
      std::string Reason = krx::DescribeQuestion(Q) + " is " + State;
      if (!Command.Force) {
        Refusals.push_back(Reason + "; --force sets it anyway");
        continue;
      }
      // The page offers no way to change it: no callback runs for it.
      Lines.push_back("forced: " + Reason);
      // Writes the value at the question's offset and width directly, which is why the forced
      // change is noted in Lines for the user.
      Edit.Force(Q.VarOffset, Q.Width, *Value);
      continue;
    }
    // Unlike Force, this goes through the page, so one assignment can change further fields. Those
    // show up in the change list too, as that is made from the whole records.
    if (!Edit.Set(Q.QuestionId, *Value, Why)) {
      Refusals.push_back(krx::DescribeQuestion(Q) + ": the page refuses \"" + Text + "\": " + Why);
    }
  }
  // Nothing has been written so far; every accepted change lives in Edit. A single refusal
  // therefore drops them all, and the exit status is 2.
  if (!Refusals.empty()) {
    Refuse(Refusals);
  }
  // Gives the variables as they would be after the save, still in memory. The store itself is
  // touched only by WriteSettingsVariables below.
  std::optional<sim::VARIABLE_STORE> Written = Edit.Save(Error);
  if (!Written) {
    FailCommand(COMMAND, "the driver's save of KRX_SETUP failed (" + Error + "); the " +
                             krx::DescribeStore(Store) + " is left as it was");
  }
  // Read back from the saved variables instead of taken from Edit, so that the changes reported
  // are those the next start would find.
  krx::SETTINGS_RECORD SavedRecord = krx::ReadSettingsRecord(*Written);
  const std::vector<uint8_t> Saved =
      SavedRecord.Status == EFI_SUCCESS ? std::move(SavedRecord.Data) : Stored;
  std::vector<krx::RECORD_DIFFERENCE> Changes = krx::DiffRecordImages(Stored, Saved);
  // The order of the tests matters: the write is the last operand, so with no change or with
  // --dry-run it is not reached. It is given the variables both as read and as saved.
  if (!Changes.empty() && !Command.DryRun &&
      !krx::WriteSettingsVariables(Store, Read.Variables, *Written, Error, *Command.Calls)) {
    FailCommand(COMMAND, Error);
  }
  // The page after the change, used for the titles below.
  const krx::SETTINGS_PAGE Page = ReadPage(Saved);
  std::vector<std::string> Passed;
  // A narrower list than the changes: the fields whose difference reaches the platform at the next
  // start.
  for (const std::string &Field : krx::FieldsPassedDifferently(Stored, Saved)) {
    Passed.push_back(FieldTitle(Page, Field));
  }
  if (Command.Json) {
    nlohmann::json List = nlohmann::json::array();
    for (const krx::RECORD_DIFFERENCE &Change : Changes) {
      // A is the stored side and B the saved side, following the argument order of the
      // DiffRecordImages call above.
      List.push_back({{"field", Change.Field}, {"from", Change.A}, {"to", Change.B}});
      if (const auto Questions = krx::FindSettingQuestions(Page, Change.Field);
          !Questions.empty() && !Questions.front()->Prompt.empty()) {
        List.back()["prompt"] = Questions.front()->Prompt;
      }
    }
    std::cout << nlohmann::json{{"forced", Lines},
                                {"changes", List},
                                {"passed_at_next_start", Passed},
                                {"written", !Command.DryRun}}
                     .dump(2)
              << "\n";
    return;
  }
  for (const std::string &Line : Lines) {
    std::cout << Line << "\n";
  }
  for (const krx::RECORD_DIFFERENCE &Change : Changes) {
    std::cout << FieldTitle(Page, Change.Field) << ": " << Change.A << " -> " << Change.B << "\n";
  }
  // Also reached when an assignment gives a question the value it already has. It is tested before
  // the dry run, so such a run says that nothing changes.
  if (Changes.empty()) {
    std::cout << "nothing changes; the " << krx::DescribeStore(Store) << " is left as it was\n";
    return;
  }
  if (Command.DryRun) {
    std::cout << "dry run: nothing written; the " << krx::DescribeStore(Store)
              << " is left as it was\n";
    return;
  }
  std::cout << "stored in the " << krx::DescribeStore(Store)
            << "; the page shows it now, and it takes effect after the next start";
  if (Passed.empty()) {
    std::cout << ", which passes no changed setting to the platform\n";
  } else {
    std::cout << ", which passes to the platform: " << sim::JoinFirst(Passed, Passed.size(), ", ")
              << "\n";
  }
}

// The driver's defaults applied to the stored record.
std::vector<uint8_t> DefaultRecordFor(const std::vector<uint8_t> &Stored) {
  KRX_SETUP_DATA Defaults;
  std::memcpy(&Defaults, Stored.data(), sizeof(Defaults));
  LoadSetupDefaults(&Defaults);
  const auto *Bytes = reinterpret_cast<const uint8_t *>(&Defaults);
  return {Bytes, Bytes + sizeof(Defaults)};
}

// The fields of the stored record that differ from the defaults, each with the question that
// lets a user change it; see RunDiff.
std::vector<std::pair<krx::RECORD_DIFFERENCE, const krx::SETTING_QUESTION *>> ChangedSettings(
    const std::vector<uint8_t> &Stored, const krx::SETTINGS_PAGE &Page) {
  std::vector<std::pair<krx::RECORD_DIFFERENCE, const krx::SETTING_QUESTION *>> Changed;
  for (const krx::RECORD_DIFFERENCE &Change :
       krx::DiffRecordImages(DefaultRecordFor(Stored), Stored)) {
    std::vector<const krx::SETTING_QUESTION *> Questions =
        krx::FindSettingQuestions(Page, Change.Field);
    // The first question found for a field decides for it. Visibility is not tested, so a changed
    // setting that is now hidden is still listed, and a reset of everything reaches it. The
    // returned pointers need Page to stay alive.
    if (!Questions.empty() && !Questions.front()->ReadOnly && !Questions.front()->Prompt.empty()) {
      Changed.emplace_back(Change, Questions.front());
    }
  }
  return Changed;
}

// The stored record against the driver's defaults applied to it, for the fields the page's
// questions let a user change: the bytes the driver derives from the processor (visibility
// bytes, the values grayed-out questions display, the hidden questions without a prompt) are
// left out.
void RunDiff(const SETTINGS_COMMAND &Command) {
  krx::SETTINGS_STORE Store = ChosenStore(Command.Store);
  const std::vector<uint8_t> Stored = ReadRecord(Store, *Command.Calls).Data;
  krx::SETTINGS_PAGE Page = ReadPage(Stored);
  nlohmann::json List = nlohmann::json::array();
  // The question comes with each difference because its text for the stored value is clearer than
  // the number: a field going from 0 to 1 may read "(Enabled)".
  for (const auto &[Change, Question] : ChangedSettings(Stored, Page)) {
    const krx::SETTING_QUESTION &Q = *Question;
    List.push_back({{"field", Change.Field},
                    {"question", Q.QuestionId},
                    {"prompt", Q.Prompt},
                    {"default", Change.A},
                    {"stored", Change.B},
                    {"stored_text", Q.ValueText}});
    if (!Command.Json) {
      std::cout << Change.Field << " \"" << Q.Prompt << "\": " << Change.A << " -> " << Change.B
                << " (" << Q.ValueText << ")" << (Q.Visible ? "" : " [hidden]") << "\n";
    }
  }
  if (Command.Json) {
    std::cout << List.dump(2) << "\n";
  }
  // As diff(1): 1 when settings differ (2 is trouble).
  if (!List.empty()) {
    // The listing has to be out before the exception ends the command with status 1.
    std::cout.flush();
    throw CLI::RuntimeError(1);
  }
}

// Back to the driver's defaults, as F9 does on the page: the questions named, or every
// setting diff lists, each through set. Questions go in reverse page order, so that the
// questions a switch shows are reset while it still shows them; a reset of everything also
// resets those already hidden, as F9 does.
void RunReset(const SETTINGS_COMMAND &Command) {
  krx::SETTINGS_STORE Store = ChosenStore(Command.Store);
  // Has to be asked here with the user's own --force. A reset of everything turns Force on for
  // RunSet below, whose own check would then let a read-only file through.
  RefuseReadOnlyFile(Store, Command.Force);
  std::vector<uint8_t> Stored = ReadRecord(Store, *Command.Calls).Data;
  std::vector<uint8_t> Defaults = DefaultRecordFor(Stored);
  krx::SETTINGS_PAGE Page = ReadPage(Stored);
  std::vector<const krx::SETTING_QUESTION *> Questions;
  std::vector<std::string> Refusals;
  for (const std::string &Name : Command.Arguments) {
    for (const krx::SETTING_QUESTION *Q : ResolveQuestions(Page, Name, Refusals)) {
      Questions.push_back(Q);
    }
  }
  if (!Refusals.empty()) {
    Refuse(Refusals);
  }
  // Tests the arguments and not Questions. Names that resolve to nothing have already ended the
  // command, so they cannot turn into a reset of everything.
  if (Command.Arguments.empty()) {
    for (const auto &[Change, Q] : ChangedSettings(Stored, Page)) {
      Questions.push_back(Q);
    }
  }
  // Compares the pointers themselves: the questions belong to one page, so a higher address means
  // a later place on it, and descending order is reverse page order. Sorting by id instead would
  // not promise that.
  std::sort(Questions.begin(), Questions.end(), std::greater<>());
  SETTINGS_COMMAND Set = Command;
  // Without names the list may hold questions that are hidden now, which RunSet would refuse
  // unless forced. Named questions keep the user's choice.
  Set.Force = Command.Force || Command.Arguments.empty();
  Set.Arguments.clear();
  for (const krx::SETTING_QUESTION *Q : Questions) {
    UINT64 Value = 0;
    for (UINT8 I = 0; I < Q->Width; I++) {
      // Puts the little-endian bytes together, lowest first. With a width of 2, the bytes 0x20
      // 0x03 give 0x20 + 0x300 = 800.
      Value |= static_cast<UINT64>(Defaults[Q->VarOffset + I]) << (8 * I);
    }
    // Uses the id instead of the prompt, which several questions may share, and the raw number as
    // the value text. A question 12 whose default is 800 becomes "Q12=800".
    Set.Arguments.push_back("Q" + std::to_string(Q->QuestionId) + "=" + std::to_string(Value));
  }
  // Takes the lock, reads the record again and makes the changes. With no questions to reset it
  // receives no assignments and reports that nothing changes.
  RunSet(Set);
}

void RunExport(const SETTINGS_COMMAND &Command) {
  krx::SETTINGS_STORE Store = ChosenStore(Command.Store);
  const std::vector<uint8_t> Stored = ReadRecord(Store, *Command.Calls).Data;
  // The page is not needed, only its check: a record the page cannot be read from ends the command
  // here, before a profile is made of it.
  ReadPage(Stored);
  const krx::PROFILE Profile = krx::ExportProfile(Stored, Command.All, Command.Board);
  const std::string Text =
      Command.Format == "text" ? krx::FormatProfileText(Profile) : krx::FormatProfileJson(Profile);
  if (Command.Output.empty() || Command.Output == "-") {
    std::cout << Text;
  } else {
    WriteToolFile(COMMAND, Command.Output, Text);
  }
}

// The whole profile is checked before the store is read for the write; every setting is made
// on the target's own page, and the store is written once, under its hold, or not at all.
void RunImport(const SETTINGS_COMMAND &Command) {
  // Exactly one argument is guaranteed by the option's required and expected(1), so front() has
  // something to return.
  const std::string &Path = Command.Arguments.front();
  std::string Text;
  if (Path == "-") {
    Text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  } else {
    const std::vector<uint8_t> Bytes = ReadToolFile(COMMAND, Path);
    Text.assign(Bytes.begin(), Bytes.end());
  }
  std::string Error;
  // Parsed before a store is chosen or locked, so a malformed profile is reported without touching
  // either.
  const std::optional<krx::PROFILE> Profile = krx::ParseProfile(Text, Error);
  if (!Profile) {
    FailCommand(COMMAND, Path + ": " + Error);
  }
  krx::SETTINGS_STORE Store = ChosenStore(Command.Store);
  RefuseReadOnlyFile(Store, Command.Force);
  // Held until the function returns, so the record read below is still the current one when the
  // result is written.
  std::optional<krx::SETTINGS_STORE_LOCK> Hold = krx::LockSettingsStore(Store, Error);
  if (!Hold) {
    FailCommand(COMMAND, Error);
  }
  const STORED_RECORD Read = ReadRecord(Store, *Command.Calls);
  ReadPage(Read.Data);
  krx::SETTINGS_EDIT Edit(Read.Variables, Read.Data);
  if (!Edit.OpenError().empty()) {
    FailCommand(COMMAND,
                "the driver's page does not open on the stored record: " + Edit.OpenError());
  }
  // Settings that are refused come back as reports, one by one. An empty result means the profile
  // as a whole could not be applied and ends the command.
  const std::optional<std::vector<krx::PROFILE_REPORT>> Reports =
      krx::ApplyProfile(Edit, Read.Data, *Profile, Error);
  if (!Reports) {
    FailCommand(COMMAND, Path + ": " + Error);
  }
  size_t Refused = 0;
  nlohmann::json List = nlohmann::json::array();
  for (const krx::PROFILE_REPORT &R : *Reports) {
    Refused += R.Outcome == krx::PROFILE_OUTCOME::Refused ? 1 : 0;
    const std::string Outcome = krx::ProfileOutcomeName(R.Outcome);
    List.push_back({{"setting", R.Setting}, {"outcome", Outcome}, {"reason", R.Reason}});
    if (!Command.Json) {
      std::cout << Outcome << ": " << R.Setting << (R.Reason.empty() ? "" : ": " + R.Reason)
                << "\n";
    }
  }
  std::string Closing;
  // A dry run comes first, so it does not reach the save. Next, one refusal stops the write unless
  // --partial is given: with 2 of 10 refused, the other 8 are then saved.
  if (Command.DryRun) {
    Closing = "dry run: the " + krx::DescribeStore(Store) + " is left as it was";
  } else if (Refused != 0 && !Command.Partial) {
    Closing = std::to_string(Refused) + " of " + std::to_string(Reports->size()) +
              " settings refused: nothing is written (--partial writes the others)";
  } else {
    std::optional<sim::VARIABLE_STORE> Written = Edit.Save(Error);
    if (!Written) {
      FailCommand(COMMAND, "the driver's save of KRX_SETUP failed (" + Error + "); the " +
                               krx::DescribeStore(Store) + " is left as it was");
    }
    krx::SETTINGS_RECORD Saved = krx::ReadSettingsRecord(*Written);
    // Skips the write when the record comes out the same. The same comparison picks the closing
    // message below, so the two have to be changed together.
    if (Saved.Status == EFI_SUCCESS && Saved.Data != Read.Data &&
        !krx::WriteSettingsVariables(Store, Read.Variables, *Written, Error, *Command.Calls)) {
      FailCommand(COMMAND, Error);
    }
    Closing = Saved.Status == EFI_SUCCESS && Saved.Data != Read.Data
                  ? "stored in the " + krx::DescribeStore(Store) +
                        "; it takes effect after the next start, which passes it to the platform"
                  : "nothing changes; the " + krx::DescribeStore(Store) + " is left as it was";
  }
  if (Command.Json) {
    std::cout << nlohmann::json{{"settings", List}, {"result", Closing}}.dump(2) << "\n";
  } else {
    std::cout << Closing << "\n";
  }
  // Follows the output, so the reports are printed first. The status is 1 for any refusal, also in
  // a dry run or when --partial has written the rest.
  if (Refused != 0) {
    throw CLI::RuntimeError(1);
  }
}

// Gives each subcommand a fresh SETTINGS_COMMAND and hands it back through Command. The options
// keep references into that object, so a callback must hold a copy of the pointer to keep it alive
// until parsing is done.
CLI::App *AddSub(CLI::App &Settings, const char *Name, const char *Help,
                 krx::STORE_FILE_CALLS &Calls, std::shared_ptr<SETTINGS_COMMAND> &Command) {
  Command = std::make_shared<SETTINGS_COMMAND>();
  Command->Calls = &Calls;
  auto *Sub = Settings.add_subcommand(Name, Help);
  Sub->add_option("--efivars", Command->Store.Efivars,
                  std::string("A Linux efivarfs folder; with no store option, ") + SYSTEM_EFIVARS +
                      " where efivarfs is mounted there, or the folder $" + EFIVARS_VARIABLE +
                      " names");
  Sub->add_option("--ovmf-vars", Command->Store.OvmfVars,
                  "An OVMF variable store file (a machine's copy of OVMF_VARS_4M.fd)");
  Sub->add_option("--nvram", Command->Store.Nvram, "The host simulator's variable file");
  Sub->add_flag("--json", Command->Json, "Print JSON");
  return Sub;
}

// Shared by set and reset. Import registers its own flags because its --force means less.
void AddWriteFlags(CLI::App &Sub, SETTINGS_COMMAND &Command) {
  Sub.add_flag("--force", Command.Force,
               "Also change hidden or grayed-out questions, and a store file marked read-only");
  Sub.add_flag("--dry-run", Command.DryRun, "Check and print the changes; write nothing");
}

}  // namespace

void AddSettingsCommand(CLI::App &App, krx::STORE_FILE_CALLS &Calls) {
  auto *Settings = App.add_subcommand(
      "settings", "Read and change KRX_SETUP in a variable store as the setup page allows");
  Settings->require_subcommand(1);
  // Reused: each AddSub call points it at a new object. The callbacks capture it by value, right
  // after their own AddSub, and so keep their own command; a capture by reference would dangle
  // once this function returns.
  std::shared_ptr<SETTINGS_COMMAND> Command;

  auto *List = AddSub(*Settings, "list", "Every question the page shows, with its stored value",
                      Calls, Command);
  List->add_flag("--all", Command->All, "Also list the hidden questions, marked [hidden]");
  List->callback([Command] { RunList(*Command); });

  auto *Get =
      AddSub(*Settings, "get", "Questions by prompt, field name or id (Q168)", Calls, Command);
  Get->add_option("NAME", Command->Arguments, "Prompt, field name or Q<id>")->required();
  Get->callback([Command] { RunGet(*Command); });

  auto *Set = AddSub(*Settings, "set",
                     "Change questions (exit 2, nothing written, when any change is refused)",
                     Calls, Command);
  Set->add_option("ASSIGNMENT", Command->Arguments, "NAME=VALUE")->required();
  AddWriteFlags(*Set, *Command);
  Set->callback([Command] { RunSet(*Command); });

  auto *Reset = AddSub(*Settings, "reset",
                       "Set questions back to the driver's defaults, as F9 does on the page: those "
                       "named, or every setting diff lists",
                       Calls, Command);
  // Not required, unlike for get: leaving the names out asks for a reset of every changed setting.
  Reset->add_option("NAME", Command->Arguments, "Prompt, field name or Q<id>");
  AddWriteFlags(*Reset, *Command);
  Reset->callback([Command] { RunReset(*Command); });

  // The chained form works because since C++17 the call before the arrow is evaluated before the
  // arguments, so the lambda captures the command AddSub has just made.
  AddSub(*Settings, "diff",
         "The stored settings that differ from the driver's defaults (exit status, as diff(1): "
         "0 none, 1 some, 2 trouble)",
         Calls, Command)
      ->callback([Command] { RunDiff(*Command); });

  auto *Export =
      AddSub(*Settings, "export", "A profile of the stored settings that differ from the defaults",
             Calls, Command);
  Export->add_flag("--all", Command->All, "Every setting the page shows and lets a user change");
  Export->add_option("-o,--output", Command->Output, "Write the profile to FILE (default stdout)");
  Export->add_option("--format", Command->Format, "json (default) or text")
      ->check(CLI::IsMember({"json", "text"}));
  Export->add_option("--board", Command->Board, "The board's name, recorded as the source");
  Export->callback([Command] { RunExport(*Command); });

  auto *Import = AddSub(*Settings, "import",
                        "Apply a profile on the store's page (exit 1 when any setting is refused)",
                        Calls, Command);
  // Arguments is a vector, which CLI11 would fill with any number of values; expected(1) holds it
  // to the one path RunImport reads.
  Import->add_option("PROFILE", Command->Arguments, "A profile file, JSON or text; - for stdin")
      ->required()
      ->expected(1);
  Import->add_flag("--partial", Command->Partial,
                   "Write the settings that apply when others do not");
  Import->add_flag("--dry-run", Command->DryRun, "Report, write nothing");
  Import->add_flag("--force", Command->Force, "Also write a store file marked read-only");
  Import->callback([Command] { RunImport(*Command); });
}
