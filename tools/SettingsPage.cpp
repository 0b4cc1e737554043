/*
 * Turns a stored record into a flat list of questions with their present values, and turns a
 * user's words into a question and a value for it. ReadSettingsPage decodes the opened page's
 * packages, lets the page view judge the items against the record and joins each item with its
 * opcode. The lookup and parsing functions then work on that result alone, without opening the
 * page again. The question pointers they return lead into the SETTINGS_PAGE, which must outlive
 * them and keep its lists unchanged.
 */
#include "tools/SettingsPage.h"

#include <algorithm>

#include "setup/CoreCountOptions.h"
#include "setup/FormSetIds.h"
#include "sim/Text.h"
#include "tools/OpenedPage.h"

namespace krx {

namespace {

std::vector<SETTING_OPTION> OptionsOf(const hostifr::IFR_DECODE &Forms,
                                      const hostifr::STRING_DECODE &Strings, size_t Index) {
  std::vector<SETTING_OPTION> Options;
  // Takes the unbroken run of opcodes behind the question that have it as their parent; the first
  // one with another parent ends the list. Options that were not decoded are left out.
  for (size_t J = Index + 1; J < Forms.Opcodes.size() && Forms.Opcodes[J].Parent == Index; J++) {
    const hostifr::IFR_OPCODE &Option = Forms.Opcodes[J];
    if (Option.OpCode == EFI_IFR_ONE_OF_OPTION_OP && Option.Decoded) {
      Options.push_back({Option.Value, Strings.Text(Option.Text)});
    }
  }
  return Options;
}

// The page's own checkbox words, and the usual ones for scripts.
constexpr struct {
  const char *Text;
  UINT64 Value;
} CHECKBOX_WORDS[] = {
    {"0", 0},    {"1", 1},        {"off", 0},     {"on", 1},  {"false", 0},
    {"true", 1}, {"disabled", 0}, {"enabled", 1}, {"[ ]", 0}, {"[x]", 1},
};

// Wanted must come trimmed and in lower case, as both callers pass it: the id is compared with a
// small "q" ("q168"), and only Prompt and Field are lowered here.
bool NameMatches(const std::string &Wanted, EFI_QUESTION_ID Id, const std::string &Prompt,
                 const std::string &Field) {
  return Wanted == "q" + std::to_string(Id) || sim::Lowered(Prompt) == Wanted ||
         sim::Lowered(Field) == Wanted;
}

RUN_TIME_QUESTION RunTimeQuestion(const CORE_COUNT_QUESTION &Question,
                                  const hostifr::STRING_DECODE &Strings) {
  // SetupFieldName works on an opcode, so one is made up with just the storage of the question.
  // The field is thereby named in the same way as for the questions of the form package.
  hostifr::IFR_OPCODE Op;
  Op.IsQuestion = true;
  Op.VarStoreId = KRX_SETUP_VARSTORE_ID;
  Op.VarOffset = Question.VarOffset;
  return {Question.QuestionId, Strings.Text(Question.Prompt), SetupFieldName(Op)};
}

}  // namespace

// More options than this are listed one a line.
constexpr size_t OPTIONS_ON_ONE_LINE = 8;

std::string OfferedValues(const SETTING_QUESTION &Question) {
  const bool OneALine = Question.Options.size() > OPTIONS_ON_ONE_LINE;
  // Both openings hold a colon ahead of the first option text. ParseSettingValue looks for that
  // first colon to place its suggestion, so neither opening can lose it.
  std::string List = OneALine ? std::to_string(Question.Options.size()) + " options:" : "options: ";
  for (size_t I = 0; I < Question.Options.size(); I++) {
    const SETTING_OPTION &Option = Question.Options[I];
    const char *Separator = OneALine ? "\n  " : I == 0 ? "" : ", ";
    List += Separator + ("\"" + Option.Text + "\" (") + std::to_string(Option.Value) + ")";
  }
  return List;
}

SETTINGS_PAGE ReadSettingsPage(std::span<const UINT8> Record) {
  SETTINGS_PAGE Page;
  PAGE_PACKAGES Packages;
  std::string Error;
  // Without packages there is nothing to decode: the page comes back with the error and no
  // questions. Errors found later, in the decoding or the view, are only noted, and the questions
  // that could be read are still listed.
  if (!OpenedPagePackages(Record, Packages, Error)) {
    Page.Errors.push_back(Error);
    return Page;
  }
  hostifr::IFR_DECODE Forms = hostifr::DecodeFormPackage(Packages.Forms);
  hostifr::STRING_DECODE Strings = hostifr::DecodeStringPackage(Packages.Strings);
  hostifr::PAGE_OPTIONS Options;
  // Hidden items stay in the view so that a caller can tell a hidden question from an unknown one;
  // Visible below keeps them apart.
  Options.IncludeHidden = true;
  Options.StorageName = SetupFieldName;
  hostifr::PAGE_VIEW View = hostifr::BuildPageView(Forms, Strings, Record, Options);

  Page.RunTime = {RunTimeQuestion(CCD_CONTROL_QUESTION, Strings),
                  RunTimeQuestion(CORE_CONTROL_QUESTION, Strings)};
  for (const hostifr::IFR_DIAGNOSTIC &E : Forms.Errors) {
    Page.Errors.push_back("form package: " + E.Message);
  }
  for (const hostifr::IFR_DIAGNOSTIC &E : Strings.Errors) {
    Page.Errors.push_back("string package: " + E.Message);
  }
  for (const hostifr::IFR_DIAGNOSTIC &E : View.Errors) {
    Page.Errors.push_back(E.Message);
  }
  for (const hostifr::PAGE_FORM &Form : View.Forms) {
    for (const hostifr::PAGE_ITEM &Item : Form.Items) {
      const hostifr::IFR_OPCODE &Op = Forms.Opcodes[Item.OpcodeIndex];
      std::string Field = SetupFieldName(Op);
      // An item without a value or without a field in the record is no setting. Leaving it out
      // here means that each listed question has a value and a named place in the record.
      if (!Item.Value || Field.empty()) {
        continue;
      }
      SETTING_QUESTION Q;
      Q.FormId = Form.FormId;
      Q.FormTitle = Form.Title;
      Q.QuestionId = Item.QuestionId;
      Q.Prompt = Item.Prompt;
      Q.Kind = Item.Kind;
      Q.Field = Field;
      Q.VarOffset = Op.VarOffset;
      Q.Width = hostifr::QuestionWidth(Op);
      // Both halves are needed: a question that no condition hides is still out of the user's
      // reach on a form that cannot be reached.
      Q.Visible = Form.Reachable && Item.State != hostifr::ITEM_STATE::Hidden;
      Q.ReadOnly = Item.ReadOnly;
      Q.Conditions = Item.Conditions;
      Q.Value = *Item.Value;
      Q.ValueText = Item.ValueText;
      if (Op.OpCode == EFI_IFR_ONE_OF_OP) {
        Q.Options = OptionsOf(Forms, Strings, Item.OpcodeIndex);
      }
      // The limits are copied for every kind, but ParseSettingValue consults them for a numeric
      // only.
      Q.Minimum = Op.Minimum;
      Q.Maximum = Op.Maximum;
      Page.Questions.push_back(std::move(Q));
    }
  }
  return Page;
}

std::vector<const SETTING_QUESTION *> FindSettingQuestions(const SETTINGS_PAGE &Page,
                                                           const std::string &Name) {
  std::string Wanted = sim::Lowered(sim::Trimmed(Name));
  std::vector<const SETTING_QUESTION *> Found;
  if (Wanted.empty()) {
    return Found;
  }
  for (const SETTING_QUESTION &Q : Page.Questions) {
    if (NameMatches(Wanted, Q.QuestionId, Q.Prompt, Q.Field)) {
      Found.push_back(&Q);
    }
  }
  // With one visible and one hidden match, only the visible one is returned. When all are hidden
  // they all stay, so that the caller can say why the setting is not available.
  if (std::any_of(Found.begin(), Found.end(), [](const auto *Q) { return Q->Visible; })) {
    std::erase_if(Found, [](const auto *Q) { return !Q->Visible; });
  }
  return Found;
}

bool IsOneSetting(const std::vector<const SETTING_QUESTION *> &Questions) {
  // The test for an empty list comes first because front() needs an element. Rows without a prompt
  // never count as one setting, even when they share a form.
  return !Questions.empty() && !Questions.front()->Prompt.empty() &&
         std::all_of(Questions.begin(), Questions.end(), [&](const SETTING_QUESTION *Q) {
           return Q->FormId == Questions.front()->FormId &&
                  sim::Lowered(Q->Prompt) == sim::Lowered(Questions.front()->Prompt);
         });
}

const RUN_TIME_QUESTION *FindRunTimeQuestion(const SETTINGS_PAGE &Page, const std::string &Name) {
  std::string Wanted = sim::Lowered(sim::Trimmed(Name));
  if (Wanted.empty()) {
    return nullptr;
  }
  for (const RUN_TIME_QUESTION &Q : Page.RunTime) {
    if (NameMatches(Wanted, Q.QuestionId, Q.Prompt, Q.Field)) {
      return &Q;
    }
  }
  return nullptr;
}

std::optional<UINT64> ParseSettingValue(const SETTING_QUESTION &Question, const std::string &Value,
                                        std::string &Error) {
  std::string Wanted = sim::Lowered(sim::Trimmed(Value));
  std::optional<UINT64> Number = sim::ParseNumber(Wanted);
  // The typed word itself is looked up, not the parsed number, so "1" is taken while "2" and "01"
  // are refused.
  if (Question.Kind == "checkbox") {
    for (const auto &Word : CHECKBOX_WORDS) {
      if (Wanted == Word.Text) {
        return Word.Value;
      }
    }
    Error = "a checkbox takes on or off (1 or 0)";
    return std::nullopt;
  }
  if (Question.Kind == "numeric") {
    // Both limits belong to the range: from 0 to 10, the numbers 0 and 10 are taken and 11 is
    // refused.
    if (!Number || *Number < Question.Minimum || *Number > Question.Maximum) {
      Error = "not a number from " + std::to_string(Question.Minimum) + " to " +
              std::to_string(Question.Maximum);
      return std::nullopt;
    }
    return Number;
  }
  // Texts are tried before values. If one option has the text "2" and the value 5, typing "2"
  // gives 5, even where another option has the value 2.
  for (const SETTING_OPTION &Option : Question.Options) {
    if (sim::Lowered(sim::Trimmed(Option.Text)) == Wanted) {
      return Option.Value;
    }
  }
  for (const SETTING_OPTION &Option : Question.Options) {
    if (Number && Option.Value == *Number) {
      return Option.Value;
    }
  }
  // A word that begins one option's text alone ("14h" of "14h Clk") names that option.
  const SETTING_OPTION *Begun = nullptr;
  size_t Beginning = 0;
  for (const SETTING_OPTION &Option : Question.Options) {
    // A number is not tried as a beginning, since "1" would otherwise pick "14h Clk" by its first
    // digit. An empty word would begin every text and is left out as well.
    if (!Number && !Wanted.empty() && sim::Lowered(sim::Trimmed(Option.Text)).starts_with(Wanted)) {
      Begun = &Option;
      Beginning++;
    }
  }
  // A beginning shared by two or more options names none of them and ends in the error below.
  if (Beginning == 1) {
    return Begun->Value;
  }
  std::string Offered = OfferedValues(Question);
  std::vector<std::string> Texts;
  for (const SETTING_OPTION &Option : Question.Options) {
    Texts.push_back(sim::Trimmed(Option.Text));
  }
  std::vector<std::string> Nearest =
      Number ? std::vector<std::string>{} : sim::NearestNames(Wanted, Texts);
  if (!Nearest.empty()) {
    // The suggestion goes in front of the colon, which gives: not one of its options (did you mean
    // "Auto"?): "Auto" (255), and so on.
    Offered.insert(
        Offered.find(':'),
        " (did you mean \"" + sim::JoinFirst(Nearest, Nearest.size(), "\" or \"") + "\"?)");
  }
  Error = "not one of its " + Offered;
  return std::nullopt;
}

// The id is written as Q168, a form that FindSettingQuestions takes back as a name.
std::string DescribeQuestion(const SETTING_QUESTION &Question) {
  return Question.Kind + " Q" + std::to_string(Question.QuestionId) + " \"" + Question.Prompt +
         "\" (" + Question.Field + ", form " + std::to_string(Question.FormId) + ")";
}

}  // namespace krx
