/*
 * Keeps registered package lists in memory and serves them through the protocol table that the
 * driver calls. Each static thunk finds its object from the table pointer and passes the call to
 * the member of the same name, which opens a ticket, honours an injected status, checks its
 * arguments, works on Lists and ends the ticket with the result. A handle is the address of a
 * PACKAGE_LIST owned by Lists, and it is looked up there before it is followed. Incoming lists are
 * taken apart by SplitPackageList; exported bytes are put together again by Serialize.
 */
#include "sim/HiiDatabase.h"

#include <algorithm>
#include <cstring>

#include "sim/Text.h"
#include "uefi/DevicePathLength.h"

namespace sim {
namespace {

// Prefixes Body with the 4-byte package header: a 24-bit little-endian length that counts the
// header itself, then the type. A body of 300 bytes gives length 304 (0x130), stored as 30 01 00.
// The total must stay below 2^24, since higher bits do not fit the field.
std::vector<uint8_t> MakePackage(uint8_t Type, const uint8_t *Body, size_t Size) {
  const size_t Length = Size + sizeof(EFI_HII_PACKAGE_HEADER);
  std::vector<uint8_t> Bytes = {uint8_t(Length), uint8_t(Length >> 8), uint8_t(Length >> 16), Type};
  // Body may be null when Size is 0, as it is for the end package.
  if (Size != 0) {
    Bytes.insert(Bytes.end(), Body, Body + Size);
  }
  return Bytes;
}

// The order in which an export lays out the packages of one list: grouped by type, as the
// platform's database keeps them, whatever order they were registered in.
int ExportRank(uint8_t Type) {
  static constexpr uint8_t ORDER[] = {EFI_HII_PACKAGE_TYPE_GUID,       EFI_HII_PACKAGE_FORMS,
                                      EFI_HII_PACKAGE_KEYBOARD_LAYOUT, EFI_HII_PACKAGE_STRINGS,
                                      EFI_HII_PACKAGE_FONTS,           EFI_HII_PACKAGE_IMAGES,
                                      EFI_HII_PACKAGE_SIMPLE_FONTS,    EFI_HII_PACKAGE_DEVICE_PATH};
  // The rank is the position in ORDER, from 0 for GUID packages to 7 for device paths. A type that
  // is not listed gets 8 and so goes after all of these.
  const auto *Found = std::find(std::begin(ORDER), std::end(ORDER), Type);
  return int(Found - std::begin(ORDER));
}

// Two packages are of the same kind for an update when their types match and, for GUID
// packages, their GUIDs match too.
bool SameKind(const std::vector<uint8_t> &A, const std::vector<uint8_t> &B) {
  // Byte 3 of a package is its type, after the three length bytes.
  if (A[3] != B[3]) {
    return false;
  }
  if (A[3] != EFI_HII_PACKAGE_TYPE_GUID) {
    return true;
  }
  // The GUID follows the 4-byte header, in bytes 4 to 19. A GUID package too short to hold one
  // matches nothing, so an update never removes it.
  return A.size() >= 20 && B.size() >= 20 && std::memcmp(&A[4], &B[4], 16) == 0;
}

}  // namespace

std::optional<std::vector<std::vector<uint8_t>>> SplitPackageList(const uint8_t *List,
                                                                  size_t Size) {
  if (List == nullptr || Size < sizeof(EFI_HII_PACKAGE_LIST_HEADER)) {
    return std::nullopt;
  }
  // Copied out byte by byte because List need not be aligned for a 32-bit read.
  uint32_t ListLength;
  std::memcpy(&ListLength, List + offsetof(EFI_HII_PACKAGE_LIST_HEADER, PackageLength),
              sizeof ListLength);
  // Size is only an upper bound: bytes after ListLength are ignored, while a list claiming more
  // than Size is refused.
  if (ListLength < sizeof(EFI_HII_PACKAGE_LIST_HEADER) || ListLength > Size) {
    return std::nullopt;
  }
  std::vector<std::vector<uint8_t>> Packages;
  size_t Offset = sizeof(EFI_HII_PACKAGE_LIST_HEADER);
  // Offset is at the start of a package on each pass and never exceeds ListLength. After the
  // 20-byte list header, a first package of 30 bytes puts the second at 50.
  while (Offset + sizeof(EFI_HII_PACKAGE_HEADER) <= ListLength) {
    const uint8_t *Header = List + Offset;
    const uint32_t Length = HiiPackageLength(Header);
    // The lower bound also keeps the loop moving, as a length of 0 would leave Offset where it is.
    // The upper bound is checked before any package bytes are copied.
    if (Length < sizeof(EFI_HII_PACKAGE_HEADER) || Length > ListLength - Offset) {
      return std::nullopt;
    }
    if (Header[3] == EFI_HII_PACKAGE_END) {
      if (Offset + Length != ListLength) {
        return std::nullopt;
      }
      return Packages;
    }
    Packages.emplace_back(Header, Header + Length);
    Offset += Length;
  }
  // Reached when fewer bytes remain than a package header needs and no end package has been seen.
  return std::nullopt;
}

HII_DATABASE::HII_DATABASE(PLATFORM &Owner) : P(Owner) {
  // Slots that are not filled below stay null instead of holding stray values.
  std::memset(&Instance.Protocol, 0, sizeof Instance.Protocol);
  Instance.Protocol.NewPackageList = NewPackageListThunk;
  Instance.Protocol.RemovePackageList = RemovePackageListThunk;
  Instance.Protocol.UpdatePackageList = UpdatePackageListThunk;
  Instance.Protocol.ListPackageLists = ListPackageListsThunk;
  Instance.Protocol.ExportPackageLists = ExportPackageListsThunk;
  // The slot is declared untyped in the driver's headers; it holds the standard signature.
  const EFI_HII_DATABASE_GET_PACK_HANDLE GetHandle = GetPackageListHandleThunk;
  // The memcpy below replaces an assignment that the types do not allow, so the sizes must agree.
  static_assert(sizeof GetHandle == sizeof Instance.Protocol.GetPackageListHandle);
  std::memcpy(&Instance.Protocol.GetPackageListHandle, &GetHandle, sizeof GetHandle);
  Instance.Owner = this;
  // Published last, when the table and Owner are complete and a call could already be served.
  if (P.GetBoard().Has("HiiDatabase")) {
    P.InstallProtocol(EFI_HII_DATABASE_PROTOCOL_GUID, &Instance.Protocol);
  }
}

HII_DATABASE *HII_DATABASE::From(const EFI_HII_DATABASE_PROTOCOL *This) {
  if (This == nullptr) {
    return nullptr;
  }
  // BASE_CR steps back from the Protocol field to the structure around it, so this does not depend
  // on the order of the members.
  return BASE_CR(const_cast<EFI_HII_DATABASE_PROTOCOL *>(This), PROTOCOL_INSTANCE, Protocol)->Owner;
}

// The thunks give the table plain functions with the EFIAPI calling convention, which member
// functions cannot provide. A null This is refused before a ticket is opened, so such a call does
// not reach the journal.
EFI_STATUS EFIAPI HII_DATABASE::NewPackageListThunk(
    IN CONST EFI_HII_DATABASE_PROTOCOL *This, IN CONST EFI_HII_PACKAGE_LIST_HEADER *PackageList,
    IN EFI_HANDLE DriverHandle, OUT EFI_HII_HANDLE *Handle) {
  HII_DATABASE *Self = From(This);
  return Self == nullptr ? EFI_INVALID_PARAMETER
                         : Self->NewPackageList(PackageList, DriverHandle, Handle);
}

EFI_STATUS EFIAPI HII_DATABASE::RemovePackageListThunk(IN CONST EFI_HII_DATABASE_PROTOCOL *This,
                                                       IN EFI_HII_HANDLE Handle) {
  HII_DATABASE *Self = From(This);
  return Self == nullptr ? EFI_INVALID_PARAMETER : Self->RemovePackageList(Handle);
}

EFI_STATUS EFIAPI HII_DATABASE::UpdatePackageListThunk(
    IN CONST EFI_HII_DATABASE_PROTOCOL *This, IN EFI_HII_HANDLE Handle,
    IN CONST EFI_HII_PACKAGE_LIST_HEADER *PackageList) {
  HII_DATABASE *Self = From(This);
  return Self == nullptr ? EFI_INVALID_PARAMETER : Self->UpdatePackageList(Handle, PackageList);
}

EFI_STATUS EFIAPI HII_DATABASE::ListPackageListsThunk(IN CONST EFI_HII_DATABASE_PROTOCOL *This,
                                                      IN UINT8 PackageType,
                                                      IN CONST EFI_GUID *PackageGuid,
                                                      IN OUT UINTN *HandleBufferLength,
                                                      OUT EFI_HII_HANDLE *Handle) {
  HII_DATABASE *Self = From(This);
  return Self == nullptr
             ? EFI_INVALID_PARAMETER
             : Self->ListPackageLists(PackageType, PackageGuid, HandleBufferLength, Handle);
}

EFI_STATUS EFIAPI HII_DATABASE::ExportPackageListsThunk(IN CONST EFI_HII_DATABASE_PROTOCOL *This,
                                                        IN EFI_HII_HANDLE Handle,
                                                        IN OUT UINTN *BufferSize,
                                                        OUT EFI_HII_PACKAGE_LIST_HEADER *Buffer) {
  HII_DATABASE *Self = From(This);
  return Self == nullptr ? EFI_INVALID_PARAMETER
                         : Self->ExportPackageLists(Handle, BufferSize, Buffer);
}

EFI_STATUS EFIAPI HII_DATABASE::GetPackageListHandleThunk(IN CONST EFI_HII_DATABASE_PROTOCOL *This,
                                                          IN EFI_HII_HANDLE PackageListHandle,
                                                          OUT EFI_HANDLE *DriverHandle) {
  HII_DATABASE *Self = From(This);
  return Self == nullptr ? EFI_INVALID_PARAMETER
                         : Self->GetPackageListHandle(PackageListHandle, DriverHandle);
}

// Compares addresses without following Handle, so a null, removed or foreign handle that matches
// no current list gives null.
HII_DATABASE::PACKAGE_LIST *HII_DATABASE::Find(EFI_HII_HANDLE Handle) {
  for (auto &List : Lists) {
    if (List.get() == Handle) {
      return List.get();
    }
  }
  return nullptr;
}

const HII_DATABASE::PACKAGE_LIST *HII_DATABASE::Find(EFI_HII_HANDLE Handle) const {
  // Shares the scan above, which modifies nothing; the result becomes const again on return.
  return const_cast<HII_DATABASE *>(this)->Find(Handle);
}

EFI_STATUS HII_DATABASE::NewPackageList(const EFI_HII_PACKAGE_LIST_HEADER *List,
                                        EFI_HANDLE DriverHandle, EFI_HII_HANDLE *Handle) {
  // The journal text is built before the arguments are checked, so it has to cope with a null List
  // itself.
  const CALL_TICKET T =
      P.BeginCall("NewPackageList", List == nullptr ? "NULL" : GuidText(List->PackageListGuid),
                  List == nullptr ? "" : "length " + std::to_string(List->PackageLength));
  // Injection is handled before the argument checks and before any change, so a forced failure
  // leaves the database as it was. The other protocol methods here keep the same order.
  if (T.Injected) {
    return P.EndCall(T, T.InjectedStatus);
  }
  if (List == nullptr || Handle == nullptr) {
    return P.EndCall(T, EFI_INVALID_PARAMETER);
  }
  // Only lists still registered count, so a GUID can be used again once its list has been removed.
  for (const auto &Existing : Lists) {
    if (GuidEquals(Existing->Guid, List->PackageListGuid)) {
      return P.EndCall(T, EFI_INVALID_PARAMETER, "package list GUID already registered");
    }
  }
  const auto *Bytes = reinterpret_cast<const uint8_t *>(List);
  // The protocol passes no buffer size, so the list's own length is the bound; the caller must
  // really own that many bytes.
  auto Packages = SplitPackageList(Bytes, List->PackageLength);
  if (!Packages) {
    return P.EndCall(T, EFI_INVALID_PARAMETER, "malformed package list");
  }
  auto Entry = std::make_unique<PACKAGE_LIST>();
  // Numbers start at 1 and are not reused: after lists 1 and 2, removing 2 makes the next one 3,
  // which keeps journal names distinct.
  Entry->Number = ++Registrations;
  Entry->Guid = List->PackageListGuid;
  Entry->DriverHandle = DriverHandle;
  // Kept apart from Packages, so RegisteredBytes shows neither the device path package added below
  // nor later updates.
  Entry->Registered.assign(Bytes, Bytes + List->PackageLength);
  for (auto &Package : *Packages) {
    // Read while Package still holds its bytes, since the next line moves them away.
    const uint8_t Type = Package[3];
    Entry->Packages.push_back({Type, std::move(Package)});
  }
  // A driver handle with a device path gives the list a device path package.
  if (DriverHandle != nullptr) {
    const auto *Path = static_cast<const EFI_DEVICE_PATH_PROTOCOL *>(
        P.FindProtocol(DriverHandle, EFI_DEVICE_PATH_PROTOCOL_GUID));
    // A length of 0 adds no package. Otherwise the path is copied now, so a later change to the
    // driver handle's path does not reach this list.
    const size_t Size = DevicePathByteLength(Path);
    if (Size != 0) {
      Entry->Packages.push_back({EFI_HII_PACKAGE_DEVICE_PATH,
                                 MakePackage(EFI_HII_PACKAGE_DEVICE_PATH,
                                             reinterpret_cast<const uint8_t *>(Path), Size)});
    }
  }
  *Handle = Entry.get();
  // Moving the unique_ptr does not move the list, so the handle just given out stays valid, also
  // when Lists grows. This must come before HandleName below, which finds the number by searching
  // Lists.
  Lists.push_back(std::move(Entry));
  return P.EndCall(T, EFI_SUCCESS, "-> " + HandleName(*Handle));
}

EFI_STATUS HII_DATABASE::RemovePackageList(EFI_HII_HANDLE Handle) {
  // The name is taken while the list still exists; after the erase it would read "HiiHandle ?".
  const CALL_TICKET T = P.BeginCall("RemovePackageList", HandleName(Handle));
  if (T.Injected) {
    return P.EndCall(T, T.InjectedStatus);
  }
  auto Found = std::find_if(Lists.begin(), Lists.end(),
                            [&](const auto &List) { return List.get() == Handle; });
  if (Found == Lists.end()) {
    return P.EndCall(T, EFI_NOT_FOUND);
  }
  // Destroys the list, which ends the life of the handle. The remaining lists keep their
  // registration order and their handles.
  Lists.erase(Found);
  return P.EndCall(T, EFI_SUCCESS);
}

EFI_STATUS HII_DATABASE::UpdatePackageList(EFI_HII_HANDLE Handle,
                                           const EFI_HII_PACKAGE_LIST_HEADER *List) {
  const CALL_TICKET T =
      P.BeginCall("UpdatePackageList", HandleName(Handle),
                  List == nullptr ? "" : "length " + std::to_string(List->PackageLength));
  if (T.Injected) {
    return P.EndCall(T, T.InjectedStatus);
  }
  if (List == nullptr) {
    return P.EndCall(T, EFI_INVALID_PARAMETER);
  }
  PACKAGE_LIST *Target = Find(Handle);
  if (Target == nullptr) {
    return P.EndCall(T, EFI_NOT_FOUND);
  }
  // The new list is checked in full before Target is touched, so a malformed one changes nothing.
  // The GUID in its header is not compared; Target keeps its own.
  auto Packages = SplitPackageList(reinterpret_cast<const uint8_t *>(List), List->PackageLength);
  if (!Packages) {
    return P.EndCall(T, EFI_INVALID_PARAMETER, "malformed package list");
  }
  // Every package of a kind that the new list carries is removed, then the new packages are
  // added.
  std::erase_if(Target->Packages, [&](const PACKAGE &Old) {
    // With two string packages stored and one in the new list, both old ones go and one remains
    // afterwards. Kinds absent from the new list stay, including the device path package added at
    // registration, and a list with only an end package removes nothing.
    return std::any_of(Packages->begin(), Packages->end(),
                       [&](const auto &New) { return SameKind(Old.Bytes, New); });
  });
  // Has to follow the removal: the test above still reads the new bytes, and packages added
  // earlier would be removed by it as well.
  for (auto &Package : *Packages) {
    const uint8_t Type = Package[3];
    Target->Packages.push_back({Type, std::move(Package)});
  }
  return P.EndCall(T, EFI_SUCCESS);
}

EFI_STATUS HII_DATABASE::ListPackageLists(UINT8 PackageType, const EFI_GUID *PackageGuid,
                                          UINTN *HandleBufferLength, EFI_HII_HANDLE *Handle) {
  const CALL_TICKET T = P.BeginCall("ListPackageLists", "type " + std::to_string(PackageType));
  if (T.Injected) {
    return P.EndCall(T, T.InjectedStatus);
  }
  // A GUID must be given exactly when the type is the GUID type, so asking for all types with a
  // GUID is refused too. A null Handle is accepted with a length of 0, which is how a caller asks
  // for the size.
  if (HandleBufferLength == nullptr || (*HandleBufferLength != 0 && Handle == nullptr) ||
      (PackageType == EFI_HII_PACKAGE_TYPE_GUID) != (PackageGuid != nullptr)) {
    return P.EndCall(T, EFI_INVALID_PARAMETER);
  }
  std::vector<EFI_HII_HANDLE> Matches;
  for (const auto &List : Lists) {
    // Asking for all types matches a list even if it holds no packages.
    const bool Match =
        PackageType == EFI_HII_PACKAGE_TYPE_ALL ||
        std::any_of(List->Packages.begin(), List->Packages.end(), [&](const PACKAGE &Item) {
          if (Item.Type != PackageType) {
            return false;
          }
          return PackageType != EFI_HII_PACKAGE_TYPE_GUID ||
                 (Item.Bytes.size() >= 20 && std::memcmp(&Item.Bytes[4], PackageGuid, 16) == 0);
        });
    if (Match) {
      Matches.push_back(List.get());
    }
  }
  // No match is reported as an error, and the caller's length is left as it was.
  if (Matches.empty()) {
    return P.EndCall(T, EFI_NOT_FOUND);
  }
  const UINTN Needed = Matches.size() * sizeof(EFI_HII_HANDLE);
  // Matches is not empty here, so Needed is above 0 and a length of 0 ends in this branch; the
  // copy below is therefore not reached with a null Handle. Three matches need 24 bytes where
  // handles are 8 bytes wide.
  if (*HandleBufferLength < Needed) {
    *HandleBufferLength = Needed;
    return P.EndCall(T, EFI_BUFFER_TOO_SMALL, "needs " + std::to_string(Needed));
  }
  std::copy(Matches.begin(), Matches.end(), Handle);
  *HandleBufferLength = Needed;
  return P.EndCall(T, EFI_SUCCESS);
}

std::vector<uint8_t> HII_DATABASE::Serialize(const PACKAGE_LIST &List) {
  std::vector<const PACKAGE *> Ordered;
  for (const auto &Package : List.Packages) {
    Ordered.push_back(&Package);
  }
  // Sorting pointers leaves the stored order alone, and a stable sort keeps registration order
  // within a type: strings A, forms, strings B is exported as forms, strings A, strings B.
  std::stable_sort(Ordered.begin(), Ordered.end(), [](const PACKAGE *A, const PACKAGE *B) {
    return ExportRank(A->Type) < ExportRank(B->Type);
  });
  // Reserves the zeroed list header; the GUID goes in at once, the length only when the total is
  // known.
  std::vector<uint8_t> Bytes(sizeof(EFI_HII_PACKAGE_LIST_HEADER));
  std::memcpy(Bytes.data(), &List.Guid, sizeof List.Guid);
  for (const PACKAGE *Package : Ordered) {
    Bytes.insert(Bytes.end(), Package->Bytes.begin(), Package->Bytes.end());
  }
  // Stored lists carry no end package, so one is added here. A list without packages thus comes to
  // 20 + 4 = 24 bytes.
  const auto End = MakePackage(EFI_HII_PACKAGE_END, nullptr, 0);
  Bytes.insert(Bytes.end(), End.begin(), End.end());
  // Taken after the end package is appended, because PackageLength covers the whole list including
  // its header.
  const uint32_t Length = uint32_t(Bytes.size());
  std::memcpy(&Bytes[offsetof(EFI_HII_PACKAGE_LIST_HEADER, PackageLength)], &Length, sizeof Length);
  return Bytes;
}

EFI_STATUS HII_DATABASE::ExportPackageLists(EFI_HII_HANDLE Handle, UINTN *BufferSize,
                                            EFI_HII_PACKAGE_LIST_HEADER *Buffer) {
  const CALL_TICKET T =
      P.BeginCall("ExportPackageLists", Handle == nullptr ? "all" : HandleName(Handle),
                  BufferSize == nullptr ? "" : "size " + std::to_string(*BufferSize));
  if (T.Injected) {
    return P.EndCall(T, T.InjectedStatus);
  }
  if (BufferSize == nullptr || (*BufferSize != 0 && Buffer == nullptr)) {
    return P.EndCall(T, EFI_INVALID_PARAMETER);
  }
  // A NULL handle exports every list, one after the other.
  std::vector<uint8_t> Bytes;
  if (Handle == nullptr) {
    // Each list keeps its own header and end package, so a reader steps from one to the next by
    // PackageLength. With nothing registered the result is empty, not EFI_NOT_FOUND.
    for (const auto &List : Lists) {
      const auto One = Serialize(*List);
      Bytes.insert(Bytes.end(), One.begin(), One.end());
    }
  } else {
    const PACKAGE_LIST *List = Find(Handle);
    if (List == nullptr) {
      return P.EndCall(T, EFI_NOT_FOUND);
    }
    Bytes = Serialize(*List);
  }
  if (*BufferSize < Bytes.size()) {
    *BufferSize = Bytes.size();
    return P.EndCall(T, EFI_BUFFER_TOO_SMALL, "needs " + std::to_string(Bytes.size()));
  }
  // Only the real bytes are written; DeliveredSizeExtra affects just the size reported next. With
  // 100 bytes and an extra of 8 the caller is told 108, whereas the too-small answer above gives
  // the plain 100.
  std::memcpy(Buffer, Bytes.data(), Bytes.size());
  *BufferSize = Bytes.size() + DeliveredSizeExtra;
  return P.EndCall(T, EFI_SUCCESS);
}

EFI_STATUS HII_DATABASE::GetPackageListHandle(EFI_HII_HANDLE Handle, EFI_HANDLE *DriverHandle) {
  const CALL_TICKET T = P.BeginCall("GetPackageListHandle", HandleName(Handle));
  if (T.Injected) {
    return P.EndCall(T, T.InjectedStatus);
  }
  if (DriverHandle == nullptr) {
    return P.EndCall(T, EFI_INVALID_PARAMETER);
  }
  // NewPackageList accepts a null driver handle, so a successful call can deliver null.
  const PACKAGE_LIST *List = Find(Handle);
  if (List == nullptr) {
    return P.EndCall(T, EFI_NOT_FOUND);
  }
  *DriverHandle = List->DriverHandle;
  return P.EndCall(T, EFI_SUCCESS);
}

// Gives the handles in registration order. They point into Lists, so each is good only until its
// list is removed.
std::vector<EFI_HII_HANDLE> HII_DATABASE::Handles() const {
  std::vector<EFI_HII_HANDLE> Result;
  for (const auto &List : Lists) {
    Result.push_back(List.get());
  }
  return Result;
}

std::optional<EFI_HANDLE> HII_DATABASE::DriverHandleOf(EFI_HII_HANDLE Handle) const {
  const PACKAGE_LIST *List = Find(Handle);
  if (List == nullptr) {
    // Distinguishes an unknown handle from a list registered without a driver, which returns a
    // null handle inside the optional.
    return std::nullopt;
  }
  return List->DriverHandle;
}

std::vector<uint8_t> HII_DATABASE::RegisteredBytes(EFI_HII_HANDLE Handle) const {
  const PACKAGE_LIST *List = Find(Handle);
  // Empty means an unknown handle only: an accepted list has at least its 20-byte header and a
  // 4-byte end package.
  return List == nullptr ? std::vector<uint8_t>() : List->Registered;
}

std::vector<uint8_t> HII_DATABASE::ExportedBytes(EFI_HII_HANDLE Handle) const {
  const PACKAGE_LIST *List = Find(Handle);
  // Serializes directly, without a ticket, so it is not journaled, cannot be made to fail by
  // injection and ignores DeliveredSizeExtra.
  return List == nullptr ? std::vector<uint8_t>() : Serialize(*List);
}

std::vector<std::vector<uint8_t>> HII_DATABASE::PackagesOfType(EFI_HII_HANDLE Handle,
                                                               uint8_t Type) const {
  std::vector<std::vector<uint8_t>> Result;
  // An unknown handle gives the same empty result as a list without such packages. Matches come in
  // stored order, and the end package type finds nothing because it is not stored.
  if (const PACKAGE_LIST *List = Find(Handle)) {
    for (const auto &Package : List->Packages) {
      if (Package.Type == Type) {
        Result.push_back(Package.Bytes);
      }
    }
  }
  return Result;
}

std::string HII_DATABASE::HandleName(EFI_HII_HANDLE Handle) const {
  // Called for journal text before a handle has been checked, so it must accept any value, null
  // included.
  const PACKAGE_LIST *List = Find(Handle);
  return List == nullptr ? "HiiHandle ?" : "HiiHandle " + std::to_string(List->Number);
}

}  // namespace sim
