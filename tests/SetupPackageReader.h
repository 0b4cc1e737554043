// A small reader of the carried setup packages for the package tests: splits a form package
// into opcodes with their scope parents and reads little-endian fields. It trusts nothing:
// a length prefix, package length or opcode length that does not fit ends the read with
// Ok false.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "setup/Packages.h"
#include "uefi/Ifr.h"

namespace setuptest {

inline constexpr size_t NO_PARENT = SIZE_MAX;

struct OPCODE {
  size_t Offset;  // from the start of the package (its header at 0)
  UINT8 OpCode;
  UINT8 Length;
  bool Scope;
  size_t Parent;  // the opener whose scope holds it; for an END, the opener it closes
  const UINT8 *Bytes;

  UINT8 U8(size_t At) const { return Bytes[At]; }
  UINT16 U16(size_t At) const { return static_cast<UINT16>(Bytes[At] | Bytes[At + 1] << 8); }
  UINT32 U32(size_t At) const {
    return static_cast<UINT32>(U16(At)) | static_cast<UINT32>(U16(At + 2)) << 16;
  }
  UINT64 Value(size_t At, size_t Width) const {
    UINT64 Value = 0;
    for (size_t I = 0; I < Width; I++) {
      Value |= static_cast<UINT64>(Bytes[At + I]) << (8 * I);
    }
    return Value;
  }
};

struct FORM_PACKAGE {
  bool Ok = false;
  UINT32 Prefix = 0;         // the carried length prefix
  UINT32 PackageLength = 0;  // from the package header
  UINT8 PackageType = 0;
  std::vector<OPCODE> Opcodes;
};

// Reads the carried form package: prefix, header, opcodes. Ok is false when a length does
// not fit, an END closes nothing, or a scope is left open.
inline FORM_PACKAGE ReadFormPackage(const UINT8 *Carried) {
  FORM_PACKAGE Package;
  Package.Prefix = PackageLengthPrefix(Carried);
  const UINT8 *Data = Carried + KRX_PACKAGE_PREFIX_SIZE;
  Package.PackageLength = static_cast<UINT32>(Data[0] | Data[1] << 8 | Data[2] << 16);
  Package.PackageType = Data[3];
  if (Package.Prefix != Package.PackageLength + KRX_PACKAGE_PREFIX_SIZE) {
    return Package;
  }
  std::vector<size_t> Open;
  size_t Offset = sizeof(EFI_HII_PACKAGE_HEADER);
  while (Offset < Package.PackageLength) {
    if (Package.PackageLength - Offset < sizeof(EFI_IFR_OP_HEADER)) {
      return Package;
    }
    OPCODE Op{};
    Op.Offset = Offset;
    Op.OpCode = Data[Offset];
    Op.Length = Data[Offset + 1] & EFI_IFR_LENGTH_MASK;
    Op.Scope = (Data[Offset + 1] & EFI_IFR_SCOPE_BIT) != 0;
    Op.Bytes = Data + Offset;
    if (Op.Length < sizeof(EFI_IFR_OP_HEADER) || Op.Length > Package.PackageLength - Offset) {
      return Package;
    }
    if (Op.OpCode == EFI_IFR_END_OP) {
      if (Open.empty()) {
        return Package;
      }
      Op.Parent = Open.back();
      Open.pop_back();
    } else {
      Op.Parent = Open.empty() ? NO_PARENT : Open.back();
    }
    if (Op.Scope) {
      Open.push_back(Package.Opcodes.size());
    }
    Package.Opcodes.push_back(Op);
    Offset += Op.Length;
  }
  Package.Ok = Open.empty();
  return Package;
}

}  // namespace setuptest
