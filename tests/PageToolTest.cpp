// krx ifr, krx strings and krx page, run as the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "settings/SetupData.h"
#include "setup/Packages.h"
#include "setup/PageStrings.h"
#include "sim/Text.h"
#include "tests/KrxToolFixture.h"
#include "tests/SetupPackageReader.h"

namespace {

class PageToolTest : public krxtool::KrxToolTest {
 protected:
  // Looks in the standard output of the latest run only, because each Krx call replaces Out. Text
  // needed after a further run has to be copied first.
  bool Has(const std::string &Text) const { return Out.find(Text) != std::string::npos; }
};

// A package as the image carries it: length prefix, then the package.
std::vector<UINT8> Carried(const UINT8 *Package) {
  // The prefix counts itself, so adding it to the start of the prefix gives the end of the
  // package.
  return {Package, Package + PackageLengthPrefix(Package)};
}

// The built-in form package's length, as its header gives it.
std::string FormPackageLength() {
  // The prefix is taken off again because the listing reports the length of the package alone.
  return std::to_string(PackageLengthPrefix(KRX_FORM_PACKAGE) - KRX_PACKAGE_PREFIX_SIZE);
}

// The listing's offset column: five hex digits.
std::string OffsetColumn(size_t Offset) {
  // Five digits are a minimum width, so 0x61 becomes 0x00061 while a larger offset would simply
  // grow wider.
  char Text[16];
  std::snprintf(Text, sizeof(Text), "0x%05zX", Offset);
  return Text;
}

TEST_F(PageToolTest, IfrListsTheBuiltInPackage) {
  ASSERT_EQ(Krx("ifr"), 0) << Err;
  setuptest::FORM_PACKAGE Forms = setuptest::ReadFormPackage(KRX_FORM_PACKAGE);
  ASSERT_TRUE(Forms.Ok);
  // The opcode count comes from the tests' own package reader, so the tool's decoder is held
  // against a second count and not against itself.
  EXPECT_EQ(Out.substr(0, Out.find('\n')), "form package (built-in): " + FormPackageLength() +
                                               " bytes, " + std::to_string(Forms.Opcodes.size()) +
                                               " opcodes");
  // The second column is the opcode length. Here it is 2 bytes of opcode header, 16 of GUID, 2 of
  // id, 2 of size and 10 for the name with its terminating zero, which makes 32.
  EXPECT_TRUE(
      Has("0x00061   32    VARSTORE  guid 5ED15DC0-EDEF-4161-9151-6014C4CC630C id 0xF000 "
          "size 1020 name \"KRX_SETUP\"\n"));
  // The form's and the form set's closing ENDs, the last two opcodes, indented by depth.
  EXPECT_TRUE(Has("  END\n" + OffsetColumn(Forms.PackageLength - 4) + "    2    END\n" +
                  OffsetColumn(Forms.PackageLength - 2) + "    2  END\n"));
}

// The same opcodes as data, with the record field each question of KRX_SETUP stores.
TEST_F(PageToolTest, IfrJsonCarriesTheListingsOpcodesAndFields) {
  ASSERT_EQ(Krx("ifr --json --bytes"), 0) << Err;
  setuptest::FORM_PACKAGE Forms = setuptest::ReadFormPackage(KRX_FORM_PACKAGE);
  nlohmann::json Listing = nlohmann::json::parse(Out);
  EXPECT_EQ(Listing["source"], "built-in");
  ASSERT_EQ(Listing["opcodes"].size(), Forms.Opcodes.size());
  EXPECT_EQ(Listing["errors"], nlohmann::json::array());
  const nlohmann::json &VarStore = Listing["opcodes"][5];
  EXPECT_EQ(VarStore["offset"], 0x61);
  EXPECT_EQ(VarStore["opcode"], "VARSTORE");
  EXPECT_EQ(VarStore["bytes"].get<std::string>().size(), 2 * 32u);
  auto Tcl = std::find_if(Listing["opcodes"].begin(), Listing["opcodes"].end(),
                          [](const nlohmann::json &Op) { return Op.value("question", 0) == 168; });
  ASSERT_NE(Tcl, Listing["opcodes"].end());
  EXPECT_EQ((*Tcl)["opcode"], "ONE_OF");
  EXPECT_EQ((*Tcl)["field"], "MemTimingTclDdr4");
}

TEST_F(PageToolTest, IfrFindsThePackageInsideAnImage) {
  ASSERT_EQ(Krx("ifr"), 0);
  // The first line names the source of the package and so differs between the two runs; everything
  // from the first line break on has to be equal.
  std::string BuiltIn = Out.substr(Out.find('\n'));
  std::vector<UINT8> Image(1000, 0x5A);
  std::vector<UINT8> Forms = Carried(KRX_FORM_PACKAGE);
  std::vector<UINT8> Strings = Carried(KRX_STRING_PACKAGE);
  Image.insert(Image.begin() + 600, Forms.begin(), Forms.end());
  // The strings go in second and at a lower offset, which pushes the forms up by Strings.size().
  // Swapping the two insertions would make the offset computed below wrong.
  Image.insert(Image.begin() + 333, Strings.begin(), Strings.end());
  Write("image.efi", Image);
  ASSERT_EQ(Krx("ifr " + Path("image.efi")), 0) << Err;
  // This is 600 plus the size of the inserted strings, and 4 more because the reported offset is
  // that of the package and not of its prefix.
  size_t FormsAt = 333 + Strings.size() + (600 - 333) + 4;
  EXPECT_NE(Out.find("image.efi at offset " + std::to_string(FormsAt) +
                     ", length-prefixed package): " + FormPackageLength() + " bytes"),
            std::string::npos)
      << Out.substr(0, 200);
  // Equal text also means that the listing's offsets count from the start of the package, not from
  // the start of the file. Comparing inside EXPECT_TRUE keeps a mismatch from printing both
  // listings.
  EXPECT_TRUE(Out.substr(Out.find('\n')) == BuiltIn);
}

TEST_F(PageToolTest, IfrReportsAMalformedPackage) {
  std::vector<UINT8> Forms = Carried(KRX_FORM_PACKAGE);
  Forms.resize(4 + 300);  // the opcode at the cut runs past the end
  Forms[0] = 0x30, Forms[1] = 0x01, Forms[2] = 0, Forms[3] = 0;  // prefix 304
  Forms[4] = 0x2C, Forms[5] = 0x01, Forms[6] = 0;                // package length 300
  Write("cut.bin", Forms);
  EXPECT_EQ(Krx("ifr " + Path("cut.bin")), 1);
  EXPECT_TRUE(Has("error at 0x")) << Out;
  EXPECT_TRUE(Has("runs past the end")) << Out;
  EXPECT_EQ(Krx("ifr --json " + Path("cut.bin")), 1);
  EXPECT_FALSE(nlohmann::json::parse(Out)["errors"].empty()) << Out;

  Write("none.bin", std::vector<UINT8>(64, 0));
  EXPECT_EQ(Krx("ifr " + Path("none.bin")), 2);
  EXPECT_NE(Err.find("no form package found"), std::string::npos) << Err;
  EXPECT_EQ(Krx("ifr " + Path("missing.bin")), 2);
}

TEST_F(PageToolTest, StringsListsIdsAndTexts) {
  ASSERT_EQ(Krx("strings"), 0) << Err;
  // The header size is 4 bytes of package header, 4 for HdrSize, 4 for StringInfoOffset, 32 for
  // the language window, 2 for the language name and 6 for "en-US" with its zero: 52 together. The
  // string blocks follow directly, so both numbers agree.
  EXPECT_TRUE(Has("language \"en-US\", language name 1, HdrSize 52, StringInfoOffset 52, " +
                  std::to_string(krxpage::KRX_STRING_COUNT) + " strings\n"));
  EXPECT_TRUE(Has("\n    1  \"English\"\n"));
  // The blank before the closing quote belongs to the text. The leading line break ties the match
  // to the id column, so a longer id ending in 7 cannot satisfy it.
  EXPECT_TRUE(Has("\n    7  \"Enabled \"\n"));
  EXPECT_TRUE(Has("\n   93  \"2100MHz\"\n   94  \"2133MHZ\"\n"));
  char Last[16];
  // Ids start at 1 without gaps, so the last id equals the string count.
  std::snprintf(Last, sizeof(Last), "\n%5u  \"", krxpage::KRX_STRING_COUNT);
  EXPECT_TRUE(Has(Last));
}

TEST_F(PageToolTest, PageOnTheDefaultBoard) {
  ASSERT_EQ(Krx("page"), 0) << Err;
  EXPECT_EQ(Out.substr(0, Out.find('\n')), "board: f17m70");
  EXPECT_TRUE(Has("\nForm 11 \"Tavik Overclocking Option\"\n"));
  // A linked form is printed in place below its link. Each level of links indents by four more
  // blanks, and a form's items stand two blanks to the right of its title.
  EXPECT_TRUE(Has("\n  link \"Accept\" -> form 12\n    Form 12 \"Tavik Overclocking\"\n"));
  EXPECT_TRUE(Has("\n      link \"Vantorr\" -> form 16\n        Form 16 \"Vantorr\"\n"));
  EXPECT_TRUE(Has("\n          one-of 225 \"Vantorr\" = 15 \"Auto\"\n"));
  // Without --hidden, a closed gate removes the item itself as well as the note about its
  // condition.
  EXPECT_FALSE(Has("Manual CPU Overclocking"));
  EXPECT_FALSE(Has("VNT Limits"));
  EXPECT_FALSE(Has("[hidden"));

  // With --hidden, the items missing above appear with the condition that hides them and the
  // values of the questions it reads. A form behind a closed link is still printed, but marked as
  // not reachable.
  ASSERT_EQ(Krx("page --hidden"), 0) << Err;
  EXPECT_TRUE(
      Has("\n      link \"Manual CPU Overclocking\" -> form 14 [hidden: SUPPRESS_IF NOT "
          "(Q359 == 1) with Q359 CpuOverclockingFormVisible = 0]\n"
          "        Form 14 \"Manual CPU Overclocking\" [not reachable]\n"));
  // Only one half of the OR has to hold. Q269 is 1, so its half is false; Q225 is 15 and not 2, so
  // the second half is true and hides the question.
  EXPECT_TRUE(
      Has("one-of 226 \"VNT Limits\" = 15 \"Auto\" [hidden: SUPPRESS_IF NOT (Q269 == 1) OR "
          "NOT (Q225 == 2) with Q269 NbioVNTAdvancedCtlVisible = 1, Q225 NbioVNTCtl = 15]"))
      << Out;
  // This question is disabled unconditionally, yet its value is what the gate of form 14 reads
  // above.
  EXPECT_TRUE(Has("numeric 359 \"\" = 0 [hidden: DISABLE_IF TRUE]\n"));
}

TEST_F(PageToolTest, PageOfAGivenRecord) {
  ASSERT_EQ(Krx("boot --nvram " + Path("nvram.json")), 0) << Err;
  nlohmann::json Store = Json("nvram.json");
  std::vector<UINT8> Record;
  for (const auto &V : Store["variables"]) {
    if (V["name"] == "KRX_SETUP") {
      Record = *sim::ParseHex(V["data"].get<std::string>());
    }
  }
  // A store without the variable leaves Record empty. That has to stop the test here, before the
  // write by field offset below.
  ASSERT_EQ(Record.size(), KRX_SETUP_DATA_SIZE);
  // The value 2 opens the gate NOT (Q225 == 2), so question 226, hidden on the default page, now
  // shows without --hidden.
  Record[offsetof(KRX_SETUP_DATA, NbioVNTCtl)] = 2;
  Write("record.bin", Record);
  ASSERT_EQ(Krx("page --record " + Path("record.bin")), 0) << Err;
  EXPECT_TRUE(
      Has("\n          one-of 225 \"Vantorr\" = 2 \"Advanced\"\n"
          "          one-of 226 \"VNT Limits\" = 15 \"Auto\"\n"))
      << Out;
  EXPECT_TRUE(Has("\n          one-of 232 \"Vantorr Scalar\" = 15 \"Auto\"\n"));

  // The record and the store are two sources for the same values, so giving both is refused.
  EXPECT_NE(Krx("page --record " + Path("record.bin") + " --nvram " + Path("nvram.json")), 0);
}

// A command that shows what the start did reads the store and writes nothing: the store of
// another processor, which the start would reset to defaults, stays as it was, unless the
// user asks for the start to be kept.
TEST_F(PageToolTest, ShowingTheStartLeavesTheStoreUnlessItIsKept) {
  // The store is written by a start on one board and then shown on another, which gives the later
  // starts a reason to change it.
  ASSERT_EQ(Krx("boot --board f17m70 --nvram " + Path("nvram.json")), 0) << Err;
  const std::string Stored = Read("nvram.json");
  const struct {
    std::string Arguments;
    int Status;
    bool Written;         // nvram.json changed, or absent.json created
    std::string Message;  // the start of the one stderr line, for a refusal
  } Cases[] = {
      {"page --board f19m20 --nvram " + Path("nvram.json"), 0, false, ""},
      {"page --board f19m20 --json --nvram " + Path("nvram.json"), 0, false, ""},
      {"handlers --board f19m20 --nvram " + Path("nvram.json"), 0, false, ""},
      {"page --board f19m20 --nvram " + Path("absent.json"), 2, false,
       "krx page: cannot read " + Path("absent.json") +
           ": No such file or directory (--keep-start creates it)"},
      {"page --board f19m20 --keep-start", 2, false, "--keep-start requires --nvram"},
      {"page --board f19m20 --keep-start --nvram " + Path("nvram.json"), 0, true, ""},
      {"handlers --board f19m20 --keep-start --nvram " + Path("nvram.json"), 0, true, ""},
      {"page --board f19m20 --keep-start --nvram " + Path("absent.json"), 0, true, ""},
  };
  for (const auto &Case : Cases) {
    // Each case begins with the same two files, whatever the case before it wrote. The temporary
    // stream is closed at the end of the statement, so the bytes are in the file before the
    // program runs.
    std::ofstream(Dir / "nvram.json", std::ios::binary) << Stored;
    std::filesystem::remove(Dir / "absent.json");
    EXPECT_EQ(Krx(Case.Arguments), Case.Status) << Case.Arguments << ": " << Err;
    // A case names at most one of the two files, and a change to either counts as written.
    const bool Written =
        Read("nvram.json") != Stored || std::filesystem::exists(Dir / "absent.json");
    EXPECT_EQ(Written, Case.Written) << Case.Arguments;
    if (Case.Status != 0) {
      // Searching backwards from position 0 can match only at the start, so this is a prefix test:
      // the message has to come first on stderr.
      EXPECT_EQ(Err.rfind(Case.Message, 0), 0u) << Err;
    }
  }
}

TEST_F(PageToolTest, PageAsJson) {
  ASSERT_EQ(Krx("page --json --board f19m20"), 0) << Err;
  nlohmann::json Page = nlohmann::json::parse(Out);
  EXPECT_EQ(Page["board"], "f19m20");
  EXPECT_TRUE(Page["errors"].empty());
  ASSERT_FALSE(Page["forms"].empty());
  EXPECT_EQ(Page["forms"][0]["form"], 11);
  EXPECT_EQ(Page["forms"][0]["items"][1]["kind"], "link");
  EXPECT_EQ(Page["forms"][0]["items"][1]["target"], 12);
  EXPECT_EQ(Page["forms"][1]["form"], 12);
  // The parent is an index into the forms array, where 0 is form 11, whereas a link's target above
  // is a form id.
  EXPECT_EQ(Page["forms"][1]["parent"], 0);
}

// What a script writer or player needs of a question: the options in display order, a
// numeric's bounds and display, and every condition around it, holding or not.
TEST_F(PageToolTest, PageJsonDescribesWhatEachQuestionTakes) {
  ASSERT_EQ(Krx("page --json --hidden --board f17m70"), 0) << Err;
  const nlohmann::json Page = nlohmann::json::parse(Out);
  // Links are left out although they can carry a question id, because only questions that take a
  // value are looked at here.
  std::map<int, nlohmann::json> Questions;
  for (const nlohmann::json &Form : Page["forms"]) {
    for (const nlohmann::json &Item : Form["items"]) {
      if (Item.contains("question") && Item["kind"] != "link") {
        Questions.emplace(Item["question"].get<int>(), Item);
      }
    }
  }
  // A question missing from the page makes at() throw, which fails the test at once instead of
  // comparing against an empty object.
  const nlohmann::json &Trc = Questions.at(174);
  EXPECT_EQ(Trc["display"], "hex");
  EXPECT_EQ(Trc["minimum"], 29);
  EXPECT_EQ(Trc["maximum"], 135);
  // A numeric has bounds instead of options, and the key is left out altogether, not written as an
  // empty list.
  EXPECT_FALSE(Trc.contains("options"));
  EXPECT_EQ(Questions.at(227)["display"], "dec");
  const nlohmann::json &Cmd2T = Questions.at(208)["options"];
  ASSERT_EQ(Cmd2T.size(), 3u);
  EXPECT_EQ(Cmd2T[0]["value"], 0);
  EXPECT_EQ(Cmd2T[0]["text"], "1T");
  EXPECT_EQ(Cmd2T[2]["value"], 255);
  EXPECT_EQ(Cmd2T[2]["text"], "Auto");
  EXPECT_EQ(Questions.at(167)["options"].size(), 71u);
  // NUMA is shown, yet the gray-out by Gaming Mode stands around it.
  const nlohmann::json &Numa = Questions.at(249);
  // The list of conditions holds those in force and is empty here, while the list of enclosing
  // ones names those around the question whether they hold or not.
  EXPECT_TRUE(Numa["conditions"].empty());
  ASSERT_EQ(Numa["enclosing"].size(), 2u);
  EXPECT_EQ(Numa["enclosing"][1].get<std::string>().rfind("GRAY_OUT_IF Q248 == 1", 0), 0u);
}

TEST_F(PageToolTest, NoPageWhereTheStartRefuses) {
  EXPECT_EQ(Krx("page --board f16m00"), 2);
  EXPECT_NE(Err.find("returned EFI_UNSUPPORTED; no page is published"), std::string::npos) << Err;
}

}  // namespace
