// The simulator's boot-services and runtime-services functions, filled into a platform's
// tables (sim/BootServices.cpp, sim/RuntimeServices.cpp).
#pragma once

#include <cstdio>
#include <cstdlib>

#include "uefi/SystemTable.h"

namespace sim {

void FillBootServices(EFI_BOOT_SERVICES &Bs);
void FillRuntimeServices(EFI_RUNTIME_SERVICES &Rt);

// A table slot the simulator does not provide: the driver must never call it.
[[noreturn]] inline void UnimplementedService(const char *Name) {
  std::fprintf(stderr, "sim: the driver called %s, which the simulated platform lacks\n", Name);
  std::abort();
}

}  // namespace sim

// Defines an EFIAPI function TrapName that aborts naming the slot.
#define SIM_TRAP(Name)                  \
  static VOID EFIAPI Trap##Name(VOID) { \
    ::sim::UnimplementedService(#Name); \
  }
