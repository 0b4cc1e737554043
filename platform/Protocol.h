// Protocol lookup for driver code.
#pragma once

#include "uefi/Base.h"

// The first instance of the protocol, or NULL when LocateProtocol fails.
VOID *LocateProtocolOrNull(IN const EFI_GUID &Guid);
