// krx sweep: the fault sweep's table. Every entry point of the driver runs once to count its
// platform calls and once more per call that can fail, with that call failing; the table
// gives per entry point the calls, the faults injected, the statuses returned, the runs that
// left pool allocated, the states KRX_SETUP was left in and the runs with a problem.
// `krx sweep --power-cuts` prints the power-cut table instead: each entry point that writes
// variables by the number of its writes after which the power fails, with the store the cut
// left and KRX_SETUP after the next start. Exit status 1 when any run has a problem (they
// are listed after the table).
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "harness/FaultSweep.h"
#include "tools/BootSession.h"
#include "tools/Commands.h"

void AddSweepCommand(CLI::App &App) {
  auto *Command = App.add_subcommand(
      "sweep", "Fail every platform call of every entry point once and print the outcomes");
  auto Filter = std::make_shared<std::string>();
  auto PowerCuts = std::make_shared<bool>(false);
  Command->add_option("--entry", *Filter, "Only entry points whose name contains this text");
  Command->add_flag("--power-cuts", *PowerCuts,
                    "Cut the power after each variable write instead, and boot again");
  Command->callback([Filter, PowerCuts] {
    const std::vector<sim::SWEEP_ENTRY> Entries = sim::StandardSweepEntries();
    std::string Names;
    bool Matched = false;
    for (const sim::SWEEP_ENTRY &Entry : Entries) {
      Names += (Names.empty() ? "\"" : "; \"") + Entry.Name + "\"";
      Matched = Matched || Entry.Name.find(*Filter) != std::string::npos;
    }
    if (!Matched) {
      FailCommand("sweep",
                  "--entry \"" + *Filter + "\" is in no entry point's name (" + Names + ")");
    }
    std::vector<sim::SWEEP_REPORT> Reports;
    for (const sim::SWEEP_ENTRY &Entry : Entries) {
      if (Entry.Name.find(*Filter) == std::string::npos) {
        continue;
      }
      if (!*PowerCuts) {
        Reports.push_back(sim::RunSweep(Entry));
      } else if (Entry.CutRule != sim::SWEEP_CUT_RULE::None) {
        Reports.push_back(sim::RunPowerCutSweep(Entry));
      }
    }
    const std::string Table =
        *PowerCuts ? sim::FormatPowerCutTable(Reports) : sim::FormatSweepTable(Reports);
    std::fputs(Table.c_str(), stdout);
    const std::string Problems = sim::FormatSweepProblems(Reports);
    if (!Problems.empty()) {
      std::printf("\nproblems:\n%s", Problems.c_str());
      std::exit(1);
    }
  });
}
