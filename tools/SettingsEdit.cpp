/*
 * Keeps an edit as a list of changes and replays the whole list on a newly published page when a
 * change is set or saved, so no browser session outlives a call. The constructor replays the empty
 * list to learn whether the page opens, Set keeps a change only if the replay takes it, and Save
 * replays once more and hands back the variables. Between calls the record as edited so far is
 * kept beside the list. The token functions at the end stand apart: they run a pass over a record
 * on a platform of their own and compare the writes.
 */
#include "tools/SettingsEdit.h"

#include <algorithm>
#include <map>

#include "apply/TokenRows.h"
#include "apply/TokenWriter.h"
#include "harness/DriverStart.h"
#include "settings/SetupFields.h"
#include "sim/FormBrowser.h"
#include "sim/Text.h"
#include "sim/TokenStore.h"
#include "tools/SettingsRecord.h"

namespace krx {

namespace {

// The default board without token services: a save on it writes no token and records no
// pass, so the machine's next start finds the edit unpassed.
sim::BOARD PageBoard() {
  sim::BOARD B = *sim::FindBuiltinBoard(sim::DEFAULT_BOARD);
  B.Protocols.erase("TokenServices");
  return B;
}

sim::FORM_BROWSER &BrowserOf(BROWSER_SESSION &Session) {
  return *Session.Platform().FindModule<sim::FORM_BROWSER>();
}

// A record that only the backup holds is stored as KRX_SETUP first, by the driver's own store
// code, as the next start stores it before the page can open.
sim::VARIABLE_STORE WithRecord(sim::VARIABLE_STORE Variables, const std::vector<uint8_t> &Record) {
  // Only this function's own copy of the store changes. A KRX_SETUP that is already there stays as
  // it is, even where Record differs from it.
  if (Variables.Find(KRX_SETUP_VARIABLE_NAME, KRX_SETUP_VARIABLE_GUID) == nullptr) {
    WriteSettingsRecord(Variables, Record);
  }
  return Variables;
}

// The stored record with the questions' bytes of the browser's copy.
std::vector<uint8_t> RecordOf(BROWSER_SESSION &Session, std::vector<uint8_t> Record) {
  const sim::FORM_BROWSER &Browser = BrowserOf(Session);
  for (const sim::BLOCK_RANGE &Range : Browser.ExchangedRanges()) {
    // Bytes outside the exchanged ranges keep their stored value. A range that runs past the end
    // of a short record is cut: offset 8 and width 4 on a 10-byte record copy bytes 8 and 9.
    for (size_t I = Range.Offset; I < Range.Offset + Range.Width && I < Record.size(); I++) {
      Record[I] = Browser.EditBuffer()[I];
    }
  }
  return Record;
}

}  // namespace

// Members are initialised in the order the class declares them: Variables reads Record before
// Stored moves it away, and Now then copies Stored. Declaring Stored first would hand WithRecord
// an emptied vector. If the page does not open, Now stays equal to the stored record.
SETTINGS_EDIT::SETTINGS_EDIT(const sim::VARIABLE_STORE &Store, std::vector<uint8_t> Record)
    : Variables(WithRecord(Store, Record)), Stored(std::move(Record)), Now(Stored) {
  if (std::unique_ptr<BROWSER_SESSION> Session = Replay(Error)) {
    Now = RecordOf(*Session, Stored);
  }
}

SETTINGS_EDIT::~SETTINGS_EDIT() = default;

std::unique_ptr<BROWSER_SESSION> SETTINGS_EDIT::Replay(std::string &Why) const {
  auto Session = std::make_unique<BROWSER_SESSION>(PageBoard(), Variables);
  SESSION_STEP Step = Session->Publish();
  if (Step.Ok) {
    Session->Open(Step);
  }
  // A step can succeed and still leave no page open, so both are asked; the general text stands in
  // when the step gives no reason.
  if (!Step.Ok || !Session->IsOpen()) {
    Why = Step.Error.empty() ? "the driver's page did not open" : Step.Error;
    return nullptr;
  }
  for (const CHANGE &Change : Changes) {
    // Id 0 marks a forced change. Its bytes go in low byte first (0x1234 with width 2 gives 0x34,
    // 0x12), at its place in the list, so the questions set after it are judged with it in effect.
    // Offset + Width must lie within the browser's copy.
    if (Change.QuestionId == 0) {
      std::vector<uint8_t> &Copy = BrowserOf(*Session).EditBuffer();
      for (UINT8 I = 0; I < Change.Width; I++) {
        Copy[Change.Offset + I] = static_cast<uint8_t>(Change.Value >> (8 * I));
      }
      continue;
    }
    Session->Set(Step, Change.QuestionId, Change.Value);
    if (!Step.Ok) {
      Why = Step.Error;
      return nullptr;
    }
  }
  return Session;
}

bool SETTINGS_EDIT::Set(EFI_QUESTION_ID QuestionId, UINT64 Value, std::string &Why) {
  // The change goes into the list before the replay, since Replay reads it from there. A refused
  // one is taken out again, or each later replay would stop at it.
  Changes.push_back({QuestionId, 0, 0, Value});
  std::unique_ptr<BROWSER_SESSION> Session = Replay(Why);
  if (Session == nullptr) {
    Changes.pop_back();
    return false;
  }
  // The whole record is read back, not just this question, because a callback may have changed
  // other questions too.
  Now = RecordOf(*Session, Stored);
  return true;
}

void SETTINGS_EDIT::Force(UINT16 Offset, UINT8 Width, UINT64 Value) {
  Changes.push_back({0, Offset, Width, Value});
  // No page is replayed here, so Now is patched directly, and a page that fails to open shows only
  // at the next Set or Save.
  for (UINT8 I = 0; I < Width; I++) {
    Now[Offset + I] = static_cast<uint8_t>(Value >> (8 * I));
  }
}

std::optional<sim::VARIABLE_STORE> SETTINGS_EDIT::Save(std::string &Why) {
  std::unique_ptr<BROWSER_SESSION> Session = Replay(Why);
  if (Session == nullptr) {
    return std::nullopt;
  }
  SESSION_STEP Step;
  Session->Save(Step);
  if (!Step.Ok) {
    Why = Step.Error;
    return std::nullopt;
  }
  // The variables are held by value before the session they come from is ended.
  sim::VARIABLE_STORE Saved = Session->Platform().Variables();
  Session.reset();
  // The browser saves only the bytes of the questions it exchanges: forced bytes outside them
  // (a run-time question's) are stored over the saved record by the driver's store code.
  SETTINGS_RECORD Record = ReadSettingsRecord(Saved);
  std::vector<uint8_t> Forced = Record.Data;
  for (const CHANGE &Change : Changes) {
    for (UINT8 I = 0; Change.QuestionId == 0 && I < Change.Width; I++) {
      Forced[Change.Offset + I] = static_cast<uint8_t>(Change.Value >> (8 * I));
    }
  }
  // Forced bytes that the browser's save already stored leave both images equal, and the second
  // store is skipped.
  if (Record.Status == EFI_SUCCESS && Forced != Record.Data) {
    const EFI_STATUS Status = WriteSettingsRecord(Saved, Forced);
    if (Status != EFI_SUCCESS) {
      Why = "the forced values were not stored (" + sim::StatusName(Status) + ")";
      return std::nullopt;
    }
  }
  return Saved;
}

std::vector<SESSION_TOKEN_WRITE> TokenWritesOf(const std::vector<uint8_t> &Record) {
  // Unlike PageBoard, this board keeps its token services, so the writes of the pass are recorded.
  // The driver is bound before the pass, whose call names no platform.
  sim::PLATFORM P(*sim::FindBuiltinBoard(sim::DEFAULT_BOARD));
  sim::BindDriver(P);
  KRX_SETUP_DATA Data{};
  // Data starts zeroed: a shorter record leaves the remaining fields 0, and surplus bytes of a
  // longer one are dropped.
  std::copy_n(Record.begin(), std::min(Record.size(), sizeof(Data)),
              reinterpret_cast<uint8_t *>(&Data));
  ApplySettingsToTokens(&Data);
  std::vector<SESSION_TOKEN_WRITE> Writes;
  for (const sim::TOKEN_STORE::EVENT &E : P.FindModule<sim::TOKEN_STORE>()->Writes()) {
    Writes.push_back({sim::TOKEN_STORE::KindName(E.Kind), E.TokenId, E.Value});
  }
  return Writes;
}

std::vector<std::string> FieldsPassedDifferently(const std::vector<uint8_t> &Before,
                                                 const std::vector<uint8_t> &After) {
  // The last write of each token counts: the one the platform keeps.
  const auto LastWrites = [](const std::vector<uint8_t> &Record) {
    std::map<uint32_t, uint64_t> Last;
    for (const SESSION_TOKEN_WRITE &W : TokenWritesOf(Record)) {
      Last[W.TokenId] = W.Value;
    }
    return Last;
  };
  const std::map<uint32_t, uint64_t> Old = LastWrites(Before);
  const std::map<uint32_t, uint64_t> New = LastWrites(After);
  std::vector<std::string> Fields;
  for (UINTN R = 0; R < TOKEN_ROW_COUNT; R++) {
    const TOKEN_ROW &Row = TOKEN_ROWS[R];
    const auto A = Old.find(Row.TokenId);
    const auto B = New.find(Row.TokenId);
    // Same means that neither pass writes the token, or that both write it with one value. A token
    // written in one pass only counts as different, whatever its value.
    const bool Same =
        (A == Old.end()) == (B == New.end()) && (A == Old.end() || A->second == B->second);
    const UINTN Index = SetupFieldIndexAt(Row.Field);
    if (Same || Index >= SETUP_FIELD_COUNT) {
      continue;
    }
    const std::string Name = SETUP_FIELD_TABLE[Index].Name;
    // Several token rows may belong to one field; its name is listed once, at the place of its
    // first differing row.
    if (std::find(Fields.begin(), Fields.end(), Name) == Fields.end()) {
      Fields.push_back(Name);
    }
  }
  return Fields;
}

}  // namespace krx
