// Lines: "KRX-DISPATCH protocol GUID" when a watched protocol is (or already was) installed,
// "KRX-DISPATCH image FILE-GUID missing GUID..." when the dispatcher loads an image from a
// firmware volume, with the watched protocols not installed at that moment. GUIDs are their
// 16 bytes in memory order, in hexadecimal.
#include "e2e/boardsim/DispatchTrace.h"

#include "e2e/boardsim/BoardSim.h"
#include "e2e/fixture/DebugConsole.h"
#include "uefi/ArchProtocols.h"
#include "uefi/DevicePath.h"
#include "uefi/Hii.h"
#include "uefi/LoadedImage.h"
#include "uefi/Pcd.h"

namespace {

// Follows protocol installations and image loads through UEFI protocol notifications and prints
// them on the debug console. StartDispatchTrace gives each entry of one static table its own event
// and registration key; OnInstall then receives that entry as its context and fetches the new
// handles with the key. Handles of the loaded-image protocol go on to ReportImage, which checks
// the other entries at that moment. gSystemTable must be set before the trace starts.
typedef VOID(EFIAPI *EFI_EVENT_NOTIFY)(IN EFI_EVENT Event, IN VOID *Context);
typedef EFI_STATUS(EFIAPI *EFI_CREATE_EVENT)(IN UINT32 Type, IN UINTN NotifyTpl,
                                             IN EFI_EVENT_NOTIFY NotifyFunction,
                                             IN VOID *NotifyContext, OUT EFI_EVENT *Event);
typedef EFI_STATUS(EFIAPI *EFI_REGISTER_PROTOCOL_NOTIFY)(IN EFI_GUID *Protocol, IN EFI_EVENT Event,
                                                         OUT VOID **Registration);

constexpr UINT32 EVT_NOTIFY_SIGNAL = 0x00000200;
constexpr UINTN TPL_CALLBACK = 8;
// MEDIA_DEVICE_PATH / MEDIA_PIWG_FW_FILE_DP: the file of a firmware volume an image came from.
constexpr UINT8 MEDIA_DEVICE_PATH = 0x04;
constexpr UINT8 MEDIA_PIWG_FW_FILE_DP = 0x06;

// Registration is the key that RegisterProtocolNotify writes and OnInstall later searches with.
// Events keep a pointer to the entry, so the table must live as long as they do.
struct WATCH {
  const EFI_GUID *Guid;
  VOID *Registration;
};

// The protocols that drivers of a setup page wait for, and the loaded-image protocol last.
WATCH Watched[] = {
    {&PCD_PROTOCOL_GUID, nullptr},
    {&EFI_HII_DATABASE_PROTOCOL_GUID, nullptr},
    {&EFI_HII_STRING_PROTOCOL_GUID, nullptr},
    {&EFI_HII_CONFIG_ROUTING_PROTOCOL_GUID, nullptr},
    {&EFI_VARIABLE_ARCH_PROTOCOL_GUID, nullptr},
    {&EFI_VARIABLE_WRITE_ARCH_PROTOCOL_GUID, nullptr},
    {&EFI_RESET_ARCH_PROTOCOL_GUID, nullptr},
    {&EFI_FORM_BROWSER2_PROTOCOL_GUID, nullptr},
    {&EFI_LOADED_IMAGE_PROTOCOL_GUID, nullptr},
};
// Leaves out the final entry: nine entries give 8, so indexes 0 to 7 are the protocols checked as
// missing and Watched[8] is LoadedImages. New protocols belong before that last entry.
constexpr UINTN WatchedProtocols = sizeof(Watched) / sizeof(Watched[0]) - 1;
WATCH &LoadedImages = Watched[WatchedProtocols];

bool IsInstalled(const EFI_GUID *Guid) {
  EFI_GUID Copy = *Guid;
  VOID *Interface = nullptr;
  return !EFI_ERROR(gSystemTable->BootServices->LocateProtocol(&Copy, nullptr, &Interface));
}

// Prints nothing for an image without a file path or whose first path node is not a firmware
// volume file.
VOID ReportImage(EFI_HANDLE Handle) {
  EFI_GUID Guid = EFI_LOADED_IMAGE_PROTOCOL_GUID;
  EFI_LOADED_IMAGE_PROTOCOL *Image = nullptr;
  if (EFI_ERROR(gSystemTable->BootServices->HandleProtocol(Handle, &Guid,
                                                           reinterpret_cast<VOID **>(&Image))) ||
      Image->FilePath == nullptr) {
    return;
  }
  const EFI_DEVICE_PATH_PROTOCOL *Node = Image->FilePath;
  // The length is two bytes, low byte first. The smallest accepted node is the 4-byte header plus
  // a 16-byte GUID, so bytes 0x14 0x00 give 20 and pass.
  UINTN Length = Node->Length[0] | static_cast<UINTN>(Node->Length[1]) << 8;
  if (Node->Type != MEDIA_DEVICE_PATH || Node->SubType != MEDIA_PIWG_FW_FILE_DP ||
      Length < sizeof(EFI_DEVICE_PATH_PROTOCOL) + sizeof(EFI_GUID)) {
    return;
  }
  DebugPrint("KRX-DISPATCH image ");
  DebugHexBytes(Node + 1, sizeof(EFI_GUID));
  DebugPrint(" missing");
  for (UINTN I = 0; I < WatchedProtocols; I++) {
    if (!IsInstalled(Watched[I].Guid)) {
      DebugPrint(" ");
      DebugHexBytes(Watched[I].Guid, sizeof(EFI_GUID));
    }
  }
  DebugPrint("\n");
}

VOID EFIAPI OnInstall(IN EFI_EVENT Event, IN VOID *Context) {
  (void)Event;
  WATCH *Watch = static_cast<WATCH *>(Context);
  EFI_GUID Guid = *Watch->Guid;
  // One signal can stand for several installations, so handles are taken one at a time until
  // LocateHandle has no new one for this registration.
  for (;;) {
    EFI_HANDLE Handle = nullptr;
    // Set anew on each turn because LocateHandle also writes the size back.
    UINTN Size = sizeof(Handle);
    if (EFI_ERROR(gSystemTable->BootServices->LocateHandle(ByRegisterNotify, &Guid,
                                                           Watch->Registration, &Size, &Handle))) {
      return;
    }
    if (Watch == &LoadedImages) {
      ReportImage(Handle);
    } else {
      DebugPrint("KRX-DISPATCH protocol ");
      DebugHexBytes(Watch->Guid, sizeof(EFI_GUID));
      DebugPrint("\n");
    }
  }
}

}  // namespace

