// The fault sweep's power-cut mode: an entry point run with the power failing after each of
// its variable writes, the next boot on the store the cut left, and the rule that boot must
// keep (see harness/FaultSweep.h).
#include <algorithm>
#include <sstream>

#include "harness/FaultSweep.h"
#include "harness/RecordDiff.h"
#include "settings/SetupData.h"
#include "sim/Text.h"

namespace sim {

namespace {

using BYTES = std::vector<UINT8>;

const VARIABLE *SetupIn(const VARIABLE_STORE &Store) {
  return Store.Find(KRX_SETUP_VARIABLE_NAME, KRX_SETUP_VARIABLE_GUID);
}

std::optional<BYTES> SetupBytesIn(const VARIABLE_STORE &Store) {
  const VARIABLE *V = SetupIn(Store);
  return V != nullptr ? std::optional<BYTES>(V->Data) : std::nullopt;
}

// " + NAME" for each variable of Now, other than KRX_SETUP, that Before does not hold.
std::string AddedVariables(const VARIABLE_STORE &Now, const VARIABLE_STORE &Before) {
  std::string Names;
  for (const VARIABLE &V : Now.All()) {
    if (&V != SetupIn(Now) && Before.Find(V.Name, V.Guid) == nullptr) {
      Names += " + " + ToUtf8(V.Name);
    }
  }
  return Names;
}

// How the variables of Now differ from those of Want: added, removed or changed, by name.
std::string VariableDifferences(const VARIABLE_STORE &Now, const VARIABLE_STORE &Want) {
  std::string Text;
  auto Add = [&Text](const std::string &Item) { Text += (Text.empty() ? "" : ", ") + Item; };
  for (const VARIABLE &V : Now.All()) {
    const VARIABLE *W = Want.Find(V.Name, V.Guid);
    if (W == nullptr) {
      Add(ToUtf8(V.Name) + " left behind");
    } else if (W->Attributes != V.Attributes) {
      Add(ToUtf8(V.Name) + " under attributes " + std::to_string(V.Attributes));
    } else if (W->Data != V.Data) {
      Add(ToUtf8(V.Name) + " changed");
    }
  }
  for (const VARIABLE &W : Want.All()) {
    if (Now.Find(W.Name, W.Guid) == nullptr) {
      Add(ToUtf8(W.Name) + " missing");
    }
  }
  return Text;
}

// A machine after a boot: the store as the power left it and what the start returned.
struct BOOT_RESULT {
  EFI_STATUS Status = EFI_SUCCESS;
  VARIABLE_STORE Store;
  size_t Writes = 0;
};

BOOT_RESULT Boot(STARTED_DRIVER &D) {
  BOOT_RESULT R;
  R.Status = D.Start();
  R.Store = D.P->DurableStore();
  R.Writes = D.P->VariableWrites();
  return R;
}

// The entry point run once on a fresh platform, the power failing after its first Cut
// variable writes (none without a Cut).
struct CUT_RUN {
  SWEEP_FIXTURE F;
  VARIABLE_STORE Before;
  EFI_STATUS Status = EFI_SUCCESS;
  size_t Writes = 0;
};

std::unique_ptr<CUT_RUN> RunWithCut(const SWEEP_ENTRY &Entry, std::optional<size_t> Cut) {
  auto R = std::make_unique<CUT_RUN>();
  Entry.Setup(R->F);
  PLATFORM &P = *R->F.Driver->P;
  R->Before = P.Variables();
  const size_t WritesBefore = P.VariableWrites();
  if (Cut) {
    P.CutPowerAfterWrites(*Cut);
  }
  R->Status = Entry.Run(R->F);
  R->Writes = P.VariableWrites() - WritesBefore;
  return R;
}

// What the checks of one cut compare with.
struct CUT_REFERENCES {
  const SWEEP_ENTRY &Entry;
  const VARIABLE_STORE &Before;          // the store before the entry point ran
  const VARIABLE_STORE &Intended;        // the store the entry point leaves without a cut
  const BOOT_RESULT &OldStart;           // the next start on Before
  const BOOT_RESULT &NewStart;           // the next start on Intended
  const std::optional<BYTES> &Defaults;  // KRX_SETUP as a start builds it with nothing stored
};

std::string NameOutcome(const std::optional<BYTES> &Now, const CUT_REFERENCES &Refs) {
  if (!Now) {
    return "absent";
  }
  const bool Old = *Now == SetupBytesIn(Refs.OldStart.Store);
  const bool New = *Now == SetupBytesIn(Refs.NewStart.Store);
  if (Old || New) {
    return Old && New ? "kept" : (Old ? "old" : "new");
  }
  return *Now == Refs.Defaults ? "defaults" : "mixed";
}

// The rule on the machine after the next start: the store as a start leaves it from the
// record before the entry point ran or from the one it meant to leave, and, by the entry's
// rule, the user's settings in it.
void CheckNextStart(const BOOT_RESULT &Next, const CUT_REFERENCES &Refs, const std::string &Where,
                    std::vector<std::string> &Problems) {
  auto Problem = [&](const std::string &Text) { Problems.push_back(Where + Text); };
  if (Next.Status != EFI_SUCCESS) {
    Problem("the next start returned " + StatusName(Next.Status));
  }
  const std::optional<BYTES> Now = SetupBytesIn(Next.Store);
  const std::string Outcome = NameOutcome(Now, Refs);
  if (Outcome == "absent" || Outcome == "mixed" ||
      (Outcome == "defaults" && Refs.Entry.CutRule != SWEEP_CUT_RULE::Rebuilds)) {
    std::string Text = "KRX_SETUP after the next start is " + Outcome;
    if (Outcome == "mixed") {
      std::vector<std::string> Fields;
      const BYTES Want = SetupBytesIn(Refs.NewStart.Store).value_or(BYTES());
      for (const krx::RECORD_DIFFERENCE &D : krx::DiffRecordImages(Want, *Now)) {
        Fields.push_back(krx::DifferenceText(D));
      }
      Text += " (against new: " + JoinFirst(Fields, 4) + ")";
    }
    Problem(Text);
  } else if (!SameVariables(Next.Store, Refs.OldStart.Store) &&
             !SameVariables(Next.Store, Refs.NewStart.Store)) {
    Problem("the store after the next start differs: " +
            VariableDifferences(Next.Store, Refs.NewStart.Store));
  }
  const std::optional<BYTES> OldStored = FoundRecordIn(Refs.Before);
  if (Now && OldStored && Refs.Entry.CutRule == SWEEP_CUT_RULE::KeepsStored) {
    const std::vector<std::string> Lost = krx::LostSettings(*OldStored, *Now);
    if (!Lost.empty()) {
      Problem("stored settings lost: " + JoinFirst(Lost, 6));
    }
  }
  if (Now && Refs.Entry.CutRule == SWEEP_CUT_RULE::OldOrNew) {
    const BYTES Settings = krx::SettingBytes(*Now);
    const std::optional<BYTES> NewStored = SetupBytesIn(Refs.Intended);
    if ((!OldStored || Settings != krx::SettingBytes(*OldStored)) &&
        (!NewStored || Settings != krx::SettingBytes(*NewStored))) {
      Problem("the settings are neither the old nor the saved ones");
    }
  }
}

std::string DescribeLeft(const VARIABLE_STORE &Left, const CUT_REFERENCES &Refs) {
  const std::optional<BYTES> Now = SetupBytesIn(Left);
  std::string Text = "other";
  if (!Now) {
    Text = "absent";
  } else if (Now == SetupBytesIn(Refs.Before)) {
    Text = "old";
  } else if (Now == SetupBytesIn(Refs.Intended)) {
    Text = "new";
  }
  return Text + AddedVariables(Left, Refs.Before);
}

}  // namespace

SWEEP_REPORT RunPowerCutSweep(const SWEEP_ENTRY &Entry) {
  SWEEP_REPORT Report;
  Report.Entry = Entry.Name;
  const std::unique_ptr<CUT_RUN> Whole = RunWithCut(Entry, std::nullopt);
  Report.Baseline.Result = Whole->Status;
  Report.Writes = Whole->Writes;
  const VARIABLE_STORE Intended = Whole->F.Driver->P->Variables();

  // Every cut with the next start on the store it left, and each later cut of that start.
  struct CUT_OUTCOME {
    VARIABLE_STORE Left;
    BOOT_RESULT Next;
    std::vector<BOOT_RESULT> Later;
  };
  std::vector<CUT_OUTCOME> Outcomes;
  for (size_t Cut = 0; Cut <= Report.Writes; Cut++) {
    const std::unique_ptr<CUT_RUN> Run = RunWithCut(Entry, Cut);
    const PLATFORM &P = *Run->F.Driver->P;
    CUT_OUTCOME O;
    O.Left = P.DurableStore();
    O.Next = Boot(*NextBoot(P));
    for (size_t Later = 1; Later <= O.Next.Writes; Later++) {
      std::unique_ptr<STARTED_DRIVER> Second = NextBoot(P);
      Second->P->CutPowerAfterWrites(Later);
      Second->Start();
      O.Later.push_back(Boot(*NextBoot(*Second->P)));
    }
    Outcomes.push_back(std::move(O));
  }

  // The defaults: the start with nothing stored, on the same machine.
  std::optional<BYTES> Defaults;
  {
    std::unique_ptr<STARTED_DRIVER> D = NextBoot(*Whole->F.Driver->P);
    D->P->Variables() = Whole->Before;
    D->P->Variables().Erase(KRX_SETUP_VARIABLE_NAME, KRX_SETUP_VARIABLE_GUID);
    Defaults = SetupBytesIn(Boot(*D).Store);
  }

  const VARIABLE_STORE &Before = Whole->Before;
  const CUT_REFERENCES Refs{Entry,   Before, Intended, Outcomes.front().Next, Outcomes.back().Next,
                            Defaults};
  for (size_t Cut = 0; Cut < Outcomes.size(); Cut++) {
    const CUT_OUTCOME &O = Outcomes[Cut];
    SWEEP_CUT C;
    C.Cut = Cut;
    C.Left = DescribeLeft(O.Left, Refs);
    C.NextStart = O.Next.Status;
    C.Outcome = NameOutcome(SetupBytesIn(O.Next.Store), Refs);
    C.LaterCuts = O.Later.size();
    CheckNextStart(O.Next, Refs, "", C.Problems);
    for (size_t Later = 0; Later < O.Later.size(); Later++) {
      CheckNextStart(
          O.Later[Later], Refs,
          "with the next start cut after " + std::to_string(Later + 1) + " writes: ", C.Problems);
    }
    Report.Cuts.push_back(std::move(C));
  }
  for (const SWEEP_CUT &C : Report.Cuts) {
    Report.ProblemRuns += C.Problems.empty() ? 0 : 1;
  }
  return Report;
}

std::string FormatPowerCutTable(const std::vector<SWEEP_REPORT> &Reports) {
  size_t MostWrites = 0;
  for (const SWEEP_REPORT &R : Reports) {
    MostWrites = std::max(MostWrites, R.Writes);
  }
  std::ostringstream Out;
  Out << "| entry point | writes |";
  for (size_t Cut = 0; Cut <= MostWrites; Cut++) {
    Out << " cut after " << Cut << " |";
  }
  Out << " later cuts | problems |\n|---|---|";
  for (size_t Cut = 0; Cut <= MostWrites; Cut++) {
    Out << "---|";
  }
  Out << "---|---|\n";
  for (const SWEEP_REPORT &R : Reports) {
    Out << "| " << R.Entry << " | " << R.Writes << " |";
    size_t Later = 0;
    for (size_t Cut = 0; Cut <= MostWrites; Cut++) {
      if (Cut >= R.Cuts.size()) {
        Out << " |";
        continue;
      }
      const SWEEP_CUT &C = R.Cuts[Cut];
      Later += C.LaterCuts;
      const std::string Outcome = C.Problems.empty() ? C.Outcome : "**" + C.Outcome + "**";
      Out << " " << C.Left << " -> " << Outcome << " |";
    }
    Out << " " << Later << " | " << R.ProblemRuns << " |\n";
  }
  return Out.str();
}

}  // namespace sim
