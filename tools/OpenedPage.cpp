/*
 * Starts the driver on the simulated platform, swaps in the caller's record, runs the two option
 * builders and copies out the first form and string package of the driver's HII handle. The order
 * matters: the builders need the private data that is checked after the start, and the record must
 * be in place before they read it.
 */
#include "tools/OpenedPage.h"

#include "harness/DriverHarness.h"
#include "setup/CoreCountOptions.h"
#include "sim/HiiDatabase.h"
#include "sim/Text.h"

bool OpenedPagePackages(std::span<const UINT8> Record, PAGE_PACKAGES &Packages,
                        std::string &Error) {
  // The builders read nothing but the stored record, so any board whose start publishes the
  // page will do.
  sim::STARTED_DRIVER Driver(sim::LoadBoard(sim::DEFAULT_BOARD));
  EFI_STATUS Status = Driver.Start();
  if (EFI_ERROR(Status) || Driver.Private == nullptr) {
    Error = "the driver's start on the simulated platform returned " + sim::StatusName(Status);
    return false;
  }
  sim::PutStoredSetup(*Driver.P, std::vector<UINT8>(Record.begin(), Record.end()));
  Status = BuildCoreControlOptions(Driver.Private);
  // The second builder runs only when the first succeeded, so the check below reports whichever
  // failed first.
  if (!EFI_ERROR(Status)) {
    Status = BuildCcdControlOptions(Driver.Private);
  }
  if (EFI_ERROR(Status)) {
    Error = "building the core-count questions returned " + sim::StatusName(Status);
    return false;
  }
  const auto *Database = Driver.P->FindModule<sim::HII_DATABASE>();
  auto Forms = Database->PackagesOfType(Driver.Private->HiiHandle, EFI_HII_PACKAGE_FORMS);
  auto Strings = Database->PackagesOfType(Driver.Private->HiiHandle, EFI_HII_PACKAGE_STRINGS);
  if (Forms.empty() || Strings.empty()) {
    Error = "the page's package list holds no form or no string package";
    return false;
  }
  // Assigned only here, so a failure leaves the caller's Packages as they were.
  Packages = {Forms.front(), Strings.front(), "opened page", "opened page"};
  return true;
}
