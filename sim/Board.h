// A simulated board: every value the platform answers the driver with, as data.
// Boards are read from JSON files (format in sim/boards/README.md); the built-in boards are
// the files of sim/boards/ embedded in the program at build time.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "uefi/Base.h"

namespace sim {

// Thrown for a malformed board or variable file; the message names the offending key.
struct BOARD_ERROR : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One stored UEFI variable.
struct VARIABLE {
  std::u16string Name;
  EFI_GUID Guid{};
  UINT32 Attributes = 0;
  std::vector<UINT8> Data;
};

// Protocol names used in board files, in the journal and by FindProtocolGuid.
inline constexpr const char *PROTOCOL_NAMES[] = {
    "SiliconServices",    "TokenServices",  "CoreTopologyF19",  "CoreTopologyF17",
    "CoreTopologyF17M18", "FabricTopology", "FabricTopology2",  "Pcd",
    "HiiDatabase",        "HiiString",      "HiiConfigRouting", "FormBrowser2",
};

// The capability word a board is meant to produce; documentation and tests only.
struct EXPECTED_CAPABILITY {
  bool Given = false;  // the board file states it
  bool Read = false;   // false: the classifier reads no capability word on this processor
  UINT32 Word = 0;
};

struct BOARD {
  std::string Name;
  std::string Description;
  // What the board is meant to produce, for documentation and tests (the driver never sees
  // them): the class ("ProcClassF17M70", empty for none), the capability word, and whether
  // the start passes its gate and publishes the page.
  std::string ExpectedClass;
  EXPECTED_CAPABILITY ExpectedCapability;
  std::optional<bool> ExpectedPage;

  // CPUID leaf 0x80000001 (ECX and EDX read 0; other leaves read all zero).
  UINT32 CpuidEax = 0;
  UINT32 CpuidEbx = 0;
  // MSR values by index; an absent MSR reads 0.
  std::map<UINT32, UINT64> Msrs;
  // Silicon register values by address (ReadRegister); an absent address reads 0.
  std::map<UINT32, UINT32> Registers;
  // Per service-request code, the value written to argument 0; an absent code leaves the
  // argument block untouched.
  std::map<UINT32, UINT32> ServiceCapability;
  // PCD token values by number; an absent token reads 0.
  std::map<UINTN, UINT64> Pcd;
  // CMOS bank behind ports 0x72/0x73; an absent index reads 0.
  std::map<UINT8, UINT8> Cmos;
  // Names from PROTOCOL_NAMES that the platform installs.
  std::set<std::string> Protocols;

  // Answer of GetCoreTopology (all three core topology protocols).
  UINT32 CoreCcdMask = 0;
  UINT32 CoreDisableMask = 0;
  UINT8 CoreSmt = 0;
  EFI_STATUS CoreStatus = EFI_SUCCESS;
  // Outputs of GetFabricInfo: three for FabricTopology, four for FabricTopology2.
  std::vector<UINTN> FabricOutputs = {0, 0, 0};
  std::vector<UINTN> Fabric2Outputs = {0, 0, 0, 0};
  EFI_STATUS FabricStatus = EFI_SUCCESS;

  // Variables the store holds when a platform starts from this board without a carried store.
  std::vector<VARIABLE> Variables;
  // Extra HOBs, each complete with its generic header, placed between the hand-off HOB and
  // the end HOB.
  std::vector<std::vector<UINT8>> Hobs;

  bool Has(std::string_view Protocol) const { return Protocols.count(std::string(Protocol)) != 0; }
};

// Parses a board from JSON text. Throws BOARD_ERROR.
BOARD ParseBoard(std::string_view JsonText);
// Reads a board file. Throws BOARD_ERROR.
BOARD LoadBoardFile(const std::string &Path);
// Built-in board names in a stable order (the default board first).
const std::vector<std::string> &BuiltinBoardNames();
// A built-in board by name; nullopt when there is none.
std::optional<BOARD> FindBuiltinBoard(std::string_view Name);
// A built-in board name, or else a path to a board file. Throws BOARD_ERROR.
BOARD LoadBoard(const std::string &NameOrPath);
// "f17m70".
inline constexpr const char *DEFAULT_BOARD = "f17m70";

// Builds a GUID extension HOB (header, name, payload padded to 8 bytes).
std::vector<UINT8> MakeGuidHob(const EFI_GUID &Name, const std::vector<UINT8> &Payload);

}  // namespace sim
