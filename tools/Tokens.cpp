// krx tokens: the configuration tokens a save can write, from the driver's own token rows,
// each named by the record field its row carries and that field's prompt on the page.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "apply/TokenRows.h"
#include "settings/SetupData.h"
#include "settings/SetupDefaults.h"
#include "setup/FormSetIds.h"
#include "tools/Commands.h"
#include "tools/PageData.h"
#include "tools/SettingsPage.h"

namespace {

// The names the fixtures' debug console gives the setters.
constexpr const char *SETTER_NAMES[] = {"", "bool", "u8", "u16"};
// Row.Setter indexes SETTER_NAMES with no range check, so the two tables must grow together; a
// size mismatch stops the build.
static_assert(std::size(SETTER_NAMES) == std::size(TOKEN_SETTER_LIMITS));

// Names a record field by wrapping its offset in a minimal question on the KRX_SETUP varstore, the
// form SetupFieldName takes.
std::string FieldNameOf(KRX_FIELD Field) {
  hostifr::IFR_OPCODE Question;
  Question.IsQuestion = true;
  Question.VarStoreId = KRX_SETUP_VARSTORE_ID;
  Question.VarOffset = Field.Offset;
  return SetupFieldName(Question);
}

void RunTokens(bool Json) {
  // The page is built over a default record made here, so no settings store has to be given.
  KRX_SETUP_DATA Defaults{};
  LoadSetupDefaults(&Defaults);
  const auto *Bytes = reinterpret_cast<const UINT8 *>(&Defaults);
  krx::SETTINGS_PAGE Page = krx::ReadSettingsPage({Bytes, sizeof(Defaults)});
  nlohmann::json List = nlohmann::json::array();
  for (UINTN R = 0; R < TOKEN_ROW_COUNT; R++) {
    const TOKEN_ROW &Row = TOKEN_ROWS[R];
    std::string Field = FieldNameOf(Row.Field);
    std::vector<const krx::SETTING_QUESTION *> Questions = krx::FindSettingQuestions(Page, Field);
    // A row whose field has no question is still listed, with an empty prompt; with several
    // questions, the first gives the prompt.
    std::string Prompt = Questions.empty() ? "" : Questions.front()->Prompt;
    char Token[16];
    // Zero-padded hex: 0x1A becomes 0000001A.
    std::snprintf(Token, sizeof(Token), "%08X", Row.TokenId);
    if (Json) {
      List.push_back({{"token", Token},
                      {"setter", SETTER_NAMES[Row.Setter]},
                      {"field", Field},
                      {"prompt", Prompt}});
    } else {
      std::printf("%s %-4s %-28s %s\n", Token, SETTER_NAMES[Row.Setter], Field.c_str(),
                  Prompt.c_str());
    }
  }
  // JSON is printed once, after the loop, so that it forms one document; zero rows give [].
  if (Json) {
    std::cout << List.dump(2) << "\n";
  }
}

}  // namespace

void AddTokensCommand(CLI::App &App) {
  auto *Command = App.add_subcommand(
      "tokens", "The configuration tokens a save can write, in order, by the setting each carries");
  // The callback runs after this function returns, so its captured shared_ptr keeps the flag's
  // target alive.
  auto Json = std::make_shared<bool>(false);
  Command->add_flag("--json", *Json, "Print the list as JSON");
  Command->callback([Json] { RunTokens(*Json); });
}
