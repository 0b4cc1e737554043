#include "platform/Protocol.h"

#include "platform/Globals.h"

VOID *LocateProtocolOrNull(IN const EFI_GUID &Guid) {
  EFI_GUID Copy = Guid;
  VOID *Interface = NULL;
  if (EFI_ERROR(gBS->LocateProtocol(&Copy, NULL, &Interface))) {
    return NULL;
  }
  return Interface;
}
