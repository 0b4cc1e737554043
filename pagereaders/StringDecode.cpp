// String package decoding: the standard UEFI string package header and its
// string information blocks, read with bounds checks.
#include "pagereaders/StringDecode.h"

#include <optional>

#include "pagereaders/ByteReader.h"

namespace hostifr {
namespace {

// Pairs a block type byte with the name shown in diagnostics.
struct BLOCK_INFO {
  UINT8 BlockType;
  const char *Name;
};

// This table supplies names only. A type added here also needs its own case in
// STRING_BLOCK_DECODER::Block, or it is still reported as unknown, just under its new name.
constexpr BLOCK_INFO BLOCK_INFO_TABLE[] = {
    {EFI_HII_SIBT_END, "END"},
    {EFI_HII_SIBT_STRING_SCSU, "STRING_SCSU"},
    {EFI_HII_SIBT_STRING_SCSU_FONT, "STRING_SCSU_FONT"},
    {EFI_HII_SIBT_STRINGS_SCSU, "STRINGS_SCSU"},
    {EFI_HII_SIBT_STRINGS_SCSU_FONT, "STRINGS_SCSU_FONT"},
    {EFI_HII_SIBT_STRING_UCS2, "STRING_UCS2"},
    {EFI_HII_SIBT_STRING_UCS2_FONT, "STRING_UCS2_FONT"},
    {EFI_HII_SIBT_STRINGS_UCS2, "STRINGS_UCS2"},
    {EFI_HII_SIBT_STRINGS_UCS2_FONT, "STRINGS_UCS2_FONT"},
    {EFI_HII_SIBT_DUPLICATE, "DUPLICATE"},
    {EFI_HII_SIBT_SKIP2, "SKIP2"},
    {EFI_HII_SIBT_SKIP1, "SKIP1"},
    {EFI_HII_SIBT_EXT1, "EXT1"},
    {EFI_HII_SIBT_EXT2, "EXT2"},
    {EFI_HII_SIBT_EXT4, "EXT4"},
};

// Ids are 16 bits wide, but the decoder counts in size_t, so stepping past this value can be
// noticed instead of wrapping to 0.
constexpr size_t MAX_STRING_ID = 0xFFFF;

// Reads zero-terminated strings from a block, one encoding at a time.
class STRING_CURSOR {
 public:
  // The cursor keeps a reference, so the reader must outlive it. End is the end of the package,
  // which may come before the end of the buffer.
  STRING_CURSOR(const BYTE_READER &Reader, size_t Start, size_t End)
      : R(Reader), At(Start), Limit(End) {}
  size_t Position() const { return At; }

  // One UCS-2 string; nullopt when the terminator is missing before the limit.
  std::optional<std::u16string> Ucs2() {
    std::u16string Text;
    // A code unit needs two whole bytes: with At = 9 and Limit = 10 the loop ends, and the odd
    // byte counts as a missing terminator.
    while (At + 2 <= Limit) {
      CHAR16 C = static_cast<CHAR16>(R.U16(At));
      // Advancing before the terminator test leaves Position() just past the terminator, where the
      // next string or block begins.
      At += 2;
      if (C == 0) {
        return Text;
      }
      Text.push_back(C);
    }
    return std::nullopt;
  }

  // One SCSU string in its single-byte default state: ASCII and the Latin-1 window; a
  // control tag ends the text (Unsupported is set) and the rest up to the terminator is
  // skipped. nullopt when the terminator is missing.
  std::optional<std::u16string> Scsu(bool &Unsupported) {
    std::u16string Text;
    bool Stopped = false;
    while (At < Limit) {
      UINT8 B = R.U8(At++);
      if (B == 0) {
        return Text;
      }
      // In this state a byte from 0x80 up equals its Latin-1 code point, so 0xE9 becomes U+00E9
      // with no table.
      bool Plain = B >= 0x20 || B == 0x09 || B == 0x0A || B == 0x0D;
      if (!Plain) {
        Unsupported = true;
        Stopped = true;
      }
      // Once a tag is seen, later bytes may be its arguments or belong to another window, so none
      // of them is appended as text.
      if (!Stopped) {
        Text.push_back(static_cast<CHAR16>(B));
      }
    }
    return std::nullopt;
  }

 private:
  const BYTE_READER &R;
  size_t At;
  size_t Limit;
};

// Walks the blocks in stored order and numbers the strings as it goes. Strings carry no ids of
// their own, so a miscounted block would shift every later id; that is why the walk stops at the
// first block whose end it cannot establish.
class STRING_BLOCK_DECODER {
 public:
  STRING_BLOCK_DECODER(const BYTE_READER &Reader, size_t End, STRING_DECODE &Out)
      : R(Reader), Limit(End), Result(Out) {}

