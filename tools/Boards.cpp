// krx boards: the built-in boards (or the boards named) with their class and description, and
// as JSON what the driver's classifier makes of each board's processor.
#include <cstdio>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cpu/CpuidDecode.h"
#include "cpu/ProcessorClass.h"
#include "driver/StartUp.h"
#include "harness/DriverStart.h"
#include "sim/Sim.h"
#include "sim/Text.h"
#include "tools/BootSession.h"
#include "tools/Commands.h"

namespace {

constexpr UINT32 PACKAGE_TYPE_BITS = 0xF0000000;
// A capability with every bit set passes the start's gate wherever the class has a page.
constexpr UINT32 EVERY_CAPABILITY = 0xFFFFFFFF;

// The class and capability ClassifyProcessor gives on a fresh load of the driver on Board, and
// the MSRs it reads on the way.
struct CLASSIFICATION {
  UINT32 Class;
  UINT32 Capability;
  std::vector<std::string> MsrsRead;
};

CLASSIFICATION ClassifyOn(sim::BOARD Board) {
  sim::PLATFORM P(std::move(Board));
  sim::BindDriver(P);
  CLASSIFICATION Result{};
  Result.Class = ClassifyProcessor(&Result.Capability);
  for (const auto &Call : P.Journal()) {
    if (Call.Service == "ReadMsr") {
      Result.MsrsRead.push_back(Call.Key);
    }
  }
  return Result;
}

// The processor as the driver sees it: the signature fields its classification decodes (and
// the stepping, which it ignores), the class bit (0 for none), the class when the package type
// reads 0, the MSRs the classification reads, whether the class has a page at all and what the
// start's processor gate answers for the class and capability.
nlohmann::json ProcessorJson(const sim::BOARD &Board) {
  CPUID_SIGNATURE Signature;
  {
    sim::PLATFORM P(Board);
    sim::BindDriver(P);
    Signature = ReadCpuidSignature();
  }
  CLASSIFICATION Given = ClassifyOn(Board);
  sim::BOARD PackageType0 = Board;
  PackageType0.CpuidEbx &= ~PACKAGE_TYPE_BITS;
  CLASSIFICATION WithPackageType0 = ClassifyOn(PackageType0);
  return {{"family", Signature.Family},
          {"model", (Signature.ExtendedModel << 4) | Signature.BaseModel},
          {"stepping", Board.CpuidEax & 0xF},
          {"package_type", Signature.PackageType},
          {"class", Given.Class},
          {"class_at_package_type_0", WithPackageType0.Class},
          {"msrs_read", Given.MsrsRead},
          {"page_class", CheckProcessorGate(Given.Class, EVERY_CAPABILITY) == EFI_SUCCESS},
          {"gate", sim::StatusName(CheckProcessorGate(Given.Class, Given.Capability))}};
}

std::vector<sim::BOARD> LoadBoards(const std::vector<std::string> &Names) {
  std::vector<sim::BOARD> Boards;
  for (const auto &Name : Names.empty() ? sim::BuiltinBoardNames() : Names) {
    try {
      Boards.push_back(sim::LoadBoard(Name));
    } catch (const sim::BOARD_ERROR &Error) {
      FailCommand("boards", Error.what());
    }
  }
  return Boards;
}

}  // namespace

void AddBoardsCommand(CLI::App &App) {
  auto *Command = App.add_subcommand("boards", "List the built-in boards, or the boards named");
  auto Json = std::make_shared<bool>(false);
  auto Names = std::make_shared<std::vector<std::string>>();
  Command->add_flag("--json", *Json,
                    "Print the list as JSON, with the processor as the driver classifies it");
  Command->add_option("board", *Names, "Built-in board names or board files");
  Command->callback([Json, Names] {
    nlohmann::json List = nlohmann::json::array();
    for (const sim::BOARD &B : LoadBoards(*Names)) {
      std::string Class = B.ExpectedClass.empty() ? "(none)" : B.ExpectedClass;
      if (*Json) {
        List.push_back({{"name", B.Name},
                        {"class", B.ExpectedClass},
                        {"description", B.Description},
                        {"processor", ProcessorJson(B)}});
      } else {
        std::printf("%-14s %-24s %s%s\n", B.Name.c_str(), Class.c_str(), B.Description.c_str(),
                    Names->empty() && B.Name == sim::DEFAULT_BOARD ? " (default)" : "");
      }
    }
    if (*Json) {
      std::cout << List.dump(2) << "\n";
    }
  });
}
