// Runtime services of the simulated platform: the variable store and ResetSystem.
#include <cstring>
#include <string>

#include "sim/Platform.h"
#include "sim/ServiceTables.h"
#include "sim/Text.h"
#include "uefi/LoadOption.h"

namespace sim {

namespace {

// The attribute bits a caller may pass; the firmware refuses a call with any other.
constexpr UINT32 SETTABLE_ATTRIBUTES =
    EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS |
    EFI_VARIABLE_HARDWARE_ERROR_RECORD | EFI_VARIABLE_AUTHENTICATED_WRITE_ACCESS |
    EFI_VARIABLE_TIME_BASED_AUTHENTICATED_WRITE_ACCESS | EFI_VARIABLE_APPEND_WRITE;

// The longest name (with its terminator) and value one variable may have together, as OVMF
// stores them.
constexpr size_t LARGEST_NAME_AND_DATA = 33732;

// The firmware's own variables that no caller may write (the read-only global variables).
constexpr const char16_t *READ_ONLY_GLOBAL_VARIABLES[] = {
    u"LangCodes",  u"PlatformLangCodes", u"OsIndicationsSupported", u"BootOptionSupport",
    u"SecureBoot", u"SetupMode",         u"SignatureSupport",       u"VendorKeys",
};

// Only the global GUID is guarded: a variable named SecureBoot under another GUID stays writable.
// The comparison is exact, so case matters.
bool IsReadOnly(std::u16string_view Name, const EFI_GUID &Guid) {
  if (!GuidEquals(Guid, EFI_GLOBAL_VARIABLE_GUID)) {
    return false;
  }
  for (const char16_t *ReadOnly : READ_ONLY_GLOBAL_VARIABLES) {
    if (Name == ReadOnly) {
      return true;
    }
  }
  return false;
}

// Bounded: a name without a terminator within this many characters is refused.
constexpr size_t MAX_NAME_LENGTH = 1024;

// The longest accepted name has 1023 characters, because the terminator must turn up among the
// first 1024. A NULL pointer and an unterminated name both give nullopt, while an empty string is
// a valid result: GetNextVariableName needs it to start an enumeration.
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

// Gives a malformed name a journal key too, so that the call can be recorded before its arguments
// are checked.
std::string KeyOf(const std::optional<std::u16string> &Name) {
  return Name ? ToUtf8(*Name) : std::string("(bad name)");
}

// Serves both halves of the usual pattern: a probe with a small size learns the length, then a
// second call reads the data. The call is journaled before validation, so bad calls count towards
// fault numbering as well. An injected failure returns before any output is written.
EFI_STATUS EFIAPI GetVariable(IN CHAR16 *VariableName, IN EFI_GUID *VendorGuid,
                              OUT UINT32 *Attributes, IN OUT UINTN *DataSize, OUT VOID *Data) {
  PLATFORM &P = PLATFORM::Current();
  auto Name = NameOf(VariableName);
  std::string Detail = VendorGuid ? GuidText(*VendorGuid) : "NULL";
  Detail += DataSize ? " size " + std::to_string(*DataSize) : " size NULL";
  CALL_TICKET T = P.BeginCall("GetVariable", KeyOf(Name), Detail);
  if (T.Injected) {
    return P.EndCall(T, T.InjectedStatus);
  }
  if (!Name || VendorGuid == nullptr || DataSize == nullptr) {
    return P.EndCall(T, EFI_INVALID_PARAMETER);
  }
  // Asked only once the arguments are known to be good, so an injected or malformed call does not
  // use up an armed AnswerMissing change. It comes before the lookup because the variable is still
  // stored.
  if (std::string Missing = P.TakeMissingAnswer(*Name); !Missing.empty()) {
    return P.EndCall(T, EFI_NOT_FOUND, Missing);
  }
  const VARIABLE *V = P.Variables().Find(*Name, *VendorGuid);
  if (V == nullptr) {
    return P.EndCall(T, EFI_NOT_FOUND);
  }
  // A buffer of exactly the stored size is enough. With 12 bytes stored and a size of 0, the
  // caller gets 12 in DataSize, the attributes and EFI_BUFFER_TOO_SMALL.
  if (*DataSize < V->Data.size()) {
    if (Attributes != nullptr) {
      *Attributes = V->Attributes;
    }
    *DataSize = V->Data.size();
    std::string Detail = "stored " + std::to_string(V->Data.size());
    // The reported size and the journal text are taken from V before this call, because it may
    // remove or resize the variable. The caller therefore sees the old length, and V must not be
    // used afterwards.
    if (std::string Change = P.NoteSizeProbe(*Name, *VendorGuid); !Change.empty()) {
      Detail += " " + Change;
    }
    return P.EndCall(T, EFI_BUFFER_TOO_SMALL, Detail);
  }
  // A NULL buffer is tolerated only for an empty variable, where there is nothing to copy; the
  // guard below keeps memcpy from being handed that NULL.
  if (Data == nullptr && !V->Data.empty()) {
    return P.EndCall(T, EFI_INVALID_PARAMETER);
  }
  if (!V->Data.empty()) {
    std::memcpy(Data, V->Data.data(), V->Data.size());
  }
  if (Attributes != nullptr) {
    *Attributes = V->Attributes;
  }
  *DataSize = V->Data.size();
  return P.EndCall(T, EFI_SUCCESS, "read " + std::to_string(V->Data.size()));
}

// Walks the store in creation order. The caller passes back the name and GUID it last received;
// the position is looked up afresh each time, so no cursor is kept between calls.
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
    // A name that is no longer stored cannot be continued from, so erasing the current variable
    // during a walk ends it with an error instead of EFI_NOT_FOUND.
    if (Current == nullptr) {
      return P.EndCall(T, EFI_INVALID_PARAMETER);
    }
    // Turns the found pointer into an index, which relies on Find returning an element of the same
    // vector that All exposes. With three variables, the one at index 1 leads to 2, and the one at
    // index 2 leads to 3, which is the end.
    Next = static_cast<size_t>(Current - All.data()) + 1;
  }
  if (Next >= All.size()) {
    return P.EndCall(T, EFI_NOT_FOUND);
  }
  const VARIABLE &V = All[Next];
  // Sizes are in bytes and include the terminator: an 8-character name needs (8 + 1) * 2 = 18.
  UINTN Needed = (V.Name.size() + 1) * sizeof(CHAR16);
  // The name and GUID stay untouched here, so the caller can enlarge its buffer and repeat the
  // same call.
  if (*VariableNameSize < Needed) {
    *VariableNameSize = Needed;
    return P.EndCall(T, EFI_BUFFER_TOO_SMALL);
  }
  std::memcpy(VariableName, V.Name.c_str(), Needed);
  *VendorGuid = V.Guid;
  *VariableNameSize = Needed;
  return P.EndCall(T, EFI_SUCCESS, ToUtf8(V.Name));
}

