/*
 * Routes each token read through one cached protocol lookup, with zero as the fallback when there
 * is no protocol. A caller cannot tell that fallback from a stored zero.
 */
#include "platform/Pcd.h"

#include "platform/Globals.h"
#include "platform/Protocol.h"

PCD_PROTOCOL *GetPcdProtocol(VOID) {
  if (gPcd == NULL) {
    gPcd = LocateProtocolOrNull<PCD_PROTOCOL>(PCD_PROTOCOL_GUID);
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
