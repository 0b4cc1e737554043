// Boot services of the simulated platform: pool, protocol database, memory helpers.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "sim/Platform.h"
#include "sim/ServiceTables.h"
#include "sim/Text.h"
#include "uefi/DevicePath.h"
#include "uefi/DevicePathLength.h"

namespace sim {

namespace {

std::string SizeText(UINTN Size) {
  return std::to_string(Size) + " bytes";
}

// Bytes of a device path up to and including its end node; 0 when malformed.
size_t DevicePathBytes(const void *Path) {
  return DevicePathByteLength(static_cast<const EFI_DEVICE_PATH_PROTOCOL *>(Path));
}

// A device path equal to one already installed on another handle.
bool DevicePathInUse(PLATFORM &P, const void *Path) {
  // A malformed path has no usable length to compare and counts as not in use.
  size_t Bytes = DevicePathBytes(Path);
  if (Bytes == 0) {
    return false;
  }
  for (EFI_HANDLE Handle : P.HandlesWith(EFI_DEVICE_PATH_PROTOCOL_GUID)) {
    const void *Other = P.FindProtocol(Handle, EFI_DEVICE_PATH_PROTOCOL_GUID);
    // Equal lengths are required before memcmp, which keeps the comparison within both paths.
    if (Other != nullptr && DevicePathBytes(Other) == Bytes &&
        std::memcmp(Other, Path, Bytes) == 0) {
      return true;
    }
  }
  return false;
}

EFI_STATUS EFIAPI AllocatePool(IN EFI_MEMORY_TYPE PoolType, IN UINTN Size, OUT VOID **Buffer) {
  PLATFORM &P = PLATFORM::Current();
  // The ticket is opened before the arguments are checked, so a rejected call has one too. Each
  // return then closes it through EndCall. The other status-returning services that use a ticket
  // follow the same pattern.
  CALL_TICKET T = P.BeginCall("AllocatePool", SizeText(Size), "type " + std::to_string(PoolType));
  if (Buffer == nullptr) {
    return P.EndCall(T, EFI_INVALID_PARAMETER);
  }
  // An injected failure replaces the real work. It is handled after the null check because this
  // path still writes through Buffer.
  if (T.Injected) {
    *Buffer = nullptr;
    return P.EndCall(T, T.InjectedStatus);
  }
  *Buffer = P.PoolAllocate(Size);
  return P.EndCall(T, *Buffer == nullptr ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS);
}

EFI_STATUS EFIAPI FreePool(IN VOID *Buffer) {
  PLATFORM &P = PLATFORM::Current();
  auto &Pool = P.PoolBlocks();
  // Only an address found in the block table reaches std::free. A second free of the same block
  // finds its entry gone and is counted as a bad free, instead of corrupting the host heap.
  auto It = Pool.find(Buffer);
  if (It == Pool.end()) {
    P.CountBadFree();
    CALL_TICKET T = P.BeginCall("FreePool", "unknown buffer", {}, false);
    return P.EndCall(T, EFI_INVALID_PARAMETER);
  }
  // The size comes from the table entry, so the ticket must be opened before the erase. T.Injected
  // is not consulted in this service.
  CALL_TICKET T = P.BeginCall("FreePool", SizeText(It->second), {}, false);
  std::free(Buffer);
  Pool.erase(It);
  return P.EndCall(T, EFI_SUCCESS);
}

// Tests for the presence of the GUID, not for a pointer, so a protocol installed with a null
// interface still counts.
bool HasInterface(PLATFORM &P, EFI_HANDLE Handle, const EFI_GUID &Guid) {
  for (const auto &Record : P.HandleDatabase()) {
    if (Record.Handle == Handle) {
      for (const auto &I : Record.Interfaces) {
        if (GuidEquals(I.Guid, Guid)) {
          return true;
        }
      }
    }
  }
  return false;
}

// Adds one interface to a handle (creating it when *Handle is NULL), with the checks of
// InstallProtocolInterface. Not journaled.
EFI_STATUS AddInterface(PLATFORM &P, IN OUT EFI_HANDLE *Handle, const EFI_GUID &Guid,
                        VOID *Interface) {
  // A null *Handle asks for a new handle and needs no check. Otherwise the handle must exist and
  // must not carry the GUID yet, which keeps one interface per GUID on a handle.
  if (*Handle != nullptr && (!P.IsHandle(*Handle) || HasInterface(P, *Handle, Guid))) {
    return EFI_INVALID_PARAMETER;
  }
  *Handle = P.InstallProtocol(Guid, Interface, *Handle);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI InstallProtocolInterface(IN OUT EFI_HANDLE *Handle, IN EFI_GUID *Protocol,
                                           IN EFI_INTERFACE_TYPE InterfaceType,
                                           IN VOID *Interface) {
  PLATFORM &P = PLATFORM::Current();
  // Protocol may still be null at this point, hence the substitute text.
  CALL_TICKET T =
      P.BeginCall("InstallProtocolInterface", Protocol ? ProtocolName(*Protocol) : "NULL");
  // Injection is decided before the arguments are checked, so an injected status wins even over an
  // invalid call.
  if (T.Injected) {
    return P.EndCall(T, T.InjectedStatus);
  }
  if (Handle == nullptr || Protocol == nullptr || InterfaceType != EFI_NATIVE_INTERFACE) {
    return P.EndCall(T, EFI_INVALID_PARAMETER);
  }
  return P.EndCall(T, AddInterface(P, Handle, *Protocol, Interface));
}

EFI_STATUS EFIAPI ReinstallProtocolInterface(IN EFI_HANDLE Handle, IN EFI_GUID *Protocol,
                                             IN VOID *OldInterface, IN VOID *NewInterface) {
  PLATFORM &P = PLATFORM::Current();
  CALL_TICKET T =
      P.BeginCall("ReinstallProtocolInterface", Protocol ? ProtocolName(*Protocol) : "NULL");
  if (T.Injected) {
    return P.EndCall(T, T.InjectedStatus);
  }
  if (Protocol == nullptr) {
    return P.EndCall(T, EFI_INVALID_PARAMETER);
  }
  for (auto &Record : P.HandleDatabase()) {
    if (Record.Handle != Handle) {
      continue;
    }
    for (auto &I : Record.Interfaces) {
      // Both the GUID and the old pointer must match. A caller with an outdated pointer gets
      // EFI_NOT_FOUND and changes nothing, and so does one with an unknown handle.
      if (GuidEquals(I.Guid, *Protocol) && I.Pointer == OldInterface) {
        // The entry is changed in place through a reference into the handle database, so the
        // handle and its other interfaces stay as they were.
        I.Pointer = NewInterface;
        return P.EndCall(T, EFI_SUCCESS);
      }
    }
  }
  return P.EndCall(T, EFI_NOT_FOUND);
}

EFI_STATUS EFIAPI UninstallProtocolInterface(IN EFI_HANDLE Handle, IN EFI_GUID *Protocol,
                                             IN VOID *Interface) {
  PLATFORM &P = PLATFORM::Current();
  CALL_TICKET T =
      P.BeginCall("UninstallProtocolInterface", Protocol ? ProtocolName(*Protocol) : "NULL");
  if (T.Injected) {
    return P.EndCall(T, T.InjectedStatus);
  }
  if (Protocol == nullptr || !P.IsHandle(Handle)) {
    return P.EndCall(T, EFI_INVALID_PARAMETER);
  }
  // The order matters: the pointer is compared first, and the short circuit keeps
  // UninstallProtocol from removing an interface other than the one the caller named.
  if (P.FindProtocol(Handle, *Protocol) != Interface || !P.UninstallProtocol(Handle, *Protocol)) {
    return P.EndCall(T, EFI_NOT_FOUND);
  }
  return P.EndCall(T, EFI_SUCCESS);
}

EFI_STATUS EFIAPI HandleProtocol(IN EFI_HANDLE Handle, IN EFI_GUID *Protocol,
                                 OUT VOID **Interface) {
  PLATFORM &P = PLATFORM::Current();
  CALL_TICKET T = P.BeginCall("HandleProtocol", Protocol ? ProtocolName(*Protocol) : "NULL");
  // The output is cleared before any outcome is decided, so injected and failing calls leave null
  // behind rather than an old pointer.
  if (Interface != nullptr) {
    *Interface = nullptr;
  }
  if (T.Injected) {
    return P.EndCall(T, T.InjectedStatus);
  }
  if (Protocol == nullptr || Interface == nullptr || !P.IsHandle(Handle)) {
    return P.EndCall(T, EFI_INVALID_PARAMETER);
  }
  // A valid handle without the protocol is reported as EFI_UNSUPPORTED, apart from the
  // EFI_INVALID_PARAMETER of an unknown handle.
  if (!HasInterface(P, Handle, *Protocol)) {
    return P.EndCall(T, EFI_UNSUPPORTED);
  }
  *Interface = P.FindProtocol(Handle, *Protocol);
  return P.EndCall(T, EFI_SUCCESS);
}

// The handles a LocateHandle search selects; nullopt for a search type the platform rejects.
std::optional<std::vector<EFI_HANDLE>> SearchHandles(PLATFORM &P, EFI_LOCATE_SEARCH_TYPE SearchType,
                                                     const EFI_GUID *Protocol) {
  // AllHandles ignores Protocol, while ByProtocol needs it. A search by registration, or by a null
  // GUID, ends in nullopt, which both callers turn into EFI_INVALID_PARAMETER.
  if (SearchType == AllHandles) {
    return P.AllHandles();
  }
  if (SearchType == ByProtocol && Protocol != nullptr) {
    return P.HandlesWith(*Protocol);
  }
  return std::nullopt;
}

EFI_STATUS EFIAPI LocateHandle(IN EFI_LOCATE_SEARCH_TYPE SearchType, IN EFI_GUID *Protocol,
                               IN VOID *SearchKey, IN OUT UINTN *BufferSize,
                               OUT EFI_HANDLE *Buffer) {
  (void)SearchKey;
  PLATFORM &P = PLATFORM::Current();
  CALL_TICKET T = P.BeginCall("LocateHandle", Protocol ? ProtocolName(*Protocol) : "all");
  if (T.Injected) {
    return P.EndCall(T, T.InjectedStatus);
  }
  auto Handles = SearchHandles(P, SearchType, Protocol);
  if (!Handles || BufferSize == nullptr) {
    return P.EndCall(T, EFI_INVALID_PARAMETER);
  }
  // An empty result is not a buffer of zero bytes: it returns here and leaves *BufferSize
  // untouched.
  if (Handles->empty()) {
    return P.EndCall(T, EFI_NOT_FOUND);
  }
  // Sizes are in bytes, not handles. With three handles of 8 bytes, a caller that passes 0 gets 24
  // back with EFI_BUFFER_TOO_SMALL and can call again with a buffer of that size.
  UINTN Needed = Handles->size() * sizeof(EFI_HANDLE);
  if (*BufferSize < Needed) {
    *BufferSize = Needed;
    return P.EndCall(T, EFI_BUFFER_TOO_SMALL);
  }
  // Tested only after the size, so that the sizing call may pass a null Buffer.
  if (Buffer == nullptr) {
    return P.EndCall(T, EFI_INVALID_PARAMETER);
  }
  std::memcpy(Buffer, Handles->data(), Needed);
  *BufferSize = Needed;
  return P.EndCall(T, EFI_SUCCESS);
}

EFI_STATUS EFIAPI LocateHandleBuffer(IN EFI_LOCATE_SEARCH_TYPE SearchType, IN EFI_GUID *Protocol,
                                     IN VOID *SearchKey, OUT UINTN *NoHandles,
                                     OUT EFI_HANDLE **Buffer) {
  (void)SearchKey;
  PLATFORM &P = PLATFORM::Current();
  CALL_TICKET T = P.BeginCall("LocateHandleBuffer", Protocol ? ProtocolName(*Protocol) : "all");
  if (T.Injected) {
    return P.EndCall(T, T.InjectedStatus);
  }
  auto Handles = SearchHandles(P, SearchType, Protocol);
  if (!Handles || NoHandles == nullptr || Buffer == nullptr) {
    return P.EndCall(T, EFI_INVALID_PARAMETER);
  }
  *NoHandles = 0;
  *Buffer = nullptr;
  // Both outputs have been reset by now, so a search without matches leaves a count of 0 and a
  // null buffer.
  if (Handles->empty()) {
    return P.EndCall(T, EFI_NOT_FOUND);
  }
  // The array comes from the same PoolAllocate that serves AllocatePool, so the caller owns it and
  // releases it with FreePool.
  void *Block = P.PoolAllocate(Handles->size() * sizeof(EFI_HANDLE));
  std::memcpy(Block, Handles->data(), Handles->size() * sizeof(EFI_HANDLE));
  *Buffer = static_cast<EFI_HANDLE *>(Block);
  *NoHandles = Handles->size();
  return P.EndCall(T, EFI_SUCCESS, std::to_string(Handles->size()) + " handles");
}

EFI_STATUS EFIAPI LocateProtocol(IN EFI_GUID *Protocol, IN VOID *Registration,
                                 OUT VOID **Interface) {
  (void)Registration;
  PLATFORM &P = PLATFORM::Current();
  CALL_TICKET T = P.BeginCall("LocateProtocol", Protocol ? ProtocolName(*Protocol) : "NULL");
  // The pointers are checked ahead of the injection test because the output is cleared in between,
  // on the injected path too.
  if (Interface == nullptr || Protocol == nullptr) {
    return P.EndCall(T, EFI_INVALID_PARAMETER);
  }
  *Interface = nullptr;
  if (T.Injected) {
    return P.EndCall(T, T.InjectedStatus);
  }
  // Absence is judged by the handles that carry the GUID, not by the pointer found, so a protocol
  // with a null interface is located with EFI_SUCCESS.
  if (P.HandlesWith(*Protocol).empty()) {
    return P.EndCall(T, EFI_NOT_FOUND);
  }
  *Interface = P.FindProtocol(*Protocol);
  return P.EndCall(T, EFI_SUCCESS);
}

// Guid points at the caller's own GUID and is not copied, so a pair is meant to be used only
// during the call that read it.
struct INTERFACE_PAIR {
  EFI_GUID *Guid;
  VOID *Interface;
};

// The variable part of the multiple-interface calls: GUID/interface pairs up to a null GUID.
std::vector<INTERFACE_PAIR> ReadPairs(IN OUT __builtin_ms_va_list &Args) {
  std::vector<INTERFACE_PAIR> Pairs;
  for (;;) {
    // The interface is fetched only after a non-null GUID, so a single null ends the list: A, a,
    // B, b, NULL gives two pairs. Without that null the loop would read past the arguments.
    EFI_GUID *Guid = __builtin_va_arg(Args, EFI_GUID *);
    if (Guid == nullptr) {
      return Pairs;
    }
    Pairs.push_back({Guid, __builtin_va_arg(Args, VOID *)});
  }
}

std::string PairNames(const std::vector<INTERFACE_PAIR> &Pairs) {
  std::string Names;
  for (const auto &Pair : Pairs) {
    Names += (Names.empty() ? "" : "+") + ProtocolName(*Pair.Guid);
  }
  return Names;
}

EFI_STATUS EFIAPI InstallMultipleProtocolInterfaces(IN OUT EFI_HANDLE *Handle, ...) {
  // EFIAPI functions use the Microsoft calling convention, so their variable arguments need the ms
  // variants of the va macros. The list is read and closed first, because the ticket needs the
  // names and the later code has several returns.
  __builtin_ms_va_list Args;
  __builtin_ms_va_start(Args, Handle);
  std::vector<INTERFACE_PAIR> Pairs = ReadPairs(Args);
  __builtin_ms_va_end(Args);

  PLATFORM &P = PLATFORM::Current();
  CALL_TICKET T = P.BeginCall("InstallMultipleProtocolInterfaces", PairNames(Pairs));
  if (T.Injected) {
    return P.EndCall(T, T.InjectedStatus);
  }
  if (Handle == nullptr) {
    return P.EndCall(T, EFI_INVALID_PARAMETER);
  }
  // This pass over the device paths runs before anything is installed, so a path already in use
  // needs no rollback. It compares against installed paths, not against other pairs of this call.
  for (const auto &Pair : Pairs) {
    if (GuidEquals(*Pair.Guid, EFI_DEVICE_PATH_PROTOCOL_GUID) && Pair.Interface != nullptr &&
        DevicePathInUse(P, Pair.Interface)) {
      return P.EndCall(T, EFI_ALREADY_STARTED);
    }
  }
  // All or nothing: a failure takes back what this call installed.
  EFI_HANDLE Target = *Handle;
  std::vector<const EFI_GUID *> Installed;
  for (const auto &Pair : Pairs) {
    // With a null Target the first pair creates the handle, and the following pairs join it.
    // Working on the copy keeps *Handle unchanged when a later pair fails.
    EFI_STATUS Status = AddInterface(P, &Target, *Pair.Guid, Pair.Interface);
    if (EFI_ERROR(Status)) {
      // If A installs and B is already on the handle, only A is removed again; the earlier B was
      // never added to Installed. The same happens to the first of two pairs with an equal GUID.
      for (const EFI_GUID *Guid : Installed) {
        P.UninstallProtocol(Target, *Guid);
      }
      return P.EndCall(T, Status);
    }
    Installed.push_back(Pair.Guid);
  }
  *Handle = Target;
  return P.EndCall(T, EFI_SUCCESS);
}

EFI_STATUS EFIAPI UninstallMultipleProtocolInterfaces(IN EFI_HANDLE Handle, ...) {
  __builtin_ms_va_list Args;
  __builtin_ms_va_start(Args, Handle);
  std::vector<INTERFACE_PAIR> Pairs = ReadPairs(Args);
  __builtin_ms_va_end(Args);

  PLATFORM &P = PLATFORM::Current();
  CALL_TICKET T = P.BeginCall("UninstallMultipleProtocolInterfaces", PairNames(Pairs));
  if (T.Injected) {
    return P.EndCall(T, T.InjectedStatus);
  }
  // All or nothing: every pair must be installed as given before any is removed.
  for (const auto &Pair : Pairs) {
    // Presence is tested separately from the pointer, so a null interface in the arguments cannot
    // match a protocol that is not installed.
    if (!HasInterface(P, Handle, *Pair.Guid) ||
        P.FindProtocol(Handle, *Pair.Guid) != Pair.Interface) {
      return P.EndCall(T, EFI_INVALID_PARAMETER);
    }
  }
  // Removal waits for a second loop: removing pairs while still checking would leave the handle
  // half stripped when a later pair does not match.
  for (const auto &Pair : Pairs) {
    P.UninstallProtocol(Handle, *Pair.Guid);
  }
  return P.EndCall(T, EFI_SUCCESS);
}

VOID EFIAPI CopyMem(IN VOID *Destination, IN VOID *Source, IN UINTN Length) {
  PLATFORM::Current().NoteCall("CopyMem", SizeText(Length));
  // UEFI allows the source and destination of CopyMem to overlap, which memmove handles and memcpy
  // does not.
  std::memmove(Destination, Source, Length);
}

VOID EFIAPI SetMem(IN VOID *Buffer, IN UINTN Size, IN UINT8 Value) {
  PLATFORM::Current().NoteCall("SetMem", SizeText(Size), "value " + std::to_string(Value));
  // SetMem takes the size before the value, the reverse of memset, so the last two arguments
  // change places.
  std::memset(Buffer, Value, Size);
}

EFI_STATUS EFIAPI Stall(IN UINTN Microseconds) {
  // The delay is noted but not carried out, so code that stalls runs at full speed.
  PLATFORM::Current().NoteCall("Stall", std::to_string(Microseconds) + " us");
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SetWatchdogTimer(IN UINTN Timeout, IN UINT64, IN UINTN, IN CHAR16 *) {
  // No timer is armed, so a timeout set here never fires.
  PLATFORM::Current().NoteCall("SetWatchdogTimer", std::to_string(Timeout) + " s");
  return EFI_SUCCESS;
}

// These lines supply the Trap functions that FillBootServices enters for services without a
// simulation. Simulating one means replacing its line with a real function and changing its table
// entry.
SIM_TRAP(RaiseTPL)
SIM_TRAP(RestoreTPL)
SIM_TRAP(AllocatePages)
SIM_TRAP(FreePages)
SIM_TRAP(GetMemoryMap)
SIM_TRAP(CreateEvent)
SIM_TRAP(SetTimer)
SIM_TRAP(WaitForEvent)
SIM_TRAP(SignalEvent)
SIM_TRAP(CloseEvent)
SIM_TRAP(CheckEvent)
SIM_TRAP(RegisterProtocolNotify)
SIM_TRAP(LocateDevicePath)
SIM_TRAP(InstallConfigurationTable)
EFI_STATUS EFIAPI TrapLoadImage(IN BOOLEAN, IN EFI_HANDLE, IN EFI_DEVICE_PATH_PROTOCOL *, IN VOID *,
                                IN UINTN, OUT EFI_HANDLE *) {
  // No return statement follows, here or in the next two traps, so they rely on
  // UnimplementedService not returning.
  UnimplementedService("LoadImage");
}

EFI_STATUS EFIAPI TrapStartImage(IN EFI_HANDLE, OUT UINTN *, OUT CHAR16 **) {
  UnimplementedService("StartImage");
}

EFI_STATUS EFIAPI TrapConnectController(IN EFI_HANDLE, IN EFI_HANDLE *,
                                        IN EFI_DEVICE_PATH_PROTOCOL *, IN BOOLEAN) {
  UnimplementedService("ConnectController");
}

SIM_TRAP(Exit)
SIM_TRAP(UnloadImage)
SIM_TRAP(ExitBootServices)
SIM_TRAP(GetNextMonotonicCount)
SIM_TRAP(DisconnectController)
SIM_TRAP(OpenProtocol)
SIM_TRAP(CloseProtocol)
SIM_TRAP(OpenProtocolInformation)
SIM_TRAP(ProtocolsPerHandle)
SIM_TRAP(CalculateCrc32)
SIM_TRAP(CreateEventEx)

}  // namespace

void FillBootServices(EFI_BOOT_SERVICES &Bs) {
  // Clears the whole table first. A service not assigned below would stay a null pointer, and
  // calling it would crash without naming the service, so unsimulated services get a trap instead.
  Bs = EFI_BOOT_SERVICES{};
  Bs.Hdr.Signature = 0x56524553544F4F42ULL;  // "BOOTSERV"
  // The major version sits in the upper 16 bits and the minor version, in tenths and hundredths,
  // in the lower: 2 and 70 give 0x00020046, UEFI 2.7.
  Bs.Hdr.Revision = (2u << 16) | 70u;
  // Covers the whole table, not just its header structure. The header's CRC32 keeps the zero from
  // the reset above.
  Bs.Hdr.HeaderSize = sizeof(Bs);
  Bs.RaiseTPL = TrapRaiseTPL;
  Bs.RestoreTPL = TrapRestoreTPL;
  Bs.AllocatePages = TrapAllocatePages;
  Bs.FreePages = TrapFreePages;
  Bs.GetMemoryMap = TrapGetMemoryMap;
  Bs.AllocatePool = AllocatePool;
  Bs.FreePool = FreePool;
  Bs.CreateEvent = TrapCreateEvent;
  Bs.SetTimer = TrapSetTimer;
  Bs.WaitForEvent = TrapWaitForEvent;
  Bs.SignalEvent = TrapSignalEvent;
  Bs.CloseEvent = TrapCloseEvent;
  Bs.CheckEvent = TrapCheckEvent;
  Bs.InstallProtocolInterface = InstallProtocolInterface;
  Bs.ReinstallProtocolInterface = ReinstallProtocolInterface;
  Bs.UninstallProtocolInterface = UninstallProtocolInterface;
  Bs.HandleProtocol = HandleProtocol;
  Bs.RegisterProtocolNotify = TrapRegisterProtocolNotify;
  Bs.LocateHandle = LocateHandle;
  Bs.LocateDevicePath = TrapLocateDevicePath;
  Bs.InstallConfigurationTable = TrapInstallConfigurationTable;
  Bs.LoadImage = TrapLoadImage;
  Bs.StartImage = TrapStartImage;
  Bs.Exit = TrapExit;
  Bs.UnloadImage = TrapUnloadImage;
  Bs.ExitBootServices = TrapExitBootServices;
  Bs.GetNextMonotonicCount = TrapGetNextMonotonicCount;
  Bs.Stall = Stall;
  Bs.SetWatchdogTimer = SetWatchdogTimer;
  Bs.ConnectController = TrapConnectController;
  Bs.DisconnectController = TrapDisconnectController;
  Bs.OpenProtocol = TrapOpenProtocol;
  Bs.CloseProtocol = TrapCloseProtocol;
  Bs.OpenProtocolInformation = TrapOpenProtocolInformation;
  Bs.ProtocolsPerHandle = TrapProtocolsPerHandle;
  Bs.LocateHandleBuffer = LocateHandleBuffer;
  Bs.LocateProtocol = LocateProtocol;
  Bs.InstallMultipleProtocolInterfaces = InstallMultipleProtocolInterfaces;
  Bs.UninstallMultipleProtocolInterfaces = UninstallMultipleProtocolInterfaces;
  Bs.CalculateCrc32 = TrapCalculateCrc32;
  Bs.CopyMem = CopyMem;
  Bs.SetMem = SetMem;
  Bs.CreateEventEx = TrapCreateEventEx;
}

}  // namespace sim