  // Start may equal Limit: the loop then does not run and the missing END is reported. The loop
  // ends because each successful Block returns an offset beyond the one it was given.
  void Run(size_t Start) {
    size_t At = Start;
    while (At < Limit) {
      std::optional<size_t> Next = Block(At);
      // Block has already recorded the reason, so nothing is added here.
      if (!Next) {
        return;
      }
      if (Result.EndFound) {
        if (*Next < Limit) {
          Fail(*Next, std::to_string(Limit - *Next) + " bytes follow the END block");
        }
        return;
      }
      At = *Next;
    }
    Fail(Limit, "no END block before the end of the package");
  }

 private:
  void Fail(size_t Offset, std::string Message) {
    Result.Errors.push_back({Offset, std::move(Message)});
  }

  // Gives the text the next free id. 0xFFFF is still stored and moves NextId to 0x10000; the
  // following call then fails before the cast could cut the id down to 0.
  bool Define(size_t Offset, std::u16string Text) {
    if (NextId > MAX_STRING_ID) {
      Fail(Offset, "string id beyond 0xFFFF");
      return false;
    }
    Result.Strings[static_cast<EFI_STRING_ID>(NextId)] = std::move(Text);
    NextId++;
    return true;
  }

  // Reads Count strings of one encoding from At; returns where the block ends.
  std::optional<size_t> Strings(size_t Offset, size_t At, size_t Count, bool Scsu) {
    // A Count of 0 defines nothing and returns At unchanged. If a later string fails, those
    // already defined stay in the result.
    STRING_CURSOR Cursor(R, At, Limit);
    for (size_t I = 0; I < Count; I++) {
      bool Unsupported = false;
      std::optional<std::u16string> Text = Scsu ? Cursor.Scsu(Unsupported) : Cursor.Ucs2();
      if (!Text) {
        Fail(Offset, "string " + std::to_string(NextId) + " has no terminator inside the package");
        return std::nullopt;
      }
      // Not fatal: the terminator was found, so the end is known. The shortened text still takes
      // its id, which keeps the following ids right.
      if (Unsupported) {
        Fail(Offset,
             "string " + std::to_string(NextId) + " uses SCSU tags this decoder does not read");
      }
      if (!Define(Offset, std::move(*Text))) {
        return std::nullopt;
      }
    }
    return Cursor.Position();
  }

  bool Need(size_t At, size_t Count, const char *What) {
    // The reader spans the whole buffer, while Limit is the end of the package; a block has to fit
    // both.
    if (R.Has(At, Count) && At + Count <= Limit) {
      return true;
    }
    Fail(At, std::string(What) + " block runs past the end of the package");
    return false;
  }

