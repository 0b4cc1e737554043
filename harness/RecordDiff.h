// Field-by-field differences between two KRX_SETUP images, as the browser session and the
// record reports name them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "settings/SetupFields.h"

namespace krx {

// The name the bytes past the 1020-byte record go by.
inline constexpr const char *TRAILING_KEY = "Trailing";

// The bytes a field takes in the record.
size_t SetupFieldSize(const SETUP_FIELD &Field);
// The little-endian value of the Width bytes at Offset; the image holds them.
uint64_t ReadImageElement(const std::vector<uint8_t> &Image, size_t Offset, size_t Width);

// The bytes of the setting fields (the values the user sets), in field order, as far as
// Image holds them: two records with the same settings give the same bytes.
std::vector<uint8_t> SettingBytes(const std::vector<uint8_t> &Image);

// The names of the setting fields whose stored bytes Now does not hold (TRAILING_KEY for the
// bytes past the record). Every byte of a setting that the Stored value holds, within the
// layout its RecordSize names when it holds all of it, is the user's and must come back; so
// must the tail of a value longer than the record. SocOverclockingVoltage is exempt while
// Now's GnbFclkOcFlag is 0: the availability pass resets it then.
std::vector<std::string> LostSettings(const std::vector<uint8_t> &Stored,
                                      const std::vector<uint8_t> &Now);

// One differing field element: "MemTimingTclDdr4", "PerCoreGlidemarkSign[3]",
// "ReservedTail[12]" or "Trailing[0]", with both values as text ("absent" when an image
// ends before it).
struct RECORD_DIFFERENCE {
  std::string Field;
  std::string A;
  std::string B;
};
std::vector<RECORD_DIFFERENCE> DiffRecordImages(const std::vector<uint8_t> &A,
                                                const std::vector<uint8_t> &B);

// The difference as the reports print it: "MemTimingTclDdr4: 255 -> 20".
std::string DifferenceText(const RECORD_DIFFERENCE &D);

}  // namespace krx
