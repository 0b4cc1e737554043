// The fault sweep over every entry point of the driver: each platform call that can fail is
// failed once, and every run must end in a status the entry point allows, release what it
// allocated (a start keeps the private record and SetupBuffer) and leave KRX_SETUP whole.
// The power-cut sweep cuts the power after every variable write of the entry points that
// write, and the next start must bring back the old or the new record.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <string>

#include "harness/FaultSweep.h"
#include "settings/SetupData.h"

namespace {

const std::vector<sim::SWEEP_ENTRY> &Entries() {
  static const std::vector<sim::SWEEP_ENTRY> ALL = sim::StandardSweepEntries();
  return ALL;
}

class FaultSweepTest : public ::testing::TestWithParam<size_t> {};

TEST_P(FaultSweepTest, EveryFailureEndsInADefinedState) {
  const sim::SWEEP_ENTRY &Entry = Entries()[GetParam()];
  const sim::SWEEP_REPORT Report = sim::RunSweep(Entry);
  const bool OtherStore = Entry.Name.find("other store") != std::string::npos;
  EXPECT_EQ(Report.Baseline.Result, OtherStore ? EFI_NOT_FOUND : EFI_SUCCESS);
  EXPECT_EQ(Report.Runs.size(), Report.Faults);
  // Every entry point that talks to the platform has its calls failed; only a repeated form
  // open and a form close answer without one.
  const bool Silent = Entry.Name.find("again") != std::string::npos ||
                      Entry.Name.find("FORM_CLOSE") != std::string::npos;
  EXPECT_EQ(Report.Faults == 0, Silent);
  EXPECT_EQ(sim::FormatSweepProblems({Report}), "");
}

std::string EntryTestName(const ::testing::TestParamInfo<size_t> &Info) {
  std::string Name;
  for (char C : Entries()[Info.param].Name) {
    Name += std::isalnum(static_cast<unsigned char>(C)) ? C : '_';
  }
  return Name;
}

INSTANTIATE_TEST_SUITE_P(Entries, FaultSweepTest, ::testing::Range<size_t>(0, Entries().size()),
                         EntryTestName);

// The entry points that write variables.
std::vector<size_t> CutEntries() {
  std::vector<size_t> Indexes;
  for (size_t I = 0; I < Entries().size(); I++) {
    if (Entries()[I].CutRule != sim::SWEEP_CUT_RULE::None) {
      Indexes.push_back(I);
    }
  }
  return Indexes;
}

class PowerCutSweepTest : public ::testing::TestWithParam<size_t> {};

TEST_P(PowerCutSweepTest, EveryCutBootsBackToTheOldOrTheNewRecord) {
  const sim::SWEEP_ENTRY &Entry = Entries()[GetParam()];
  const sim::SWEEP_REPORT Report = sim::RunPowerCutSweep(Entry);
  EXPECT_EQ(Report.Baseline.Result, EFI_SUCCESS);
  EXPECT_GT(Report.Writes, 0u);
  ASSERT_EQ(Report.Cuts.size(), Report.Writes + 1);
  EXPECT_EQ(sim::FormatSweepProblems({Report}), "") << sim::FormatPowerCutTable({Report});
}

INSTANTIATE_TEST_SUITE_P(Entries, PowerCutSweepTest, ::testing::ValuesIn(CutEntries()),
                         EntryTestName);

// Writes that no store may make, each planted as an entry point: the power-cut sweep must
// name the cut at which the next start finds the wrong record.
using BYTES = std::vector<UINT8>;

EFI_STATUS SetSetup(EFI_RUNTIME_SERVICES &Rt, const BYTES &Data) {
  EFI_GUID Guid = KRX_SETUP_VARIABLE_GUID;
  return Rt.SetVariable(const_cast<CHAR16 *>(KRX_SETUP_VARIABLE_NAME), &Guid,
                        KRX_SETUP_VARIABLE_ATTRIBUTES, Data.size(),
                        Data.empty() ? nullptr : const_cast<UINT8 *>(Data.data()));
}

KRX_SETUP_DATA &RecordIn(BYTES &Data) {
  return *reinterpret_cast<KRX_SETUP_DATA *>(Data.data());
}

struct PLANTED_WRITES {
  const char *Name;
  sim::SWEEP_CUT_RULE Rule;
  // Writes KRX_SETUP (stored now as Old) towards New; Defaults is a first boot's record.
  std::function<void(EFI_RUNTIME_SERVICES &, const BYTES &Old, const BYTES &New,
                     const BYTES &Defaults)>
      Write;
  size_t Cut;           // the cut whose next start goes wrong
  const char *Outcome;  // KRX_SETUP after that start
  const char *Problem;  // one of its problems
};

TEST(PowerCutSweepPlanted, NamesTheCutThatLosesTheRecord) {
  sim::STARTED_DRIVER FirstBoot(*sim::FindBuiltinBoard("f17m70"));
  FirstBoot.Start();
  const BYTES Defaults = sim::StoredSetup(*FirstBoot.P).value();
  const PLANTED_WRITES CASES[] = {
      {"delete before the write", sim::SWEEP_CUT_RULE::OldOrNew,
       [](EFI_RUNTIME_SERVICES &Rt, const BYTES &, const BYTES &New, const BYTES &) {
         SetSetup(Rt, {});
         SetSetup(Rt, New);
       },
       1, "defaults", "KRX_SETUP after the next start is defaults"},
      {"one save in two writes", sim::SWEEP_CUT_RULE::OldOrNew,
       [](EFI_RUNTIME_SERVICES &Rt, const BYTES &Old, const BYTES &New, const BYTES &) {
         BYTES TclFirst = Old;
         RecordIn(TclFirst).MemTimingTclDdr4 = New[offsetof(KRX_SETUP_DATA, MemTimingTclDdr4)];
         SetSetup(Rt, TclFirst);
         SetSetup(Rt, New);
       },
       1, "mixed", "the settings are neither the old nor the saved ones"},
      {"defaults over the stored record", sim::SWEEP_CUT_RULE::KeepsStored,
       [](EFI_RUNTIME_SERVICES &Rt, const BYTES &, const BYTES &, const BYTES &Defaults) {
         SetSetup(Rt, Defaults);
       },
       1, "new", "stored settings lost: MemOverclockDdr4, MemTimingTclDdr4"},
  };
  for (const PLANTED_WRITES &Case : CASES) {
    SCOPED_TRACE(Case.Name);
    sim::SWEEP_ENTRY E;
    E.Name = Case.Name;
    E.CutRule = Case.Rule;
    // A started driver on the record of an earlier boot on which the user changed Tcl.
    E.Setup = [](sim::SWEEP_FIXTURE &F) {
      F.Driver = std::make_unique<sim::STARTED_DRIVER>(*sim::FindBuiltinBoard("f17m70"));
      F.Driver->Start();
      BYTES Data = sim::StoredSetup(*F.Driver->P).value();
      RecordIn(Data).MemOverclockDdr4 = 1;
      RecordIn(Data).MemTimingTclDdr4 = 22;
      sim::PutStoredSetup(*F.Driver->P, Data);
    };
    // The user sets Tcl 18 and Trcdrd 20.
    E.Run = [&Case, &Defaults](sim::SWEEP_FIXTURE &F) {
      const BYTES Old = sim::StoredSetup(*F.Driver->P).value();
      BYTES New = Old;
      RecordIn(New).MemTimingTclDdr4 = 18;
      RecordIn(New).MemTimingTrcdrdDdr4 = 20;
      Case.Write(*F.Driver->P->RuntimeServices(), Old, New, Defaults);
      return EFI_SUCCESS;
    };
    const sim::SWEEP_REPORT Report = sim::RunPowerCutSweep(E);
    ASSERT_GT(Report.Cuts.size(), Case.Cut);
    EXPECT_TRUE(Report.Cuts.front().Problems.empty());
    const sim::SWEEP_CUT &Cut = Report.Cuts[Case.Cut];
    EXPECT_EQ(Cut.Outcome, Case.Outcome);
    const std::string Problems = sim::FormatSweepProblems({Report});
    EXPECT_NE(Problems.find(Case.Problem), std::string::npos) << Problems;
  }
}

// A stored value longer than the record whose size probe fails at the save: the save must
// not write a fresh 1020-byte value over it (that would cut off the stored tail), so the
// start reports the probe's status and the stored value stays as it was.
TEST(FaultSweepRegression, FailedSaveProbeKeepsALongerStoredValue) {
  std::vector<UINT8> Stored(1500);
  for (size_t I = 0; I < Stored.size(); I++) {
    Stored[I] = static_cast<UINT8>(I * 7);
  }
  auto StartWith = [&Stored](size_t FailedCall) {
    auto D = std::make_unique<sim::STARTED_DRIVER>(*sim::FindBuiltinBoard("f17m70"));
    sim::PutStoredSetup(*D->P, Stored);
    if (FailedCall != 0) {
      D->P->FailCall(FailedCall, EFI_DEVICE_ERROR);
    }
    D->Start();
    return D;
  };
  // The save's probe is the third GetVariable of KRX_SETUP (after the load's probe and read).
  size_t SaveProbe = 0;
  size_t Seen = 0;
  const auto Baseline = StartWith(0);
  for (const sim::JOURNAL_ENTRY &E : Baseline->P->Journal()) {
    if (E.Service == "GetVariable" && E.Key == "KRX_SETUP" && ++Seen == 3) {
      SaveProbe = E.Index;
    }
  }
  ASSERT_NE(SaveProbe, 0u);
  auto D = StartWith(SaveProbe);
  EXPECT_EQ(D->Status, EFI_DEVICE_ERROR);
  EXPECT_EQ(sim::StoredSetup(*D->P), Stored);
}

}  // namespace
