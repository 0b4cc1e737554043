// Writes the memory, interconnect and voltage settings of a saved record into the
// platform's configuration-token store through TokenServicesProtocol.
#pragma once

#include "settings/SetupData.h"
#include "uefi/SiliconProtocols.h"

// One pass over Record: TokenBegin, TokenSelectStore(2), the writes of the token tables in
// order (a value wider than its row's setter carries is not written), TokenCommit, TokenEnd.
// The interface is gTokenServices, located on first use and kept for the life of the driver.
// Returns EFI_INVALID_PARAMETER for a null record (no protocol call), the status of a failed
// protocol lookup (EFI_NOT_FOUND when the lookup yields no interface) or of a failed
// TokenBegin (nothing written), and otherwise EFI_SUCCESS whatever the single writes
// returned. Complete, where given, tells whether the pass reached the platform whole: TRUE
// only when every call after TokenBegin succeeded.
EFI_STATUS ApplySettingsToTokens(IN const KRX_SETUP_DATA *Record, OUT BOOLEAN *Complete = NULL);

// The fingerprint of a pass that writes nothing, the value a platform without a recorded
// pass holds.
inline constexpr UINT64 TOKEN_FINGERPRINT_OF_NO_WRITES = 0xCBF29CE484222325ULL;

// A fingerprint of the writes a pass over Record makes (setter, token id and value of each,
// in order), without calling the protocol: equal records in their token-bearing fields give
// equal fingerprints.
UINT64 FingerprintTokenWrites(IN const KRX_SETUP_DATA *Record);
