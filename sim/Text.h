// Text forms of platform values shared by the simulator, the krx tool and the tests:
// status names, GUIDs, hex byte strings and UTF-16 names.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "uefi/Base.h"

namespace sim {

// "EFI_SUCCESS", "EFI_UNSUPPORTED", ...; unknown codes as "EFI_STATUS(0x...)".
std::string StatusName(EFI_STATUS Status);
// The inverse of StatusName for the named codes; nullopt for anything else.
std::optional<EFI_STATUS> ParseStatusName(std::string_view Name);

// Registry form, upper case: "5ED15DC0-EDEF-4161-9151-6014C4CC630C".
std::string GuidText(const EFI_GUID &Guid);
// Accepts the registry form in either case; nullopt when malformed.
std::optional<EFI_GUID> ParseGuid(std::string_view Text);

// Lower-case hex digits, two per byte, no separators.
std::string HexText(const std::vector<UINT8> &Bytes);
// Accepts upper or lower case, ignores spaces; nullopt on an odd digit count or a non-hex
// character.
std::optional<std::vector<UINT8>> ParseHex(std::string_view Text);

// UTF-16 conversions for variable names (the names in use are ASCII; other code points
// outside the basic plane are not needed).
std::u16string ToUtf16(std::string_view Text);
std::string ToUtf8(std::u16string_view Text);

// The first Shown items joined by Separator, then " and N more" for the rest: a list that
// has to stay on one line of a message.
std::string JoinFirst(const std::vector<std::string> &Items, size_t Shown,
                      std::string_view Separator = ", ");

// Text in lower case (ASCII letters), for names compared without case.
std::string Lowered(std::string_view Text);
// Text without the Blanks it begins and ends with.
std::string Trimmed(std::string_view Text, std::string_view Blanks = " \t");

// The names of Names a user who typed Wanted most likely meant, nearest first, at most Most:
// those that hold Wanted as a part, ignoring case, else the nearest of those a few typed
// letters away.
std::vector<std::string> NearestNames(std::string_view Wanted,
                                      const std::vector<std::string> &Names, size_t Most = 3);

// A number written as JSON integer text or as a string "0x..."/decimal; see boards/README.md.
std::optional<UINT64> ParseNumber(std::string_view Text);

}  // namespace sim
