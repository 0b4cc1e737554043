// The fault sweep: every entry point of the driver (the start, ExtractConfig, RouteConfig,
// Callback for each action, the option-list builders) is run once on a simulated board to
// count its platform calls, then once more for every call that can fail, with that call
// failing (allocation returns NULL, GetVariable and SetVariable fail, LocateProtocol finds
// nothing, ...). Each run is checked: its status is one that entry point may return, it
// leaves no pool allocated beyond what a started driver keeps (the private record and
// SetupBuffer after a start), and KRX_SETUP holds a whole record (the old one, the new one, or
// one this run derived in full), never a mix of two or a truncated one.
//
// The power-cut mode runs each entry point that writes variables with the power failing after
// its k-th variable write, for every k, and boots the machine again on the store the cut
// left: the next start must bring back the record as it was before the entry point ran or as
// the entry point meant to leave it, never the defaults in place of a stored record (unless
// defaults were forced) and never a mix; a cut after each write of that start must come to
// the same.
//
// Used by the sweep tests (tests/FaultSweepTest.cpp) and by `krx sweep`.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "harness/DriverHarness.h"

namespace sim {

// The platform an entry point runs on and what it started from.
struct SWEEP_FIXTURE {
  std::unique_ptr<STARTED_DRIVER> Driver;
  // Storage of a string the entry point is called with (ExtractConfig, RouteConfig).
  std::u16string Text;
  // Filled by the sweep after the set-up, before the run.
  std::optional<std::vector<UINT8>> StoredBefore;
  std::vector<UINT8> BrowserBefore;
  std::vector<UINT8> FormsBefore;
  std::vector<std::pair<const void *, size_t>> PoolBefore;
  size_t BadFreesBefore = 0;
};

// One run of an entry point.
struct SWEEP_RUN {
  size_t FailedCall = 0;  // 1-based index of the failing call; 0 for the run without faults
  std::string Service;    // of the failing call
  std::string Key;
  EFI_STATUS Injected = EFI_SUCCESS;
  EFI_STATUS Result = EFI_SUCCESS;
  std::vector<size_t> Leaked;  // sizes of pool blocks left beyond what the entry keeps
  std::string Store;           // state of KRX_SETUP: "old", "new", "rebuilt", "absent", ...
  std::string Browser;         // state of the browser's copy: "old", "new", "other"
  std::string Forms;           // state of the registered forms: "old", "new", "other"
  std::vector<std::string> Problems;
};

// What pool an entry point may keep.
enum class SWEEP_KEEPS { Nothing, StartRecords };

// What the next start must bring back after a power cut while an entry point ran.
enum class SWEEP_CUT_RULE {
  None,         // the entry point writes no variable: it is not swept for power cuts
  KeepsStored,  // a start on a stored record: every stored setting comes back
  Rebuilds,     // a start with nothing stored, with defaults forced or on another processor
  OldOrNew,     // a save: the settings before it or the ones it saved, whole
};

struct SWEEP_ENTRY {
  std::string Name;
  // Builds a fresh platform, ready for the call (the driver started where the entry needs it).
  std::function<void(SWEEP_FIXTURE &)> Setup;
  // Makes the call; releases what the caller owns afterwards (Results of ExtractConfig).
  std::function<EFI_STATUS(SWEEP_FIXTURE &)> Run;
  // Statuses the entry point may return under any fault ...
  std::set<EFI_STATUS> Allowed;
  // ... and whether it may also pass on the status of the failing call.
  bool PassesOn = true;
  SWEEP_KEEPS Keeps = SWEEP_KEEPS::Nothing;
  // Rules of this entry point beyond its statuses (what it must not have called or stored
  // once a given call failed): adds a problem to Run when broken.
  std::function<void(const SWEEP_FIXTURE &, const std::vector<JOURNAL_ENTRY> &Baseline,
                     SWEEP_RUN &Run)>
      Check;
  // Whole records, besides the old and the new one, that this entry may leave in KRX_SETUP
  // (named, e.g. "rebuilt": the start's record when the stored one cannot be read).
  std::function<std::map<std::string, std::vector<UINT8>>(const SWEEP_FIXTURE &)> Alternatives;
  SWEEP_CUT_RULE CutRule = SWEEP_CUT_RULE::None;
};

// One power cut: the power fails after the entry point's first Cut variable writes, and the
// machine boots again on the store the cut left.
struct SWEEP_CUT {
  size_t Cut = 0;
  // The store the cut left: KRX_SETUP "old", "new", "absent" or "other", with the names of
  // variables the entry point added beside it ("absent + KRX_SETUP_BACKUP").
  std::string Left;
  EFI_STATUS NextStart = EFI_SUCCESS;
  // KRX_SETUP after the next start: "old" (as a start makes the record the entry point began
  // with), "new" (as a start makes the one it meant to leave), "kept" (both are the same),
  // "defaults", "absent" or "mixed".
  std::string Outcome;
  // Cuts after each write of the next start, each followed by one more start.
  size_t LaterCuts = 0;
  std::vector<std::string> Problems;
};

struct SWEEP_REPORT {
  std::string Entry;
  size_t Calls = 0;   // platform calls of the run without faults
  size_t Faults = 0;  // calls that can fail, each failed once
  SWEEP_RUN Baseline;
  std::vector<SWEEP_RUN> Runs;
  // Summaries over Runs.
  std::map<std::string, size_t> Statuses;
  std::map<std::string, size_t> Stores;
  size_t LeakingRuns = 0;
  size_t ProblemRuns = 0;
  // The power-cut mode: variable writes of the run without a cut, and a cut after each
  // number of writes from 0 to Writes.
  size_t Writes = 0;
  std::vector<SWEEP_CUT> Cuts;
};

// The status a fault injects into a call of Service: EFI_OUT_OF_RESOURCES for allocations,
// EFI_NOT_FOUND for protocol and handle look-ups, EFI_DEVICE_ERROR otherwise.
EFI_STATUS InjectedStatusFor(const std::string &Service);

// The entry points the sweep covers, in report order.
std::vector<SWEEP_ENTRY> StandardSweepEntries();

// Sweeps one entry point.
SWEEP_REPORT RunSweep(const SWEEP_ENTRY &Entry);

// Sweeps one entry point for power cuts (its CutRule is not None): Writes and Cuts of the
// report; Baseline is the run without a cut.
SWEEP_REPORT RunPowerCutSweep(const SWEEP_ENTRY &Entry);

// The table of reports: entry point, calls, faults, statuses, leaks, store states, problems.
std::string FormatSweepTable(const std::vector<SWEEP_REPORT> &Reports);
// The power-cut table: entry points by cut points, each cell the store the cut left and
// KRX_SETUP after the next start ("absent -> old"; in bold when that cut, or a later cut of
// its next start, has a problem), then the later cuts and the cuts with a problem.
std::string FormatPowerCutTable(const std::vector<SWEEP_REPORT> &Reports);
// Every problem of the reports, one line each ("entry, call 12 GetVariable KRX_SETUP: ...",
// "entry, cut after 2 writes: ...").
std::string FormatSweepProblems(const std::vector<SWEEP_REPORT> &Reports);

}  // namespace sim
