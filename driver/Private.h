// The driver's private record: everything the configuration-access handlers and the
// option-list builders reach from the ConfigAccess interface they are called with.
#pragma once

#include "uefi/Hii.h"

// "KRXD", first character in the lowest byte.
inline constexpr UINTN KRX_SETUP_PRIVATE_SIGNATURE =
    static_cast<UINTN>('K') | (static_cast<UINTN>('R') << 8) | (static_cast<UINTN>('X') << 16) |
    (static_cast<UINTN>('D') << 24);

// KRX_SETUP_PRIVATE
struct KRX_SETUP_PRIVATE {
  UINTN Signature;
  EFI_HANDLE DriverHandle;
  EFI_HII_HANDLE HiiHandle;
  UINT8 *SetupBuffer;  // the handlers' working copy of KRX_SETUP_DATA (1020 bytes)
  EFI_HII_DATABASE_PROTOCOL *HiiDatabase;
  EFI_HII_STRING_PROTOCOL *HiiString;
  EFI_HII_CONFIG_ROUTING_PROTOCOL *HiiConfigRouting;
  EFI_HII_CONFIG_ACCESS_PROTOCOL ConfigAccess;
};
static_assert(offsetof(KRX_SETUP_PRIVATE, DriverHandle) == 8);
static_assert(offsetof(KRX_SETUP_PRIVATE, SetupBuffer) == 24);
static_assert(offsetof(KRX_SETUP_PRIVATE, ConfigAccess) == 56);
static_assert(sizeof(KRX_SETUP_PRIVATE) == 80);

// The private record that holds the ConfigAccess interface a handler was called with.
inline KRX_SETUP_PRIVATE *PrivateFromConfigAccess(IN CONST EFI_HII_CONFIG_ACCESS_PROTOCOL *This) {
  return BASE_CR(const_cast<EFI_HII_CONFIG_ACCESS_PROTOCOL *>(This), KRX_SETUP_PRIVATE,
                 ConfigAccess);
}
