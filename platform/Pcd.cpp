#include "platform/Pcd.h"

#include "platform/Globals.h"

PCD_PROTOCOL *GetPcdProtocol(VOID) {
  if (gPcd == NULL) {
    VOID *Interface = NULL;
    EFI_GUID Guid = PCD_PROTOCOL_GUID;
    if (!EFI_ERROR(gBS->LocateProtocol(&Guid, NULL, &Interface))) {
      gPcd = static_cast<PCD_PROTOCOL *>(Interface);
    }
  }
  return gPcd;
}

BOOLEAN PcdGetBool(IN UINTN TokenNumber) {
  PCD_PROTOCOL *Pcd = GetPcdProtocol();
  return Pcd == NULL ? FALSE : Pcd->GetBool(TokenNumber);
}

UINT8 PcdGet8(IN UINTN TokenNumber) {
  PCD_PROTOCOL *Pcd = GetPcdProtocol();
  return Pcd == NULL ? 0 : Pcd->Get8(TokenNumber);
}

UINT16 PcdGet16(IN UINTN TokenNumber) {
  PCD_PROTOCOL *Pcd = GetPcdProtocol();
  return Pcd == NULL ? 0 : Pcd->Get16(TokenNumber);
}

UINT32 PcdGet32(IN UINTN TokenNumber) {
  PCD_PROTOCOL *Pcd = GetPcdProtocol();
  return Pcd == NULL ? 0 : Pcd->Get32(TokenNumber);
}
