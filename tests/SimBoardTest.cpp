// Board files and variable-store files: what the parser accepts and refuses.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "sim/BoardValues.h"
#include "sim/Sim.h"

namespace {

// Feeds JSON text and files to the simulator's loaders and checks what comes out. ParseBoard turns
// text into a BOARD or throws BOARD_ERROR, and LoadBoard reaches the same result from a built-in
// name or a path. BoardSimulatorValues then renders a parsed board back into JSON with a fixed
// shape. The variable-store test goes the other way round: a store is saved, loaded and compared,
// and a missing file is told apart from a broken one. The two tests that write files use fixed
// names in the temp directory and remove them at the end.
TEST(SimBoard, ParsesEveryKey) {
  sim::BOARD B = sim::ParseBoard(R"({
    "name": "test", "description": "d", "class": "ProcClassF17M70",
    "cpuid_80000001_eax": "0x00870F10", "cpuid_80000001_ebx": 536870912,
    "msrs": {"0xC0010292": "0x8000"},
    "registers": {"0x5D5C0": "0xC0000000", "381892": 5},
    "service_requests": {"44": "0x13", "71": null},
    "pcd": {"982": 1, "0x3F5": "1009"},
    "cmos": {"0x9F": "0x55"},
    "protocols": ["Pcd", "FabricTopology2"],
    "core_ccd_mask": 3, "core_disable_mask": "0x3", "core_smt": 1, "core_status": "EFI_NOT_FOUND",
    "fabric_outputs": [1, 2, 3], "fabric2_outputs": [4, 5, 6, "0x7"], "fabric_status": "EFI_DEVICE_ERROR",
    "variables": [{"name": "CMOSfailflag", "guid": "C89DC9C7-5105-472C-A743-B1621E142B41",
                   "attributes": 7, "data": "0001"}],
    "hobs": [{"guid": "5ED15DC0-EDEF-4161-9151-6014C4CC630C", "data": "ab"},
             {"raw": "ffff080000000000"}]
  })");
  EXPECT_EQ(B.CpuidEax, 0x00870F10u);
  EXPECT_EQ(B.CpuidEbx, 0x20000000u);
  EXPECT_EQ(B.Msrs.at(0xC0010292), 0x8000u);
  // Table keys may be hex or decimal text: "381892" in the input is 0x5D3C4. The next checks do
  // the same with "0x3F5", which is 1013.
  EXPECT_EQ(B.Registers.at(0x5D3C4), 5u);
  EXPECT_EQ(B.ServiceCapability.at(44), 0x13u);
  // A null entry leaves no key behind, so a lookup can tell "not supported" from a stored value of
  // 0.
  EXPECT_EQ(B.ServiceCapability.count(71), 0u);
  EXPECT_EQ(B.Pcd.at(1013), 1009u);
  EXPECT_EQ(B.Cmos.at(0x9F), 0x55);
  EXPECT_TRUE(B.Has("Pcd"));
  EXPECT_FALSE(B.Has("SiliconServices"));
  EXPECT_EQ(B.CoreStatus, EFI_NOT_FOUND);
  EXPECT_EQ(B.Fabric2Outputs[3], 7u);
  EXPECT_EQ(B.FabricStatus, EFI_DEVICE_ERROR);
  ASSERT_EQ(B.Variables.size(), 1u);
  EXPECT_EQ(B.Variables[0].Name, u"CMOSfailflag");
  EXPECT_EQ(B.Variables[0].Data, (std::vector<UINT8>{0x00, 0x01}));
  ASSERT_EQ(B.Hobs.size(), 2u);
  // A GUID HOB is built from its parts: 8 header bytes, 16 GUID bytes and 1 data byte make 25,
  // padded to the next multiple of 8, which is 32. The raw entry below keeps its 8 bytes as given.
  EXPECT_EQ(B.Hobs[0].size(), 32u);
  EXPECT_EQ(B.Hobs[1].size(), 8u);
}

TEST(SimBoard, RefusesMalformedBoards) {
  // One defect per text, in order: no name, an unknown key, a value of 33 bits, a negative value,
  // a key that is no number, a CMOS value above 255, an unknown protocol, an unknown status, two
  // outputs where three belong, a bad GUID, an odd count of hex digits, HOB data without a GUID,
  // and cut-off JSON.
  const char *Bad[] = {
      R"({"description": "no name"})",
      R"({"name": "x", "cpuid_eax": 1})",
      R"({"name": "x", "cpuid_80000001_eax": "0x1FFFFFFFF"})",
      R"({"name": "x", "cpuid_80000001_eax": -1})",
      R"({"name": "x", "pcd": {"abc": 1}})",
      R"({"name": "x", "cmos": {"0x9F": 256}})",
      R"({"name": "x", "protocols": ["Nope"]})",
      R"({"name": "x", "core_status": "EFI_MAYBE"})",
      R"({"name": "x", "fabric_outputs": [1, 2]})",
      R"({"name": "x", "variables": [{"name": "A", "guid": "zz", "attributes": 7, "data": ""}]})",
      R"({"name": "x", "variables": [{"name": "A", "guid": "5ED15DC0-EDEF-4161-9151-6014C4CC630C", "attributes": 7, "data": "abc"}]})",
      R"({"name": "x", "hobs": [{"data": "00"}]})",
      R"({"name": "x", )",
  };
  for (const char *Text : Bad) {
    // The last text is a plain syntax error, so the JSON library's own exception has to arrive as
    // BOARD_ERROR too.
    EXPECT_THROW(sim::ParseBoard(Text), sim::BOARD_ERROR) << Text;
  }
}

