// The simulated routing protocol's BlockToConfig and ConfigToBlock on standard strings: the
// byte order of VALUE, several blocks, the range checks and Progress on bad syntax.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/DriverStart.h"
#include "sim/ConfigRouting.h"
#include "sim/Sim.h"

namespace {

// The settings store's header for the driver handle, as the driver builds it.
const std::u16string HEADER =
    u"GUID=c05dd15eefed614191516014c4cc630c&NAME=004b00520058005f00530045005400550050"
    u"&PATH=0104140031c69ae3ed485e44904255b34f4058437fff0400";

std::vector<uint8_t> Counting(size_t Size) {
  std::vector<uint8_t> Bytes(Size);
  for (size_t I = 0; I < Size; I++) {
    Bytes[I] = static_cast<uint8_t>(I);
  }
  return Bytes;
}

class ConfigRoutingProtocol : public ::testing::Test {
 protected:
  ConfigRoutingProtocol() : P(Board()) {
    sim::BindDriver(P);
    Routing = P.FindModule<sim::CONFIG_ROUTING>()->Protocol();
  }
  // Static because the constructor's initializer list calls it before P exists.
  static sim::BOARD Board() {
    sim::BOARD B;
    B.Protocols = {"HiiConfigRouting"};
    return B;
  }

  sim::PLATFORM P;
  // Set in the constructor body, since the module can only be looked up once P has been built.
  EFI_HII_CONFIG_ROUTING_PROTOCOL *Routing = nullptr;
};

TEST_F(ConfigRoutingProtocol, BlockToConfigWritesEachRangeLastByteFirst) {
  std::vector<uint8_t> Block = Counting(0x100);
  // Counting would leave 0x4A here, the same as the offset. 0xAB tells the value from the offset
  // and has letter digits, which show the case of the output.
  Block[0x4A] = 0xAB;
  std::u16string Request =
      HEADER + u"&OFFSET=0061&WIDTH=0002&OFFSET=4a&WIDTH=1" + u"&OFFSET=14F&WIDTH=0000000000000004";
  EFI_STRING Config = nullptr;
  EFI_STRING Progress = nullptr;
  ASSERT_EQ(Routing->BlockToConfig(Routing, Request.data(), Block.data(), Block.size(), &Config,
                                   &Progress),
            EFI_DEVICE_ERROR);  // 0x14F + 4 runs past 0x100
  // Progress points at the ampersand that opens the failing element, not at its OFFSET or WIDTH
  // digits. The two elements before it were in range.
  EXPECT_EQ(Progress, Request.data() + Request.find(u"&OFFSET=14F"));

  // With 0x200 bytes the last range, 0x14F to 0x152, fits. Its bytes 4F 50 51 52 come out as
  // 5251504f. Refilling the block discards the 0xAB, so it is set again.
  Block = Counting(0x200);
  Block[0x4A] = 0xAB;
  ASSERT_EQ(Routing->BlockToConfig(Routing, Request.data(), Block.data(), Block.size(), &Config,
                                   &Progress),
            EFI_SUCCESS);
  // On success Progress points at the request's terminator.
  EXPECT_EQ(Progress, Request.data() + Request.size());
  // The result is a pool allocation that the caller owns and has to free.
  ASSERT_TRUE(P.IsPoolBlock(Config));
  // The request's elements are kept as written; each VALUE is little-endian, most
  // significant digit first, in lower case.
  EXPECT_EQ(std::u16string(Config), HEADER + u"&OFFSET=0061&WIDTH=0002&VALUE=6261" +
                                        u"&OFFSET=4a&WIDTH=1&VALUE=ab" +
                                        u"&OFFSET=14F&WIDTH=0000000000000004&VALUE=5251504f");
  P.BootServices()->FreePool(Config);
}

TEST_F(ConfigRoutingProtocol, ConfigToBlockReadsValuesLittleEndian) {
  // The 0xEE fill exposes stray writes: bytes that no element covers must still hold it at the
  // end.
  std::vector<uint8_t> Block(0x20, 0xEE);
  std::u16string Response = HEADER + u"&OFFSET=2&WIDTH=4&VALUE=12345678" +
                            u"&OFFSET=0010&WIDTH=0002&VALUE=0138" + u"&OFFSET=8&WIDTH=3&VALUE=5";
  // Size goes in as the block's length and comes back as an index. The highest byte written is
  // 0x10 + 2 - 1 = 0x11, although the last element in the string ends at 10, so it is a maximum
  // and not the end of the final element.
  UINTN Size = Block.size();
  EFI_STRING Progress = nullptr;
  ASSERT_EQ(Routing->ConfigToBlock(Routing, Response.data(), Block.data(), &Size, &Progress),
            EFI_SUCCESS);
  EXPECT_EQ(Progress, Response.data() + Response.size());
  EXPECT_EQ(Size, 0x11u);  // the largest index written
  std::vector<uint8_t> Expected(0x20, 0xEE);
  Expected[2] = 0x78;
  Expected[3] = 0x56;
  Expected[4] = 0x34;
  Expected[5] = 0x12;
  Expected[0x10] = 0x38;  // 312 = 0x0138
  Expected[0x11] = 0x01;
  Expected[8] = 0x05;  // missing high digits are zeros
  Expected[9] = 0x00;
  Expected[10] = 0x00;
  EXPECT_EQ(Block, Expected);
}

TEST_F(ConfigRoutingProtocol, WholeRecordRoundTrip) {
  std::vector<uint8_t> Block(1020);
  for (size_t I = 0; I < Block.size(); I++) {
    // 37 is odd, so the pattern repeats only after 256 bytes and neighbouring bytes differ. A
    // shifted or reversed copy would not compare equal.
    Block[I] = static_cast<uint8_t>(I * 37 + 11);
  }
  std::u16string Request = HEADER + u"&OFFSET=0&WIDTH=00000000000003FC";
  EFI_STRING Config = nullptr;
  EFI_STRING Progress = nullptr;
  ASSERT_EQ(Routing->BlockToConfig(Routing, Request.data(), Block.data(), Block.size(), &Config,
                                   &Progress),
            EFI_SUCCESS);
  // Copied so that the pool string can be freed now and the text still be fed back to
  // ConfigToBlock.
  std::u16string Text(Config);
  P.BootServices()->FreePool(Config);
  // &VALUE= takes 7 units, and 0x3FC = 1020 bytes take two digits each, 2040. Byte 1019 is 1019 *
  // 37 + 11 = 37714, or 0x52 modulo 256, and the byte before it is 0x2D.
  EXPECT_EQ(Text.size(), Request.size() + 7 + 2040);
  // The first digits are the last byte of the record.
  EXPECT_EQ(Text.substr(Request.size(), 11), u"&VALUE=522d");

  std::vector<uint8_t> Back(1020, 0);
  UINTN Size = Back.size();
  ASSERT_EQ(Routing->ConfigToBlock(Routing, Text.data(), Back.data(), &Size, &Progress),
            EFI_SUCCESS);
  EXPECT_EQ(Back, Block);
  // The last index written, one less than the 1020 bytes converted.
  EXPECT_EQ(Size, 1019u);
  EXPECT_EQ(P.PoolBlocksOutstanding(), 0u);
}

TEST_F(ConfigRoutingProtocol, NullArguments) {
  std::vector<uint8_t> Block(4);
  std::u16string Request = HEADER + u"&OFFSET=0&WIDTH=1";
  EFI_STRING Config = nullptr;
  // Preset to the start of the request, so the check after the three calls holds whether a
  // rejected call writes Progress or leaves it alone.
  EFI_STRING Progress = Request.data();
  EXPECT_EQ(Routing->BlockToConfig(Routing, nullptr, Block.data(), 4, &Config, &Progress),
            EFI_INVALID_PARAMETER);
  EXPECT_EQ(Routing->BlockToConfig(Routing, Request.data(), Block.data(), 4, nullptr, &Progress),
            EFI_INVALID_PARAMETER);
  EXPECT_EQ(Routing->BlockToConfig(Routing, Request.data(), nullptr, 4, &Config, &Progress),
            EFI_INVALID_PARAMETER);
  EXPECT_EQ(Progress, Request.data());
  UINTN Size = 4;
  EXPECT_EQ(Routing->ConfigToBlock(Routing, Request.data(), nullptr, &Size, &Progress),
            EFI_INVALID_PARAMETER);
  EXPECT_EQ(Routing->ConfigToBlock(Routing, Request.data(), Block.data(), nullptr, &Progress),
            EFI_INVALID_PARAMETER);
  // None of the rejected calls may hand out a string.
  EXPECT_EQ(Config, nullptr);
}

TEST_F(ConfigRoutingProtocol, InjectedFaultsLeaveProgressAtTheStart) {
  std::vector<uint8_t> Block(4);
  std::u16string Request = HEADER + u"&OFFSET=0&WIDTH=1";
  EFI_STRING Config = nullptr;
  // Starts as null, so the check below proves that the failing call itself sets Progress to the
  // start of the request. The request is valid, and the error comes from the injected fault alone.
  EFI_STRING Progress = nullptr;
  P.FailService("BlockToConfig", 1, EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(Routing->BlockToConfig(Routing, Request.data(), Block.data(), 4, &Config, &Progress),
            EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(Progress, Request.data());
  EXPECT_EQ(Config, nullptr);
  EXPECT_EQ(P.PoolBlocksOutstanding(), 0u);
}

// One table row, used for both directions. Name ends up in the test name, so it has to be unique
// within its table and free of spaces and punctuation.
struct SYNTAX_CASE {
  const char *Name;
  std::u16string Text;  // see Full
  EFI_STATUS Status;
  // Index of Progress from the start of the whole string; npos: at the end.
  size_t Progress;
};

// No real index can equal npos. ExpectedProgress replaces it with the string's length, so rows
// that parse to the end need no count.
constexpr size_t AT_END = std::u16string::npos;

// Text that starts with "&" goes behind the driver's header; anything else stands alone.
std::u16string Full(const std::u16string &Text) {
  // Searching backwards from position 0 can only match at the very start, which makes this a
  // prefix test. Empty text has no ampersand there and stays empty, as the Empty rows need.
  return Text.rfind(u"&", 0) == 0 ? HEADER + Text : Text;
}

size_t ExpectedProgress(const SYNTAX_CASE &C) {
  std::u16string Text = Full(C.Text);
  return C.Progress == AT_END ? Text.size() : C.Progress;
}

// The header is 133 units long. &OFFSET=0&WIDTH=1 adds 17, and &VALUE=01 brings that to 26, so H +
// 17 and H + 26 are where the text after a first element begins.
const size_t H = HEADER.size();

// Responses for ConfigToBlock into a 16-byte block.
const SYNTAX_CASE RESPONSE_CASES[] = {
    {"Empty", u"", EFI_INVALID_PARAMETER, 0},
    {"NoElements", u"GUID=c05dd15eefed614191516014c4cc630c&NAME=0041&PATH=00", EFI_SUCCESS, AT_END},
    {"OneElement", u"&OFFSET=0&WIDTH=1&VALUE=01", EFI_SUCCESS, AT_END},
    {"TrailingAmpersand", u"&OFFSET=0&WIDTH=1&VALUE=01&", EFI_INVALID_PARAMETER, H + 26},
    {"PlaceholderAndAmpersandAlone", u"GUID=00000000000000000000000000000000&NAME=0000&PATH=00&",
     EFI_INVALID_PARAMETER, 55},
    {"MissingValue", u"&OFFSET=0&WIDTH=1", EFI_INVALID_PARAMETER, H},
    {"SecondElementBad", u"&OFFSET=0&WIDTH=1&VALUE=01&OFFSET=1&WIDTH=1&VALUE=xy",
     EFI_INVALID_PARAMETER, H + 26},
    {"ValueTooLong", u"&OFFSET=0&WIDTH=1&VALUE=123", EFI_INVALID_PARAMETER, H},
    {"ValueEmpty", u"&OFFSET=0&WIDTH=1&VALUE=", EFI_INVALID_PARAMETER, H},
    {"ZeroWidth", u"&OFFSET=0&WIDTH=0&VALUE=00", EFI_INVALID_PARAMETER, H},
    {"OffsetNotHex", u"&OFFSET=1g&WIDTH=1&VALUE=00", EFI_INVALID_PARAMETER, H},
    {"OffsetTooLarge", u"&OFFSET=10000000000000000&WIDTH=1&VALUE=00", EFI_INVALID_PARAMETER, H},
    {"WidthBeforeOffset", u"&WIDTH=1&OFFSET=0&VALUE=00", EFI_INVALID_PARAMETER, H},
    {"NameValuePair", u"&Setting=1", EFI_INVALID_PARAMETER, H},
    {"PastTheBlock", u"&OFFSET=f&WIDTH=2&VALUE=0000", EFI_DEVICE_ERROR, H},
    {"HugeWidth", u"&OFFSET=1&WIDTH=ffffffffffffffff&VALUE=00", EFI_DEVICE_ERROR, H},
    {"SecondConfig", u"&OFFSET=0&WIDTH=1&VALUE=01&GUID=00", EFI_INVALID_PARAMETER, H + 26},
    {"GuidTooShort", u"GUID=c05dd15eefed614191516014c4cc63&NAME=0041&PATH=00",
     EFI_INVALID_PARAMETER, 0},
    {"NameNotWholeUnits", u"GUID=c05dd15eefed614191516014c4cc630c&NAME=004&PATH=00",
     EFI_INVALID_PARAMETER, 0},
    {"PathOddDigits", u"GUID=c05dd15eefed614191516014c4cc630c&NAME=0041&PATH=7ff",
     EFI_INVALID_PARAMETER, 0},
    {"NoPath", u"GUID=c05dd15eefed614191516014c4cc630c&NAME=0041&OFFSET=0&WIDTH=1&VALUE=0",
     EFI_INVALID_PARAMETER, 0},
    {"EmptyPath",
     u"GUID=c05dd15eefed614191516014c4cc630c&NAME=0041&PATH=&OFFSET=0&WIDTH=1&VALUE=01",
     EFI_SUCCESS, AT_END},
    {"UpperCaseHexAccepted",
     u"GUID=C05DD15EEFED614191516014C4CC630C&NAME=0041&PATH=7FFF0400&OFFSET=A&WIDTH=1&VALUE=FF",
     EFI_SUCCESS, AT_END},
};

class ConfigToBlockSyntax : public ConfigRoutingProtocol,
                            public ::testing::WithParamInterface<SYNTAX_CASE> {};

// Bad syntax gives EFI_INVALID_PARAMETER, while a well-formed range outside the block gives
// EFI_DEVICE_ERROR. HugeWidth needs care: 1 + 0xffffffffffffffff wraps to 0 in 64 bits, so a plain
// sum compared with the block size would let it through. OffsetTooLarge has 17 digits, does not
// fit 64 bits and counts as bad syntax. A fault in the header puts Progress at 0, a fault in an
// element at that element's ampersand.
TEST_P(ConfigToBlockSyntax, StatusAndProgress) {
  std::u16string Text = Full(GetParam().Text);
  // The out-of-range rows are written for 16 bytes: offset 0xf with width 2 would end at 17.
  std::vector<uint8_t> Block(16, 0);
  UINTN Size = Block.size();
  EFI_STRING Progress = nullptr;
  EXPECT_EQ(Routing->ConfigToBlock(Routing, Text.data(), Block.data(), &Size, &Progress),
            GetParam().Status);
  // Progress points into the caller's own string, so the difference is a valid index only while
  // Text stays alive and unchanged.
  EXPECT_EQ(Progress - Text.data(), static_cast<ptrdiff_t>(ExpectedProgress(GetParam())));
}

INSTANTIATE_TEST_SUITE_P(Responses, ConfigToBlockSyntax, ::testing::ValuesIn(RESPONSE_CASES),
                         [](const auto &Info) { return std::string(Info.param.Name); });

// Elements are applied as they are read, with no rollback. The first stores 0x5A, then the second
// fails for want of a VALUE, so an error status does not mean that the block is unchanged.
TEST_F(ConfigRoutingProtocol, ElementsBeforeAFailureStayWritten) {
  std::u16string Text = HEADER + u"&OFFSET=0&WIDTH=1&VALUE=5a&OFFSET=1&WIDTH=1";
  std::vector<uint8_t> Block(4, 0);
  UINTN Size = Block.size();
  EFI_STRING Progress = nullptr;
  EXPECT_EQ(Routing->ConfigToBlock(Routing, Text.data(), Block.data(), &Size, &Progress),
            EFI_INVALID_PARAMETER);
  EXPECT_EQ(Block, (std::vector<uint8_t>{0x5A, 0, 0, 0}));
  // Size still holds the length passed in; the failed call does not replace it with the last index
  // written.
  EXPECT_EQ(Size, 4u);
}

// Requests for BlockToConfig from a 16-byte block.
const SYNTAX_CASE REQUEST_CASES[] = {
    {"BareHeader", u"GUID=c05dd15eefed614191516014c4cc630c&NAME=0041&PATH=00", EFI_SUCCESS, AT_END},
    {"EmptyPath", u"GUID=c05dd15eefed614191516014c4cc630c&NAME=0041&PATH=&OFFSET=0&WIDTH=1",
     EFI_SUCCESS, AT_END},
    {"WholeBlock", u"&OFFSET=0&WIDTH=10", EFI_SUCCESS, AT_END},
    {"PastTheBlock", u"&OFFSET=0&WIDTH=11", EFI_DEVICE_ERROR, H},
    {"ValueInARequest", u"&OFFSET=0&WIDTH=1&VALUE=00", EFI_INVALID_PARAMETER, H + 17},
    {"NameValueRequest", u"&Setting", EFI_INVALID_PARAMETER, H},
    {"SecondElementBad", u"&OFFSET=0&WIDTH=1&OFFSET=&WIDTH=1", EFI_INVALID_PARAMETER, H + 17},
    {"NoHeader", u"OFFSET=0&WIDTH=1", EFI_INVALID_PARAMETER, 0},
};

class BlockToConfigSyntax : public ConfigRoutingProtocol,
                            public ::testing::WithParamInterface<SYNTAX_CASE> {};

// A request carries ranges without values. In ValueInARequest the element is accepted and Progress
// stops at &VALUE, H + 17. Width 0x10 fills the 16-byte block exactly and 0x11 is one byte too
// many. A header with no elements still succeeds and returns a string.
TEST_P(BlockToConfigSyntax, StatusAndProgress) {
  std::u16string Text = Full(GetParam().Text);
  std::vector<uint8_t> Block(16, 0);
  EFI_STRING Config = nullptr;
  EFI_STRING Progress = nullptr;
  EFI_STATUS Status =
      Routing->BlockToConfig(Routing, Text.data(), Block.data(), Block.size(), &Config, &Progress);
  EXPECT_EQ(Status, GetParam().Status);
  EXPECT_EQ(Progress - Text.data(), static_cast<ptrdiff_t>(ExpectedProgress(GetParam())));
  // Branches on the status returned, not the one expected, so a string is freed even if the status
  // check above has failed, and the pool check below stays meaningful.
  if (Status == EFI_SUCCESS) {
    P.BootServices()->FreePool(Config);
  } else {
    EXPECT_EQ(Config, nullptr);
  }
  EXPECT_EQ(P.PoolBlocksOutstanding(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Requests, BlockToConfigSyntax, ::testing::ValuesIn(REQUEST_CASES),
                         [](const auto &Info) { return std::string(Info.param.Name); });

// These helpers make and measure strings on the test side. The first three GUID fields are written
// low byte first and its last eight bytes in order, while each unit of the name is written high
// byte first.
TEST(ConfigStrings, HeaderAndRequestBuilders) {
  const EFI_GUID Guid = {
      0x5ED15DC0, 0xEDEF, 0x4161, {0x91, 0x51, 0x60, 0x14, 0xC4, 0xCC, 0x63, 0x0C}};
  EXPECT_EQ(sim::MakeConfigHdr(Guid, u"KRX_SETUP", {0x7F, 0xFF, 0x04, 0x00}),
            u"GUID=c05dd15eefed614191516014c4cc630c&NAME=004b00520058005f00530045005400550050"
            u"&PATH=7fff0400");
  // The header text is taken as given, here just H. Offsets and widths become lower-case hex
  // without leading zeros, in the order of the list.
  EXPECT_EQ(sim::MakeConfigRequest(u"H", {{0x4A, 1}, {0x61, 2}}),
            u"H&OFFSET=4a&WIDTH=1&OFFSET=61&WIDTH=2");
  // The length stops before the first element. A string without a valid header gives 0, and an
  // empty GUID value counts as invalid, although an empty PATH is accepted in the tables above.
  EXPECT_EQ(sim::ConfigHdrLength(HEADER + u"&OFFSET=0"), HEADER.size());
  EXPECT_EQ(sim::ConfigHdrLength(u"GUID=&NAME=0041&PATH=00"), 0u);
}

}  // namespace
