/*
 * Splits the extended CPUID signature into the small fields that both classifications compare with
 * their tables.
 */
#include "cpu/CpuidDecode.h"

#include "platform/CpuAccess.h"

CPUID_SIGNATURE ReadCpuidSignature(VOID) {
  CPUID_REGISTERS Registers = ReadCpuid(CPUID_EXTENDED_SIGNATURE);
  CPUID_SIGNATURE Signature;
  UINT32 BaseFamily = (Registers.Eax >> 8) & 0xF;
  UINT32 ExtendedFamily = (Registers.Eax >> 20) & 0xFF;
  // A base of 0xF plus an extended 0x8 gives family 0x17. The sum can reach 0x10E, hence 16 bits.
  Signature.Family = static_cast<UINT16>(BaseFamily + ExtendedFamily);
  Signature.ExtendedModel = static_cast<UINT8>((Registers.Eax >> 16) & 0xF);
  Signature.BaseModel = static_cast<UINT8>((Registers.Eax >> 4) & 0xF);
  Signature.PackageType = static_cast<UINT8>((Registers.Ebx >> 28) & 0xF);
  return Signature;
}
