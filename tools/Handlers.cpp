// krx handlers: the start on a board, then each configuration-access handler once, as the
// browser calls them when the page opens and is saved: ExtractConfig of the whole store,
// RouteConfig of what it answered, and the first FORM_OPEN callback. Prints each status
// (with --journal also the platform calls each made); exit status 1 when one fails.
// scripts/bench.sh counts the driver's instructions of each call under callgrind.
#include <cstdio>
#include <memory>
#include <string>

#include "harness/DriverHarness.h"
#include "tools/BootSession.h"
#include "tools/Commands.h"
#include "uefi/Ifr.h"

namespace {

struct HANDLERS_COMMAND {
  BOOT_OPTIONS Options;
  bool Journal = false;
};

sim::PLATFORM *gReported = nullptr;

// Prints the call's status, and its journal when asked; then the next call starts a new one.
bool Report(const char *Call, EFI_STATUS Status) {
  std::printf("%-20s %s\n", Call, sim::StatusName(Status).c_str());
  if (gReported != nullptr) {
    std::fputs(gReported->FormatJournal().c_str(), stdout);
    gReported->ClearJournal();
  }
  return Status == EFI_SUCCESS;
}

bool RunHandlers(const HANDLERS_COMMAND &Command) {
  const BOOT_OPTIONS &Options = Command.Options;
  sim::STARTED_DRIVER Driver{sim::BOARD{}};
  Driver.P = OpenPlatform("handlers", Options);
  gReported = Command.Journal ? Driver.P.get() : nullptr;
  const EFI_STATUS Started = Driver.Start();
  SaveVariables("handlers", Options, *Driver.P);
  if (!Report("start", Started) || Driver.Access == nullptr) {
    return false;
  }
  EFI_HII_CONFIG_ACCESS_PROTOCOL *Access = Driver.Access;
  std::u16string Request = sim::DriverConfigHdr(*Driver.P, *Driver.Private);
  EFI_STRING Progress = nullptr;
  EFI_STRING Results = nullptr;
  if (!Report("ExtractConfig",
              Access->ExtractConfig(Access, Request.data(), &Progress, &Results))) {
    return false;
  }
  const bool Routed = Report("RouteConfig", Access->RouteConfig(Access, Results, &Progress));
  Driver.P->BootServices()->FreePool(Results);
  if (!Routed) {
    return false;
  }
  EFI_IFR_TYPE_VALUE Value{};
  EFI_BROWSER_ACTION_REQUEST ActionRequest = EFI_BROWSER_ACTION_REQUEST_NONE;
  return Report("Callback FORM_OPEN",
                Access->Callback(Access, EFI_BROWSER_ACTION_FORM_OPEN, 0, EFI_IFR_TYPE_NUM_SIZE_8,
                                 &Value, &ActionRequest));
}

}  // namespace

void AddHandlersCommand(CLI::App &App) {
  auto *Sub = App.add_subcommand(
      "handlers", "Run the start, then ExtractConfig, RouteConfig and the first FORM_OPEN once");
  auto Command = std::make_shared<HANDLERS_COMMAND>();
  AddBootOptions(*Sub, Command->Options, NVRAM_USE::Shown);
  Sub->add_flag("--journal", Command->Journal, "Print the platform calls of each call");
  Sub->callback([Command] {
    if (!RunHandlers(*Command)) {
      throw CLI::RuntimeError(1);
    }
  });
}
