// The token pass of the start: a stored record whose token-bearing settings changed since
// the last pass (by an edit from outside the browser) reaches the tokens at the next start,
// as a browser save of the same record would have sent them; an unchanged one sends nothing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "apply/TokenPass.h"
#include "apply/TokenWriter.h"
#include "cpu/ProcessorClass.h"
#include "harness/DriverHarness.h"
#include "sim/Sim.h"
#include "sim/TokenStore.h"
#include "tests/BootedDriver.h"

namespace drivertest {
namespace {

using BYTES = std::vector<UINT8>;

// Token ids and values from the token tables: the overclock switch and Tcl.
constexpr UINT32 MEM_OVERCLOCK_TOKEN = 0x593292BE;
constexpr UINT32 TCL_TOKEN = 0xB2D12C4E;

// One call of the token services, as the store recorded it.
using TOKEN_CALL = std::tuple<std::string, uint8_t, uint32_t, uint64_t>;

std::vector<TOKEN_CALL> TokenCalls(const sim::PLATFORM &P) {
  std::vector<TOKEN_CALL> Calls;
  for (const sim::TOKEN_STORE::EVENT &E : P.FindModule<sim::TOKEN_STORE>()->Events()) {
    Calls.emplace_back(sim::TOKEN_STORE::KindName(E.Kind), E.Store, E.TokenId, E.Value);
  }
  return Calls;
}

bool Writes(const std::vector<TOKEN_CALL> &Calls, UINT32 TokenId, uint64_t Value) {
  for (const TOKEN_CALL &C : Calls) {
    if (std::get<2>(C) == TokenId && std::get<3>(C) == Value &&
        std::get<0>(C).rfind("TokenSet", 0) == 0) {
      return true;
    }
  }
  return false;
}

size_t Count(const std::vector<TOKEN_CALL> &Calls, const std::string &Kind) {
  size_t N = 0;
  for (const TOKEN_CALL &C : Calls) {
    N += std::get<0>(C) == Kind ? 1 : 0;
  }
  return N;
}

const sim::VARIABLE *PassRecord(const sim::PLATFORM &P) {
  return P.Variables().Find(KRX_TOKEN_PASS_VARIABLE_NAME, KRX_TOKEN_PASS_VARIABLE_GUID);
}

size_t PassRecordWrites(const sim::PLATFORM &P) {
  return P.Count("SetVariable", "KRX_TOKEN_PASS");
}

// The token calls of a browser save of the record stored in Store, on Machine: the start,
// then ExtractConfig of the whole record and RouteConfig of what it answered.
std::vector<TOKEN_CALL> SaveCalls(const sim::BOARD &Machine, const sim::VARIABLE_STORE &Store) {
  sim::STARTED_DRIVER D(Machine, Store);
  EXPECT_EQ(D.Start(), EFI_SUCCESS);
  if (D.Access == nullptr) {
    return {};
  }
  D.P->FindModule<sim::TOKEN_STORE>()->ClearEvents();
  EFI_STRING Progress = nullptr;
  EFI_STRING Results = nullptr;
  EXPECT_EQ(D.Access->ExtractConfig(D.Access, nullptr, &Progress, &Results), EFI_SUCCESS);
  EXPECT_EQ(D.Access->RouteConfig(D.Access, Results, &Progress), EFI_SUCCESS);
  D.P->BootServices()->FreePool(Results);
  return TokenCalls(*D.P);
}

// A machine booted once, then booted again and again on the store each boot leaves.
class StartTokenPass : public ::testing::Test {
 protected:
  explicit StartTokenPass(const char *BoardName = "f17m70") : Machine(Board(BoardName)) {}

