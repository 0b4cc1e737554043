#include "platform/Protocol.h"

#include "platform/Globals.h"

EFI_STATUS LocateProtocolInterface(IN const EFI_GUID &Guid, OUT VOID **Interface) {
  // LocateProtocol takes a non-const GUID; the caller's may live in read-only data.
  EFI_GUID Copy = Guid;
  const EFI_STATUS Status = gBS->LocateProtocol(&Copy, NULL, Interface);
  if (EFI_ERROR(Status)) {
    *Interface = NULL;
  }
  return Status;
}

VOID *LocateProtocolOrNullInterface(IN const EFI_GUID &Guid) {
  VOID *Interface = NULL;
  LocateProtocolInterface(Guid, &Interface);
  return Interface;
}
