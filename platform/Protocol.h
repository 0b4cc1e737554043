// Protocol lookup for driver code: every lookup of a protocol's first instance goes through
// LocateProtocolInterface, and the typed forms hand back the protocol's own pointer type.
#pragma once

#include "uefi/Base.h"

// The first instance of the protocol. Returns the status of LocateProtocol; *Interface is
// NULL whenever that fails.
EFI_STATUS LocateProtocolInterface(IN const EFI_GUID &Guid, OUT VOID **Interface);

// The same lookup into a typed pointer.
template <typename PROTOCOL>
EFI_STATUS LocateProtocolInto(IN const EFI_GUID &Guid, OUT PROTOCOL **Interface) {
  VOID *Found = NULL;
  const EFI_STATUS Status = LocateProtocolInterface(Guid, &Found);
  *Interface = static_cast<PROTOCOL *>(Found);
  return Status;
}

// The first instance of the protocol, or NULL when LocateProtocol fails. One out-of-line
// lookup serves every protocol type.
VOID *LocateProtocolOrNullInterface(IN const EFI_GUID &Guid);
template <typename PROTOCOL>
PROTOCOL *LocateProtocolOrNull(IN const EFI_GUID &Guid) {
  return static_cast<PROTOCOL *>(LocateProtocolOrNullInterface(Guid));
}
