// The simulated HII database: EFI_HII_DATABASE_PROTOCOL as the UEFI specification defines
// it (NewPackageList, RemovePackageList, UpdatePackageList, ListPackageLists,
// ExportPackageLists, GetPackageListHandle), holding each registered package list under a
// handle of its own together with the driver handle it was registered for. A platform
// module: installed when the board lists "HiiDatabase"; every call is journaled and can be
// made to fail through the platform's fault injection.
//
// The database is strict about the package lists it is handed: a list whose packages do not
// tile it exactly, up to and including the end package, is refused with
// EFI_INVALID_PARAMETER, so a driver that builds lists carelessly fails here rather than in
// the real firmware.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/Platform.h"
#include "uefi/DevicePath.h"
#include "uefi/Hii.h"

namespace sim {

// EFI_HII_DATABASE_PROTOCOL.GetPackageListHandle, a slot the driver itself never calls.
typedef EFI_STATUS(EFIAPI *EFI_HII_DATABASE_GET_PACK_HANDLE)(
    IN CONST EFI_HII_DATABASE_PROTOCOL *This, IN EFI_HII_HANDLE PackageListHandle,
    OUT EFI_HANDLE *DriverHandle);

class HII_DATABASE : public MODULE {
 public:
  // Installs EFI_HII_DATABASE_PROTOCOL on a handle of its own when the board lists
  // "HiiDatabase". A driver handle's device path, when it has one, is looked up in the
  // platform's protocol database.
  explicit HII_DATABASE(PLATFORM &P);
  HII_DATABASE(const HII_DATABASE &) = delete;
  HII_DATABASE &operator=(const HII_DATABASE &) = delete;

  EFI_HII_DATABASE_PROTOCOL *Protocol() { return &Instance.Protocol; }

  // Host-side views.
  std::vector<EFI_HII_HANDLE> Handles() const;
  std::optional<EFI_HANDLE> DriverHandleOf(EFI_HII_HANDLE Handle) const;
  // The package list exactly as NewPackageList received it (before any update).
  std::vector<uint8_t> RegisteredBytes(EFI_HII_HANDLE Handle) const;
  // The package list as ExportPackageLists delivers it now.
  std::vector<uint8_t> ExportedBytes(EFI_HII_HANDLE Handle) const;
  // The packages of one type in the current list, each with its header.
  std::vector<std::vector<uint8_t>> PackagesOfType(EFI_HII_HANDLE Handle, uint8_t Type) const;
  // "HiiHandle 1", "HiiHandle 2", ... in registration order; "HiiHandle ?" for others.
  std::string HandleName(EFI_HII_HANDLE Handle) const;

  // A delivering ExportPackageLists reports Extra bytes more than it delivered, as a
  // database that grew between the two calls of a caller might (0: the size delivered).
  void OverstateDeliveredSize(size_t Extra) { DeliveredSizeExtra = Extra; }

 private:
  struct PACKAGE {
    uint8_t Type;
    std::vector<uint8_t> Bytes;  // header included
  };
  struct PACKAGE_LIST {
    size_t Number;
    EFI_GUID Guid;
    EFI_HANDLE DriverHandle;
    std::vector<uint8_t> Registered;
    std::vector<PACKAGE> Packages;  // no end package
  };
  struct PROTOCOL_INSTANCE {
    EFI_HII_DATABASE_PROTOCOL Protocol;
    HII_DATABASE *Owner;
  };

  static HII_DATABASE *From(const EFI_HII_DATABASE_PROTOCOL *This);
  static EFI_STATUS EFIAPI NewPackageListThunk(IN CONST EFI_HII_DATABASE_PROTOCOL *This,
                                               IN CONST EFI_HII_PACKAGE_LIST_HEADER *PackageList,
                                               IN EFI_HANDLE DriverHandle,
                                               OUT EFI_HII_HANDLE *Handle);
  static EFI_STATUS EFIAPI RemovePackageListThunk(IN CONST EFI_HII_DATABASE_PROTOCOL *This,
                                                  IN EFI_HII_HANDLE Handle);
  static EFI_STATUS EFIAPI
  UpdatePackageListThunk(IN CONST EFI_HII_DATABASE_PROTOCOL *This, IN EFI_HII_HANDLE Handle,
                         IN CONST EFI_HII_PACKAGE_LIST_HEADER *PackageList);
  static EFI_STATUS EFIAPI ListPackageListsThunk(IN CONST EFI_HII_DATABASE_PROTOCOL *This,
                                                 IN UINT8 PackageType,
                                                 IN CONST EFI_GUID *PackageGuid,
                                                 IN OUT UINTN *HandleBufferLength,
                                                 OUT EFI_HII_HANDLE *Handle);
  static EFI_STATUS EFIAPI ExportPackageListsThunk(IN CONST EFI_HII_DATABASE_PROTOCOL *This,
                                                   IN EFI_HII_HANDLE Handle,
                                                   IN OUT UINTN *BufferSize,
                                                   OUT EFI_HII_PACKAGE_LIST_HEADER *Buffer);
  static EFI_STATUS EFIAPI GetPackageListHandleThunk(IN CONST EFI_HII_DATABASE_PROTOCOL *This,
                                                     IN EFI_HII_HANDLE PackageListHandle,
                                                     OUT EFI_HANDLE *DriverHandle);

  EFI_STATUS NewPackageList(const EFI_HII_PACKAGE_LIST_HEADER *List, EFI_HANDLE DriverHandle,
                            EFI_HII_HANDLE *Handle);
  EFI_STATUS RemovePackageList(EFI_HII_HANDLE Handle);
  EFI_STATUS UpdatePackageList(EFI_HII_HANDLE Handle, const EFI_HII_PACKAGE_LIST_HEADER *List);
  EFI_STATUS ListPackageLists(UINT8 PackageType, const EFI_GUID *PackageGuid,
                              UINTN *HandleBufferLength, EFI_HII_HANDLE *Handle);
  EFI_STATUS ExportPackageLists(EFI_HII_HANDLE Handle, UINTN *BufferSize,
                                EFI_HII_PACKAGE_LIST_HEADER *Buffer);
  EFI_STATUS GetPackageListHandle(EFI_HII_HANDLE Handle, EFI_HANDLE *DriverHandle);

  PACKAGE_LIST *Find(EFI_HII_HANDLE Handle);
  const PACKAGE_LIST *Find(EFI_HII_HANDLE Handle) const;
  static std::vector<uint8_t> Serialize(const PACKAGE_LIST &List);

  PLATFORM &P;
  PROTOCOL_INSTANCE Instance;
  std::vector<std::unique_ptr<PACKAGE_LIST>> Lists;
  size_t DeliveredSizeExtra = 0;
  size_t Registrations = 0;
};

// Splits a package list into its packages (headers included, end package excluded).
// Returns nothing when the list is malformed: a length below its header, a package shorter
// than its header or running past the list, no end package, or bytes after the end package.
std::optional<std::vector<std::vector<uint8_t>>> SplitPackageList(const uint8_t *List, size_t Size);

}  // namespace sim
