/*
 * Checks the simulator's text helpers: GUIDs and status names are converted in both directions, as
 * are hex bytes, numbers are parsed, and malformed text must give no value.
 */
#include <gtest/gtest.h>

#include "sim/Text.h"

namespace {

TEST(SimText, GuidRoundTrip) {
  const char *Text = "5ED15DC0-EDEF-4161-9151-6014C4CC630C";
  auto Guid = sim::ParseGuid(Text);
  ASSERT_TRUE(Guid);
  EXPECT_EQ(Guid->Data1, 0x5ED15DC0u);
  EXPECT_EQ(Guid->Data4[7], 0x0C);
  EXPECT_EQ(sim::GuidText(*Guid), Text);
  // One digit short here; the next line has an X in place of the last dash.
  EXPECT_FALSE(sim::ParseGuid("5ED15DC0-EDEF-4161-9151-6014C4CC630"));
  EXPECT_FALSE(sim::ParseGuid("5ED15DC0-EDEF-4161-9151X6014C4CC630C"));
}

TEST(SimText, StatusNames) {
  EXPECT_EQ(sim::StatusName(EFI_UNSUPPORTED), "EFI_UNSUPPORTED");
  EXPECT_EQ(sim::ParseStatusName("EFI_NOT_FOUND"), EFI_NOT_FOUND);
  EXPECT_FALSE(sim::ParseStatusName("EFI_NOPE"));
}

TEST(SimText, HexAndNumbers) {
  EXPECT_EQ(sim::HexText({0x00, 0xAB, 0x7F}), "00ab7f");
  EXPECT_EQ(sim::ParseHex("00 AB 7f"), (std::vector<UINT8>{0x00, 0xAB, 0x7F}));
  // An odd digit leaves half a byte.
  EXPECT_FALSE(sim::ParseHex("abc"));
  EXPECT_EQ(sim::ParseNumber("0x5D5C0"), 0x5D5C0u);
  EXPECT_EQ(sim::ParseNumber("982"), 982u);
  EXPECT_FALSE(sim::ParseNumber("0x"));
  EXPECT_FALSE(sim::ParseNumber("12a"));
}

}  // namespace
