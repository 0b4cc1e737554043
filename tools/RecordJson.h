// KRX_SETUP images as JSON: one key per field of KRX_SETUP_DATA, in offset order.
//   - scalar fields are integers, arrays (DownCoreBitmap, the per-core Glidemark rows) are
//     arrays of integers;
//   - reserved fields are lower-case hex strings, two digits per byte;
//   - bytes past the 1020-byte record are the hex string "Trailing";
//   - an image shorter than the record ends with the field it cuts, given as the hex of the
//     bytes present; the fields after it are absent.
// EncodeRecordImage(DecodeRecordImage(Image)) == Image for every image.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace krx {

// A JSON document that is not a record; the message names the key.
struct RecordJsonError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The key of the bytes past the record.
inline constexpr const char *kTrailingKey = "Trailing";

nlohmann::ordered_json DecodeRecordImage(const std::vector<uint8_t> &Image);
// Throws RecordJsonError.
std::vector<uint8_t> EncodeRecordImage(const nlohmann::json &Json);

// One differing field element: "MemTimingTclDdr4", "PerCoreGlidemarkSign[3]",
// "ReservedTail[12]" or "Trailing[0]", with both values as text ("absent" when an image
// ends before it).
struct RecordDifference {
  std::string Field;
  std::string A;
  std::string B;
};
std::vector<RecordDifference> DiffRecordImages(const std::vector<uint8_t> &A,
                                               const std::vector<uint8_t> &B);

}  // namespace krx
