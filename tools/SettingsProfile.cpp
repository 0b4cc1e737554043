/*
 * Writes the user's settings of a record out as a profile, in JSON or text, and brings a profile
 * onto an edit of another record. On the way out, ExportProfile picks the questions and the two
 * format functions render them. On the way in, ParseProfile chooses the format, and ApplyProfile
 * matches each setting to a question, sets them in repeated passes until nothing changes, and
 * reports on each. A malformed profile is an error before the edit is touched, while a setting the
 * page does not take is only reported. Saving the edit is left to the caller.
 */
#include "tools/SettingsProfile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>

#include "cpu/ProcessorClass.h"
#include "harness/DriverStart.h"
#include "harness/RecordDiff.h"
#include "settings/SetupData.h"
#include "settings/SetupDefaults.h"
#include "setup/HiddenQuestionList.h"
#include "sim/Text.h"
#include "tools/SettingsPage.h"

namespace krx {

namespace {

// The version follows the closing space directly. FormatProfileText writes the line this way, and
// ParseTextProfile takes all that stands behind this prefix as the version.
constexpr const char *TEXT_HEADER = "# krx settings profile, format ";
constexpr size_t MAX_TEXT_LINE = 1000;

// A profile's text may come with the carriage returns of another system's line ends.
std::string ProfileTrimmed(std::string_view Text) {
  return sim::Trimmed(Text, " \t\r");
}

KRX_SETUP_DATA RecordData(const std::vector<uint8_t> &Record) {
  // Data starts zeroed, so fields beyond the end of a shorter record read as 0; surplus bytes of a
  // longer one are dropped.
  KRX_SETUP_DATA Data{};
  std::memcpy(&Data, Record.data(), std::min(Record.size(), sizeof(Data)));
  return Data;
}

// The class's name as the board files give it, from the class the driver's classifier makes of
// each built-in board; the bits in hex where no board has the class.
std::string ClassName(UINT32 Bits) {
  for (const std::string &Name : sim::BuiltinBoardNames()) {
    const std::optional<sim::BOARD> Board = sim::FindBuiltinBoard(Name);
    if (!Board || Board->ExpectedClass.empty()) {
      continue;
    }
    // Each board gets a platform of its own with the driver bound to it before the classifier
    // runs, as ClassifyProcessor is told of no platform. The first board whose class matches gives
    // the name.
    sim::PLATFORM P(*Board);
    sim::BindDriver(P);
    UINT32 Capability = 0;
    if (ClassifyProcessor(&Capability) == Bits) {
      return Board->ExpectedClass;
    }
  }
  // The text has a fixed width: the bits 0x12 give "0x00000012", ten characters and the closing
  // null.
  char Hex[16];
  std::snprintf(Hex, sizeof(Hex), "0x%08X", Bits);
  return Hex;
}

// The settings a user can change on the page: shown, not grayed out, with a prompt.
bool IsUserSetting(const SETTING_QUESTION &Q) {
  // The prompt matters for the way back: FindQuestion matches by prompt and passes over questions
  // that have none.
  return Q.Visible && !Q.ReadOnly && !Q.Prompt.empty();
}

std::string SettingName(EFI_QUESTION_ID QuestionId, const std::string &Prompt) {
  return "Q" + std::to_string(QuestionId) + " \"" + Prompt + "\"";
}

std::string SettingLine(const PROFILE_SETTING &S) {
  // FormatProfileText writes its setting lines with this, and the SETTING pattern in
  // ParseTextProfile reads them, so the two must change together. A line looks like: Q168 "Tcl" =
  // "Auto".
  return SettingName(S.QuestionId, S.Prompt) + " = \"" + S.ValueText + "\"";
}

std::optional<PROFILE> ParseJsonProfile(const nlohmann::json &J, std::string &Error) {
  // The test for an object comes first, since value() throws on any other kind of JSON.
  if (!J.is_object() || J.value("format", "") != PROFILE_FORMAT_NAME) {
    Error = std::string("not a settings profile: no \"format\": \"") + PROFILE_FORMAT_NAME + "\"";
    return std::nullopt;
  }
  // The key is asked for before it is read: on a constant object, [] needs the key to exist. A
  // version given as text or as a negative number is refused as well.
  if (!J.contains("version") || !J["version"].is_number_unsigned() ||
      J["version"].get<unsigned>() != PROFILE_FORMAT_VERSION) {
    Error = "a profile of format version " + (J.contains("version") ? J["version"].dump() : "?") +
            "; this krx reads version " + std::to_string(PROFILE_FORMAT_VERSION);
    return std::nullopt;
  }
  PROFILE Profile;
  // The source is optional. Without it the profile still loads, and these fields keep their
  // initial values.
  if (J.contains("source") && J["source"].is_object()) {
    const nlohmann::json &S = J["source"];
    Profile.Source.ProcessorClass = S.value("processor_class", "");
    // The board may be null, which is what FormatProfileJson writes when no board is known. Its
    // type is therefore tested here, as value() would throw on a null.
    Profile.Source.Board = S.contains("board") && S["board"].is_string() ? S["board"] : "";
    Profile.Source.RecordSize = S.value("record_size", 0U);
    Profile.Source.Tool = S.value("tool", "");
  }
  if (!J.contains("settings") || !J["settings"].is_array()) {
    Error = "the profile has no \"settings\" list";
    return std::nullopt;
  }
  for (const nlohmann::json &E : J["settings"]) {
    // The whole shape is checked before anything is converted, because the conversions below throw
    // on a wrong type. The limit of 0xFFFF keeps the id within 16 bits, where 65536 would turn
    // into 0. Only the field may be missing.
    const bool Whole =
        E.is_object() && E.contains("question") && E["question"].is_number_unsigned() &&
        E["question"] <= 0xFFFF && E.contains("prompt") && E["prompt"].is_string() &&
        E.contains("value") && E["value"].is_number_unsigned() && E.contains("value_text") &&
        E["value_text"].is_string() && (!E.contains("field") || E["field"].is_string());
    if (!Whole) {
      Error = "setting " + E.dump() +
              " is not {question, prompt, field, value, value_text} with a question id, "
              "texts and an unsigned value";
      return std::nullopt;
    }
    Profile.Settings.push_back({E["question"].get<EFI_QUESTION_ID>(), E["prompt"],
                                E.value("field", ""), E["value"].get<UINT64>(), E["value_text"]});
  }
  return Profile;
}

std::optional<PROFILE> ParseTextProfile(const std::string &Text, std::string &Error) {
  // Whatever follows a # behind the value is skipped, so the field name and number that
  // FormatProfileText adds there are not read back. The pattern admits no quotation mark within a
  // prompt or value.
  static const std::regex SETTING(R"re(^Q([0-9]{1,5}) "([^"]*)" = "([^"]*)"\s*(#.*)?$)re");
  static const std::regex SOURCE(R"(^#\s*([a-z ]+):\s*(.*)$)");
  std::istringstream Lines(Text);
  std::string Line;
  PROFILE Profile;
  bool Header = false;
  unsigned Number = 0;
  while (std::getline(Lines, Line)) {
    // Blank lines are counted too, so the numbers in the messages fit the text as an editor shows
    // it.
    Number++;
    Line = ProfileTrimmed(Line);
    if (Line.empty()) {
      continue;
    }
    // The pattern match recurses per character: a line no page text comes near is refused first.
    if (Line.size() > MAX_TEXT_LINE) {
      Error = "line " + std::to_string(Number) + " is longer than " +
              std::to_string(MAX_TEXT_LINE) + " characters";
      return std::nullopt;
    }
    if (!Header) {
      if (Line.rfind(TEXT_HEADER, 0) != 0) {
        Error = std::string("neither a JSON profile nor a text profile (its first line is \"") +
                TEXT_HEADER + std::to_string(PROFILE_FORMAT_VERSION) + "\")";
        return std::nullopt;
      }
      const std::string Version = Line.substr(std::strlen(TEXT_HEADER));
      // The versions are compared as text, so a leading zero is enough for a refusal.
      if (Version != std::to_string(PROFILE_FORMAT_VERSION)) {
        Error = "a profile of format version " + Version + "; this krx reads version " +
                std::to_string(PROFILE_FORMAT_VERSION);
        return std::nullopt;
      }
      Header = true;
      continue;
    }
    std::smatch M;
    if (std::regex_match(Line, M, SETTING)) {
      // The pattern allows at most five digits, so the conversion cannot overflow, but 99999 still
      // gets this far and is caught by the limit of a 16-bit id.
      const unsigned long Id = std::stoul(M[1]);
      if (Id > 0xFFFF) {
        Error = "line " + std::to_string(Number) + ": no question has id " + M[1].str();
        return std::nullopt;
      }
      // A text profile leaves the field empty and gives no value. WantedValue then goes by the
      // option's text alone.
      Profile.Settings.push_back({static_cast<EFI_QUESTION_ID>(Id), M[2], "", std::nullopt, M[3]});
    } else if (std::regex_match(Line, M, SOURCE)) {
      const std::string Key = M[1];
      const std::string Value = M[2];
      if (Key == "processor class") {
        Profile.Source.ProcessorClass = Value;
      } else if (Key == "board") {
        Profile.Source.Board = Value;
      } else if (Key == "record size") {
        // A record size that is no number counts as 0 and does not make the profile fail.
        Profile.Source.RecordSize = static_cast<UINT32>(sim::ParseNumber(Value).value_or(0));
      } else if (Key == "tool") {
        Profile.Source.Tool = Value;
      }
    } else if (Line[0] != '#') {
      Error = "line " + std::to_string(Number) + " is not Q<id> \"PROMPT\" = \"VALUE\": " + Line;
      return std::nullopt;
    }
  }
  if (!Header) {
    Error = "the profile is empty";
    return std::nullopt;
  }
  return Profile;
}

// A profile setting matched to the target's page, with the value it asks for.
struct RESOLVED {
  size_t Index;                      // in the profile
  // Points into the page that ApplyProfile reads first, and holds only as long as that page does.
  const SETTING_QUESTION *Question;  // on the page of the stored record; nullptr: not on it
  // Once this is set, the setting is never given to the edit; the text becomes the reason of its
  // report.
  std::string Absent;                // why it is not on the page
  UINT64 Want = 0;
};

// The question of the page the setting names: its id with its prompt, or its prompt alone
// where the id names another question. Of several rows under one prompt (a control and the
// value it unlocks) the one whose id the profile gives.
const SETTING_QUESTION *FindQuestion(const SETTINGS_PAGE &Page, const PROFILE_SETTING &S) {
  const SETTING_QUESTION *ByPrompt = nullptr;
  for (const SETTING_QUESTION &Q : Page.Questions) {
    if (Q.Prompt.empty() || sim::Lowered(Q.Prompt) != sim::Lowered(ProfileTrimmed(S.Prompt))) {
      continue;
    }
    if (Q.QuestionId == S.QuestionId) {
      return &Q;
    }
    // Only the first row with the prompt is remembered. If Q10 and Q11 share it, a profile naming
    // Q11 gets Q11, while one naming Q99 gets Q10.
    ByPrompt = ByPrompt == nullptr ? &Q : ByPrompt;
  }
  return ByPrompt;
}

// The option of a one-of whose text is Text (without regard to case or surrounding spaces).
const SETTING_OPTION *OptionNamed(const SETTING_QUESTION &Q, const std::string &Text) {
  for (const SETTING_OPTION &O : Q.Options) {
    if (sim::Lowered(ProfileTrimmed(O.Text)) == sim::Lowered(ProfileTrimmed(Text))) {
      return &O;
    }
  }
  return nullptr;
}

// The value the setting asks of Q, checked against what the question is: a one-of's option by
// text (and by value, where the profile gives it, the same option), a numeric's number, a
// checkbox's state. nullopt with Error set when the profile is malformed for it.
std::optional<UINT64> WantedValue(const SETTING_QUESTION &Q, const PROFILE_SETTING &S,
                                  std::string &Error) {
  const std::string Name = SettingLine(S);
  if (Q.Kind == "one-of") {
    // This is stricter than ParseSettingValue: neither a bare option value nor the beginning of a
    // text names an option here.
    const SETTING_OPTION *ByText = OptionNamed(Q, S.ValueText);
    if (ByText == nullptr) {
      Error = Name + ": no option of the question has the text \"" + S.ValueText + "\"";
      return std::nullopt;
    }
    // If the text "Auto" belongs to option 255 and the profile gives the value 0, the setting
    // contradicts itself and the import stops. Without a value there is nothing to compare.
    if (S.Value && *S.Value != ByText->Value) {
      Error = Name + ": conflicting values: the text names option " +
              std::to_string(ByText->Value) + ", the value is " + std::to_string(*S.Value);
      return std::nullopt;
    }
    return ByText->Value;
  }
  std::optional<UINT64> Number;
  if (Q.Kind == "checkbox") {
    std::string Unused;
    // This gives a checkbox the same words as a typed value, "[x]" or "enabled" for instance. The
    // reason it returns is dropped, as the message below also names the setting.
    Number = ParseSettingValue(Q, S.ValueText, Unused);
  } else {
    // The range is not checked here. A number outside it does not make the profile malformed; the
    // page refuses it later, and RefusalOf reports it as out of range.
    Number = sim::ParseNumber(ProfileTrimmed(S.ValueText));
  }
  if (!Number) {
    Error = Name + ": \"" + S.ValueText + "\" is no value of a " + Q.Kind;
    return std::nullopt;
  }
  if (S.Value && *S.Value != *Number) {
    Error = Name + ": conflicting values: the text is " + std::to_string(*Number) + ", the value " +
            std::to_string(*S.Value);
    return std::nullopt;
  }
  return Number;
}

const SETTING_QUESTION *QuestionById(const SETTINGS_PAGE &Page, EFI_QUESTION_ID Id) {
  for (const SETTING_QUESTION &Q : Page.Questions) {
    if (Q.QuestionId == Id) {
      return &Q;
    }
  }
  return nullptr;
}

std::string ConditionsOf(const SETTING_QUESTION &Q) {
  std::string Text;
  for (const std::string &C : Q.Conditions) {
    Text += (Text.empty() ? "" : "; ") + C;
  }
  // A question is invisible either through a condition or because its form is not reached. With no
  // condition to name, the second remains.
  return Text.empty() ? "no shown link leads to its form" : Text;
}

void PutValue(std::vector<uint8_t> &Record, const SETTING_QUESTION &Q, UINT64 Value) {
  // The low byte goes first: 0x0102 with width 2 is stored as 02, 01. The settings written this
  // way have passed LayoutRefusal, so their bytes lie within the record's own RecordSize.
  for (UINT8 I = 0; I < Q.Width; I++) {
    Record[Q.VarOffset + I] = static_cast<uint8_t>(Value >> (8 * I));
  }
}

// The record with every visibility byte showing its item and the core count at its largest:
// the page as no processor class or count limits it.
std::vector<uint8_t> WithEveryItemAvailable(std::vector<uint8_t> Record) {
  for (const krxpage::KRX_HIDDEN_QUESTION &Hidden : krxpage::HIDDEN_QUESTIONS) {
    // The changed record is a copy that serves for reading a page and is not stored. The core
    // count gets 255 because its byte is a count, where 1 would mean the smallest choice.
    Record[Hidden.VarOffset] = Hidden.Id == krxpage::KRX_GLIDEMARK_CORE_COUNT_QUESTION ? 0xFF : 1;
  }
  return Record;
}

// Why the page did not take the setting, from the page as the import left it, the page with
// every setting of the profile in place, and that page as no class limits it: a question
// only the processor's class or counts hide is one this machine's page lacks.
std::string RefusalOf(const SETTING_QUESTION &Q, const SETTINGS_PAGE &WithProfile,
                      const SETTINGS_PAGE &Available, UINT64 Want, const std::string &LastRefusal) {
  // The tests run from the outside in, and each later reason assumes that the earlier ones do not
  // hold: a hidden question is not called out of range, for example.
  if (!Q.Visible) {
    const SETTING_QUESTION *Forced = QuestionById(WithProfile, Q.QuestionId);
    const SETTING_QUESTION *Open = QuestionById(Available, Q.QuestionId);
    // The question is still hidden with the whole profile in place but appears once class and
    // counts set no limit, so these are what hides it. The conditions named are those of the page
    // with the profile, as the profile's own settings have already had their effect there.
    if (Forced != nullptr && !Forced->Visible && Open != nullptr && Open->Visible) {
      return "no such question on this processor class (" + ConditionsOf(*Forced) + ")";
    }
    return "hidden (" + ConditionsOf(Q) + ")";
  }
  if (Q.ReadOnly) {
    return "grayed out (" + ConditionsOf(Q) + ")";
  }
  std::string Why;
  // The parser serves as a check only: its value is dropped and its reason kept. For a range of 0
  // to 10 and a wanted 12 the result reads "out of range: not a number from 0 to 10".
  if (!ParseSettingValue(Q, std::to_string(Want), Why)) {
    return (Q.Kind == "numeric" ? "out of range: " : "a value the page does not offer: ") + Why;
  }
  if (!LastRefusal.empty()) {
    return "the page refuses it: " + LastRefusal;
  }
  // Reached when the value is on offer and no refusal is on record, yet the question ends with
  // another value.
  return "the page set it to \"" + Q.ValueText + "\" after the other settings";
}

}  // namespace

PROFILE ExportProfile(const std::vector<uint8_t> &Record, bool All, const std::string &Board) {
  const KRX_SETUP_DATA Data = RecordData(Record);
  // The defaults are loaded over a copy of the record, so a field that LoadSetupDefaults leaves
  // alone compares equal and does not count as changed.
  KRX_SETUP_DATA Defaults = Data;
  LoadSetupDefaults(&Defaults);
  const auto *Bytes = reinterpret_cast<const uint8_t *>(&Defaults);
  const std::vector<RECORD_DIFFERENCE> Changed =
      DiffRecordImages(std::vector<uint8_t>(Bytes, Bytes + sizeof(Defaults)), Record);
  std::set<std::string> ChangedFields;
  for (const RECORD_DIFFERENCE &D : Changed) {
    ChangedFields.insert(D.Field);
  }
  PROFILE Profile;
  // KRX_VERSION has to be a string literal, since it is joined to the text beside it at compile
  // time.
  Profile.Source = {ClassName(Data.ProcessorClass), Board, Data.RecordSize, "krx " KRX_VERSION};
  std::set<std::string> Written;
  for (const SETTING_QUESTION &Q : ReadSettingsPage(Record).Questions) {
    // The insertion stands last so that a field is marked only when one of its questions is really
    // exported. Placed first, a hidden question would use up the field, and a visible one for the
    // same field would be lost.
    if (IsUserSetting(Q) && (All || ChangedFields.count(Q.Field) != 0) &&
        Written.insert(Q.Field).second) {
      Profile.Settings.push_back({Q.QuestionId, Q.Prompt, Q.Field, Q.Value, Q.ValueText});
    }
  }
  return Profile;
}

std::string FormatProfileJson(const PROFILE &Profile) {
  // The ordered kind of JSON keeps the keys in the order written here; the plain one would sort
  // them by name.
  nlohmann::ordered_json Settings = nlohmann::ordered_json::array();
  for (const PROFILE_SETTING &S : Profile.Settings) {
    Settings.push_back({{"question", S.QuestionId},
                        {"prompt", S.Prompt},
                        {"field", S.Field},
                        {"value", S.Value.value_or(0)},
                        {"value_text", S.ValueText}});
  }
  const nlohmann::ordered_json Source = {
      {"processor_class", Profile.Source.ProcessorClass},
      {"board", Profile.Source.Board.empty() ? nlohmann::ordered_json()
                                             : nlohmann::ordered_json(Profile.Source.Board)},
      {"record_size", Profile.Source.RecordSize},
      {"tool", Profile.Source.Tool}};
  return nlohmann::ordered_json{{"format", PROFILE_FORMAT_NAME},
                                {"version", PROFILE_FORMAT_VERSION},
                                {"source", Source},
                                {"settings", Settings}}
             .dump(2) +
         "\n";
}

std::string FormatProfileText(const PROFILE &Profile) {
  std::string Text = TEXT_HEADER + std::to_string(PROFILE_FORMAT_VERSION) + "\n";
  // The words in front of the colons are the keys ParseTextProfile looks for, in lower case and
  // spaces only, as its SOURCE pattern demands.
  Text += "# processor class: " + Profile.Source.ProcessorClass + "\n";
  if (!Profile.Source.Board.empty()) {
    Text += "# board: " + Profile.Source.Board + "\n";
  }
  Text += "# record size: " + std::to_string(Profile.Source.RecordSize) + "\n";
  Text += "# tool: " + Profile.Source.Tool + "\n";
  for (const PROFILE_SETTING &S : Profile.Settings) {
    // A whole line reads: Q168 "Tcl" = "Auto"  # MemTimingTclDdr4 255. The part behind the # is
    // for people.
    Text += SettingLine(S) + "  # " + S.Field + " " + std::to_string(S.Value.value_or(0)) + "\n";
  }
  return Text;
}

std::optional<PROFILE> ParseProfile(const std::string &Text, std::string &Error) {
  // The first character that is not blank decides the format. An empty text goes to the text
  // reader, which reports it as empty.
  const size_t First = Text.find_first_not_of(" \t\r\n");
  if (First != std::string::npos && Text[First] == '{') {
    // The last argument turns exceptions off, so broken JSON comes back as a discarded value and
    // becomes an ordinary error.
    nlohmann::json J = nlohmann::json::parse(Text, nullptr, false);
    if (J.is_discarded()) {
      Error = "the profile starts as JSON but is not JSON";
      return std::nullopt;
    }
    return ParseJsonProfile(J, Error);
  }
  return ParseTextProfile(Text, Error);
}

std::string LayoutRefusal(const SETTING_QUESTION &Question, const std::vector<uint8_t> &Record) {
  const UINT32 RecordSize = RecordData(Record).RecordSize;
  // The measure is the RecordSize stored in the record, not the length of the vector. A setting at
  // offset 1000 with width 4 needs a RecordSize of at least 1004; an empty result means that it
  // may be changed.
  if (Question.VarOffset + Question.Width <= RecordSize) {
    return {};
  }
  return "the stored record is of an older layout (RecordSize " + std::to_string(RecordSize) +
         ") without this setting, which the next start sets afresh as it brings the record up "
         "to date: change it after that start";
}

const char *ProfileOutcomeName(PROFILE_OUTCOME Outcome) {
  switch (Outcome) {
    case PROFILE_OUTCOME::Applied:
      return "applied";
    case PROFILE_OUTCOME::AlreadySo:
      return "already so";
    case PROFILE_OUTCOME::Refused:
      // Refused leaves the switch for the last return, which also answers for a value outside the
      // enum.
      break;
  }
  return "refused";
}

std::optional<std::vector<PROFILE_REPORT>> ApplyProfile(SETTINGS_EDIT &Edit,
                                                        const std::vector<uint8_t> &Stored,
                                                        const PROFILE &Profile,
                                                        std::string &Error) {
  // The resolved settings keep pointers into this page, so it has to live until the reports are
  // made.
  const SETTINGS_PAGE StoredPage = ReadSettingsPage(Stored);
  std::vector<RESOLVED> Settings;
  std::map<std::string, size_t> ByField;
  for (size_t I = 0; I < Profile.Settings.size(); I++) {
    const PROFILE_SETTING &S = Profile.Settings[I];
    RESOLVED R{I, FindQuestion(StoredPage, S), "", 0};
    if (R.Question == nullptr) {
      // A prompt that belongs to a run-time question is known even when the page lacks the
      // question, and only leads to a refusal in the report. A prompt unknown to both lists makes
      // the whole import fail.
      const RUN_TIME_QUESTION *RunTime = FindRunTimeQuestion(StoredPage, S.Prompt);
      if (RunTime == nullptr) {
        Error = SettingLine(S) + ": the page has no question with this prompt";
        return std::nullopt;
      }
      R.Absent =
          "no such question on this machine: the driver builds it when the page opens, "
          "only where the processor's counts give it choices";
      Settings.push_back(R);
      continue;
    }
    // The options of a list the driver builds come from this machine's counts.
    if (FindRunTimeQuestion(StoredPage, R.Question->Field) != nullptr &&
        OptionNamed(*R.Question, S.ValueText) == nullptr) {
      R.Absent = "a value the page does not offer: this machine's counts give no option \"" +
                 S.ValueText + "\"";
      Settings.push_back(R);
      continue;
    }
    const std::optional<UINT64> Want = WantedValue(*R.Question, S, Error);
    if (!Want) {
      return std::nullopt;
    }
    R.Want = *Want;
    // The number stored is the position this setting takes once it is pushed below. If the field
    // is there already, emplace leaves the earlier entry alone, and that entry shows which setting
    // this one repeats or contradicts.
    const auto [Earlier, First] = ByField.emplace(R.Question->Field, Settings.size());
    if (!First) {
      const RESOLVED &Other = Settings[Earlier->second];
      Error = SettingLine(S) + " and " + SettingLine(Profile.Settings[Other.Index]) +
              (Other.Want == R.Want ? ": the same setting twice" : ": conflicting values") + " (" +
              R.Question->Field + ")";
      return std::nullopt;
    }
    R.Absent = LayoutRefusal(*R.Question, Stored);
    Settings.push_back(R);
  }

  // Page order, so that the outcome does not follow the profile's order.
  std::vector<const RESOLVED *> Pending;
  // The pointers are taken only now that the list is complete, since a growing vector moves its
  // elements.
  for (const RESOLVED &R : Settings) {
    if (R.Absent.empty()) {
      Pending.push_back(&R);
    }
  }
  // All these questions lie in the one list of StoredPage, so comparing their addresses gives
  // their order on the page.
  std::sort(Pending.begin(), Pending.end(),
            [](const RESOLVED *A, const RESOLVED *B) { return A->Question < B->Question; });
  std::map<size_t, std::string> LastRefusal;
  // A callback that undoes another setting could otherwise make the passes go on for ever.
  for (size_t Pass = 0; Pass <= Pending.size(); Pass++) {
    bool Changed = false;
    for (const RESOLVED *R : Pending) {
      // The page is read again for each setting, because the one just made may have shown, hidden
      // or changed others.
      const SETTINGS_PAGE Page = ReadSettingsPage(Edit.Record());
      const SETTING_QUESTION *Q = QuestionById(Page, R->Question->QuestionId);
      // A hidden or grayed-out question is only passed over for now; a later pass tries it again.
      if (Q == nullptr || Q->Value == R->Want || !Q->Visible || Q->ReadOnly) {
        continue;
      }
      std::string Why;
      if (Edit.Set(Q->QuestionId, R->Want, Why)) {
        Changed = true;
        // A refusal from an earlier pass no longer holds once the page has taken the value, and
        // must not turn up in the report.
        LastRefusal.erase(R->Index);
      } else {
        // A refusal does not count as a change, so a pass that brings nothing but refusals ends
        // the loop.
        LastRefusal[R->Index] = Why;
      }
    }
    if (!Changed) {
      break;
    }
  }

  const SETTINGS_PAGE Final = ReadSettingsPage(Edit.Record());
  // The values are forced into a copy that shows how the page would look if it had taken the whole
  // profile. The edit itself is left as the passes made it.
  std::vector<uint8_t> WithProfile = Edit.Record();
  for (const RESOLVED *R : Pending) {
    PutValue(WithProfile, *R->Question, R->Want);
  }
  const SETTINGS_PAGE ForcedPage = ReadSettingsPage(WithProfile);
  const SETTINGS_PAGE Available = ReadSettingsPage(WithEveryItemAvailable(WithProfile));
  std::vector<PROFILE_REPORT> Reports;
  for (const RESOLVED &R : Settings) {
    const PROFILE_SETTING &S = Profile.Settings[R.Index];
    PROFILE_REPORT Report{SettingLine(S), PROFILE_OUTCOME::Refused, R.Absent};
    // Absent is tested first because Question may be null for a setting that has such a reason.
    // These settings keep the refusal that the report starts with.
    const SETTING_QUESTION *Q =
        R.Absent.empty() ? QuestionById(Final, R.Question->QuestionId) : nullptr;
    if (Q != nullptr) {
      const SETTING_QUESTION *Forced = QuestionById(ForcedPage, Q->QuestionId);
      // A question that is hidden now still counts when the whole profile would show it. One that
      // is hidden either way is refused even if its value happens to match.
      const bool OnPage = Q->Visible || (Forced != nullptr && Forced->Visible);
      if (OnPage && Q->Value == R.Want) {
        // The comparison is with the stored value, before any change, so a value that only came
        // about through another setting's callback is reported as applied.
        Report.Outcome =
            R.Question->Value == R.Want ? PROFILE_OUTCOME::AlreadySo : PROFILE_OUTCOME::Applied;
      } else {
        const auto Last = LastRefusal.find(R.Index);
        Report.Reason = RefusalOf(*Q, ForcedPage, Available, R.Want,
                                  Last == LastRefusal.end() ? "" : Last->second);
      }
    }
    // Settings holds one entry for each setting of the profile, in the profile's order, and the
    // reports follow it rather than the order of the page.
    Reports.push_back(std::move(Report));
  }
  return Reports;
}

}  // namespace krx
