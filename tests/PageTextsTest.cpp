// The prompt and help the browser shows for each question and page link, read from the carried
// form and string packages and held against tests/data/PageQuestions.tsv. That file is written
// from the page's tables by hand, not from the catalogue the packages are encoded from, so a
// changed letter in a prompt or a help text, or a question pointing at the wrong string,
// shows here.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "pagereaders/IfrDecode.h"
#include "pagereaders/StringDecode.h"
#include "setup/Packages.h"
#include "tests/PageQuestions.h"

namespace {

using pagequestions::KIND;
using pagequestions::ROW;

std::span<const UINT8> Carried(const UINT8 *Package) {
  return {Package + KRX_PACKAGE_PREFIX_SIZE,
          PackageLengthPrefix(Package) - KRX_PACKAGE_PREFIX_SIZE};
}

TEST(PageQuestions, EveryLineIsARow) {
  for (const std::string &Error : pagequestions::ReadErrors()) {
    ADD_FAILURE() << Error;
  }
  EXPECT_FALSE(pagequestions::Rows().empty());
}

TEST(PageTexts, EveryQuestionShowsTheExpectedPromptAndHelp) {
  const hostifr::IFR_DECODE Forms = hostifr::DecodeFormPackage(Carried(KRX_FORM_PACKAGE));
  const hostifr::STRING_DECODE Strings = hostifr::DecodeStringPackage(Carried(KRX_STRING_PACKAGE));
  ASSERT_TRUE(Forms.Errors.empty());
  ASSERT_TRUE(Strings.Ok());
  std::map<EFI_QUESTION_ID, const ROW *> Expected;
  for (const ROW &Row : pagequestions::Rows()) {
    if (Row.Kind == KIND::Question || Row.Kind == KIND::Link) {
      Expected[Row.Id] = &Row;
    }
  }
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
      ADD_FAILURE() << "not in " << pagequestions::FILE_NAME;
      continue;
    }
    Seen.insert(Op.QuestionId);
    const ROW &E = *Row->second;
    EXPECT_TRUE(Strings.Has(Op.Prompt) && Strings.Has(Op.Help)) << "a string is missing";
    EXPECT_EQ(Strings.Text(Op.Prompt), E.Prompt) << "prompt, " << pagequestions::Where(E);
    EXPECT_EQ(Strings.Text(Op.Help), E.Help) << "help, " << pagequestions::Where(E);
  }
  for (const auto &[Question, Row] : Expected) {
    EXPECT_TRUE(Seen.count(Question))
        << "question " << Question << " of " << pagequestions::Where(*Row)
        << " is not in the form package";
  }
}

}  // namespace
