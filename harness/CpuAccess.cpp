// The processor seam of the host build: CPUID, MSRs and I/O ports answered from the board.
// CMOS is the bank behind ports 0x72 (index) and 0x73 (data).
#include "platform/CpuAccess.h"

#include <cstdio>
#include <string>

#include "sim/Platform.h"

namespace {

constexpr UINT16 CMOS_INDEX_PORT = 0x72;
constexpr UINT16 CMOS_DATA_PORT = 0x73;

std::string Hex(UINT64 Value) {
  char Text[24];
  std::snprintf(Text, sizeof(Text), "0x%llX", static_cast<unsigned long long>(Value));
  return Text;
}

}  // namespace

CPUID_REGISTERS ReadCpuid(UINT32 Leaf) {
  sim::PLATFORM &P = sim::PLATFORM::Current();
  CPUID_REGISTERS Registers = {0, 0, 0, 0};
  if (Leaf == 0x80000001) {
    Registers.Eax = P.GetBoard().CpuidEax;
    Registers.Ebx = P.GetBoard().CpuidEbx;
  }
  P.NoteCall("ReadCpuid", Hex(Leaf), "eax " + Hex(Registers.Eax) + " ebx " + Hex(Registers.Ebx));
  return Registers;
}

UINT64 ReadMsr(UINT32 Index) {
  sim::PLATFORM &P = sim::PLATFORM::Current();
  auto It = P.GetBoard().Msrs.find(Index);
  UINT64 Value = It == P.GetBoard().Msrs.end() ? 0 : It->second;
  P.NoteCall("ReadMsr", Hex(Index), "-> " + Hex(Value));
  return Value;
}

VOID WriteIoPort8(UINT16 Port, UINT8 Value) {
  sim::PLATFORM &P = sim::PLATFORM::Current();
  P.NoteCall("WriteIoPort8", Hex(Port), "value " + Hex(Value));
  if (Port == CMOS_INDEX_PORT) {
    P.CmosIndexLatch() = Value;
  } else if (Port == CMOS_DATA_PORT) {
    P.SetCmos(P.CmosIndexLatch(), Value);
  }
}

UINT8 ReadIoPort8(UINT16 Port) {
  sim::PLATFORM &P = sim::PLATFORM::Current();
  // An unclaimed port reads all ones, as on real hardware.
  UINT8 Value = Port == CMOS_DATA_PORT ? P.Cmos(P.CmosIndexLatch()) : 0xFF;
  P.NoteCall("ReadIoPort8", Hex(Port), "-> " + Hex(Value));
  return Value;
}