  // Decodes the block at At; returns the offset of the next block, nullopt to stop.
  std::optional<size_t> Block(size_t At) {
    // Run calls this only with At < Limit, so the type byte needs no check of its own.
    UINT8 Type = R.U8(At);
    // NextId can be 0x10000 once id 0xFFFF is used; the mask then records FirstId as 0, for
    // example for the closing END.
    STRING_BLOCK Info{At, Type, static_cast<EFI_STRING_ID>(NextId & 0xFFFF), 0};
    std::optional<size_t> Next;
    size_t Before = NextId;
    switch (Type) {
      case EFI_HII_SIBT_END:
        Result.EndFound = true;
        Next = At + 1;
        break;
      case EFI_HII_SIBT_STRING_UCS2:
        // The text starts right after the type byte, and the cursor does its own bounds checks, so
        // Need is not called.
        Next = Strings(At, At + 1, 1, false);
        break;
      case EFI_HII_SIBT_STRING_UCS2_FONT:
        if (Need(At, 2, "STRING_UCS2_FONT")) {
          // The byte between the type and the text is stepped over, so the font choice is not
          // kept.
          Next = Strings(At, At + 2, 1, false);
        }
        break;
      case EFI_HII_SIBT_STRINGS_UCS2:
        if (Need(At, 3, "STRINGS_UCS2")) {
          Next = Strings(At, At + 3, R.U16(At + 1), false);
        }
        break;
      case EFI_HII_SIBT_STRINGS_UCS2_FONT:
        if (Need(At, 4, "STRINGS_UCS2_FONT")) {
          // The font byte comes first here, which moves the count to offset 2 and the texts to
          // offset 4.
          Next = Strings(At, At + 4, R.U16(At + 2), false);
        }
        break;
      case EFI_HII_SIBT_STRING_SCSU:
        Next = Strings(At, At + 1, 1, true);
        break;
      case EFI_HII_SIBT_STRING_SCSU_FONT:
        if (Need(At, 2, "STRING_SCSU_FONT")) {
          Next = Strings(At, At + 2, 1, true);
        }
        break;
      case EFI_HII_SIBT_STRINGS_SCSU:
        if (Need(At, 3, "STRINGS_SCSU")) {
          Next = Strings(At, At + 3, R.U16(At + 1), true);
        }
        break;
      case EFI_HII_SIBT_STRINGS_SCSU_FONT:
        if (Need(At, 4, "STRINGS_SCSU_FONT")) {
          Next = Strings(At, At + 4, R.U16(At + 2), true);
        }
        break;
      case EFI_HII_SIBT_DUPLICATE:
        if (Need(At, 3, "DUPLICATE")) {
          EFI_STRING_ID Source = R.U16(At + 1);
          auto Found = Result.Strings.find(Source);
          // A duplicate can only refer back to a string already decoded. Otherwise Next stays
          // empty and the decode ends.
          if (Found == Result.Strings.end()) {
            Fail(At, "DUPLICATE of string " + std::to_string(Source) + ", which is not defined");
          } else if (Define(At, Found->second)) {
            Next = At + 3;
          }
        }
        break;
      case EFI_HII_SIBT_SKIP1:
        if (Need(At, 2, "SKIP1")) {
          // Skipped ids get no entry: with NextId = 5 and a skip of 3, the next string is 8 and
          // ids 5 to 7 stay undefined. Passing 0xFFFF is reported only when a further string is
          // defined.
          NextId += R.U8(At + 1);
          Next = At + 2;
        }
        break;
      case EFI_HII_SIBT_SKIP2:
        if (Need(At, 3, "SKIP2")) {
          NextId += R.U16(At + 1);
          Next = At + 3;
        }
        break;
      case EFI_HII_SIBT_EXT1:
      case EFI_HII_SIBT_EXT2:
      case EFI_HII_SIBT_EXT4:
        Next = Extended(At, Type);
        break;
      default:
        // Without a known layout the block's length is unknown too, so the next block cannot be
        // found.
        Fail(At, "unknown string block type " + StringBlockName(Type));
        break;
    }
    // A failed block gets no entry in Blocks, even when some of its strings were stored.
    if (!Next) {
      return std::nullopt;
    }
    // Taking the difference covers defined and skipped ids alike, and gives 0 for END and the EXT
    // blocks.
    Info.Count = NextId - Before;
    Result.Blocks.push_back(Info);
    return Next;
  }

  // EXT1, EXT2, EXT4 carry their own total length after the second type byte.
  std::optional<size_t> Extended(size_t At, UINT8 Type) {
    size_t LengthSize = Type == EFI_HII_SIBT_EXT1 ? 1 : Type == EFI_HII_SIBT_EXT2 ? 2 : 4;
    // The header is 3, 4 or 6 bytes for EXT1, EXT2 and EXT4. It must fit before the length can be
    // read; the whole block is checked afterwards.
    size_t Header = 2 + LengthSize;
    if (!Need(At, Header, StringBlockName(Type).c_str())) {
      return std::nullopt;
    }
    size_t Length = R.Uint(At + 2, LengthSize);
    // A length of 0 would otherwise return At itself, and Run would decode the same block forever.
    if (Length < Header) {
      Fail(At, StringBlockName(Type) + " block length " + std::to_string(Length) +
                   " is below its header");
      return std::nullopt;
    }
    if (!Need(At, Length, StringBlockName(Type).c_str())) {
      return std::nullopt;
    }
    return At + Length;
  }