// What SetVariable refuses before it looks at the store, as OVMF's variable service
// refuses it; EFI_SUCCESS when the call may go on.
EFI_STATUS CheckSetRequest(const std::optional<std::u16string> &Name, const EFI_GUID *VendorGuid,
                           UINT32 Attributes, UINTN DataSize, const VOID *Data) {
  if (!Name || Name->empty() || VendorGuid == nullptr || (DataSize != 0 && Data == nullptr) ||
      (Attributes & ~SETTABLE_ATTRIBUTES) != 0) {
    return EFI_INVALID_PARAMETER;
  }
  // Runtime access and non-volatile storage require boot-services access.
  if ((Attributes & (EFI_VARIABLE_RUNTIME_ACCESS | EFI_VARIABLE_NON_VOLATILE)) != 0 &&
      (Attributes & EFI_VARIABLE_BOOTSERVICE_ACCESS) == 0) {
    return EFI_INVALID_PARAMETER;
  }
  // The authenticated kinds: the old one is not offered, and a time-based write needs the
  // signed header that no caller here gives.
  if ((Attributes & EFI_VARIABLE_AUTHENTICATED_WRITE_ACCESS) != 0) {
    return EFI_UNSUPPORTED;
  }
  if ((Attributes & EFI_VARIABLE_TIME_BASED_AUTHENTICATED_WRITE_ACCESS) != 0) {
    return EFI_SECURITY_VIOLATION;
  }
  // Hardware error records live under their own GUID and names, none of them ours.
  if ((Attributes & EFI_VARIABLE_HARDWARE_ERROR_RECORD) != 0) {
    return EFI_INVALID_PARAMETER;
  }
  // A 4-character name takes (4 + 1) * 2 = 10 bytes, which leaves 33722 for data. For an append
  // this measures only the new piece; SetVariable checks the joined value again.
  if ((Name->size() + 1) * sizeof(CHAR16) + DataSize > LARGEST_NAME_AND_DATA) {
    return EFI_INVALID_PARAMETER;
  }
  // Tested without regard to size or attributes, so a delete of a read-only variable is refused
  // just like a write.
  if (IsReadOnly(*Name, *VendorGuid)) {
    return EFI_WRITE_PROTECTED;
  }
  return EFI_SUCCESS;
}