  // Boots once more on the store the last boot left (its durable store after a cut).
  EFI_STATUS Boot() {
    if (D == nullptr) {
      D = std::make_unique<sim::STARTED_DRIVER>(Machine);
    } else {
      D = sim::NextBoot(*D->P);
    }
    if (CutAfter) {
      D->P->CutPowerAfterWrites(*CutAfter);
      CutAfter.reset();
    }
    return D->Start();
  }
  // An edit of the stored record from outside the browser, between two boots.
  void EditStored(const std::function<void(KRX_SETUP_DATA &)> &Edit) {
    sim::VARIABLE *V = D->P->Variables().Find(KRX_SETUP_VARIABLE_NAME, KRX_SETUP_VARIABLE_GUID);
    ASSERT_NE(V, nullptr);
    Edit(*reinterpret_cast<KRX_SETUP_DATA *>(V->Data.data()));
  }
  std::vector<TOKEN_CALL> Calls() const { return TokenCalls(*D->P); }
  // What a browser save of the record this boot left sends to the tokens.
  std::vector<TOKEN_CALL> SaveOfStored() const { return SaveCalls(Machine, D->P->Variables()); }

  sim::BOARD Machine;
  std::unique_ptr<sim::STARTED_DRIVER> D;
  std::optional<size_t> CutAfter;
};

void OverclockTcl(KRX_SETUP_DATA &R) {
  R.MemOverclockDdr4 = 1;
  R.MemTimingTclDdr4 = 20;
}

TEST_F(StartTokenPass, AnOutsideEditIsPassedOnceAtTheNextStartAsASaveWouldPassIt) {
  ASSERT_EQ(Boot(), EFI_SUCCESS);
  EditStored(OverclockTcl);

  ASSERT_EQ(Boot(), EFI_SUCCESS);
  const std::vector<TOKEN_CALL> Start = Calls();
  EXPECT_EQ(Count(Start, "TokenBegin"), 1u);
  EXPECT_EQ(Count(Start, "TokenCommit"), 1u);
  EXPECT_TRUE(Writes(Start, MEM_OVERCLOCK_TOKEN, 1));
  EXPECT_TRUE(Writes(Start, TCL_TOKEN, 20));
  EXPECT_EQ(Start, SaveOfStored());
  ASSERT_NE(PassRecord(*D->P), nullptr);
  EXPECT_EQ(PassRecord(*D->P)->Attributes, KRX_TOKEN_PASS_VARIABLE_ATTRIBUTES);

  ASSERT_EQ(Boot(), EFI_SUCCESS);
  EXPECT_TRUE(Calls().empty()) << "the pass is not repeated";
  EXPECT_EQ(PassRecordWrites(*D->P), 0u);
}

// Whatever passed last, by a start or by a save, an unchanged record passes nothing more.
TEST_F(StartTokenPass, AnUnchangedRecordPassesNothingAndWritesNoRecord) {
  ASSERT_EQ(Boot(), EFI_SUCCESS);
  ASSERT_EQ(Boot(), EFI_SUCCESS);
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(PassRecordWrites(*D->P), 0u);

  // A browser save passes and records it; the start after it does not pass again.
  EditStored(OverclockTcl);
  EFI_STRING Progress = nullptr;
  EFI_STRING Results = nullptr;
  ASSERT_EQ(Boot(), EFI_SUCCESS);
  ASSERT_EQ(D->Access->ExtractConfig(D->Access, nullptr, &Progress, &Results), EFI_SUCCESS);
  ASSERT_EQ(D->Access->RouteConfig(D->Access, Results, &Progress), EFI_SUCCESS);
  D->P->BootServices()->FreePool(Results);
  ASSERT_EQ(Boot(), EFI_SUCCESS);
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(PassRecordWrites(*D->P), 0u);
}

// With no recorded pass, a first start passes exactly where a save of its record would write
// a token: on every page board.
TEST(StartTokenPassFirstBoot, PassesWhereASaveWouldWriteAToken) {
  for (const sim::BOARD &B : sim::PageBoards()) {
    SCOPED_TRACE(B.Name);
    sim::STARTED_DRIVER D(B);
    ASSERT_EQ(D.Start(), EFI_SUCCESS);
    const std::vector<TOKEN_CALL> Save = SaveCalls(B, D.P->Variables());
    const bool SaveWrites = Count(Save, "TokenSetBool") + Count(Save, "TokenSetUint8") +
                                Count(Save, "TokenSetUint16") !=
                            0;
    if (SaveWrites) {
      EXPECT_EQ(TokenCalls(*D.P), Save);
      EXPECT_NE(PassRecord(*D.P), nullptr);
    } else {
      EXPECT_TRUE(TokenCalls(*D.P).empty());
      EXPECT_EQ(PassRecord(*D.P), nullptr);
    }
  }
}

// A power cut after any write of the start that passes an edit: the next start passes the
// same again, unless the record of the pass was written; the start after that passes nothing.
TEST_F(StartTokenPass, APowerCutBeforeTheRecordOnlyRepeatsThePass) {
  ASSERT_EQ(Boot(), EFI_SUCCESS);
  EditStored(OverclockTcl);
  // The first start passed the defaults: a record of an earlier pass is there.
  const sim::VARIABLE_STORE Edited = D->P->Variables();
  ASSERT_NE(Edited.Find(KRX_TOKEN_PASS_VARIABLE_NAME, KRX_TOKEN_PASS_VARIABLE_GUID), nullptr);
  const std::vector<TOKEN_CALL> Expected = SaveCalls(Machine, Edited);

  for (size_t Cut = 0; Cut < 4; Cut++) {
    SCOPED_TRACE("cut after write " + std::to_string(Cut));
    D = std::make_unique<sim::STARTED_DRIVER>(Machine, Edited);
    D->P->CutPowerAfterWrites(Cut);
    ASSERT_EQ(D->Start(), EFI_SUCCESS);
    EXPECT_EQ(Calls(), Expected);
    const bool Recorded =
        D->P->DurableStore()
            .Find(KRX_TOKEN_PASS_VARIABLE_NAME, KRX_TOKEN_PASS_VARIABLE_GUID)
            ->Data != Edited.Find(KRX_TOKEN_PASS_VARIABLE_NAME, KRX_TOKEN_PASS_VARIABLE_GUID)->Data;
    ASSERT_EQ(Boot(), EFI_SUCCESS);
    EXPECT_EQ(Calls(), Recorded ? std::vector<TOKEN_CALL>() : Expected);
    ASSERT_EQ(Boot(), EFI_SUCCESS);
    EXPECT_TRUE(Calls().empty());
  }
}

// The stored record as the start rebuilds it: the pass sends what a save of the record the
// start stored sends, and the start after it sends nothing. Each edit also sets Tcl 22, which
// only the migration keeps.
struct REBUILD_CASE {
  const char *Name;
  void (*Edit)(KRX_SETUP_DATA &);
  UINT8 CmosForce;  // CMOS index 0x9F
};

const REBUILD_CASE REBUILD_CASES[] = {
    {"processor change",
     [](KRX_SETUP_DATA &R) {
       R.MemTimingTclDdr4 = 22;
       R.ProcessorClass = ProcClassF17M60;
     },
     0},
    {"migration",
     [](KRX_SETUP_DATA &R) {
       R.MemTimingTclDdr4 = 22;
       R.RecordSize = 400;
     },
     0},
    {"forced defaults", [](KRX_SETUP_DATA &R) { R.MemTimingTclDdr4 = 22; }, 0x55},
};

TEST_F(StartTokenPass, RebuiltRecordsArePassedAsStored) {
  for (const REBUILD_CASE &Case : REBUILD_CASES) {
    SCOPED_TRACE(Case.Name);
    Machine.Cmos.clear();
    D.reset();
    ASSERT_EQ(Boot(), EFI_SUCCESS);
    // The edit reaches the tokens first, so that the rebuild changes what was passed.
    EditStored(OverclockTcl);
    ASSERT_EQ(Boot(), EFI_SUCCESS);
    ASSERT_TRUE(Writes(Calls(), TCL_TOKEN, 20));

    EditStored(Case.Edit);
    D->P->SetCmos(0x9F, Case.CmosForce);
    ASSERT_EQ(Boot(), EFI_SUCCESS);
    const std::vector<TOKEN_CALL> Start = Calls();
    EXPECT_EQ(Start, SaveOfStored());
    EXPECT_EQ(Count(Start, "TokenBegin"), 1u);
    EXPECT_EQ(Writes(Start, TCL_TOKEN, 22), std::string(Case.Name) == "migration");
    ASSERT_EQ(Boot(), EFI_SUCCESS);
    EXPECT_TRUE(Calls().empty());
  }
}

// Every state the record of the last pass can be found in: only the driver's own value,
// matching, spares the pass; the pass then leaves the driver's own value.
TEST_F(StartTokenPass, OnlyTheDriversOwnRecordSparesThePass) {
  ASSERT_EQ(Boot(), EFI_SUCCESS);
  EditStored(OverclockTcl);
  ASSERT_EQ(Boot(), EFI_SUCCESS);
  const BYTES Own = PassRecord(*D->P)->Data;
  BYTES Stale = Own;
  Stale[0] ^= 1;
  BYTES Longer = Own;
  Longer.push_back(0);
  const struct {
    const char *Name;
    BYTES Data;  // empty: no value
    UINT32 Attributes;
    bool Passes;
  } Cases[] = {
      {"the own value", Own, KRX_TOKEN_PASS_VARIABLE_ATTRIBUTES, false},
      {"a stale value", Stale, KRX_TOKEN_PASS_VARIABLE_ATTRIBUTES, true},
      {"a shorter value", BYTES(Own.begin(), Own.begin() + 4), KRX_TOKEN_PASS_VARIABLE_ATTRIBUTES,
       true},
      {"a longer value", Longer, KRX_TOKEN_PASS_VARIABLE_ATTRIBUTES, true},
      {"the own value visible at run time", Own, 7, true},
      {"none", {}, 0, true},
  };
  const sim::VARIABLE_STORE Passed = D->P->Variables();
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    sim::VARIABLE_STORE Store = Passed;
    Store.Erase(KRX_TOKEN_PASS_VARIABLE_NAME, KRX_TOKEN_PASS_VARIABLE_GUID);
    if (!Case.Data.empty()) {
      Store.Put(
          {KRX_TOKEN_PASS_VARIABLE_NAME, KRX_TOKEN_PASS_VARIABLE_GUID, Case.Attributes, Case.Data});
    }
    D = std::make_unique<sim::STARTED_DRIVER>(Machine, Store);
    ASSERT_EQ(D->Start(), EFI_SUCCESS);
    EXPECT_EQ(!Calls().empty(), Case.Passes);
    ASSERT_NE(PassRecord(*D->P), nullptr);
    EXPECT_EQ(PassRecord(*D->P)->Data, Own);
    EXPECT_EQ(PassRecord(*D->P)->Attributes, KRX_TOKEN_PASS_VARIABLE_ATTRIBUTES);
  }
}

// A pass that does not reach the platform whole is not recorded: the next start passes again.
TEST_F(StartTokenPass, APassWithAFailedCallIsTriedAgain) {
  ASSERT_EQ(Boot(), EFI_SUCCESS);
  EditStored(OverclockTcl);
  const sim::VARIABLE_STORE Edited = D->P->Variables();
  for (const char *Failing :
       {"TokenBegin", "TokenSelectStore", "TokenSetUint8", "TokenCommit", "TokenEnd"}) {
    SCOPED_TRACE(Failing);
    D = std::make_unique<sim::STARTED_DRIVER>(Machine, Edited);
    D->P->FailService(Failing, 1, EFI_DEVICE_ERROR);
    ASSERT_EQ(D->Start(), EFI_SUCCESS);
    EXPECT_EQ(PassRecordWrites(*D->P), 0u);
    ASSERT_EQ(Boot(), EFI_SUCCESS);
    EXPECT_TRUE(Writes(Calls(), TCL_TOKEN, 20));
    EXPECT_EQ(PassRecordWrites(*D->P), 1u);
  }
}

}  // namespace
}  // namespace drivertest
