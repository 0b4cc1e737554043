// Runtime services of the simulated platform: the variable store and ResetSystem.
#include <cstring>
#include <string>

#include "sim/Platform.h"
#include "sim/ServiceTables.h"
#include "sim/Text.h"

namespace sim {

namespace {

// SetVariable refuses a request with any bit outside these three, even when the request would
// otherwise delete the variable.
constexpr UINT32 KNOWN_ATTRIBUTES =
    EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;

// Bounded: a name without a terminator within this many characters is refused.
constexpr size_t MAX_NAME_LENGTH = 1024;

// Copies the caller's name up to its terminator. NULL gives nullopt, and so do 1024 characters
// without a terminator, so the longest accepted name has 1023. An empty name is a valid result
// here: GetNextVariableName takes it as the start of the enumeration, while SetVariable refuses
// it.
std::optional<std::u16string> NameOf(const CHAR16 *Name) {
  if (Name == nullptr) {
    return std::nullopt;
  }
  std::u16string Text;
  for (size_t I = 0; I < MAX_NAME_LENGTH; I++) {
    if (Name[I] == 0) {
      return Text;
    }
    Text.push_back(Name[I]);
  }
  return std::nullopt;
}

std::string KeyOf(const std::optional<std::u16string> &Name) {
  return Name ? ToUtf8(*Name) : std::string("(bad name)");
}

EFI_STATUS EFIAPI GetVariable(IN CHAR16 *VariableName, IN EFI_GUID *VendorGuid,
                              OUT UINT32 *Attributes, IN OUT UINTN *DataSize, OUT VOID *Data) {
  PLATFORM &P = PLATFORM::Current();
  auto Name = NameOf(VariableName);
  std::string Detail = VendorGuid ? GuidText(*VendorGuid) : "NULL";
  Detail += DataSize ? " size " + std::to_string(*DataSize) : " size NULL";
  // Journaled before the arguments are checked, so a call with bad arguments also gets an entry
  // and counts towards an armed fault.
  CALL_TICKET T = P.BeginCall("GetVariable", KeyOf(Name), Detail);
  if (T.Injected) {
    return P.EndCall(T, T.InjectedStatus);
  }
  if (!Name || VendorGuid == nullptr || DataSize == nullptr) {
    return P.EndCall(T, EFI_INVALID_PARAMETER);
  }
  // Asked before the lookup, because with AnswerMissing the variable is still stored and Find
  // would succeed.
  if (std::string Missing = P.TakeMissingAnswer(*Name); !Missing.empty()) {
    return P.EndCall(T, EFI_NOT_FOUND, Missing);
  }
  const VARIABLE *V = P.Variables().Find(*Name, *VendorGuid);
  if (V == nullptr) {
    return P.EndCall(T, EFI_NOT_FOUND);
  }
  // Filled in before the size check, so a size probe that ends in EFI_BUFFER_TOO_SMALL delivers
  // the attributes too.
  if (Attributes != nullptr) {
    *Attributes = V->Attributes;
  }
  if (*DataSize < V->Data.size()) {
    *DataSize = V->Data.size();
    // The stored size is taken before NoteSizeProbe, which may remove or shorten the variable; V
    // must not be used after that call. With 12 bytes stored and a probe of size 0, the caller
    // gets 12 and the journal "stored 12"; an armed Shrink to 4 then makes the read succeed with 4
    // bytes.
    std::string Detail = "stored " + std::to_string(V->Data.size());
    if (std::string Change = P.NoteSizeProbe(*Name, *VendorGuid); !Change.empty()) {
      Detail += " " + Change;
    }
    return P.EndCall(T, EFI_BUFFER_TOO_SMALL, Detail);
  }
  // Data is checked only once the size is known to suffice, so a probe may pass NULL with size 0.
  // An empty variable needs no buffer at all.
  if (Data == nullptr && !V->Data.empty()) {
    return P.EndCall(T, EFI_INVALID_PARAMETER);
  }
  if (!V->Data.empty()) {
    std::memcpy(Data, V->Data.data(), V->Data.size());
  }
  *DataSize = V->Data.size();
  return P.EndCall(T, EFI_SUCCESS, "read " + std::to_string(V->Data.size()));
}

// Enumerates in the store's creation order. The caller's name and GUID are the only cursor, so
// deleting the variable just returned makes the following call fail with EFI_INVALID_PARAMETER.
EFI_STATUS EFIAPI GetNextVariableName(IN OUT UINTN *VariableNameSize, IN OUT CHAR16 *VariableName,
                                      IN OUT EFI_GUID *VendorGuid) {
  PLATFORM &P = PLATFORM::Current();
  CALL_TICKET T = P.BeginCall("GetNextVariableName", KeyOf(NameOf(VariableName)));
  if (T.Injected) {
    return P.EndCall(T, T.InjectedStatus);
  }
  auto Name = NameOf(VariableName);
  if (VariableNameSize == nullptr || !Name || VendorGuid == nullptr) {
    return P.EndCall(T, EFI_INVALID_PARAMETER);
  }
  const auto &All = P.Variables().All();
  size_t Next = 0;
  if (!Name->empty()) {
    const VARIABLE *Current = P.Variables().Find(*Name, *VendorGuid);
    if (Current == nullptr) {
      return P.EndCall(T, EFI_INVALID_PARAMETER);
    }
    // Relies on Find returning a pointer into the same vector as All(): the difference is the
    // index, so the third variable (index 2) leads to Next = 3.
    Next = static_cast<size_t>(Current - All.data()) + 1;
  }
  if (Next >= All.size()) {
    return P.EndCall(T, EFI_NOT_FOUND);
  }
  const VARIABLE &V = All[Next];
  // Counted in bytes with the terminator: a 9-character name needs (9 + 1) * 2 = 20. When the
  // buffer is too small, only the size is updated; name and GUID stay as they were, so the caller
  // can retry from the same position.
  UINTN Needed = (V.Name.size() + 1) * sizeof(CHAR16);
  if (*VariableNameSize < Needed) {
    *VariableNameSize = Needed;
    return P.EndCall(T, EFI_BUFFER_TOO_SMALL);
  }
  std::memcpy(VariableName, V.Name.c_str(), Needed);
  *VendorGuid = V.Guid;
  *VariableNameSize = Needed;
  return P.EndCall(T, EFI_SUCCESS, ToUtf8(V.Name));
}

// The checks come before the change to the store, so a refused or injected call alters neither the
// store nor the write count. A rewrite with identical data still counts as a write.
EFI_STATUS EFIAPI SetVariable(IN CHAR16 *VariableName, IN EFI_GUID *VendorGuid,
                              IN UINT32 Attributes, IN UINTN DataSize, IN VOID *Data) {
  PLATFORM &P = PLATFORM::Current();
  auto Name = NameOf(VariableName);
  std::string Detail = VendorGuid ? GuidText(*VendorGuid) : "NULL";
  Detail += " attributes " + std::to_string(Attributes) + " size " + std::to_string(DataSize);
  CALL_TICKET T = P.BeginCall("SetVariable", KeyOf(Name), Detail);
  if (T.Injected) {
    return P.EndCall(T, T.InjectedStatus);
  }
  if (!Name || Name->empty() || VendorGuid == nullptr || (DataSize != 0 && Data == nullptr) ||
      (Attributes & ~KNOWN_ATTRIBUTES) != 0) {
    return P.EndCall(T, EFI_INVALID_PARAMETER);
  }
  // Runtime access requires boot-services access.
  if ((Attributes & EFI_VARIABLE_RUNTIME_ACCESS) != 0 &&
      (Attributes & EFI_VARIABLE_BOOTSERVICE_ACCESS) == 0) {
    return P.EndCall(T, EFI_INVALID_PARAMETER);
  }
  VARIABLE *Existing = P.Variables().Find(*Name, *VendorGuid);
  // A zero size, or no access attribute, deletes the variable.
  if (DataSize == 0 ||
      (Attributes & (EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS)) == 0) {
    // The stored attributes are not compared on this path, so a size of 0 deletes the variable
    // whichever accepted attributes the caller passes.
    if (Existing == nullptr) {
      return P.EndCall(T, EFI_NOT_FOUND);
    }
    P.Variables().Erase(*Name, *VendorGuid);
    // Reported after the erase, because a power cut due at this write keeps the store as the write
    // left it; the same order holds for Put below.
    P.NoteVariableWrite();
    return P.EndCall(T, EFI_SUCCESS, "deleted");
  }
  // An existing variable keeps its attributes; rewriting it with others is refused.
  if (Existing != nullptr && Existing->Attributes != Attributes) {
    return P.EndCall(T, EFI_INVALID_PARAMETER);
  }
  const UINT8 *Bytes = static_cast<const UINT8 *>(Data);
  P.Variables().Put({*Name, *VendorGuid, Attributes, std::vector<UINT8>(Bytes, Bytes + DataSize)});
  P.NoteVariableWrite();
  return P.EndCall(T, EFI_SUCCESS);
}

// Has no status to return, so it is journaled with NoteCall and an injected fault has no effect on
// it. The reset data itself is not read; only its size is recorded.
VOID EFIAPI ResetSystem(IN EFI_RESET_TYPE ResetType, IN EFI_STATUS ResetStatus, IN UINTN DataSize,
                        IN VOID *) {
  PLATFORM &P = PLATFORM::Current();
  P.NoteCall("ResetSystem", "type " + std::to_string(ResetType),
             StatusName(ResetStatus) + " data " + std::to_string(DataSize));
  P.RecordReset(ResetType);
}

// Calling one of these slots prints its name and aborts the process, so a driver that starts to
// depend on it stops there instead of going on with a made-up answer.
SIM_TRAP(GetTime)
SIM_TRAP(SetTime)
SIM_TRAP(GetWakeupTime)
SIM_TRAP(SetWakeupTime)
SIM_TRAP(SetVirtualAddressMap)
SIM_TRAP(ConvertPointer)
SIM_TRAP(GetNextHighMonotonicCount)
SIM_TRAP(UpdateCapsule)
SIM_TRAP(QueryCapsuleCapabilities)
SIM_TRAP(QueryVariableInfo)

}  // namespace

// The table is cleared first, so a slot added to the structure but not assigned here is null and
// does not abort with a name as the trapped slots do.
void FillRuntimeServices(EFI_RUNTIME_SERVICES &Rt) {
  Rt = EFI_RUNTIME_SERVICES{};
  Rt.Hdr.Signature = 0x56524553544E5552ULL;  // "RUNTSERV"
  // Major version in the upper 16 bits, minor in the lower: 2 and 70 give 0x00020046, UEFI 2.70.
  Rt.Hdr.Revision = (2u << 16) | 70u;
  Rt.Hdr.HeaderSize = sizeof(Rt);
  Rt.GetTime = TrapGetTime;
  Rt.SetTime = TrapSetTime;
  Rt.GetWakeupTime = TrapGetWakeupTime;
  Rt.SetWakeupTime = TrapSetWakeupTime;
  Rt.SetVirtualAddressMap = TrapSetVirtualAddressMap;
  Rt.ConvertPointer = TrapConvertPointer;
  Rt.GetVariable = GetVariable;
  Rt.GetNextVariableName = GetNextVariableName;
  Rt.SetVariable = SetVariable;
  Rt.GetNextHighMonotonicCount = TrapGetNextHighMonotonicCount;
  Rt.ResetSystem = ResetSystem;
  Rt.UpdateCapsule = TrapUpdateCapsule;
  Rt.QueryCapsuleCapabilities = TrapQueryCapsuleCapabilities;
  Rt.QueryVariableInfo = TrapQueryVariableInfo;
}

}  // namespace sim
