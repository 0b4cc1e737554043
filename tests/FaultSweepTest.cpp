// The fault sweep over every entry point of the driver: each platform call that can fail is
// failed once, and every run must end in a status the entry point allows, release what it
// allocated (a start keeps the private record and SetupBuffer) and leave KRX_SETUP whole.
#include <gtest/gtest.h>

#include <cctype>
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
