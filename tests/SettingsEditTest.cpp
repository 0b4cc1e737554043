// krx settings set's edit of the stored record against the setup browser making the same
// change on the started driver's page (krx sim's session): for every question that reports to
// the driver's Callback, every option or bound, on every page board, both refuse it or both
// store the same record, field by field. The ECO-mode limits are also held to the page's own
// table.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "harness/BrowserSession.h"
#include "harness/DriverHarness.h"
#include "harness/RecordDiff.h"
#include "settings/SetupData.h"
#include "setup/CallbackQuestions.h"
#include "sim/TokenStore.h"
#include "tools/SettingsEdit.h"
#include "tools/SettingsPage.h"

namespace {

using BYTES = std::vector<uint8_t>;

// The values a question offers: its options, or a numeric's bounds.
std::vector<UINT64> ValuesToTry(const krx::SETTING_QUESTION &Q) {
  std::vector<UINT64> Values;
  for (const krx::SETTING_OPTION &O : Q.Options) {
    Values.push_back(O.Value);
  }
  if (Q.Kind == "numeric") {
    Values = {Q.Minimum, Q.Maximum};
  } else if (Q.Kind == "checkbox") {
    Values = {0, 1};
  }
  return Values;
}

// The record the browser stores for the change, on a machine booted on Store; nullopt when
// the page refuses it.
std::optional<BYTES> BrowserSave(const sim::BOARD &Board, const sim::VARIABLE_STORE &Store,
                                 EFI_QUESTION_ID QuestionId, UINT64 Value) {
  krx::BROWSER_SESSION Session(Board, Store);
  krx::SESSION_STEP Step = Session.Boot();
  Session.Open(Step);
  EXPECT_TRUE(Step.Ok) << Step.Error;
  Session.Set(Step, QuestionId, Value);
  if (!Step.Ok) {
    return std::nullopt;
  }
  Session.Save(Step);
  EXPECT_TRUE(Step.Ok) << Step.Error;
  return sim::StoredSetup(Session.Platform());
}

// The record krx settings set stores for the change; nullopt when it refuses it.
std::optional<BYTES> ToolSave(const sim::VARIABLE_STORE &Store, const BYTES &Record,
                              EFI_QUESTION_ID QuestionId, UINT64 Value) {
  krx::SETTINGS_EDIT Edit(Store, Record);
  EXPECT_EQ(Edit.OpenError(), "");
  std::string Why;
  if (!Edit.Set(QuestionId, Value, Why)) {
    return std::nullopt;
  }
  std::optional<sim::VARIABLE_STORE> Saved = Edit.Save(Why);
  EXPECT_TRUE(Saved) << Why;
  const sim::VARIABLE *Stored =
      Saved ? Saved->Find(KRX_SETUP_VARIABLE_NAME, KRX_SETUP_VARIABLE_GUID) : nullptr;
  return Stored != nullptr ? std::optional<BYTES>(Stored->Data) : std::nullopt;
}

// The ECO-mode rules of the page: the fields a mode sets.
struct ECO_ROW {
  UINT8 VntCtl;
  UINT8 VntAdvancedCtl;
  UINT32 Ppt;
  UINT32 Tdc;
  UINT32 Edc;
  UINT32 TopByte;
};
constexpr ECO_ROW ECO_ROWS[] = {
    {15, 15, 0, 0, 0, 0},
    {2, 2, 60, 45, 65, 1},
    {2, 2, 87, 60, 90, 2},
};

TEST(SettingsEdit, EveryCallbackQuestionChangesTheRecordAsTheBrowserDoes) {
  size_t EcoCompared = 0;
  for (const sim::BOARD &Board : sim::PageBoards()) {
    sim::STARTED_DRIVER First(Board);
    ASSERT_EQ(First.Start(), EFI_SUCCESS) << Board.Name;
    const sim::VARIABLE_STORE Store = First.P->Variables();
    const BYTES Record = sim::StoredSetup(*First.P).value();
    const krx::SETTINGS_PAGE Page = krx::ReadSettingsPage(Record);
    for (const CALLBACK_QUESTION &Callback : CALLBACK_QUESTIONS) {
      for (const krx::SETTING_QUESTION &Q : Page.Questions) {
        if (Q.QuestionId != Callback.QuestionId) {
          continue;
        }
        for (UINT64 Value : ValuesToTry(Q)) {
          SCOPED_TRACE(Board.Name + " Q" + std::to_string(Q.QuestionId) + " = " +
                       std::to_string(Value));
          const std::optional<BYTES> Browser = BrowserSave(Board, Store, Q.QuestionId, Value);
          const std::optional<BYTES> Tool = ToolSave(Store, Record, Q.QuestionId, Value);
          ASSERT_EQ(Tool.has_value(), Browser.has_value());
          if (!Tool) {
            continue;
          }
          for (const krx::RECORD_DIFFERENCE &D : krx::DiffRecordImages(*Browser, *Tool)) {
            ADD_FAILURE() << "browser and krx settings differ: " << krx::DifferenceText(D);
          }
          const auto *Saved = reinterpret_cast<const KRX_SETUP_DATA *>(Tool->data());
          if (Q.Field == "EcoMode" && Value < std::size(ECO_ROWS)) {
            EcoCompared++;
            const ECO_ROW &Row = ECO_ROWS[Value];
            EXPECT_EQ(Saved->NbioVNTCtl, Row.VntCtl);
            EXPECT_EQ(Saved->NbioVNTAdvancedCtl, Row.VntAdvancedCtl);
            EXPECT_EQ(Saved->NbioSocketPPTLimit, Row.Ppt);
            EXPECT_EQ(Saved->NbioTDCVDDLimit, Row.Tdc);
            EXPECT_EQ(Saved->NbioEDCVDDLimit, Row.Edc);
            EXPECT_EQ(Saved->EcoModeCapability >> 24, Row.TopByte);
          }
        }
      }
    }
  }
  EXPECT_GT(EcoCompared, 0u) << "no board shows an ECO-mode question";
}

// The token writes P's token store received, in order.
std::vector<std::pair<uint32_t, uint64_t>> WritesOf(const sim::PLATFORM &P) {
  std::vector<std::pair<uint32_t, uint64_t>> Writes;
  for (const sim::TOKEN_STORE::EVENT &E : P.FindModule<sim::TOKEN_STORE>()->Writes()) {
    Writes.emplace_back(E.TokenId, E.Value);
  }
  return Writes;
}

// The start after krx settings set passes the record as the browser's save of the same change
// passes it, and the start after that one passes nothing.
TEST(SettingsEdit, TheNextStartPassesTheEditAsABrowserSaveWould) {
  const sim::BOARD Board = sim::PageBoards().front();
  sim::STARTED_DRIVER First(Board);
  ASSERT_EQ(First.Start(), EFI_SUCCESS);
  const BYTES Record = sim::StoredSetup(*First.P).value();
  constexpr EFI_QUESTION_ID OVERCLOCK = 165;
  constexpr EFI_QUESTION_ID TCL = 168;

  krx::SETTINGS_EDIT Edit(First.P->Variables(), Record);
  std::string Why;
  ASSERT_TRUE(Edit.Set(OVERCLOCK, 1, Why)) << Why;
  ASSERT_TRUE(Edit.Set(TCL, 20, Why)) << Why;
  std::optional<sim::VARIABLE_STORE> Saved = Edit.Save(Why);
  ASSERT_TRUE(Saved) << Why;

  krx::BROWSER_SESSION Browser(Board, First.P->Variables());
  krx::SESSION_STEP Step = Browser.Boot();
  Browser.Open(Step);
  Browser.Set(Step, OVERCLOCK, 1);
  Browser.Set(Step, TCL, 20);
  const size_t Before = WritesOf(Browser.Platform()).size();
  Browser.Save(Step);
  ASSERT_TRUE(Step.Ok) << Step.Error;
  std::vector<std::pair<uint32_t, uint64_t>> SaveWrites = WritesOf(Browser.Platform());
  SaveWrites.erase(SaveWrites.begin(), SaveWrites.begin() + static_cast<ptrdiff_t>(Before));
  EXPECT_NE(std::find(SaveWrites.begin(), SaveWrites.end(),
                      std::pair<uint32_t, uint64_t>(0xB2D12C4E, 20)),
            SaveWrites.end())
      << "the Tcl token";

  sim::STARTED_DRIVER Next(Board, *Saved);
  ASSERT_EQ(Next.Start(), EFI_SUCCESS);
  EXPECT_EQ(WritesOf(*Next.P), SaveWrites);
  sim::STARTED_DRIVER After(Board, Next.P->Variables());
  ASSERT_EQ(After.Start(), EFI_SUCCESS);
  EXPECT_TRUE(WritesOf(*After.P).empty());
}

}  // namespace
