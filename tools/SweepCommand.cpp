// krx sweep: the fault sweep's table. Every entry point of the driver runs once to count its
// platform calls and once more per call that can fail, with that call failing; the table
// gives per entry point the calls, the faults injected, the statuses returned, the runs that
// left pool allocated, the states KRX_SETUP was left in and the runs with a problem. Exit
// status 1 when any run has a problem (they are listed after the table).
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "harness/FaultSweep.h"
#include "tools/Commands.h"

void AddSweepCommand(CLI::App &App) {
  auto *Command = App.add_subcommand(
      "sweep", "Fail every platform call of every entry point once and print the outcomes");
  auto Filter = std::make_shared<std::string>();
  Command->add_option("--entry", *Filter, "Only entry points whose name contains this text");
  Command->callback([Filter] {
    std::vector<sim::SWEEP_REPORT> Reports;
    for (const sim::SWEEP_ENTRY &Entry : sim::StandardSweepEntries()) {
      if (Entry.Name.find(*Filter) != std::string::npos) {
        Reports.push_back(sim::RunSweep(Entry));
      }
    }
    std::fputs(sim::FormatSweepTable(Reports).c_str(), stdout);
    const std::string Problems = sim::FormatSweepProblems(Reports);
    if (!Problems.empty()) {
      std::printf("\nproblems:\n%s", Problems.c_str());
      std::exit(1);
    }
  });
}
