// SiliconServicesProtocol of the emulated board: the capability word per service request
// code and the register values, from gBoard.
#include "e2e/boardsim/BoardProtocols.h"

#include "e2e/boardsim/BoardSim.h"
#include "e2e/boardsim/UnexpectedMember.h"
#include "e2e/fixture/DebugConsole.h"
#include "uefi/SiliconProtocols.h"

namespace {

// Linear search in which the first matching key wins. The result points into the given array, and
// null means the key is not listed, which callers must tell apart from a listed value of 0.
const BOARD_VALUE32 *FindValue(const BOARD_VALUE32 *Values, UINTN Count, UINT32 Key) {
  for (UINTN I = 0; I < Count; I++) {
    if (Values[I].Key == Key) {
      return &Values[I];
    }
  }
  return nullptr;
}

EFI_STATUS EFIAPI ServiceRequest(IN SILICON_SERVICES_PROTOCOL *This, IN UINTN Instance,
                                 IN UINT32 Code, IN UINT32 *Arguments, OUT UINT32 *Results) {
  (void)This;
  const BOARD_VALUE32 *Capability = FindValue(gBoard->Capabilities, gBoard->CapabilityCount, Code);
  UINT64 Argument0 = Arguments != nullptr ? Arguments[0] : 0;
  // Only the first result word is ever written, and only for a listed code; otherwise the caller's
  // buffer stays as it was.
  if (Capability != nullptr && Results != nullptr) {
    Results[0] = Capability->Value;
  }
  DebugPrint("KRX-SILICON request %u instance %u argument0 %x -> %a %x\n",
             static_cast<UINT64>(Code), Instance, Argument0,
             Capability != nullptr ? "served" : "unserved",
             Results != nullptr ? static_cast<UINT64>(Results[0]) : 0);
  // An unlisted code succeeds too, so "unserved" in the log is the only sign of it.
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ReadRegister(IN SILICON_SERVICES_PROTOCOL *This, IN UINTN Instance,
                               IN UINT32 Address, OUT UINT32 *Value) {
  (void)This;
  const BOARD_VALUE32 *Register = FindValue(gBoard->Registers, gBoard->RegisterCount, Address);
  // An unlisted register reads as 0 and is logged like a listed one holding 0.
  UINT32 Read = Register != nullptr ? Register->Value : 0;
  if (Value != nullptr) {
    *Value = Read;
  }
  DebugPrint("KRX-SILICON register %x instance %u -> %x\n", static_cast<UINT64>(Address), Instance,
             static_cast<UINT64>(Read));
  return EFI_SUCCESS;
}

}  // namespace

// The initialisers are positional: the two working functions must stay at members 3 and 4, and the
// number given to each UnexpectedMember must equal its own position.
SILICON_SERVICES_PROTOCOL gSiliconServices = {
    UnexpectedMember<SILICON_SERVICES_NAME, 0>,
    UnexpectedMember<SILICON_SERVICES_NAME, 1>,
    UnexpectedMember<SILICON_SERVICES_NAME, 2>,
    ServiceRequest,
    ReadRegister,
};