// Handles create, replace, append and delete. CheckSetRequest must pass first, since the code
// after it dereferences the name and GUID without further checks. Each path that changes the store
// reports it through NoteVariableWrite; refused and unchanged calls do not, so they never advance
// an armed power cut.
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
  if (EFI_STATUS Refused = CheckSetRequest(Name, VendorGuid, Attributes, DataSize, Data);
      EFI_ERROR(Refused)) {
    return P.EndCall(T, Refused);
  }
  VARIABLE *Existing = P.Variables().Find(*Name, *VendorGuid);
  const bool Append = (Attributes & EFI_VARIABLE_APPEND_WRITE) != 0;
  // The append bit describes this call, not the variable. It is stripped before comparing and
  // storing, otherwise a later plain write with the same attributes would not match.
  const UINT32 Kept = Attributes & ~EFI_VARIABLE_APPEND_WRITE;
  // An existing variable is changed or deleted only under its own attributes, or under none.
  if (Existing != nullptr && Attributes != 0 && Kept != Existing->Attributes) {
    return P.EndCall(T, EFI_INVALID_PARAMETER);
  }
  // A zero size without appending, or no access attribute, deletes the variable.
  if ((DataSize == 0 && !Append) ||
      (Attributes & (EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS)) == 0) {
    if (Existing == nullptr) {
      return P.EndCall(T, EFI_NOT_FOUND);
    }
    P.Variables().Erase(*Name, *VendorGuid);
    // Reported after the erase, because a power cut falling on this write must capture the store
    // with the variable already gone.
    P.NoteVariableWrite();
    return P.EndCall(T, EFI_SUCCESS, "deleted");
  }
  const UINT8 *Bytes = static_cast<const UINT8 *>(Data);
  std::vector<UINT8> Value(Bytes, Bytes + DataSize);
  if (Append && Existing != nullptr) {
    // Old bytes go in front: stored {1, 2} with {3} appended becomes {1, 2, 3}. Appending zero
    // bytes reproduces the stored value and ends as unchanged below.
    Value.insert(Value.begin(), Existing->Data.begin(), Existing->Data.end());
    if ((Name->size() + 1) * sizeof(CHAR16) + Value.size() > LARGEST_NAME_AND_DATA) {
      return P.EndCall(T, EFI_INVALID_PARAMETER);
    }
  }
  // The same bytes again change nothing in the flash.
  if (Existing != nullptr && Existing->Data == Value) {
    return P.EndCall(T, EFI_SUCCESS, "unchanged");
  }
  // As with a delete, the store is changed first and reported second, so that the durable copy
  // includes this write.
  P.Variables().Put({*Name, *VendorGuid, Kept, std::move(Value)});
  P.NoteVariableWrite();
  return P.EndCall(T, EFI_SUCCESS);
}

// Records the reset and returns to the caller, where real firmware would not come back; code after
// the call keeps running in the simulation. With no status to return, it is journaled by NoteCall
// and cannot be made to fail.
VOID EFIAPI ResetSystem(IN EFI_RESET_TYPE ResetType, IN EFI_STATUS ResetStatus, IN UINTN DataSize,
                        IN VOID *) {
  PLATFORM &P = PLATFORM::Current();
  P.NoteCall("ResetSystem", "type " + std::to_string(ResetType),
             StatusName(ResetStatus) + " data " + std::to_string(DataSize));
  P.RecordReset(ResetType);
}

// A service implemented later needs its trap removed here and its slot changed in
// FillRuntimeServices.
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

// Clears the whole table first, so that fields not assigned below are zero.
void FillRuntimeServices(EFI_RUNTIME_SERVICES &Rt) {
  Rt = EFI_RUNTIME_SERVICES{};
  Rt.Hdr.Signature = 0x56524553544E5552ULL;  // "RUNTSERV"
  // The major version sits in the upper 16 bits and the minor in the lower: 2 and 70 give
  // 0x00020046, UEFI 2.70.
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
