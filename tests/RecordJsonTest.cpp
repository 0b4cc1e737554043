// KRX_SETUP images as JSON: the shape of the document and byte-exact round trips.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "harness/RecordDiff.h"
#include "settings/SetupData.h"
#include "settings/SetupDefaults.h"
#include "settings/SetupFields.h"
#include "tools/RecordJson.h"

namespace {

// Checks the conversion of record images to JSON and back, and the comparison of two images.
// Images are plain byte vectors, taken from the setup defaults or from seeded random bytes, and
// are decoded, encoded or diffed in memory without running the tool. Values are planted at fixed
// byte offsets and read back by field name, so the tests also pin the record's layout: moving a
// field makes them fail.
std::vector<uint8_t> RandomImage(size_t Size, unsigned Seed) {
  std::mt19937 Random(Seed);
  std::vector<uint8_t> Image(Size);
  for (auto &Byte : Image) {
    Byte = static_cast<uint8_t>(Random());
  }
  return Image;
}

// The record starts zeroed, so a byte that LoadSetupDefaults leaves alone is zero in the image.
std::vector<uint8_t> DefaultImage() {
  KRX_SETUP_DATA Record{};
  LoadSetupDefaults(&Record);
  const auto *Raw = reinterpret_cast<const uint8_t *>(&Record);
  return {Raw, Raw + sizeof(Record)};
}

TEST(RecordJson, DecodesFieldsByNameInTheirShapes) {
  auto Image = DefaultImage();
  Image[32] = 0x00;  // ProcessorClass = ProcClassF17M70
  // The field's four bytes are little-endian from offset 32, so 0x08 in the third of them reads as
  // 0x00080000.
  Image[34] = 0x08;
  Image[221 + 2] = 1;  // VNTFormVisible
  Image[1019] = 0xAB;
  auto Json = krx::DecodeRecordImage(Image);

  EXPECT_EQ(Json.size(), SETUP_FIELD_COUNT);
  // Keys must come in record order; sorted by name, CpuSmtCtrl would stand before Reserved0.
  EXPECT_EQ(Json.begin().key(), "Reserved0");
  EXPECT_EQ(Json["ProcessorClass"], 0x00080000u);
  EXPECT_EQ(Json["MemTimingTrfcDdr4"], 312);
  EXPECT_EQ(Json["RecordSize"], KRX_SETUP_USED_SIZE);
  EXPECT_EQ(Json["VNTFormVisible"], 1);
  EXPECT_EQ(Json["Reserved105"], "00");
  ASSERT_TRUE(Json["PerCoreGlidemarkMagnitude"].is_array());
  EXPECT_EQ(Json["PerCoreGlidemarkMagnitude"].size(), 64u);
  EXPECT_EQ(Json["DownCoreBitmap"].size(), 8u);
  std::string Tail = Json["ReservedTail"];
  const size_t TailBytes = sizeof(KRX_SETUP_DATA::ReservedTail);
  EXPECT_EQ(Tail.size(), 2 * TailBytes);
  EXPECT_EQ(Tail.substr(2 * TailBytes - 2), "ab");
  EXPECT_FALSE(Json.contains(krx::TRAILING_KEY));
}

TEST(RecordJson, ShortAndLongImagesShowWhereTheyEnd) {
  // 349 bytes end one byte into RecordSize, so it decodes to two hex digits instead of a number.
  auto Short = krx::DecodeRecordImage(RandomImage(349, 1));
  EXPECT_TRUE(Short.contains("LN2ModeCtrl"));
  EXPECT_TRUE(Short["RecordSize"].is_string());  // one of its four bytes, as hex
  EXPECT_EQ(Short["RecordSize"].get<std::string>().size(), 2u);
  EXPECT_FALSE(Short.contains("VddgIodVoltage"));

  auto Long = krx::DecodeRecordImage(RandomImage(1500, 2));
  // 1500 - 1020 = 480 bytes lie past the record, at two hex digits each.
  EXPECT_EQ(Long[krx::TRAILING_KEY].get<std::string>().size(), 960u);
}

TEST(RecordJson, RoundTripIsByteExact) {
  // 33 cuts ProcessorClass after its first byte, 349 cuts RecordSize, and 1019 to 1021 straddle
  // the full record. The size is also the seed, so a failing case repeats exactly.
  for (size_t Size : {0u, 1u, 33u, 349u, 400u, 567u, 568u, 1019u, 1020u, 1021u, 1500u}) {
    auto Image = RandomImage(Size, static_cast<unsigned>(Size));
    // Parsing into nlohmann::json sorts the keys by name, so the encoder must place fields by name
    // and not by order of arrival.
    auto Json = krx::DecodeRecordImage(Image);
    // Through text, as the tools use it.
    auto Again = krx::EncodeRecordImage(nlohmann::json::parse(Json.dump()));
    EXPECT_EQ(Again, Image) << "size " << Size;
  }
}

TEST(RecordJson, EncodeRejectsDocumentsThatAreNoRecord) {
  auto Json = nlohmann::json::parse(krx::DecodeRecordImage(DefaultImage()).dump());
  const std::vector<std::pair<std::string, nlohmann::json>> Cases = {
      {"Unknown", 1},
      {"MemTimingTclDdr4", 256},
      {"MemTimingTrfcDdr4", -1},
      {"RecordSize", "not hex"},
      {"DownCoreBitmap", nlohmann::json::array({1, 2})},
      {"Reserved0", 0},
      {"ReservedTail", "00"},  // short field in the middle of a document that goes on
  };
  for (const auto &[Key, Value] : Cases) {
    // A fresh copy of the valid document for each case keeps an earlier change from causing the
    // throw.
    auto Bad = Json;
    Bad[Key] = Value;
    // A cut field is accepted where the image ends, as the 1019-byte round trip shows; the
    // trailing byte after it turns the short tail into a gap.
    if (Key == "ReservedTail") {
      Bad[krx::TRAILING_KEY] = "00";
    }
    EXPECT_THROW(krx::EncodeRecordImage(Bad), krx::RECORD_JSON_ERROR) << Key;
  }
  auto Gap = Json;
  Gap.erase("CpuSmtCtrl");
  EXPECT_THROW(krx::EncodeRecordImage(Gap), krx::RECORD_JSON_ERROR);
}

TEST(RecordJson, DiffNamesEachDifferingElement) {
  auto A = DefaultImage();
  auto B = A;
  B[74] = 20;      // MemTimingTclDdr4
  B[372 + 3] = 1;  // PerCoreGlidemarkSign[3]
  B[offsetof(KRX_SETUP_DATA, ReservedTail) + 12] = 0xFF;
  // B is now 1021 bytes against A's 1020, so this difference has no value on A's side.
  B.push_back(0x01);  // Trailing[0]
  auto Differences = krx::DiffRecordImages(A, B);
  ASSERT_EQ(Differences.size(), 4u);
  EXPECT_EQ(Differences[0].Field, "MemTimingTclDdr4");
  EXPECT_EQ(Differences[0].A, "255");
  EXPECT_EQ(Differences[0].B, "20");
  EXPECT_EQ(Differences[1].Field, "PerCoreGlidemarkSign[3]");
  EXPECT_EQ(Differences[2].Field, "ReservedTail[12]");
  EXPECT_EQ(Differences[2].B, "0xff");
  EXPECT_EQ(Differences[3].Field, "Trailing[0]");
  EXPECT_EQ(Differences[3].A, "absent");
  EXPECT_TRUE(krx::DiffRecordImages(A, A).empty());
}

}  // namespace