  const BYTE_READER &R;
  size_t Limit;
  STRING_DECODE &Result;
  // Numbering starts at 1, so id 0 is never defined.
  size_t NextId = 1;
};

}  // namespace

// An empty result can also mean a string that is defined but empty; Has tells the two apart.
std::string STRING_DECODE::Text(EFI_STRING_ID Id) const {
  auto Found = Strings.find(Id);
  return Found == Strings.end() ? std::string() : Utf16ToUtf8(Found->second);
}

std::string StringBlockName(UINT8 BlockType) {
  for (const BLOCK_INFO &Info : BLOCK_INFO_TABLE) {
    if (Info.BlockType == BlockType) {
      return Info.Name;
    }
  }
  static const char DIGITS[] = "0123456789ABCDEF";
  return std::string("BLOCK_0x") + DIGITS[BlockType >> 4] + DIGITS[BlockType & 0xF];
}

std::string Utf16ToUtf8(std::u16string_view Text) {
  std::string Out;
  for (size_t I = 0; I < Text.size(); I++) {
    UINT32 C = Text[I];
    // Joins a surrogate pair: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The size
    // test keeps a high half at the end of the text from reading past it.
    if (C >= 0xD800 && C <= 0xDBFF && I + 1 < Text.size() && Text[I + 1] >= 0xDC00 &&
        Text[I + 1] <= 0xDFFF) {
      C = 0x10000 + ((C - 0xD800) << 10) + (static_cast<UINT32>(Text[I + 1]) - 0xDC00);
      // Steps over the low half, which would otherwise come up next as unpaired.
      I++;
    } else if (C >= 0xD800 && C <= 0xDFFF) {
      C = 0xFFFD;
    }
    // The code point's size picks one to four bytes; 0xE9 takes two, 0xC3 0xA9.
    if (C < 0x80) {
      Out.push_back(static_cast<char>(C));
    } else if (C < 0x800) {
      Out.push_back(static_cast<char>(0xC0 | (C >> 6)));
      Out.push_back(static_cast<char>(0x80 | (C & 0x3F)));
    } else if (C < 0x10000) {
      Out.push_back(static_cast<char>(0xE0 | (C >> 12)));
      Out.push_back(static_cast<char>(0x80 | ((C >> 6) & 0x3F)));
      Out.push_back(static_cast<char>(0x80 | (C & 0x3F)));
    } else {
      Out.push_back(static_cast<char>(0xF0 | (C >> 18)));
      Out.push_back(static_cast<char>(0x80 | ((C >> 12) & 0x3F)));
      Out.push_back(static_cast<char>(0x80 | ((C >> 6) & 0x3F)));
      Out.push_back(static_cast<char>(0x80 | (C & 0x3F)));
    }
  }
  return Out;
}

// Each check guards the reads after it, so their order matters. Problems that leave the blocks
// locatable are only recorded; the others return with the fields read so far.
STRING_DECODE DecodeStringPackage(std::span<const UINT8> Package) {
  STRING_DECODE Result;
  if (!ReadPackageHeader(Package, EFI_HII_PACKAGE_STRINGS, "string", Result.PackageLength,
                         Result.PackageType, Result.Errors)) {
    return Result;
  }
  BYTE_READER R(Package);
  size_t Length = Result.PackageLength;
  if (Length > Package.size()) {
    Result.Errors.push_back({0, "package length " + std::to_string(Length) +
                                    " runs past the buffer of " + std::to_string(Package.size()) +
                                    " bytes"});
    return Result;
  }
  if (Length < Package.size()) {
    Result.Errors.push_back(
        {Length, std::to_string(Package.size() - Length) + " bytes follow the end of the package"});
  }
  // The language tag has variable length, so the fixed part ends where Language begins.
  constexpr size_t FixedHeader = offsetof(EFI_HII_STRING_PACKAGE_HDR, Language);
  if (Length < FixedHeader) {
    Result.Errors.push_back(
        {0, "package length " + std::to_string(Length) + " is below the string package header"});
    return Result;
  }
  Result.HdrSize = R.U32(offsetof(EFI_HII_STRING_PACKAGE_HDR, HdrSize));
  Result.StringInfoOffset = R.U32(offsetof(EFI_HII_STRING_PACKAGE_HDR, StringInfoOffset));
  for (size_t I = 0; I < Result.LanguageWindow.size(); I++) {
    Result.LanguageWindow[I] =
        static_cast<CHAR16>(R.U16(offsetof(EFI_HII_STRING_PACKAGE_HDR, LanguageWindow) + 2 * I));
  }
  Result.LanguageName = R.U16(offsetof(EFI_HII_STRING_PACKAGE_HDR, LanguageName));
  // The extra byte leaves room for at least the tag's terminator.
  if (Result.HdrSize < FixedHeader + 1 || Result.HdrSize > Length) {
    Result.Errors.push_back(
        {offsetof(EFI_HII_STRING_PACKAGE_HDR, HdrSize),
         "HdrSize " + std::to_string(Result.HdrSize) + " does not fit the header and the package"});
    return Result;
  }
  // Not fatal, because the blocks are found through StringInfoOffset and not through the end of
  // the tag.
  if (!R.ReadAsciiZ(FixedHeader, Result.HdrSize, Result.Language)) {
    Result.Errors.push_back({FixedHeader, "language tag is not terminated inside HdrSize"});
  }
  if (Result.StringInfoOffset < Result.HdrSize || Result.StringInfoOffset > Length) {
    Result.Errors.push_back({offsetof(EFI_HII_STRING_PACKAGE_HDR, StringInfoOffset),
                             "StringInfoOffset " + std::to_string(Result.StringInfoOffset) +
                                 " lies outside the blocks of the package"});
    return Result;
  }
  // Passing Length, not the buffer size, keeps trailing bytes from being decoded as blocks.
  STRING_BLOCK_DECODER(R, Length, Result).Run(Result.StringInfoOffset);
  return Result;
}

}  // namespace hostifr
