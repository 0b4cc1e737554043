// krx record and krx boot --nvram, run as the program: the stored record is readable
// without a hex editor and survives a round trip through JSON.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "settings/SetupDefaults.h"
#include "settings/SetupFields.h"
#include "tests/KrxToolFixture.h"

namespace {

namespace fs = std::filesystem;

// Runs the krx program's boot and record commands and judges them by exit status, by the text they
// print and by the files they leave. The fixture's Krx returns the status and leaves the output of
// the latest run in Out and Err, so both must be checked before the next run; a second argument
// names a file that receives the standard output. Status 0 is success, 1 means that a diff found
// differences, and 2 is a refused record. Each test first makes its own input files with the tool,
// then alters them.
class RecordToolTest : public krxtool::KrxToolTest {};

TEST_F(RecordToolTest, BootStoresTheRecordAndTheToolsReadIt) {
  ASSERT_EQ(Krx("boot --nvram " + Path("nvram.json")), 0);
  ASSERT_EQ(Krx("record decode --nvram " + Path("nvram.json"), "record.json"), 0);
  nlohmann::json Record = Json("record.json");
  EXPECT_EQ(Record["ProcessorClass"], 0x00080000);  // the default board's class
  EXPECT_EQ(Record["RecordSize"], KRX_SETUP_USED_SIZE);
  EXPECT_EQ(Record["MemTimingTrfcDdr4"], 312);

  // The variable as stored: 1020 bytes with attributes 7.
  nlohmann::json Store = Json("nvram.json");
  // Without this flag the test would pass when the store holds no KRX_SETUP variable, since the
  // checks inside the loop would not run.
  bool Found = false;
  for (const auto &Variable : Store["variables"]) {
    if (Variable["name"] == "KRX_SETUP") {
      Found = true;
      EXPECT_EQ(Variable["attributes"], 7);
      // The data is hex text, two digits a byte: 2 * 1020 = 2040.
      EXPECT_EQ(Variable["data"].get<std::string>().size(), 2040u);
    }
  }
  EXPECT_TRUE(Found);

  ASSERT_EQ(Krx("record encode " + Path("record.json") + " -o " + Path("record.bin")), 0);
  ASSERT_EQ(Krx("record decode " + Path("record.bin"), "again.json"), 0);
  // Both sides are parsed JSON, so the comparison covers keys and values and ignores layout and
  // key order.
  EXPECT_EQ(Json("again.json"), Record);
}

TEST_F(RecordToolTest, DefaultsAndDiff) {
  ASSERT_EQ(Krx("record defaults -o " + Path("defaults.bin")), 0);
  KRX_SETUP_DATA Expected{};
  LoadSetupDefaults(&Expected);
  const auto *Raw = reinterpret_cast<const uint8_t *>(&Expected);
  std::vector<uint8_t> Defaults = Bytes("defaults.bin");
  EXPECT_EQ(Defaults, std::vector<uint8_t>(Raw, Raw + sizeof(Expected)));

  EXPECT_EQ(Krx("record diff " + Path("defaults.bin") + " " + Path("defaults.bin")), 0);
  Defaults[74] = 20;
  Write("changed.bin", Defaults);
  EXPECT_EQ(Krx("record diff " + Path("defaults.bin") + " " + Path("changed.bin"), "diff.txt"), 1);
  EXPECT_EQ(Out, "MemTimingTclDdr4: 255 -> 20\n");
  // As diff(1): trouble is 2.
  EXPECT_EQ(Krx("record diff " + Path("defaults.bin") + " " + Path("missing.bin")), 2);
}

TEST_F(RecordToolTest, EncodeNamesTheFieldAndWhatItExpects) {
  ASSERT_EQ(Krx("record defaults -o " + Path("defaults.bin")), 0);
  ASSERT_EQ(Krx("record decode " + Path("defaults.bin"), "defaults.json"), 0);
  const nlohmann::json Defaults = Json("defaults.json");
  const struct {
    const char *Field;
    nlohmann::json Value;  // null: the field is left out
    const char *Message;
  } Cases[] = {
      {"NoSuchField", 1, "NoSuchField: not a field of KRX_SETUP_DATA"},
      {"MemTimingTclDdr4", 256,
       "MemTimingTclDdr4: expected an integer from 0 to 255 (1 byte), got 256"},
      {"MemTimingTclDdr4", -1, "MemTimingTclDdr4: expected an integer from 0 to 255"},
      {"MemTimingTclDdr4", "x", "MemTimingTclDdr4: expected an integer"},
      {"MemTimingTclDdr4", nullptr, "MemTimingTclDdr4: missing or incomplete, but the later"},
  };
  // Every case changes one field of the complete default record, so the message can only be about
  // that field.
  for (const auto &Case : Cases) {
    nlohmann::json Bad = Defaults;
    // A null Value is a marker for this loop and never reaches the JSON; the field is erased so
    // that the encoder meets a gap before the later fields.
    if (Case.Value.is_null()) {
      Bad.erase(Case.Field);
    } else {
      Bad[Case.Field] = Case.Value;
    }
    std::ofstream(Dir / "bad.json") << Bad.dump();
    EXPECT_EQ(Krx("record encode " + Path("bad.json") + " -o " + Path("bad.bin")), 2) << Case.Field;
    // rfind with position 0 matches only at the start of the text, so a table entry may stop
    // early: the -1 case leaves out the width and the value received.
    EXPECT_EQ(Err.rfind(std::string("krx record: ") + Case.Message, 0), 0u) << Err;
    // A refused record must not leave an output file behind, not even a partial one.
    EXPECT_FALSE(fs::exists(Dir / "bad.bin"));
  }
}

// A record in JSON gives every field, or the image would be shorter than the record without
// a word; a short image is written only when asked for.
TEST_F(RecordToolTest, EncodeOfAnIncompleteRecordIsRefusedUnlessAShortImageIsAskedFor) {
  ASSERT_EQ(Krx("record defaults -o " + Path("defaults.bin")), 0);
  ASSERT_EQ(Krx("record decode " + Path("defaults.bin"), "defaults.json"), 0);
  const nlohmann::json Defaults = Json("defaults.json");
  nlohmann::json Cut = nlohmann::json::object();
  const nlohmann::ordered_json InOrder = nlohmann::ordered_json::parse(Read("defaults.json"));
  for (const auto &[Key, Value] : InOrder.items()) {
    if (Key == "MemTimingTclDdr4") {
      break;
    }
    Cut[Key] = Value;
  }
  const size_t CutSize = 0x4A;  // MemTimingTclDdr4's offset
  const struct {
    nlohmann::json Record;
    const char *Options;
    int Status;
    size_t Size;          // of the image written
    std::string Message;  // the start of the one stderr line, for a refusal
    const char *Missing;  // the fields it names first
  } Cases[] = {
      {nlohmann::json::object(), "", 2, 0,
       "krx record: the record gives none of the record's " + std::to_string(SETUP_FIELD_COUNT) +
           " fields",
       "(Reserved0, ProcessorClass"},
      {Cut, "", 2, 0, "krx record: the record leaves out or cuts ", "(MemTimingTclDdr4, "},
      {nlohmann::json::object(), "--allow-short ", 0, 0, "", ""},
      {Cut, "--allow-short ", 0, CutSize, "", ""},
      {Defaults, "", 0, KRX_SETUP_DATA_SIZE, "", ""},
  };
  for (const auto &Case : Cases) {
    std::ofstream(Dir / "record.json") << Case.Record.dump();
    fs::remove(Dir / "record.bin");
    EXPECT_EQ(Krx("record encode " + std::string(Case.Options) + Path("record.json") + " -o " +
                  Path("record.bin")),
              Case.Status)
        << Case.Record.size() << " fields: " << Err;
    if (Case.Status != 0) {
      EXPECT_EQ(Err.rfind(Case.Message, 0), 0u) << Err;
      EXPECT_EQ(std::count(Err.begin(), Err.end(), '\n'), 1) << Err;
      EXPECT_NE(Err.find(Case.Missing), std::string::npos) << Err;
      EXPECT_FALSE(fs::exists(Dir / "record.bin"));
    } else {
      EXPECT_EQ(Bytes("record.bin").size(), Case.Size);
    }
  }
}

TEST_F(RecordToolTest, DecodeSaysWhenAnImageIsNotARecordLong) {
  ASSERT_EQ(Krx("record defaults -o " + Path("defaults.bin")), 0);
  std::vector<uint8_t> Image = Bytes("defaults.bin");
  EXPECT_EQ(Krx("record decode " + Path("defaults.bin")), 0);
  EXPECT_EQ(Err, "");
  // Keeps the first 100 bytes of a valid record, so only the length is wrong.
  Image.resize(100);
  Write("short.bin", Image);
  // Unlike encode, decode only warns about a wrong length: the status stays 0, the note goes to
  // Err, and Out is still JSON that parses.
  EXPECT_EQ(Krx("record decode " + Path("short.bin")), 0);
  EXPECT_NE(Err.find("is 100 bytes, not the 1020 of the record"), std::string::npos) << Err;
  EXPECT_TRUE(nlohmann::json::parse(Out).contains("MemOverclockDdr4"))
      << "what is there is decoded";
}

}  // namespace
