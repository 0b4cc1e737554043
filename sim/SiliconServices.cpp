/*
 * Answers the silicon, core topology and fabric topology protocols from the current platform's
 * board. The constructor installs the protocols the board names and hands the platform the
 * addresses of their interface structs, which must stay in place as long as the protocols can be
 * found. The service functions ignore the protocol pointer and use PLATFORM::Current(), reading
 * the board at call time, so a value changed between calls shows in the next answer. They share
 * one path: journal the call, obey an injected fault, check the pointers, write the outputs and
 * record the status.
 */
#include "sim/SiliconServices.h"

#include <cstdio>
#include <string>

#include "sim/ServiceTables.h"

namespace sim {

namespace {

// The largest value takes 2 + 16 digits + terminator = 19 characters, so the buffer never
// truncates; 255 becomes "0xFF".
std::string Hex(UINT64 Value) {
  char Text[24];
  std::snprintf(Text, sizeof(Text), "0x%llX", static_cast<unsigned long long>(Value));
  return Text;
}

// Looks Code up in the board's capabilities. Arguments must not be NULL, but its contents are
// neither read nor journaled, and Instance does not affect the answer.
EFI_STATUS EFIAPI ServiceRequest(IN SILICON_SERVICES_PROTOCOL *, IN UINTN Instance, IN UINT32 Code,
                                 IN UINT32 *Arguments, OUT UINT32 *Results) {
  PLATFORM &P = PLATFORM::Current();
  CALL_TICKET T =
      P.BeginCall("ServiceRequest", std::to_string(Code), "instance " + std::to_string(Instance));
  if (T.Injected) {
    return P.EndCall(T, T.InjectedStatus);
  }
  if (Arguments == nullptr || Results == nullptr) {
    return P.EndCall(T, EFI_INVALID_PARAMETER);
  }
  const auto &Capabilities = P.GetBoard().ServiceCapability;
  auto It = Capabilities.find(Code);
  // An unlisted code succeeds without writing Results, so the caller can recognise it only by the
  // value it stored there beforehand.
  if (It == Capabilities.end()) {
    return P.EndCall(T, EFI_SUCCESS, "argument 0 untouched");
  }
  Results[0] = It->second;
  return P.EndCall(T, EFI_SUCCESS, "argument 0 = " + Hex(It->second));
}

EFI_STATUS EFIAPI ReadRegister(IN SILICON_SERVICES_PROTOCOL *, IN UINTN Instance, IN UINT32 Address,
                               OUT UINT32 *Value) {
  PLATFORM &P = PLATFORM::Current();
  CALL_TICKET T = P.BeginCall("ReadRegister", Hex(Address), "instance " + std::to_string(Instance));
  // A failed read leaves the caller's value as it was.
  if (T.Injected) {
    return P.EndCall(T, T.InjectedStatus);
  }
  if (Value == nullptr) {
    return P.EndCall(T, EFI_INVALID_PARAMETER);
  }
  // An address the board does not list reads as 0 with EFI_SUCCESS, whereas ServiceRequest leaves
  // its output alone. Instance is only journaled: the same address gives the same value for each
  // instance.
  const auto &Registers = P.GetBoard().Registers;
  auto It = Registers.find(Address);
  *Value = It == Registers.end() ? 0 : It->second;
  return P.EndCall(T, EFI_SUCCESS, "-> " + Hex(*Value));
}

// Shared by the three core topology protocols, which differ here only in the journal key; a board
// with several of them gives the same answer through each.
EFI_STATUS CoreTopology(const char *Protocol, UINT32 *CcdMask, UINT32 *CoreDisableMask,
                        UINT8 *Smt) {
  PLATFORM &P = PLATFORM::Current();
  CALL_TICKET T = P.BeginCall("GetCoreTopology", Protocol);
  if (T.Injected) {
    return P.EndCall(T, T.InjectedStatus);
  }
  if (CcdMask == nullptr || CoreDisableMask == nullptr || Smt == nullptr) {
    return P.EndCall(T, EFI_INVALID_PARAMETER);
  }
  const BOARD &B = P.GetBoard();
  // An error leaves the caller's three values untouched. A warning status is not an EFI_ERROR, so
  // it fills the outputs and is passed on by the final return.
  if (EFI_ERROR(B.CoreStatus)) {
    return P.EndCall(T, B.CoreStatus);
  }
  *CcdMask = B.CoreCcdMask;
  *CoreDisableMask = B.CoreDisableMask;
  *Smt = B.CoreSmt;
  return P.EndCall(T, B.CoreStatus,
                   "ccd " + Hex(B.CoreCcdMask) + " disabled " + Hex(B.CoreDisableMask) + " smt " +
                       std::to_string(B.CoreSmt));
}

EFI_STATUS EFIAPI GetCoreTopologyF19(IN CORE_TOPOLOGY_PROTOCOL *, OUT UINT32 *CcdMask,
                                     OUT UINT32 *CoreDisableMask, OUT UINT8 *Smt) {
  return CoreTopology("CoreTopologyF19", CcdMask, CoreDisableMask, Smt);
}

EFI_STATUS EFIAPI GetCoreTopologyF17(IN CORE_TOPOLOGY_PROTOCOL *, OUT UINT32 *CcdMask,
                                     OUT UINT32 *CoreDisableMask, OUT UINT8 *Smt) {
  return CoreTopology("CoreTopologyF17", CcdMask, CoreDisableMask, Smt);
}

EFI_STATUS EFIAPI GetCoreTopologyF17M18(IN CORE_TOPOLOGY_F17M18_PROTOCOL *, OUT UINT32 *CcdMask,
                                        OUT UINT32 *CoreDisableMask, OUT UINT8 *Smt) {
  return CoreTopology("CoreTopologyF17M18", CcdMask, CoreDisableMask, Smt);
}

// Outputs holds Count pointers. Count also selects the board's list: 4 reads Fabric2Outputs,
// anything else FabricOutputs. Socket and Die are journaled but do not change the values.
EFI_STATUS FabricInfo(const char *Protocol, UINTN Socket, UINTN Die, UINTN *const *Outputs,
                      size_t Count) {
  PLATFORM &P = PLATFORM::Current();
  CALL_TICKET T = P.BeginCall("GetFabricInfo", Protocol,
                              "socket " + std::to_string(Socket) + " die " + std::to_string(Die));
  if (T.Injected) {
    return P.EndCall(T, T.InjectedStatus);
  }
  const BOARD &B = P.GetBoard();
  const std::vector<UINTN> &Values = Count == 4 ? B.Fabric2Outputs : B.FabricOutputs;
  std::string Written;
  // Checks all the pointers before the first write, so one NULL leaves the other outputs
  // untouched.
  for (size_t I = 0; I < Count; I++) {
    if (Outputs[I] == nullptr) {
      return P.EndCall(T, EFI_INVALID_PARAMETER);
    }
  }
  // A list shorter than Count is padded with zeros: values 1 and 2 for three outputs give 1, 2, 0,
  // journaled as "-> 0x1 0x2 0x0".
  for (size_t I = 0; I < Count; I++) {
    *Outputs[I] = I < Values.size() ? Values[I] : 0;
    Written += (I == 0 ? "" : " ") + Hex(*Outputs[I]);
  }
  // Unlike CoreTopology, an error status from the board is returned with the outputs already
  // written.
  return P.EndCall(T, B.FabricStatus, "-> " + Written);
}

EFI_STATUS EFIAPI GetFabricInfo(IN FABRIC_TOPOLOGY_PROTOCOL *, IN UINTN Socket, IN UINTN Die,
                                OUT UINTN *Output0, OUT UINTN *Output1, OUT UINTN *Output2) {
  UINTN *const Outputs[] = {Output0, Output1, Output2};
  return FabricInfo("FabricTopology", Socket, Die, Outputs, 3);
}

EFI_STATUS EFIAPI GetFabricInfo2(IN FABRIC_TOPOLOGY2_PROTOCOL *, IN UINTN Socket, IN UINTN Die,
                                 OUT UINTN *Output0, OUT UINTN *Output1, OUT UINTN *Output2,
                                 OUT UINTN *Output3) {
  UINTN *const Outputs[] = {Output0, Output1, Output2, Output3};
  return FabricInfo("FabricTopology2", Socket, Die, Outputs, 4);
}

// The two core topology traps serve more than one protocol, so their abort message does not tell
// through which one the call came.
SIM_TRAP(SiliconMember0)
SIM_TRAP(SiliconMember1)
SIM_TRAP(SiliconMember2)
SIM_TRAP(CoreTopologyMember0)
SIM_TRAP(CoreTopologyMember1)

}  // namespace

// Presence is decided once, here: changing the board's protocol list later neither installs nor
// removes anything. Each struct is filled before InstallProtocol makes it available to callers.
SILICON_SERVICES::SILICON_SERVICES(PLATFORM &P) {
  const BOARD &B = P.GetBoard();
  if (B.Has("SiliconServices")) {
    Silicon.Member0 = TrapSiliconMember0;
    Silicon.Member1 = TrapSiliconMember1;
    Silicon.Member2 = TrapSiliconMember2;
    Silicon.ServiceRequest = ServiceRequest;
    Silicon.ReadRegister = ReadRegister;
    P.InstallProtocol(SILICON_SERVICES_PROTOCOL_GUID, &Silicon);
  }
  if (B.Has("CoreTopologyF19")) {
    CoreF19 = {TrapCoreTopologyMember0, TrapCoreTopologyMember1, GetCoreTopologyF19};
    P.InstallProtocol(CORE_TOPOLOGY_F19_PROTOCOL_GUID, &CoreF19);
  }
  if (B.Has("CoreTopologyF17")) {
    CoreF17 = {TrapCoreTopologyMember0, TrapCoreTopologyMember1, GetCoreTopologyF17};
    P.InstallProtocol(CORE_TOPOLOGY_F17_PROTOCOL_GUID, &CoreF17);
  }
  if (B.Has("CoreTopologyF17M18")) {
    // This interface has one slot before the query where the F19 and F17 ones have two, so it
    // cannot share their layout although the answer is the same.
    CoreF17M18 = {TrapCoreTopologyMember0, GetCoreTopologyF17M18};
    P.InstallProtocol(CORE_TOPOLOGY_F17M18_PROTOCOL_GUID, &CoreF17M18);
  }
  if (B.Has("FabricTopology")) {
    Fabric.GetFabricInfo = GetFabricInfo;
    P.InstallProtocol(FABRIC_TOPOLOGY_PROTOCOL_GUID, &Fabric);
  }
  if (B.Has("FabricTopology2")) {
    Fabric2.GetFabricInfo = GetFabricInfo2;
    P.InstallProtocol(FABRIC_TOPOLOGY2_PROTOCOL_GUID, &Fabric2);
  }
}

}  // namespace sim
