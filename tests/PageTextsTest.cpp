// The prompt and help the browser shows for each question and page link, read from the carried
// form and string packages and held against tests/data/PageTexts.tsv. That file is written
// from the page's tables by hand, not from the catalogue the packages are encoded from, so a
// changed letter in a prompt or a help text, or a question pointing at the wrong string,
// shows here.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pagereaders/IfrDecode.h"
#include "pagereaders/StringDecode.h"
#include "setup/Packages.h"

namespace {

// One line of the expectation file.
struct PAGE_TEXT {
  int Line = 0;
  EFI_QUESTION_ID Question = 0;
  EFI_STRING_ID PromptId = 0;
  std::string Prompt;
  EFI_STRING_ID HelpId = 0;
  std::string Help;
};

std::span<const UINT8> Carried(const UINT8 *Package) {
  return {Package + KRX_PACKAGE_PREFIX_SIZE,
          PackageLengthPrefix(Package) - KRX_PACKAGE_PREFIX_SIZE};
}

// A text field is written in double quotes, so that leading and trailing blanks show.
bool Unquote(const std::string &Field, std::string &Text) {
  if (Field.size() < 2 || Field.front() != '"' || Field.back() != '"') {
    return false;
  }
  Text = Field.substr(1, Field.size() - 2);
  return true;
}

bool ParseNumber(const std::string &Field, UINT16 &Value) {
  if (Field.empty() || Field.find_first_not_of("0123456789") != std::string::npos ||
      Field.size() > 5 || std::stoul(Field) > 0xFFFF) {
    return false;
  }
  Value = static_cast<UINT16>(std::stoul(Field));
  return true;
}

// The rows of the file by question id; a malformed or repeated line fails the test.
std::map<EFI_QUESTION_ID, PAGE_TEXT> ReadPageTexts() {
  std::map<EFI_QUESTION_ID, PAGE_TEXT> Rows;
  const std::string Path = std::string(KRX_SOURCE_DIR) + "/tests/data/PageTexts.tsv";
  std::ifstream File(Path);
  EXPECT_TRUE(File.good()) << Path;
  std::string Text;
  for (int Line = 1; std::getline(File, Text); Line++) {
    if (Text.empty() || Text[0] == '#') {
      continue;
    }
    std::vector<std::string> Fields;
    std::stringstream Split(Text);
    for (std::string Field; std::getline(Split, Field, '\t');) {
      Fields.push_back(Field);
    }
    PAGE_TEXT Row;
    Row.Line = Line;
    const bool Ok = Fields.size() == 5 && ParseNumber(Fields[0], Row.Question) &&
                    ParseNumber(Fields[1], Row.PromptId) && Unquote(Fields[2], Row.Prompt) &&
                    ParseNumber(Fields[3], Row.HelpId) && Unquote(Fields[4], Row.Help);
    if (!Ok) {
      ADD_FAILURE() << Path << ":" << Line << ": not question, prompt id, \"prompt\", help id, "
                    << "\"help\"";
      continue;
    }
    if (!Rows.emplace(Row.Question, Row).second) {
      ADD_FAILURE() << Path << ":" << Line << ": question " << Row.Question << " again";
    }
  }
  return Rows;
}

TEST(PageTexts, EveryQuestionShowsTheExpectedPromptAndHelp) {
  const hostifr::IFR_DECODE Forms = hostifr::DecodeFormPackage(Carried(KRX_FORM_PACKAGE));
  const hostifr::STRING_DECODE Strings = hostifr::DecodeStringPackage(Carried(KRX_STRING_PACKAGE));
  ASSERT_TRUE(Forms.Errors.empty());
  ASSERT_TRUE(Strings.Ok());
  const std::map<EFI_QUESTION_ID, PAGE_TEXT> Expected = ReadPageTexts();
  ASSERT_FALSE(Expected.empty());

  std::set<EFI_QUESTION_ID> Seen;
  for (const hostifr::IFR_OPCODE &Op : Forms.Opcodes) {
    // The hidden questions that carry the visibility bytes have neither prompt nor help.
    if (!Op.IsQuestion || (Op.Prompt == 0 && Op.Help == 0)) {
      continue;
    }
    SCOPED_TRACE("question " + std::to_string(Op.QuestionId));
    auto Row = Expected.find(Op.QuestionId);
    if (Row == Expected.end()) {
      ADD_FAILURE() << "not in PageTexts.tsv";
      continue;
    }
    Seen.insert(Op.QuestionId);
    const PAGE_TEXT &E = Row->second;
    EXPECT_EQ(Op.Prompt, E.PromptId) << "prompt id, PageTexts.tsv:" << E.Line;
    EXPECT_EQ(Op.Help, E.HelpId) << "help id, PageTexts.tsv:" << E.Line;
    EXPECT_TRUE(Strings.Has(Op.Prompt) && Strings.Has(Op.Help)) << "a string is missing";
    EXPECT_EQ(Strings.Text(Op.Prompt), E.Prompt) << "prompt, PageTexts.tsv:" << E.Line;
    EXPECT_EQ(Strings.Text(Op.Help), E.Help) << "help, PageTexts.tsv:" << E.Line;
  }
  for (const auto &[Question, Row] : Expected) {
    EXPECT_TRUE(Seen.count(Question)) << "question " << Question << " of PageTexts.tsv:" << Row.Line
                                      << " is not in the form package";
  }
}

}  // namespace
