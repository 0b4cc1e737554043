// A board as the board simulator serves it: the same values as the host simulator's board
// files (sim/boards/*.json), turned into constant tables at build time by
// e2e/boardsim/GenerateBoardTable.py.
#pragma once

#include "uefi/Base.h"

struct BOARD_VALUE32 {
  UINT32 Key;
  UINT32 Value;
};

struct BOARD_PCD {
  UINTN Token;
  UINT64 Value;
};

// Protocols the board installs (bits of BOARD_DESCRIPTION.Protocols).
inline constexpr UINT32 BOARD_SILICON_SERVICES = 0x01;
inline constexpr UINT32 BOARD_TOKEN_SERVICES = 0x02;
inline constexpr UINT32 BOARD_CORE_TOPOLOGY_F19 = 0x04;
inline constexpr UINT32 BOARD_CORE_TOPOLOGY_F17 = 0x08;
inline constexpr UINT32 BOARD_CORE_TOPOLOGY_F17M18 = 0x10;
inline constexpr UINT32 BOARD_FABRIC_TOPOLOGY = 0x20;
inline constexpr UINT32 BOARD_FABRIC_TOPOLOGY2 = 0x40;

struct BOARD_DESCRIPTION {
  const CHAR8 *Name;
  // CPUID leaf 0x80000001 as the board describes it; the emulated processor supplies the
  // real one, and the simulator reports when they differ.
  UINT32 CpuidEax;
  UINT32 CpuidEbx;
  // ReadRegister values by address; an absent address reads 0.
  const BOARD_VALUE32 *Registers;
  UINTN RegisterCount;
  // Per ServiceRequest code, the value written to argument 0; an absent code leaves the
  // argument block untouched.
  const BOARD_VALUE32 *Capabilities;
  UINTN CapabilityCount;
  // PCD token values; the driver's tokens that the board does not list read 0.
  const BOARD_PCD *Pcds;
  UINTN PcdCount;
  UINT32 Protocols;
  // GetCoreTopology answer (all three core topology protocols).
  UINT32 CoreCcdMask;
  UINT32 CoreDisableMask;
  UINT8 CoreSmt;
  EFI_STATUS CoreStatus;
  // GetFabricInfo outputs: three for FabricTopology, four for FabricTopology2.
  UINTN FabricOutputs[3];
  UINTN Fabric2Outputs[4];
  EFI_STATUS FabricStatus;
};

extern const BOARD_DESCRIPTION BOARD_TABLE[];
extern const UINTN BOARD_COUNT;
