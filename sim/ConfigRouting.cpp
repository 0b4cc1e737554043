/*
 * Converts between a byte block and HII configuration strings, and serves both directions through
 * a UEFI protocol table. Text is read strictly left to right: ConfigHdrLength measures the header,
 * then ReadElement parses and bounds-checks one element at a time, and its End is where the next
 * one starts. ConvertBlockToConfig and ConvertConfigToBlock work on plain buffers and return their
 * status and progress as an index. The CONFIG_ROUTING methods wrap them with pointer checks,
 * injected failures, journal entries and the translation of that index into a pointer. The static
 * thunks recover the object from the protocol pointer and forward to these methods.
 */
#include "sim/ConfigRouting.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "sim/Text.h"

namespace sim {
namespace {

bool IsHexDigit(char16_t C) {
  return (C >= u'0' && C <= u'9') || (C >= u'a' && C <= u'f') || (C >= u'A' && C <= u'F');
}

// Expects a character that already passed IsHexDigit: whatever is neither a decimal digit nor a
// lower-case letter is taken as upper case.
unsigned HexDigitValue(char16_t C) {
  if (C >= u'0' && C <= u'9') {
    return static_cast<unsigned>(C - u'0');
  }
  if (C >= u'a' && C <= u'f') {
    return static_cast<unsigned>(C - u'a' + 10);
  }
  return static_cast<unsigned>(C - u'A' + 10);
}

// Nibble must be 0 to 15, so callers shift or mask first; 11 gives 'b'.
char16_t LowerHexDigit(unsigned Nibble) {
  return static_cast<char16_t>(Nibble < 10 ? u'0' + Nibble : u'a' + (Nibble - 10));
}

// The Pos check comes first because substr throws when Pos lies past the end. The second substr
// clamps, so a text shorter than Keyword simply compares unequal.
bool StartsWithAt(std::u16string_view Text, size_t Pos, std::u16string_view Keyword) {
  return Pos <= Text.size() && Text.substr(Pos).substr(0, Keyword.size()) == Keyword;
}

// The hex digits from Pos up to the next "&" or the end; nullopt when any other character
// comes first.
std::optional<std::u16string_view> ReadHexValue(std::u16string_view Text, size_t Pos) {
  // An empty run of digits yields an empty view, not nullopt, so each caller decides whether an
  // empty value is allowed. ConfigHdrLength relies on this for PATH.
  size_t End = Pos;
  while (End < Text.size() && Text[End] != u'&') {
    if (!IsHexDigit(Text[End])) {
      return std::nullopt;
    }
    End++;
  }
  return Text.substr(Pos, End - Pos);
}

// A hex number of any digit count whose value fits in 64 bits.
std::optional<uint64_t> HexNumber(std::u16string_view Digits) {
  if (Digits.empty()) {
    return std::nullopt;
  }
  uint64_t Value = 0;
  for (char16_t C : Digits) {
    // Tests the top four bits before they are shifted out. Sixteen significant digits fit and a
    // seventeenth fails, while leading zeros cost nothing: they leave Value at 0.
    if (Value >> 60 != 0) {
      return std::nullopt;
    }
    Value = (Value << 4) | HexDigitValue(C);
  }
  return Value;
}

// One element of the block part: its "&", the end of its <BlockName>, its range and, for a
// <BlockConfig>, its VALUE digits.
struct ELEMENT {
  // Start, NameEnd and End index the whole text, not the element. Value is a view into that same
  // text, so it must not outlive it.
  size_t Start = 0;
  size_t NameEnd = 0;
  size_t End = 0;
  BLOCK_RANGE Range;
  std::u16string_view Value;
};

// Parses the element at Pos ("&OFFSET=..&WIDTH=..", then "&VALUE=.." when WithValue).
std::optional<ELEMENT> ParseElement(std::u16string_view Text, size_t Pos, bool WithValue) {
  ELEMENT E;
  E.Start = Pos;
  static constexpr std::u16string_view OFFSET_KEY = u"&OFFSET=";
  static constexpr std::u16string_view WIDTH_KEY = u"&WIDTH=";
  static constexpr std::u16string_view VALUE_KEY = u"&VALUE=";
  // The keywords are accepted only in this order and spelling; Pos moves past each piece as it is
  // matched.
  if (!StartsWithAt(Text, Pos, OFFSET_KEY)) {
    return std::nullopt;
  }
  Pos += OFFSET_KEY.size();
  auto OffsetDigits = ReadHexValue(Text, Pos);
  auto Offset = OffsetDigits ? HexNumber(*OffsetDigits) : std::nullopt;
  if (!Offset) {
    return std::nullopt;
  }
  Pos += OffsetDigits->size();
  if (!StartsWithAt(Text, Pos, WIDTH_KEY)) {
    return std::nullopt;
  }
  Pos += WIDTH_KEY.size();
  auto WidthDigits = ReadHexValue(Text, Pos);
  auto Width = WidthDigits ? HexNumber(*WidthDigits) : std::nullopt;
  // Width 0 is refused here, which lets ConvertConfigToBlock compute Offset + Width - 1 without
  // wrapping.
  if (!Width || *Width == 0) {
    return std::nullopt;
  }
  Pos += WidthDigits->size();
  E.NameEnd = Pos;
  E.Range = {static_cast<size_t>(*Offset), static_cast<size_t>(*Width)};
  if (WithValue) {
    if (!StartsWithAt(Text, Pos, VALUE_KEY)) {
      return std::nullopt;
    }
    Pos += VALUE_KEY.size();
    auto ValueDigits = ReadHexValue(Text, Pos);
    // Allows at most two digits per byte of Width, and at least one digit. For Width 2, four
    // digits pass, five fail (5 / 2 equals 2 with one left over) and six fail (3 > 2). The digit
    // count is halved rather than Width doubled because Width has not been checked against the
    // block yet and doubling a huge one could overflow.
    if (!ValueDigits || ValueDigits->empty() || ValueDigits->size() / 2 > E.Range.Width ||
        (ValueDigits->size() / 2 == E.Range.Width && ValueDigits->size() % 2 != 0)) {
      return std::nullopt;
    }
    E.Value = *ValueDigits;
    Pos += ValueDigits->size();
  }
  E.End = Pos;
  return E;
}

// Avoids Offset + Width, which could wrap for huge values from the text. The Width test must come
// first so that the subtraction cannot go below zero. With BlockSize 16 and Width 4, offset 12
// fits and 13 does not.
bool RangeFits(const BLOCK_RANGE &Range, size_t BlockSize) {
  return Range.Width <= BlockSize && Range.Offset <= BlockSize - Range.Width;
}

// The element at Pos, checked against the block: Status is EFI_SUCCESS with the element,
// EFI_INVALID_PARAMETER when it does not parse, EFI_DEVICE_ERROR when its range runs past
// BlockSize.
std::optional<ELEMENT> ReadElement(std::u16string_view Text, size_t Pos, bool WithValue,
                                   size_t BlockSize, OUT EFI_STATUS &Status) {
  // Parsing comes before the range check, so an element that is both malformed and out of range
  // reports EFI_INVALID_PARAMETER.
  auto E = ParseElement(Text, Pos, WithValue);
  if (!E) {
    Status = EFI_INVALID_PARAMETER;
    return std::nullopt;
  }
  if (!RangeFits(E->Range, BlockSize)) {
    Status = EFI_DEVICE_ERROR;
    return std::nullopt;
  }
  Status = EFI_SUCCESS;
  return E;
}

void AppendHexNumber(std::u16string &Out, uint64_t Value) {
  // Room for the 16 digits of a 64-bit value and the terminator. No leading zeros are produced,
  // and 0 becomes "0".
  char Digits[17];
  std::snprintf(Digits, sizeof(Digits), "%llx", static_cast<unsigned long long>(Value));
  for (const char *C = Digits; *C != 0; C++) {
    Out.push_back(static_cast<char16_t>(*C));
  }
}

// The NAME value of a header as text, for the journal; empty when it does not decode.
std::string HeaderName(std::u16string_view Text) {
  // Searches for the keyword without validating the rest of the header, so a call with a malformed
  // header can still be journalled under its name.
  size_t Pos = Text.find(u"&NAME=");
  if (Pos == std::u16string_view::npos) {
    return {};
  }
  auto Digits = ReadHexValue(Text, Pos + 6);
  if (!Digits || Digits->size() % 4 != 0) {
    return {};
  }
  std::u16string Name;
  for (size_t I = 0; I < Digits->size(); I += 4) {
    // The dereference cannot hit nullopt: each group is exactly four characters that ReadHexValue
    // accepted as hex digits. "00530065" gives "Se".
    Name.push_back(static_cast<char16_t>(*HexNumber(Digits->substr(I, 4))));
  }
  return ToUtf8(Name);
}

}  // namespace

std::u16string MakeConfigHdr(const EFI_GUID &Guid, std::u16string_view Name,
                             const std::vector<uint8_t> &DevicePath) {
  std::u16string Out = u"GUID=";
  // Reads the GUID as raw bytes, so on a little-endian machine a first field of 0x12345678 appears
  // as "78563412".
  const auto *GuidBytes = reinterpret_cast<const uint8_t *>(&Guid);
  for (size_t I = 0; I < sizeof(EFI_GUID); I++) {
    Out.push_back(LowerHexDigit(GuidBytes[I] >> 4));
    Out.push_back(LowerHexDigit(GuidBytes[I] & 0xF));
  }
  Out += u"&NAME=";
  for (char16_t Unit : Name) {
    // Shifts of 12, 8, 4 and 0 emit the highest digit first and keep leading zeros: 'S' (0x53)
    // becomes "0053".
    for (int Shift = 12; Shift >= 0; Shift -= 4) {
      Out.push_back(LowerHexDigit((Unit >> Shift) & 0xF));
    }
  }
  Out += u"&PATH=";
  for (uint8_t Byte : DevicePath) {
    Out.push_back(LowerHexDigit(Byte >> 4));
    Out.push_back(LowerHexDigit(Byte & 0xF));
  }
  return Out;
}

// Numbers are written in hex, so offset 16 with width 2 gives "&OFFSET=10&WIDTH=2". Ranges keep
// their order and are not checked; a width of 0 would be rejected later by ConvertBlockToConfig.
std::u16string MakeConfigRequest(std::u16string_view Header,
                                 const std::vector<BLOCK_RANGE> &Ranges) {
  std::u16string Out(Header);
  for (const BLOCK_RANGE &Range : Ranges) {
    Out += u"&OFFSET=";
    AppendHexNumber(Out, Range.Offset);
    Out += u"&WIDTH=";
    AppendHexNumber(Out, Range.Width);
  }
  return Out;
}

// Walks the three pieces in their fixed order. 0 is free to mean failure because the shortest
// valid header, with one name unit and an empty PATH, is already 53 characters long.
size_t ConfigHdrLength(std::u16string_view Text) {
  struct PIECE {
    std::u16string_view Keyword;
    size_t Multiple;  // digit count must be a multiple of this
    size_t Exact;     // or exactly this many digits (0: no exact count)
    bool MayBeEmpty;  // a header for no particular device has an empty PATH
  };
  static constexpr PIECE PIECES[] = {
      {u"GUID=", 2, 32, false},
      {u"&NAME=", 4, 0, false},
      {u"&PATH=", 2, 0, true},
  };
  size_t Pos = 0;
  for (const PIECE &Part : PIECES) {
    if (!StartsWithAt(Text, Pos, Part.Keyword)) {
      return 0;
    }
    Pos += Part.Keyword.size();
    auto Digits = ReadHexValue(Text, Pos);
    // The empty test is separate because a count of 0 passes the multiple test. ReadHexValue stops
    // only at "&" or the end, so Pos then stands where the next keyword must begin.
    if (!Digits || (Digits->empty() && !Part.MayBeEmpty) || Digits->size() % Part.Multiple != 0 ||
        (Part.Exact != 0 && Digits->size() != Part.Exact)) {
      return 0;
    }
    Pos += Digits->size();
  }
  return Pos;
}

BLOCK_TO_CONFIG_RESULT ConvertBlockToConfig(std::u16string_view Request, const uint8_t *Block,
                                            size_t BlockSize) {
  BLOCK_TO_CONFIG_RESULT Result;
  size_t Pos = ConfigHdrLength(Request);
  if (Pos == 0) {
    Result.Status = EFI_INVALID_PARAMETER;
    return Result;
  }
  // The response grows in a local string and is moved into Result only at the end, so a failed
  // conversion returns an empty Config. A request with only a header skips the loop and succeeds
  // with that header as its response.
  std::u16string Config(Request.substr(0, Pos));
  while (Pos < Request.size()) {
    auto E = ReadElement(Request, Pos, false, BlockSize, Result.Status);
    if (EFI_ERROR(Result.Status)) {
      Result.Progress = Pos;
      return Result;
    }
    // Copies the element's name as the caller wrote it, including upper-case digits and leading
    // zeros; only the VALUE digits are generated.
    Config += Request.substr(E->Start, E->NameEnd - E->Start);
    Config += u"&VALUE=";
    // Runs from the last byte down to the first, using I - 1 so that the unsigned counter can stop
    // at 0. Bytes 34 12 in the block come out as "1234".
    for (size_t I = E->Range.Width; I > 0; I--) {
      uint8_t Byte = Block[E->Range.Offset + I - 1];
      Config.push_back(LowerHexDigit(Byte >> 4));
      Config.push_back(LowerHexDigit(Byte & 0xF));
    }
    Pos = E->End;
  }
  Result.Progress = Request.size();
  Result.Config = std::move(Config);
  return Result;
}

CONFIG_TO_BLOCK_RESULT ConvertConfigToBlock(std::u16string_view Response, uint8_t *Block,
                                            size_t BlockSize) {
  CONFIG_TO_BLOCK_RESULT Result;
  // The incoming size is the default answer, kept when the response has a header but no elements.
  Result.BlockSize = BlockSize;
  size_t Pos = ConfigHdrLength(Response);
  if (Pos == 0) {
    Result.Status = EFI_INVALID_PARAMETER;
    return Result;
  }
  bool Wrote = false;
  size_t LargestIndex = 0;
  while (Pos < Response.size()) {
    auto E = ReadElement(Response, Pos, true, BlockSize, Result.Status);
    if (EFI_ERROR(Result.Status)) {
      Result.Progress = Pos;
      return Result;
    }
    // Missing high digits are zeros; the last two digits are the first byte of the range.
    std::u16string Digits(E->Range.Width * 2 - E->Value.size(), u'0');
    // The padding length above cannot wrap because ParseElement limits the VALUE to 2 * Width
    // digits. For Width 2, "123" becomes "0123".
    Digits += E->Value;
    for (size_t I = 0; I < E->Range.Width; I++) {
      // Takes digit pairs from the end of the string: with "0123", I = 0 reads "23" into the first
      // byte and I = 1 reads "01" into the second.
      size_t At = Digits.size() - 2 * (I + 1);
      Block[E->Range.Offset + I] =
          static_cast<uint8_t>((HexDigitValue(Digits[At]) << 4) | HexDigitValue(Digits[At + 1]));
    }
    size_t Last = E->Range.Offset + E->Range.Width - 1;
    // Elements may come in any order and may overlap; a later one overwrites shared bytes, but a
    // lower range must not reduce the index.
    LargestIndex = Wrote ? std::max(LargestIndex, Last) : Last;
    Wrote = true;
    Pos = E->End;
  }
  Result.Progress = Response.size();
  // Wrote separates a write to byte 0 alone, which reports index 0, from no write at all. The
  // result is an index, not a count: one range at offset 4 with width 2 reports 5.
  if (Wrote) {
    Result.BlockSize = LargestIndex;
  }
  return Result;
}

// Fills Owner and the function table before installing, so the protocol is complete when the
// platform receives it. The table is filled even if the board lacks the protocol. Protocol()
// points into this object, which must therefore stay in place while the pointer is in use.
CONFIG_ROUTING::CONFIG_ROUTING(PLATFORM &Owner) : P(Owner) {
  Instance.Owner = this;
  Instance.Protocol.ExtractConfig = ExtractConfigThunk;
  Instance.Protocol.ExportConfig = ExportConfigThunk;
  Instance.Protocol.RouteConfig = RouteConfigThunk;
  Instance.Protocol.BlockToConfig = BlockToConfigThunk;
  Instance.Protocol.ConfigToBlock = ConfigToBlockThunk;
  Instance.Protocol.GetAltConfig = GetAltConfigThunk;
  if (P.GetBoard().Has("HiiConfigRouting")) {
    P.InstallProtocol(EFI_HII_CONFIG_ROUTING_PROTOCOL_GUID, Protocol());
    IsInstalled = true;
  }
}

// The cast works because Protocol is the first member of PROTOCOL_INSTANCE, so both share one
// address. Putting another member before it would break all the thunks, as would a This pointer
// that is not an Instance's own table.
CONFIG_ROUTING *CONFIG_ROUTING::From(const EFI_HII_CONFIG_ROUTING_PROTOCOL *This) {
  return reinterpret_cast<const PROTOCOL_INSTANCE *>(This)->Owner;
}

EFI_STATUS CONFIG_ROUTING::BlockToConfig(const CHAR16 *Request, const UINT8 *Block, UINTN BlockSize,
                                         EFI_STRING *Config, EFI_STRING *Progress) {
  // A string_view must not be built from a null pointer, so null becomes an empty text until the
  // argument check below; the call is opened first so that invalid calls are recorded too.
  std::u16string_view Text = Request != nullptr ? std::u16string_view(Request) : u"";
  CALL_TICKET T =
      P.BeginCall("BlockToConfig", HeaderName(Text), "block size " + std::to_string(BlockSize));
  // These pointers are checked before the injected status, so a null one yields
  // EFI_INVALID_PARAMETER even when a failure is injected. Block is checked after it, so there the
  // injected status wins.
  if (Request == nullptr || Config == nullptr || Progress == nullptr) {
    if (Progress != nullptr) {
      *Progress = nullptr;
    }
    return P.EndCall(T, EFI_INVALID_PARAMETER);
  }
  // The cast only matches the non-const type of the out parameter; the request itself is not
  // modified. Failures before the conversion leave Progress at the start of the request.
  auto *Base = const_cast<CHAR16 *>(Request);
  *Progress = Base;
  if (T.Injected) {
    return P.EndCall(T, T.InjectedStatus);
  }
  if (Block == nullptr) {
    return P.EndCall(T, EFI_INVALID_PARAMETER);
  }
  BLOCK_TO_CONFIG_RESULT R = ConvertBlockToConfig(Text, Block, BlockSize);
  *Progress = Base + R.Progress;
  if (EFI_ERROR(R.Status)) {
    return P.EndCall(T, R.Status, "progress " + std::to_string(R.Progress));
  }
  // Counts one extra unit for the terminator, which R.Config.size() leaves out and which is
  // written separately after the copy.
  size_t Bytes = (R.Config.size() + 1) * sizeof(CHAR16);
  auto *Out = static_cast<CHAR16 *>(P.PoolAllocate(Bytes));
  // The conversion has already moved Progress to the end of the request, so it is set back to the
  // start here. Config is assigned only on success.
  if (Out == nullptr) {
    *Progress = Base;
    return P.EndCall(T, EFI_OUT_OF_RESOURCES);
  }
  std::copy(R.Config.begin(), R.Config.end(), Out);
  Out[R.Config.size()] = 0;
  *Config = Out;
  return P.EndCall(T, EFI_SUCCESS, std::to_string(R.Config.size()) + " units");
}

EFI_STATUS CONFIG_ROUTING::ConfigToBlock(const CHAR16 *Response, UINT8 *Block, UINTN *BlockSize,
                                         EFI_STRING *Progress) {
  std::u16string_view Text = Response != nullptr ? std::u16string_view(Response) : u"";
  // The size is read for the journal before the argument checks, hence its own null test.
  CALL_TICKET T =
      P.BeginCall("ConfigToBlock", HeaderName(Text),
                  BlockSize != nullptr ? "block size " + std::to_string(*BlockSize) : "");
  if (Response == nullptr || Progress == nullptr) {
    if (Progress != nullptr) {
      *Progress = nullptr;
    }
    return P.EndCall(T, EFI_INVALID_PARAMETER);
  }
  auto *Base = const_cast<CHAR16 *>(Response);
  *Progress = Base;
  if (T.Injected) {
    return P.EndCall(T, T.InjectedStatus);
  }
  // Runs after the injected status, so an injected failure returns without touching Block or
  // BlockSize.
  if (Block == nullptr || BlockSize == nullptr) {
    return P.EndCall(T, EFI_INVALID_PARAMETER);
  }
  CONFIG_TO_BLOCK_RESULT R = ConvertConfigToBlock(Text, Block, *BlockSize);
  *Progress = Base + R.Progress;
  // Returns before BlockSize is updated, so the caller's size survives a failure although earlier
  // elements may already be in Block.
  if (EFI_ERROR(R.Status)) {
    return P.EndCall(T, R.Status, "progress " + std::to_string(R.Progress));
  }
  *BlockSize = R.BlockSize;
  // BlockSize went in as a size and now holds the last written index, so a caller reusing the
  // variable for another call must set it again.
  return P.EndCall(T, EFI_SUCCESS);
}

// Opens and closes a call so that the request is still recorded. The thunks using it ignore their
// other arguments and leave the out parameters, Progress included, unwritten.
EFI_STATUS CONFIG_ROUTING::Unsupported(const char *Service) {
  CALL_TICKET T = P.BeginCall(Service, "");
  return P.EndCall(T, EFI_UNSUPPORTED);
}

// Static because the protocol table holds plain function pointers; the object comes back through
// From(This), so This must not be null.
EFI_STATUS EFIAPI CONFIG_ROUTING::BlockToConfigThunk(IN CONST EFI_HII_CONFIG_ROUTING_PROTOCOL *This,
                                                     IN CONST EFI_STRING ConfigRequest,
                                                     IN CONST UINT8 *Block,
                                                     IN CONST UINTN BlockSize,
                                                     OUT EFI_STRING *Config,
                                                     OUT EFI_STRING *Progress) {
  return From(This)->BlockToConfig(ConfigRequest, Block, BlockSize, Config, Progress);
}

EFI_STATUS EFIAPI CONFIG_ROUTING::ConfigToBlockThunk(IN CONST EFI_HII_CONFIG_ROUTING_PROTOCOL *This,
                                                     IN CONST EFI_STRING ConfigResp,
                                                     IN OUT UINT8 *Block, IN OUT UINTN *BlockSize,
                                                     OUT EFI_STRING *Progress) {
  return From(This)->ConfigToBlock(ConfigResp, Block, BlockSize, Progress);
}

// The name passed on carries a "Routing" prefix, as it does for ExportConfig and RouteConfig but
// not for GetAltConfig; it is the service name BeginCall receives.
EFI_STATUS EFIAPI CONFIG_ROUTING::ExtractConfigThunk(IN CONST EFI_HII_CONFIG_ROUTING_PROTOCOL *This,
                                                     IN CONST EFI_STRING, OUT EFI_STRING *,
                                                     OUT EFI_STRING *) {
  return From(This)->Unsupported("RoutingExtractConfig");
}

EFI_STATUS EFIAPI CONFIG_ROUTING::ExportConfigThunk(IN CONST EFI_HII_CONFIG_ROUTING_PROTOCOL *This,
                                                    OUT EFI_STRING *) {
  return From(This)->Unsupported("RoutingExportConfig");
}

EFI_STATUS EFIAPI CONFIG_ROUTING::RouteConfigThunk(IN CONST EFI_HII_CONFIG_ROUTING_PROTOCOL *This,
                                                   IN CONST EFI_STRING, OUT EFI_STRING *) {
  return From(This)->Unsupported("RoutingRouteConfig");
}

EFI_STATUS EFIAPI CONFIG_ROUTING::GetAltConfigThunk(IN CONST EFI_HII_CONFIG_ROUTING_PROTOCOL *This,
                                                    IN CONST EFI_STRING, IN CONST EFI_GUID *,
                                                    IN CONST EFI_STRING,
                                                    IN CONST EFI_DEVICE_PATH_PROTOCOL *,
                                                    IN CONST UINT16 *, OUT EFI_STRING *) {
  return From(This)->Unsupported("GetAltConfig");
}

}  // namespace sim
