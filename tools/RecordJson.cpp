/*
 * Converts between raw record bytes and JSON, with SETUP_FIELD_TABLE driving both directions.
 * Decoding walks the table until the image runs out. Encoding walks the same table and appends
 * each field's bytes, so the position of a field comes from the fields before it and not from an
 * offset. That is why a gap is refused: once a field is absent or partial, no later key may be
 * given. Input that does not fit ends in RECORD_JSON_ERROR, and no partial image is returned.
 */
#include "tools/RecordJson.h"

#include "settings/SetupFields.h"
#include "sim/Text.h"

namespace krx {
namespace {

// Appends the low byte first, so 800 (0x0320) in a width of 2 becomes 20 03. Bits above the width
// are dropped, which is why ElementValue checks the range beforehand.
void WriteElement(std::vector<uint8_t> &Image, uint64_t Value, size_t Width) {
  for (size_t Index = 0; Index < Width; Index++) {
    Image.push_back(static_cast<uint8_t>(Value >> (8 * Index)));
  }
}

// Offset plus Length must not pass the end of the image. DecodeRecordImage clamps the length
// before calling.
std::vector<uint8_t> Slice(const std::vector<uint8_t> &Image, size_t Offset, size_t Length) {
  return {Image.begin() + static_cast<std::ptrdiff_t>(Offset),
          Image.begin() + static_cast<std::ptrdiff_t>(Offset + Length)};
}

bool IsReserved(const SETUP_FIELD &Field) {
  return Field.Kind == SETUP_FIELD_RESERVED;
}

const SETUP_FIELD *FindField(const std::string &Name) {
  for (const SETUP_FIELD &Field : SETUP_FIELD_TABLE) {
    if (Name == Field.Name) {
      return &Field;
    }
  }
  return nullptr;
}

// The JSON value as a message quotes it, cut short when long.
std::string Given(const nlohmann::json &Value) {
  std::string Text = Value.dump();
  return Text.size() > 40 ? Text.substr(0, 37) + "..." : Text;
}

uint64_t ElementValue(const nlohmann::json &Value, const std::string &Where, size_t Width) {
  // A width of 1 gives 255 and a width of 2 gives 65535. Eight bytes need their own case, because
  // shifting a 64-bit value by 64 is undefined.
  const uint64_t Largest = Width < 8 ? (uint64_t{1} << (8 * Width)) - 1 : ~uint64_t{0};
  // Non-negative integers held as signed numbers are accepted too. Negative numbers, fractions
  // such as 1.0, booleans and strings are refused.
  const bool Whole =
      Value.is_number_unsigned() || (Value.is_number_integer() && Value.get<int64_t>() >= 0);
  if (!Whole || Value.get<uint64_t>() > Largest) {
    throw RECORD_JSON_ERROR(Where + ": expected an integer from 0 to " + std::to_string(Largest) +
                            " (" + std::to_string(Width) + (Width == 1 ? " byte" : " bytes") +
                            "), got " + Given(Value));
  }
  return Value.get<uint64_t>();
}

std::vector<uint8_t> HexValue(const nlohmann::json &Value, const std::string &Where) {
  auto Bytes = Value.is_string() ? sim::ParseHex(Value.get<std::string>()) : std::nullopt;
  if (!Bytes) {
    throw RECORD_JSON_ERROR(Where + ": expected a string of hex digit pairs, got " + Given(Value));
  }
  return *Bytes;
}

// Appends one field to Image; returns false when the field was given as a partial hex
// string (it then must be the last field).
bool EncodeField(const SETUP_FIELD &Field, const nlohmann::json &Value,
                 std::vector<uint8_t> &Image) {
  const std::string Name = Field.Name;
  const size_t Size = SetupFieldSize(Field);
  if (Value.is_string()) {
    // This early test exists for the message: text that is not hex in an integer field is told
    // about integers first, while a reserved field gets the plain hex message from HexValue.
    if (!IsReserved(Field) && !sim::ParseHex(Value.get<std::string>())) {
      throw RECORD_JSON_ERROR(Name + ": expected " +
                              (Field.Count == 1 ? "an integer" : "an array of integers") +
                              " (or, for the last field of a short image, a string of hex digit "
                              "pairs), got " +
                              Given(Value));
    }
    std::vector<uint8_t> Bytes = HexValue(Value, Name);
    if (Bytes.empty() || Bytes.size() > Size) {
      throw RECORD_JSON_ERROR(Name + ": expected 1 to " + std::to_string(Size) +
                              " bytes of hex, got " + std::to_string(Bytes.size()));
    }
    Image.insert(Image.end(), Bytes.begin(), Bytes.end());
    // Hex gives bytes in image order. For a 2-byte field "2003" is complete and stands for 800,
    // while "20" is partial and makes the caller refuse whatever follows.
    return Bytes.size() == Size;
  }
  if (IsReserved(Field)) {
    throw RECORD_JSON_ERROR(Name + ": expected a string of " + std::to_string(Size) +
                            " hex digit pairs (a reserved field), got " + Given(Value));
  }
  if (Field.Count == 1) {
    WriteElement(Image, ElementValue(Value, Name, Field.Element.Width), Field.Element.Width);
    return true;
  }
  if (!Value.is_array() || Value.size() != Field.Count) {
    throw RECORD_JSON_ERROR(Name + ": expected an array of " + std::to_string(Field.Count) +
                            " integers, got " + Given(Value));
  }
  // An element out of range throws with its index in the name. Elements before it are already in
  // Image, but the exception discards the whole image.
  for (size_t Index = 0; Index < Field.Count; Index++) {
    WriteElement(
        Image,
        ElementValue(Value[Index], Name + "[" + std::to_string(Index) + "]", Field.Element.Width),
        Field.Element.Width);
  }
  return true;
}

// A field left out (or given in part) while a later one is given: only a record's end may
// be left out.
std::string MissingField(const char *EndedAt, const char *Later) {
  return std::string(EndedAt) + ": missing or incomplete, but the later " + Later +
         " is given (expected every field up to the last one given)";
}

}  // namespace

nlohmann::ordered_json DecodeRecordImage(const std::vector<uint8_t> &Image) {
  nlohmann::ordered_json Json = nlohmann::ordered_json::object();
  for (const SETUP_FIELD &Field : SETUP_FIELD_TABLE) {
    const size_t Size = SetupFieldSize(Field);
    // The table is in offset order, so the first field that starts at or past the end means the
    // later ones do too.
    if (Field.Element.Offset >= Image.size()) {
      break;
    }
    // A 4-byte field at offset 10 in a 12-byte image has 2 bytes present and is written as 4 hex
    // digits, even when it is normally an integer or an array.
    if (IsReserved(Field) || Field.Element.Offset + Size > Image.size()) {
      size_t Present = std::min(Size, Image.size() - Field.Element.Offset);
      Json[Field.Name] = sim::HexText(Slice(Image, Field.Element.Offset, Present));
    } else if (Field.Count == 1) {
      Json[Field.Name] = ReadImageElement(Image, Field.Element.Offset, Field.Element.Width);
    } else {
      nlohmann::ordered_json Elements = nlohmann::ordered_json::array();
      for (size_t Index = 0; Index < Field.Count; Index++) {
        Elements.push_back(ReadImageElement(
            Image, Field.Element.Offset + Index * Field.Element.Width, Field.Element.Width));
      }
      Json[Field.Name] = Elements;
    }
  }
  if (Image.size() > KRX_SETUP_DATA_SIZE) {
    Json[TRAILING_KEY] =
        sim::HexText(Slice(Image, KRX_SETUP_DATA_SIZE, Image.size() - KRX_SETUP_DATA_SIZE));
  }
  return Json;
}

std::vector<uint8_t> EncodeRecordImage(const nlohmann::json &Json) {
  if (!Json.is_object()) {
    throw RECORD_JSON_ERROR("a record is a JSON object");
  }
  // Unknown keys are refused first, because the table walk below looks up known names only and
  // would drop a misspelt one without a word.
  for (const auto &[Key, Value] : Json.items()) {
    if (Key != TRAILING_KEY && FindField(Key) == nullptr) {
      throw RECORD_JSON_ERROR(Key + ": not a field of KRX_SETUP_DATA");
    }
  }
  std::vector<uint8_t> Image;
  const char *EndedAt = nullptr;  // the field that ended the image early, if any
  // The order of keys in the JSON has no effect, since the table sets the order of the bytes. If
  // no field is given, the first one sets EndedAt and the image comes back empty.
  for (const SETUP_FIELD &Field : SETUP_FIELD_TABLE) {
    auto Value = Json.find(Field.Name);
    if (EndedAt != nullptr) {
      if (Value != Json.end()) {
        throw RECORD_JSON_ERROR(MissingField(EndedAt, Field.Name));
      }
      continue;
    }
    if (Value == Json.end()) {
      EndedAt = Field.Name;
      continue;
    }
    if (!EncodeField(Field, *Value, Image)) {
      EndedAt = Field.Name;
    }
  }
  auto Trailing = Json.find(TRAILING_KEY);
  if (Trailing != Json.end()) {
    // Trailing bytes belong after a whole record. Appended to a shorter image they would take the
    // place of the missing fields.
    if (EndedAt != nullptr) {
      throw RECORD_JSON_ERROR(MissingField(EndedAt, TRAILING_KEY));
    }
    std::vector<uint8_t> Bytes = HexValue(*Trailing, TRAILING_KEY);
    Image.insert(Image.end(), Bytes.begin(), Bytes.end());
  }
  return Image;
}

// A field that ends exactly at Size is whole and is not listed. For a size of 0 the whole table is
// listed.
std::vector<std::string> FieldsPast(size_t Size) {
  std::vector<std::string> Names;
  for (const SETUP_FIELD &Field : SETUP_FIELD_TABLE) {
    if (Field.Element.Offset + SetupFieldSize(Field) > Size) {
      Names.emplace_back(Field.Name);
    }
  }
  return Names;
}

}  // namespace krx
