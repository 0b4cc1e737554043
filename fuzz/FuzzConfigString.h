// What the configuration-string fuzz targets share: one driver started once on the default
// board (each input runs against the same published page, with the stored record put back
// first), and the input read as a configuration string.
#pragma once

#include <cstdint>
#include <string>

#include "harness/DriverHarness.h"

namespace fuzzcfg {

// The started driver; aborts when the start fails.
sim::STARTED_DRIVER &Driver();
// Puts back the record the start stored, forgets the journal and the token events, and
// returns the pool blocks outstanding now.
std::vector<std::pair<const void *, size_t>> ResetDriver();

// The input as a configuration string. Byte 0 selects how it is built:
//   bit 2 clear: one UTF-16 unit per input byte; set: the bytes taken in pairs (little-endian)
//   bits 0-1: 0 the input alone; 1 the driver's ConfigHdr, "&" and the input; 2 the driver's
//             GUID and NAME, then "&PATH=" and the input; 3 the ConfigHdr with its hex digits
//             in upper case, "&" and the input (a header the driver must not take as its own)
// The string ends at the first zero unit of the input, as the driver would read it.
std::u16string ConfigString(const uint8_t *Data, size_t Size);

void Require(bool Condition);

}  // namespace fuzzcfg
