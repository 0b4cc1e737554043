/*
 * Compares raw KRX_SETUP images field by field, taking offsets, widths and kinds from
 * SETUP_FIELD_TABLE. One path reduces an image to its setting bytes or names the stored settings a
 * newer image no longer holds; the other lists every differing element as text. Images may be
 * shorter or longer than the record, so reads are bounded by the image size, and bytes past
 * KRX_SETUP_DATA_SIZE are handled apart from the table under TRAILING_KEY.
 */
#include "harness/RecordDiff.h"

#include <algorithm>
#include <cstring>

#include "sim/Text.h"

namespace krx {
namespace {

// A byte of a reserved range or past the record: "0x0a".
std::string ByteText(uint8_t Byte) {
  return "0x" + sim::HexText({Byte});
}

bool IsReserved(const SETUP_FIELD &Field) {
  return Field.Kind == SETUP_FIELD_RESERVED;
}

std::string ElementText(const std::vector<uint8_t> &Image, const SETUP_FIELD &Field,
                        size_t Offset) {
  // An element that is only partly inside the image counts as absent: width 4 at offset 10 needs
  // 14 bytes, so a 12-byte image does not hold it.
  if (Offset + Field.Element.Width > Image.size()) {
    return "absent";
  }
  uint64_t Value = ReadImageElement(Image, Offset, Field.Element.Width);
  if (IsReserved(Field)) {
    return ByteText(static_cast<uint8_t>(Value));
  }
  return std::to_string(Value);
}

}  // namespace

size_t SetupFieldSize(const SETUP_FIELD &Field) {
  return size_t{Field.Element.Width} * Field.Count;
}

// Bytes past the end of a short image are skipped, not padded, so a truncated setting gives a
// shorter result that compares unequal to a whole one.
std::vector<uint8_t> SettingBytes(const std::vector<uint8_t> &Image) {
  std::vector<uint8_t> Out;
  for (const SETUP_FIELD &Field : SETUP_FIELD_TABLE) {
    if (Field.Kind != SETUP_FIELD_SETTING) {
      continue;
    }
    const size_t End = Field.Element.Offset + SetupFieldSize(Field);
    for (size_t I = Field.Element.Offset; I < End && I < Image.size(); I++) {
      Out.push_back(Image[I]);
    }
  }
  return Out;
}

std::vector<std::string> LostSettings(const std::vector<uint8_t> &Stored,
                                      const std::vector<uint8_t> &Now) {
  // Only bytes the stored record really held can be lost, so the limit is the smallest of its
  // size, the current layout and its own RecordSize.
  size_t Limit = std::min(Stored.size(), KRX_SETUP_DATA_SIZE);
  constexpr size_t RECORD_SIZE_END = offsetof(KRX_SETUP_DATA, RecordSize) + sizeof(uint32_t);
  if (Stored.size() >= RECORD_SIZE_END) {
    uint32_t Layout = 0;
    std::memcpy(&Layout, Stored.data() + offsetof(KRX_SETUP_DATA, RecordSize), sizeof(Layout));
    Limit = std::min<size_t>(Limit, Layout);
  }
  // The one setting the availability pass changes: the SoC voltage, reset to 0 while the SoC
  // overclock mode is off.
  const bool SocVoltageReset = offsetof(KRX_SETUP_DATA, GnbFclkOcFlag) < Now.size() &&
                               Now[offsetof(KRX_SETUP_DATA, GnbFclkOcFlag)] == 0;
  std::vector<std::string> Lost;
  for (const SETUP_FIELD &Field : SETUP_FIELD_TABLE) {
    if (Field.Kind != SETUP_FIELD_SETTING ||
        (SocVoltageReset &&
         Field.Element.Offset == offsetof(KRX_SETUP_DATA, SocOverclockingVoltage))) {
      continue;
    }
    const size_t End = Field.Element.Offset + SetupFieldSize(Field);
    for (size_t I = Field.Element.Offset; I < End && I < Limit; I++) {
      // A new image too short to hold the byte has lost the setting too; the break names each
      // field once.
      if (I >= Now.size() || Now[I] != Stored[I]) {
        Lost.push_back(Field.Name);
        break;
      }
    }
  }
  // The size check must come first: it guarantees that Now reaches past the record before
  // std::equal reads it.
  if (Stored.size() > KRX_SETUP_DATA_SIZE &&
      (Now.size() != Stored.size() ||
       !std::equal(Stored.begin() + KRX_SETUP_DATA_SIZE, Stored.end(),
                   Now.begin() + KRX_SETUP_DATA_SIZE))) {
    Lost.push_back(TRAILING_KEY);
  }
  return Lost;
}

// Little-endian: bytes 0x34, 0x12 give 0x1234. The caller must have checked that Offset + Width
// lies within Image.
uint64_t ReadImageElement(const std::vector<uint8_t> &Image, size_t Offset, size_t Width) {
  uint64_t Value = 0;
  for (size_t Index = 0; Index < Width; Index++) {
    Value |= static_cast<uint64_t>(Image[Offset + Index]) << (8 * Index);
  }
  return Value;
}

std::vector<RECORD_DIFFERENCE> DiffRecordImages(const std::vector<uint8_t> &A,
                                                const std::vector<uint8_t> &B) {
  std::vector<RECORD_DIFFERENCE> Differences;
  for (const SETUP_FIELD &Field : SETUP_FIELD_TABLE) {
    // Reserved ranges compare byte by byte, arrays element by element.
    const size_t Width = IsReserved(Field) ? 1 : Field.Element.Width;
    const size_t Count = SetupFieldSize(Field) / Width;
    SETUP_FIELD Element = Field;
    // ElementText reads by the width in the descriptor, so the copy must carry the narrowed one. A
    // reserved range of width 4 and count 2 becomes 8 one-byte elements.
    Element.Element.Width = static_cast<UINT8>(Width);
    for (size_t Index = 0; Index < Count; Index++) {
      size_t Offset = Field.Element.Offset + Index * Width;
      std::string TextA = ElementText(A, Element, Offset);
      std::string TextB = ElementText(B, Element, Offset);
      // Elements absent from both images have equal text and give no difference.
      if (TextA != TextB) {
        std::string Name = Field.Name;
        if (Count > 1) {
          Name += "[" + std::to_string(Index) + "]";
        }
        Differences.push_back({Name, TextA, TextB});
      }
    }
  }
  size_t Longer = std::max(A.size(), B.size());
  for (size_t Offset = KRX_SETUP_DATA_SIZE; Offset < Longer; Offset++) {
    auto Text = [Offset](const std::vector<uint8_t> &Image) -> std::string {
      if (Offset >= Image.size()) {
        return "absent";
      }
      return ByteText(Image[Offset]);
    };
    if (Text(A) != Text(B)) {
      Differences.push_back(
          {std::string(TRAILING_KEY) + "[" + std::to_string(Offset - KRX_SETUP_DATA_SIZE) + "]",
           Text(A), Text(B)});
    }
  }
  return Differences;
}

std::string DifferenceText(const RECORD_DIFFERENCE &D) {
  return D.Field + ": " + D.A + " -> " + D.B;
}

}  // namespace krx
