// The processor seam for the firmware image: the instructions themselves.
#include "platform/CpuAccess.h"

CPUID_REGISTERS ReadCpuid(UINT32 Leaf) {
  CPUID_REGISTERS Registers;
  // ECX goes in as 0, so a leaf that has subleaves answers for subleaf 0.
  __asm__ volatile("cpuid"
                   : "=a"(Registers.Eax), "=b"(Registers.Ebx), "=c"(Registers.Ecx),
                     "=d"(Registers.Edx)
                   : "a"(Leaf), "c"(0));
  return Registers;
}

UINT64 ReadMsr(UINT32 Index) {
  UINT32 Low;
  UINT32 High;
  __asm__ volatile("rdmsr" : "=a"(Low), "=d"(High) : "c"(Index));
  // High is widened before the shift, since shifting a 32-bit value by 32 is undefined; High 1 and
  // Low 2 give 0x100000002.
  return (static_cast<UINT64>(High) << 32) | Low;
}

VOID WriteIoPort8(UINT16 Port, UINT8 Value) {
  __asm__ volatile("outb %0, %1" : : "a"(Value), "Nd"(Port));
}

UINT8 ReadIoPort8(UINT16 Port) {
  UINT8 Value;
  __asm__ volatile("inb %1, %0" : "=a"(Value) : "Nd"(Port));
  return Value;
}
