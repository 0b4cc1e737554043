// krx ifr: the form package as a compiler-style listing; krx strings: the string package.
#include <iostream>
#include <memory>

#include "pagereaders/IfrListing.h"
#include "tools/BootSession.h"
#include "tools/Commands.h"
#include "tools/PageData.h"

namespace {

// Option values of one listing subcommand, filled by the parser before the callback reads them.
// Only ifr offers --bytes, so for strings Bytes stays false.
struct LISTING_COMMAND {
  std::string File;  // empty: the built-in packages
  bool Bytes = false;
};

// An empty File picks the built-in pair; Command matters only for a file, where it is passed on to
// FilePackages.
PAGE_PACKAGES Packages(const std::string &Command, const std::string &File) {
  return File.empty() ? BuiltinPackages() : FilePackages(Command, File);
}

void RunIfr(const LISTING_COMMAND &Command) {
  PAGE_PACKAGES P = Packages("ifr", Command.File);
  // Only the form package is required: a file without a string package is still listed, and the
  // formatter then gets a null pointer instead of the decoded strings.
  if (P.Forms.empty()) {
    FailCommand("ifr", "no form package found in " + Command.File);
  }
  hostifr::IFR_DECODE Forms = hostifr::DecodeFormPackage(P.Forms);
  hostifr::STRING_DECODE Strings = hostifr::DecodeStringPackage(P.Strings);
  std::cout << "form package (" << P.FormsSource << "): " << Forms.PackageLength << " bytes, "
            << Forms.Opcodes.size() << " opcodes\n"
            << hostifr::FormatListing(Forms, P.Strings.empty() ? nullptr : &Strings, Command.Bytes);
  // Tested after printing, so a malformed package still shows the opcodes that were decoded. The
  // exception leaves through App.parse and main returns its 1, where usage errors give 2. Errors
  // in the string package do not change this status.
  if (!Forms.Ok()) {
    throw CLI::RuntimeError(1);
  }
}

void RunStrings(const LISTING_COMMAND &Command) {
  PAGE_PACKAGES P = Packages("strings", Command.File);
  if (P.Strings.empty()) {
    FailCommand("strings", "no string package found in " + Command.File);
  }
  hostifr::STRING_DECODE S = hostifr::DecodeStringPackage(P.Strings);
  std::cout << "string package (" << P.StringsSource << "): " << S.PackageLength
            << " bytes, language " << hostifr::QuoteText(S.Language, 0) << ", language name "
            << S.LanguageName << ", HdrSize " << S.HdrSize << ", StringInfoOffset "
            << S.StringInfoOffset << ", " << S.Strings.size() << " strings\n";
  for (const auto &[Id, Text] : S.Strings) {
    // Right-aligns the ids in five columns: id 42 gets 3 spaces, id 12345 none.
    std::cout << std::string(Id < 10      ? 4
                             : Id < 100   ? 3
                             : Id < 1000  ? 2
                             : Id < 10000 ? 1
                                          : 0,
                             ' ')
              << Id << "  " << hostifr::QuoteText(hostifr::Utf16ToUtf8(Text), 0) << "\n";
  }
  for (const hostifr::IFR_DIAGNOSTIC &E : S.Errors) {
    std::cout << "error at offset " << E.Offset << ": " << E.Message << "\n";
  }
  if (!S.Ok()) {
    throw CLI::RuntimeError(1);
  }
}

}  // namespace

void AddIfrCommand(CLI::App &App) {
  auto *Sub = App.add_subcommand(
      "ifr",
      "List the form package's opcodes with offsets, scopes and fields (exit 1 on a "
      "malformed package)");
  // The options keep references into this object, and the callback runs inside App.parse, after
  // this function has returned. The callback's copy of the shared pointer keeps the object alive
  // until then.
  auto Command = std::make_shared<LISTING_COMMAND>();
  Sub->add_option("FILE", Command->File,
                  "A .efi image, package list or package to read instead of the built-in one");
  Sub->add_flag("--bytes", Command->Bytes, "Append each opcode's bytes");
  Sub->callback([Command] { RunIfr(*Command); });
}

void AddStringsCommand(CLI::App &App) {
  auto *Sub = App.add_subcommand(
      "strings",
      "List the string package: header, then id and text of every string (exit 1 "
      "on a malformed package)");
  auto Command = std::make_shared<LISTING_COMMAND>();
  Sub->add_option("FILE", Command->File,
                  "A .efi image, package list or package to read instead of the built-in one");
  Sub->callback([Command] { RunStrings(*Command); });
}
