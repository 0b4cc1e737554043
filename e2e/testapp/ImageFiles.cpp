/*
 * Turns a file name on the application's own volume into a full device path, and loads and starts
 * images through such paths. BuildFileDevicePath goes from the image handle to the device it was
 * loaded from, copies that device's path without its end node, and appends a file node and a new
 * end node. LoadAndStartImage builds the path, loads the image, frees the path and then starts the
 * image.
 */
#include "e2e/testapp/ImageFiles.h"

#include "uefi/DevicePath.h"
#include "uefi/LoadOption.h"
#include "uefi/LoadedImage.h"

namespace {

// The length is stored low byte first and includes the node's header: bytes 04 01 mean 0x104, or
// 260.
UINTN NodeLength(const EFI_DEVICE_PATH_PROTOCOL *Node) {
  return static_cast<UINTN>(Node->Length[0]) | (static_cast<UINTN>(Node->Length[1]) << 8);
}

// Bytes of a device path before its end node.
UINTN DevicePathPrefixLength(const EFI_DEVICE_PATH_PROTOCOL *Path) {
  const UINT8 *Start = reinterpret_cast<const UINT8 *>(Path);
  const UINT8 *Node = Start;
  // Stops at the first node of the end type, whatever its subtype. Each node must have a non-zero
  // length, or the walk would not advance.
  while (reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL *>(Node)->Type != END_DEVICE_PATH_TYPE) {
    Node += NodeLength(reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL *>(Node));
  }
  return static_cast<UINTN>(Node - Start);
}

// Counts the terminator as well, since it is part of the file node: a 10-character path takes 22
// bytes.
UINTN StringBytes(const CHAR16 *Text) {
  UINTN Length = 0;
  while (Text[Length] != 0) {
    Length++;
  }
  return (Length + 1) * sizeof(CHAR16);
}

// Writes single bytes because a node may start at an odd address. Length covers header and data
// and must fit in 16 bits.
VOID WriteNode(UINT8 *At, UINT8 Type, UINT8 SubType, UINTN Length) {
  At[0] = Type;
  At[1] = SubType;
  At[2] = static_cast<UINT8>(Length & 0xFF);
  At[3] = static_cast<UINT8>(Length >> 8);
}

}  // namespace

EFI_STATUS BuildFileDevicePath(IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *SystemTable,
                               IN const CHAR16 *Path, OUT EFI_DEVICE_PATH_PROTOCOL **DevicePath,
                               OUT UINTN *Size) {
  EFI_BOOT_SERVICES *Bs = SystemTable->BootServices;
  EFI_GUID LoadedImageGuid = EFI_LOADED_IMAGE_PROTOCOL_GUID;
  EFI_LOADED_IMAGE_PROTOCOL *LoadedImage = nullptr;
  EFI_STATUS Status =
      Bs->HandleProtocol(ImageHandle, &LoadedImageGuid, reinterpret_cast<VOID **>(&LoadedImage));
  if (EFI_ERROR(Status)) {
    return Status;
  }
  EFI_GUID DevicePathGuid = EFI_DEVICE_PATH_PROTOCOL_GUID;
  EFI_DEVICE_PATH_PROTOCOL *Volume = nullptr;
  Status = Bs->HandleProtocol(LoadedImage->DeviceHandle, &DevicePathGuid,
                              reinterpret_cast<VOID **>(&Volume));
  if (EFI_ERROR(Status)) {
    return Status;
  }
  UINTN Prefix = DevicePathPrefixLength(Volume);
  UINTN NameBytes = StringBytes(Path);
  UINTN FileNode = sizeof(EFI_DEVICE_PATH_PROTOCOL) + NameBytes;
  // For a 40-byte prefix and a 10-character path, the file node is 4 + 22 = 26 bytes and the total
  // 40 + 26 + 4 = 70.
  UINTN Total = Prefix + FileNode + sizeof(EFI_DEVICE_PATH_PROTOCOL);
  UINT8 *Buffer = nullptr;
  Status = Bs->AllocatePool(EfiBootServicesData, Total, reinterpret_cast<VOID **>(&Buffer));
  if (EFI_ERROR(Status)) {
    return Status;
  }
  Bs->CopyMem(Buffer, Volume, Prefix);
  WriteNode(Buffer + Prefix, MEDIA_DEVICE_PATH, MEDIA_FILEPATH_DP, FileNode);
  Bs->CopyMem(Buffer + Prefix + sizeof(EFI_DEVICE_PATH_PROTOCOL), const_cast<CHAR16 *>(Path),
              NameBytes);
  WriteNode(Buffer + Prefix + FileNode, END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE,
            sizeof(EFI_DEVICE_PATH_PROTOCOL));
  *DevicePath = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(Buffer);
  *Size = Total;
  return EFI_SUCCESS;
}

EFI_STATUS LoadAndStartImage(IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *SystemTable,
                             IN const CHAR16 *Path) {
  EFI_DEVICE_PATH_PROTOCOL *DevicePath = nullptr;
  UINTN Size = 0;
  EFI_STATUS Status = BuildFileDevicePath(ImageHandle, SystemTable, Path, &DevicePath, &Size);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  EFI_HANDLE Loaded = nullptr;
  // FALSE marks this as no boot manager request, and ImageHandle becomes the parent of the new
  // image.
  Status =
      SystemTable->BootServices->LoadImage(FALSE, ImageHandle, DevicePath, nullptr, 0, &Loaded);
  // Freed before the status check, so that a failed load does not leak the path.
  SystemTable->BootServices->FreePool(DevicePath);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  return SystemTable->BootServices->StartImage(Loaded, nullptr, nullptr);
}
