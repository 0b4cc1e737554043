// ConfigHdr strings of the settings store (the KRX_SETUP variable) and the whole-record
// request built on them.
#pragma once

#include "uefi/Base.h"

// Stands wherever a header only satisfies the syntax of a conversion: the routing protocol
// converts the block elements behind it, and the browser supplies or receives only those.
inline constexpr CHAR16 PlaceholderConfigHdr[] =
    u"GUID=00000000000000000000000000000000&NAME=0000&PATH=00";
inline constexpr UINTN PLACEHOLDER_CONFIG_HDR_LENGTH =
    sizeof(PlaceholderConfigHdr) / sizeof(CHAR16) - 1;
static_assert(PLACEHOLDER_CONFIG_HDR_LENGTH == 55);

// Units a whole-record request adds to its header: "&OFFSET=0&WIDTH=", 16 digits and the
// terminator.
inline constexpr UINTN WHOLE_RECORD_REQUEST_EXTRA_UNITS = 33;

// A new zero-terminated header "GUID=..&NAME=..&PATH=.." for the settings store, hex values
// in lower case: the GUID's 16 bytes in memory order (nothing when Guid is NULL), the name
// "KRX_SETUP" as 4 digits per unit, and the bytes of the device path installed on
// DriverHandle (nothing when DriverHandle is NULL or its path is invalid). The caller
// releases it with FreePool. Returns NULL when DriverHandle carries no device path or pool
// is short.
CHAR16 *BuildSettingsConfigHdr(IN const EFI_GUID *Guid OPTIONAL,
                               IN EFI_HANDLE DriverHandle OPTIONAL);

// TRUE when Configuration addresses the settings store: its GUID value (when Guid is given)
// and its NAME value equal those of the store's header exactly; upper-case digits do not
// match. Only the first header is looked at; PATH and what follows are never compared.
// FALSE for a NULL Configuration or when the reference header cannot be built.
BOOLEAN MatchesSettingsConfigHdr(IN const CHAR16 *Configuration, IN const EFI_GUID *Guid OPTIONAL);

// A new request "<Header>&OFFSET=0&WIDTH=<16 upper-case hex digits of Width>" in a zero-filled
// buffer of header length + 33 units; the caller releases it with FreePool. NULL when pool is
// short.
CHAR16 *BuildWholeRecordRequest(IN const CHAR16 *Header, IN UINTN Width);