TEST(SimBoard, LoadsByNameOrPath) {
  EXPECT_EQ(sim::LoadBoard("f19m20").Name, "f19m20");
  EXPECT_EQ(sim::BuiltinBoardNames().front(), "f17m70");
  // An unknown name and an unreadable path end in the same exception, so a caller needs one
  // handler for both.
  EXPECT_THROW(sim::LoadBoard("f99m00"), sim::BOARD_ERROR);
  EXPECT_THROW(sim::LoadBoard("/nonexistent/board.json"), sim::BOARD_ERROR);
  std::string Path = testing::TempDir() + "krx_board_test.json";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before LoadBoard opens it.
  std::ofstream(Path) << R"({"name": "fromfile", "protocols": ["Pcd"]})";
  EXPECT_EQ(sim::LoadBoard(Path).Name, "fromfile");
  std::remove(Path.c_str());
}

TEST(SimBoard, BuiltinFilesAreNamedAfterTheirBoard) {
  for (const auto &Name : sim::BuiltinBoardNames()) {
    // The names come from the built-in list itself, so the lookup is expected to succeed before
    // its result is dereferenced.
    EXPECT_EQ(sim::FindBuiltinBoard(Name)->Name, Name);
  }
}

// The board simulator's table is generated from these values alone: absent keys must arrive
// defaulted, tables in key order without the null entries, protocols in one fixed order.
TEST(SimBoard, BoardSimulatorValuesAreCompleteAndOrdered) {
  nlohmann::json Empty = sim::BoardSimulatorValues(sim::ParseBoard(R"({"name": "empty"})"));
  // Whole objects are compared, so an extra key fails as surely as a missing one.
  EXPECT_EQ(Empty, (nlohmann::json{{"name", "empty"},
                                   {"cpuid_80000001_eax", 0},
                                   {"cpuid_80000001_ebx", 0},
                                   {"registers", nlohmann::json::array()},
                                   {"service_requests", nlohmann::json::array()},
                                   {"pcd", nlohmann::json::array()},
                                   {"protocols", nlohmann::json::array()},
                                   {"core_ccd_mask", 0},
                                   {"core_disable_mask", 0},
                                   {"core_smt", 0},
                                   {"core_status", "EFI_SUCCESS"},
                                   {"fabric_outputs", {0, 0, 0}},
                                   {"fabric2_outputs", {0, 0, 0, 0}},
                                   {"fabric_status", "EFI_SUCCESS"}}));

  nlohmann::json Given = sim::BoardSimulatorValues(sim::ParseBoard(R"({
    "name": "given", "cpuid_80000001_eax": "0x00870F10",
    "registers": {"0x5D5C0": "0xC0000000", "100": 5},
    "service_requests": {"71": null, "0x2C": "0x13"},
    "pcd": {"1009": 8, "0x3D6": "0xFFFFFFFFFFFFFFFF"},
    "protocols": ["FabricTopology2", "Pcd", "SiliconServices"],
    "core_status": "EFI_NOT_FOUND", "fabric2_outputs": [4, 5, 6, "0x7"]
  })"));
  EXPECT_EQ(Given["cpuid_80000001_eax"], 0x00870F10u);
  EXPECT_EQ(Given["registers"], (nlohmann::json{{100, 5}, {0x5D5C0, 0xC0000000u}}));
  EXPECT_EQ(Given["service_requests"], (nlohmann::json{{44, 0x13}}));
  // Keys sort by number, not by text: 0x3D6 is 982 and goes before 1009 although the input has
  // them the other way round. The value of 64 set bits must survive without loss.
  EXPECT_EQ(Given["pcd"], (nlohmann::json{{982, 0xFFFFFFFFFFFFFFFFu}, {1009, 8}}));
  EXPECT_EQ(Given["protocols"], (nlohmann::json{"SiliconServices", "FabricTopology2", "Pcd"}));
  EXPECT_EQ(Given["core_status"], "EFI_NOT_FOUND");
  EXPECT_EQ(Given["fabric2_outputs"], (nlohmann::json{4, 5, 6, 7}));
}

TEST(SimNvram, RoundTripsAndReportsAbsence) {
  std::string Path = testing::TempDir() + "krx_nvram_test.json";
  // A file left by an aborted run would break the absence check that follows.
  std::remove(Path.c_str());
  EXPECT_FALSE(sim::LoadNvramFile(Path));
  sim::VARIABLE_STORE Store;
  Store.Put(
      {u"KRX_SETUP", *sim::ParseGuid("5ED15DC0-EDEF-4161-9151-6014C4CC630C"), 7, {0, 1, 0xFF}});
  // Put keeps a record with no data, whereas SetVariable with size 0 deletes; the file must carry
  // such a record as well.
  Store.Put({u"Empty", *sim::ParseGuid("C89DC9C7-5105-472C-A743-B1621E142B41"), 3, {}});
  sim::SaveNvramFile(Path, Store);
  auto Loaded = sim::LoadNvramFile(Path);
  ASSERT_TRUE(Loaded);
  ASSERT_EQ(Loaded->All().size(), 2u);
  EXPECT_EQ(Loaded->All()[0].Data, (std::vector<UINT8>{0, 1, 0xFF}));
  EXPECT_EQ(Loaded->All()[1].Attributes, 3u);
  // Valid JSON of the wrong shape: the file exists, so the answer is an exception and not the
  // empty result of a missing file.
  std::ofstream(Path) << "{\"variables\": 5}";
  EXPECT_THROW(sim::LoadNvramFile(Path), sim::BOARD_ERROR);
  std::remove(Path.c_str());
}

}  // namespace
