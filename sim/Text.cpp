/*
 * Converts between the simulator's values and readable text: status codes, GUIDs, byte strings,
 * UTF-16 names and numbers, with a few helpers for messages. The parsers take the whole input or
 * return nullopt, never a partial value, and the hexadecimal ones share one digit decoder. Nothing
 * here keeps state between calls, so the functions can be used in any order. Name suggestions
 * combine case folding, a substring test and an edit distance.
 */
#include "sim/Text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <numeric>
#include <utility>

#include "uefi/StatusNames.h"

namespace sim {

namespace {

int HexDigit(char C) {
  if (C >= '0' && C <= '9') {
    return C - '0';
  }
  if (C >= 'a' && C <= 'f') {
    return C - 'a' + 10;
  }
  if (C >= 'A' && C <= 'F') {
    return C - 'A' + 10;
  }
  return -1;
}

// Parses exactly Digits hex digits at Text[Pos].
std::optional<UINT64> HexField(std::string_view Text, size_t Pos, size_t Digits) {
  // Checked before any character is read, so a field running past the end is refused. Callers ask
  // for at most 16 digits, which just fills the 64-bit value.
  if (Pos + Digits > Text.size()) {
    return std::nullopt;
  }
  UINT64 Value = 0;
  for (size_t I = 0; I < Digits; I++) {
    int D = HexDigit(Text[Pos + I]);
    if (D < 0) {
      return std::nullopt;
    }
    Value = (Value << 4) | static_cast<UINT64>(D);
  }
  return Value;
}

}  // namespace

// A code missing from the table is printed in hex, so the result is never empty for an unknown
// status. ParseStatusName looks only at table names and does not read that form back.
std::string StatusName(EFI_STATUS Status) {
  for (const auto &Entry : STATUS_NAMES) {
    if (Entry.Status == Status) {
      return Entry.Name;
    }
  }
  char Text[40];
  std::snprintf(Text, sizeof(Text), "EFI_STATUS(0x%llx)", static_cast<unsigned long long>(Status));
  return Text;
}

std::optional<EFI_STATUS> ParseStatusName(std::string_view Name) {
  for (const auto &Entry : STATUS_NAMES) {
    if (Name == Entry.Name) {
      return Entry.Status;
    }
  }
  return std::nullopt;
}

// The buffer holds 36 characters and the terminator.
std::string GuidText(const EFI_GUID &Guid) {
  char Text[37];
  std::snprintf(Text, sizeof(Text), "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                static_cast<unsigned>(Guid.Data1), Guid.Data2, Guid.Data3, Guid.Data4[0],
                Guid.Data4[1], Guid.Data4[2], Guid.Data4[3], Guid.Data4[4], Guid.Data4[5],
                Guid.Data4[6], Guid.Data4[7]);
  return Text;
}

// Takes either letter case, though GuidText prints capitals. The length test comes first because
// the dash tests index up to position 23.
std::optional<EFI_GUID> ParseGuid(std::string_view Text) {
  if (Text.size() != 36 || Text[8] != '-' || Text[13] != '-' || Text[18] != '-' ||
      Text[23] != '-') {
    return std::nullopt;
  }
  EFI_GUID Guid{};
  auto D1 = HexField(Text, 0, 8);
  auto D2 = HexField(Text, 9, 4);
  auto D3 = HexField(Text, 14, 4);
  if (!D1 || !D2 || !D3) {
    return std::nullopt;
  }
  Guid.Data1 = static_cast<UINT32>(*D1);
  Guid.Data2 = static_cast<UINT16>(*D2);
  Guid.Data3 = static_cast<UINT16>(*D3);
  // Offsets of the last eight bytes in the text; the jump from 21 to 24 steps over the dash at 23.
  static constexpr size_t BYTE_POS[8] = {19, 21, 24, 26, 28, 30, 32, 34};
  for (size_t I = 0; I < 8; I++) {
    auto B = HexField(Text, BYTE_POS[I], 2);
    if (!B) {
      return std::nullopt;
    }
    Guid.Data4[I] = static_cast<UINT8>(*B);
  }
  return Guid;
}

std::string HexText(const std::vector<UINT8> &Bytes) {
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string Text;
  Text.reserve(Bytes.size() * 2);
  for (UINT8 B : Bytes) {
    Text.push_back(DIGITS[B >> 4]);
    Text.push_back(DIGITS[B & 0xF]);
  }
  return Text;
}

// High holds the first digit of a pair, or -1 between bytes. Spaces are skipped anywhere, so "0a
// 1B" gives 0x0A, 0x1B. Empty text gives an empty vector, which differs from nullopt.
std::optional<std::vector<UINT8>> ParseHex(std::string_view Text) {
  std::vector<UINT8> Bytes;
  int High = -1;
  for (char C : Text) {
    if (C == ' ') {
      continue;
    }
    int D = HexDigit(C);
    if (D < 0) {
      return std::nullopt;
    }
    if (High < 0) {
      High = D;
    } else {
      Bytes.push_back(static_cast<UINT8>((High << 4) | D));
      High = -1;
    }
  }
  // A digit is left without a partner, so the count was odd.
  if (High >= 0) {
    return std::nullopt;
  }
  return Bytes;
}

std::u16string ToUtf16(std::string_view Text) {
  std::u16string Result;
  for (size_t I = 0; I < Text.size();) {
    unsigned char C = static_cast<unsigned char>(Text[I]);
    char32_t Code = C;
    size_t Length = 1;
    if (C >= 0xE0 && I + 2 < Text.size()) {
      Code = ((C & 0x0Fu) << 12) | ((Text[I + 1] & 0x3Fu) << 6) | (Text[I + 2] & 0x3Fu);
      Length = 3;
    } else if (C >= 0xC0 && I + 1 < Text.size()) {
      // For example, the bytes C3 A9 give (0x03 << 6) | 0x29 = 0xE9.
      Code = ((C & 0x1Fu) << 6) | (Text[I + 1] & 0x3Fu);
      Length = 2;
    }
    Result.push_back(static_cast<char16_t>(Code));
    I += Length;
  }
  return Result;
}

// Each 16-bit unit is encoded by itself in one to three bytes; 0x20AC becomes E2 82 AC.
std::string ToUtf8(std::u16string_view Text) {
  std::string Result;
  for (char16_t C : Text) {
    if (C < 0x80) {
      Result.push_back(static_cast<char>(C));
    } else if (C < 0x800) {
      Result.push_back(static_cast<char>(0xC0 | (C >> 6)));
      Result.push_back(static_cast<char>(0x80 | (C & 0x3F)));
    } else {
      Result.push_back(static_cast<char>(0xE0 | (C >> 12)));
      Result.push_back(static_cast<char>(0x80 | ((C >> 6) & 0x3F)));
      Result.push_back(static_cast<char>(0x80 | (C & 0x3F)));
    }
  }
  return Result;
}

std::optional<UINT64> ParseNumber(std::string_view Text) {
  if (Text.empty()) {
    return std::nullopt;
  }
  UINT64 Value = 0;
  if (Text.size() > 2 && Text[0] == '0' && (Text[1] == 'x' || Text[1] == 'X')) {
    // The prefix plus 16 digits is the most that fits in 64 bits; longer text is refused even if
    // its extra digits are zeros.
    if (Text.size() > 18) {
      return std::nullopt;
    }
    return HexField(Text, 2, Text.size() - 2);
  }
  for (char C : Text) {
    if (C < '0' || C > '9') {
      return std::nullopt;
    }
    UINT64 Next = Value * 10 + static_cast<UINT64>(C - '0');
    // Detects wraparound: 18446744073709551615 passes, but a final 6 instead of 5 wraps Next to 0,
    // and 0 / 10 no longer equals Value.
    if (Next / 10 != Value) {
      return std::nullopt;
    }
    Value = Next;
  }
  return Value;
}

// Five items with Shown 3 and separator ", " read "a, b, c and 2 more".
std::string JoinFirst(const std::vector<std::string> &Items, size_t Shown,
                      std::string_view Separator) {
  std::string Text;
  for (size_t I = 0; I < Items.size() && I < Shown; I++) {
    Text += (I == 0 ? "" : std::string(Separator)) + Items[I];
  }
  if (Items.size() > Shown) {
    Text += " and " + std::to_string(Items.size() - Shown) + " more";
  }
  return Text;
}

std::string Lowered(std::string_view Text) {
  std::string Lower(Text);
  std::transform(Lower.begin(), Lower.end(), Lower.begin(),
                 [](unsigned char C) { return static_cast<char>(std::tolower(C)); });
  return Lower;
}

std::string Trimmed(std::string_view Text, std::string_view Blanks) {
  const size_t Begin = Text.find_first_not_of(Blanks);
  const size_t End = Text.find_last_not_of(Blanks);
  // Text made only of blanks has no Begin and yields an empty string. For "  ab " Begin is 2 and
  // End is 3, so two characters are kept.
  return Begin == std::string_view::npos ? std::string()
                                         : std::string(Text.substr(Begin, End - Begin + 1));
}

namespace {

// The letters to insert, delete or replace to make A into B.
size_t EditDistance(std::string_view A, std::string_view B) {
  // Keeps one row of the distance table. Row[J] starts as J, the cost of building J letters of B
  // from nothing.
  std::vector<size_t> Row(B.size() + 1);
  std::iota(Row.begin(), Row.end(), 0);
  for (size_t I = 1; I <= A.size(); I++) {
    size_t Diagonal = Row[0];
    Row[0] = I;
    for (size_t J = 1; J <= B.size(); J++) {
      // Saved before it is overwritten: the old Row[J] is the diagonal neighbour of the next
      // column.
      size_t Above = Row[J];
      Row[J] = std::min({Row[J] + 1, Row[J - 1] + 1, Diagonal + (A[I - 1] == B[J - 1] ? 0 : 1)});
      Diagonal = Above;
    }
  }
  return Row[B.size()];
}

}  // namespace

// Suggests names for a mistyped one. Names equal apart from case are left out, and so are repeats.
std::vector<std::string> NearestNames(std::string_view Wanted,
                                      const std::vector<std::string> &Names, size_t Most) {
  const std::string Lower = Lowered(Wanted);
  // A third of the letters typed may be wrong, at least one.
  const size_t Allowed = std::max<size_t>(1, Lower.size() / 3);
  std::vector<std::pair<size_t, std::string>> Ranked;
  for (const std::string &Name : Names) {
    const std::string Candidate = Lowered(Name);
    if (Lower.empty() || Candidate == Lower) {
      continue;
    }
    // Containing the typed text ranks 0; everything else gets its distance plus 1, hence Allowed +
    // 1 below. For "setpu" Allowed is 1, and "setup" is two replacements away, so it is dropped.
    size_t Distance =
        Candidate.find(Lower) != std::string::npos ? 0 : EditDistance(Lower, Candidate) + 1;
    if (Distance <= Allowed + 1 && std::none_of(Ranked.begin(), Ranked.end(),
                                                [&](const auto &R) { return R.second == Name; })) {
      Ranked.emplace_back(Distance, Name);
    }
  }
  // Stable, so equally near names stay in the order the caller listed them.
  std::stable_sort(Ranked.begin(), Ranked.end(),
                   [](const auto &A, const auto &B) { return A.first < B.first; });
  std::vector<std::string> Nearest;
  // Of the near misses only the nearest.
  for (size_t I = 0; I < Ranked.size() && I < Most && Ranked[I].first == Ranked.front().first;
       I++) {
    Nearest.push_back(Ranked[I].second);
  }
  return Nearest;
}

}  // namespace sim
