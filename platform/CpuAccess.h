// The one seam between the driver and the processor: CPUID, MSR reads and I/O ports.
// The firmware image implements these with instructions (firmware/CpuAccessX64.cpp);
// the host build implements them in the simulator, which answers from the board.
#pragma once

#include "uefi/Base.h"

struct CPUID_REGISTERS {
  UINT32 Eax;
  UINT32 Ebx;
  UINT32 Ecx;
  UINT32 Edx;
};

CPUID_REGISTERS ReadCpuid(UINT32 Leaf);
UINT64 ReadMsr(UINT32 Index);
VOID WriteIoPort8(UINT16 Port, UINT8 Value);
UINT8 ReadIoPort8(UINT16 Port);
