#include "platform/Protocol.h"

#include "platform/Globals.h"

EFI_STATUS LocateProtocolInterface(IN const EFI_GUID &Guid, OUT VOID **Interface) {
  // LocateProtocol only reads the GUID it takes as non-const.
  const EFI_STATUS Status = gBS->LocateProtocol(const_cast<EFI_GUID *>(&Guid), NULL, Interface);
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
