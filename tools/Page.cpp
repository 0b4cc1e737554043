// krx page: the setup page as a user sees it after the driver's start on a board, from the
// package list the driver registered and the KRX_SETUP record it stored.
#include <iostream>
#include <memory>

#include "harness/DriverStart.h"
#include "pagereaders/PageView.h"
#include "settings/SetupData.h"
#include "setup/FormSetIds.h"
#include "sim/HiiDatabase.h"
#include "tools/BootSession.h"
#include "tools/Commands.h"
#include "tools/PageData.h"
#include "tools/PageJson.h"
#include "tools/ToolFiles.h"

namespace {

// Option values of the page command. Record and the --nvram option cannot both be given.
struct PAGE_COMMAND {
  BOOT_OPTIONS Boot;
  std::string Record;  // a KRX_SETUP image stored before the start
  bool Hidden = false;
  bool Json = false;
};

// The packages of the form set's package list in the simulated HII database.
bool RegisteredPackages(const sim::PLATFORM &P, std::vector<UINT8> &Forms,
                        std::vector<UINT8> &Strings) {
  const auto *Database = P.FindModule<sim::HII_DATABASE>();
  // A platform without the HII database module counts as having no page, and the caller reports
  // it.
  if (Database == nullptr) {
    return false;
  }
  // The database may hold lists of other form sets, so a list is recognised by its first form
  // package: its first opcode must be a form set with the expected GUID. The first match wins.
  for (EFI_HII_HANDLE Handle : Database->Handles()) {
    auto FormPackages = Database->PackagesOfType(Handle, EFI_HII_PACKAGE_FORMS);
    auto StringPackages = Database->PackagesOfType(Handle, EFI_HII_PACKAGE_STRINGS);
    if (FormPackages.empty()) {
      continue;
    }
    hostifr::IFR_DECODE Decoded = hostifr::DecodeFormPackage(FormPackages.front());
    if (Decoded.Opcodes.empty() || Decoded.Opcodes.front().OpCode != EFI_IFR_FORM_SET_OP ||
        !GuidEquals(Decoded.Opcodes.front().Guid, KRX_SETUP_FORMSET_GUID)) {
      continue;
    }
    // The outputs are written only on a match. A missing string package leaves Strings empty and
    // still counts as found.
    Forms = FormPackages.front();
    Strings = StringPackages.empty() ? std::vector<UINT8>() : StringPackages.front();
    return true;
  }
  return false;
}

void RunPage(const PAGE_COMMAND &Command) {
  std::unique_ptr<sim::PLATFORM> P = OpenPlatform("page", Command.Boot);
  // The image has to be stored before StartDriver for the start to find it. Its bytes go in as
  // read, with no check of their length here.
  if (!Command.Record.empty()) {
    sim::VARIABLE Setup;
    Setup.Name = KRX_SETUP_VARIABLE_NAME;
    Setup.Guid = KRX_SETUP_VARIABLE_GUID;
    Setup.Attributes = KRX_SETUP_VARIABLE_ATTRIBUTES;
    Setup.Data = ReadToolFile("page", Command.Record);
    P->Variables().Put(std::move(Setup));
  }
  EFI_STATUS Status = sim::StartDriver(*P);
  // Comes before the status check, so it also runs when the start failed.
  SaveVariables("page", Command.Boot, *P);
  const std::string &Board = P->GetBoard().Name;
  if (EFI_ERROR(Status)) {
    FailCommand("page", "the driver's start on board " + Board + " returned " +
                            sim::StatusName(Status) + "; no page is published");
  }
  std::vector<UINT8> Forms;
  std::vector<UINT8> Strings;
  if (!RegisteredPackages(*P, Forms, Strings)) {
    FailCommand("page", "no package list of the form set is registered on board " + Board);
  }
  // Looked up after the start, so the page shows the values the driver left stored, which may
  // differ from the --record image.
  const sim::VARIABLE *Stored =
      P->Variables().Find(KRX_SETUP_VARIABLE_NAME, KRX_SETUP_VARIABLE_GUID);
  if (Stored == nullptr) {
    FailCommand("page", "KRX_SETUP is not stored on board " + Board);
  }

  hostifr::PAGE_OPTIONS Options;
  Options.IncludeHidden = Command.Hidden;
  Options.StorageName = SetupFieldName;
  hostifr::IFR_DECODE DecodedForms = hostifr::DecodeFormPackage(Forms);
  hostifr::STRING_DECODE DecodedStrings = hostifr::DecodeStringPackage(Strings);
  hostifr::PAGE_VIEW Page =
      hostifr::BuildPageView(DecodedForms, DecodedStrings, Stored->Data, Options);
  // Added before the page is printed and tested below, so that an error in the string package
  // alone is enough for exit status 1. The prefix sets these entries apart from the page's own.
  for (const hostifr::IFR_DIAGNOSTIC &E : DecodedStrings.Errors) {
    Page.Errors.push_back({E.Offset, "string package: " + E.Message});
  }
  if (Command.Json) {
    nlohmann::json Report = PageViewJson(Page);
    Report["board"] = Board;
    std::cout << Report.dump(2) << "\n";
  } else {
    std::cout << "board: " << Board << "\n" << hostifr::FormatPageText(Page);
  }
  if (!Page.Errors.empty()) {
    throw CLI::RuntimeError(1);
  }
}

}  // namespace

void AddPageCommand(CLI::App &App) {
  auto *Sub = App.add_subcommand(
      "page",
      "Print the setup page as a user sees it after the driver's start on a board "
      "(exit 1 when the page data has errors)");
  auto Command = std::make_shared<PAGE_COMMAND>();
  AddBootOptions(*Sub, Command->Boot, NVRAM_USE::Shown);
  auto *Record = Sub->add_option(
      "--record", Command->Record,
      "A raw KRX_SETUP image file (as krx record defaults or encode writes) stored on an "
      "empty store before the start");
  Record->excludes("--nvram");
  Sub->add_flag("--hidden", Command->Hidden,
                "Also list hidden items, each with the condition that hides it, and the forms "
                "no usable link reaches");
  Sub->add_flag("--json", Command->Json, "Print the page as JSON");
  Sub->callback([Command] { RunPage(*Command); });
}