EFI_STATUS StartDispatchTrace(VOID) {
  EFI_BOOT_SERVICES *Bs = gSystemTable->BootServices;
  EFI_CREATE_EVENT CreateEvent = reinterpret_cast<EFI_CREATE_EVENT>(Bs->CreateEvent);
  EFI_REGISTER_PROTOCOL_NOTIFY RegisterProtocolNotify =
      reinterpret_cast<EFI_REGISTER_PROTOCOL_NOTIFY>(Bs->RegisterProtocolNotify);
  for (WATCH &Watch : Watched) {
    // The notification serves later installations, so a protocol already present is reported here.
    // Loaded images are skipped, since those started earlier are not traced.
    if (&Watch != &LoadedImages && IsInstalled(Watch.Guid)) {
      DebugPrint("KRX-DISPATCH protocol ");
      DebugHexBytes(Watch.Guid, sizeof(EFI_GUID));
      DebugPrint("\n");
    }
    EFI_EVENT Event = nullptr;
    EFI_STATUS Status = CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnInstall, &Watch, &Event);
    if (EFI_ERROR(Status)) {
      return Status;
    }
    EFI_GUID Guid = *Watch.Guid;
    Status = RegisterProtocolNotify(&Guid, Event, &Watch.Registration);
    if (EFI_ERROR(Status)) {
      return Status;
    }
  }
  return EFI_SUCCESS;
}
