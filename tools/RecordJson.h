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

#include "harness/RecordDiff.h"

namespace krx {

// A JSON document that is not a record; the message names the key.
struct RECORD_JSON_ERROR : std::runtime_error {
  using std::runtime_error::runtime_error;
};

nlohmann::ordered_json DecodeRecordImage(const std::vector<uint8_t> &Image);
// Throws RECORD_JSON_ERROR.
std::vector<uint8_t> EncodeRecordImage(const nlohmann::json &Json);

// The fields an image of Size bytes leaves out or cuts, in offset order: none for a whole
// record.
std::vector<std::string> FieldsPast(size_t Size);

}  // namespace krx
