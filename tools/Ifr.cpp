// krx ifr: the form package as a compiler-style listing; krx strings: the string package.
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>

#include "pagereaders/IfrListing.h"
#include "sim/Text.h"
#include "tools/BootSession.h"
#include "tools/Commands.h"
#include "tools/PageData.h"

namespace {

struct LISTING_COMMAND {
  std::string File;  // empty: the built-in packages
  bool Bytes = false;
  bool Json = false;
};

// An empty File picks the built-in pair; Command matters only for a file, where it is passed on to
// FilePackages.
PAGE_PACKAGES Packages(const std::string &Command, const std::string &File) {
  return File.empty() ? BuiltinPackages() : FilePackages(Command, File);
}

// The listing as data: each opcode with its place, its scope, the fields the listing shows
// and, for a question of KRX_SETUP, the record field it stores.
nlohmann::json IfrJson(const PAGE_PACKAGES &P, const hostifr::IFR_DECODE &Forms,
                       const hostifr::STRING_DECODE &Strings, bool WithBytes) {
  const hostifr::STRING_DECODE *Texts = P.Strings.empty() ? nullptr : &Strings;
  nlohmann::json Opcodes = nlohmann::json::array();
  for (const hostifr::IFR_OPCODE &Op : Forms.Opcodes) {
    nlohmann::json J = {{"offset", Op.Offset},
                        {"length", Op.Length},
                        {"opcode", hostifr::OpcodeName(Op.OpCode)},
                        {"depth", Op.Depth},
                        {"scope", Op.Scope},
                        {"fields", hostifr::FormatOpcodeFields(Op, Texts)}};
    if (Op.IsQuestion) {
      J["question"] = Op.QuestionId;
      J["varstore"] = Op.VarStoreId;
      J["var_offset"] = Op.VarOffset;
      if (std::string Field = SetupFieldName(Op); !Field.empty()) {
        J["field"] = Field;
      }
    }
    if (WithBytes) {
      J["bytes"] = sim::HexText(Op.Bytes);
    }
    Opcodes.push_back(std::move(J));
  }
  nlohmann::json Errors = nlohmann::json::array();
  for (const hostifr::IFR_DIAGNOSTIC &E : Forms.Errors) {
    Errors.push_back({{"offset", E.Offset}, {"message", E.Message}});
  }
  return {{"source", P.FormsSource},
          {"package_length", Forms.PackageLength},
          {"opcodes", Opcodes},
          {"errors", Errors}};
}

void RunIfr(const LISTING_COMMAND &Command) {
  PAGE_PACKAGES P = Packages("ifr", Command.File);
  if (P.Forms.empty()) {
    FailCommand("ifr", "no form package found in " + Command.File);
  }
  hostifr::IFR_DECODE Forms = hostifr::DecodeFormPackage(P.Forms);
  hostifr::STRING_DECODE Strings = hostifr::DecodeStringPackage(P.Strings);
  if (Command.Json) {
    std::cout << IfrJson(P, Forms, Strings, Command.Bytes).dump(2) << "\n";
  } else {
    std::cout << "form package (" << P.FormsSource << "): " << Forms.PackageLength << " bytes, "
              << Forms.Opcodes.size() << " opcodes\n"
              << hostifr::FormatListing(Forms, P.Strings.empty() ? nullptr : &Strings,
                                        Command.Bytes);
  }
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
  auto Command = std::make_shared<LISTING_COMMAND>();
  Sub->add_option("FILE", Command->File,
                  "A .efi image, package list or package to read instead of the built-in one");
  Sub->add_flag("--bytes", Command->Bytes, "Append each opcode's bytes");
  Sub->add_flag("--json", Command->Json, "Print the opcodes as JSON");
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
