#include "settingnames/DisplayControlNames.h"

#include <cctype>
#include <string_view>

#include "settings/SetupFields.h"

namespace {

// "DramTiming" as "DRAM_TIMING": an underscore before each capital that follows a small
// letter or a digit.
std::string UpperSnake(std::string_view Words) {
  std::string Result;
  for (size_t I = 0; I < Words.size(); I++) {
    const unsigned char C = static_cast<unsigned char>(Words[I]);
    if (I > 0 && std::isupper(C) != 0 &&
        (std::islower(static_cast<unsigned char>(Words[I - 1])) != 0 ||
         std::isdigit(static_cast<unsigned char>(Words[I - 1])) != 0)) {
      Result += '_';
    }
    Result += static_cast<char>(std::toupper(C));
  }
  return Result;
}

// The item kinds by the suffix of their visibility field, the longest suffixes first.
struct ITEM_KIND {
  std::string_view Suffix;
  std::string_view Prefix;
  bool Snake;  // the item's words in upper snake case
};

constexpr ITEM_KIND ITEM_KINDS[] = {
    {"FormVisible", "PcdVfrForm_KRX_", true},
    {"TextVisible", "PcdVfrText_KRX_", true},
    {"Visible", "PcdVfrOneof_Krx", false},
};

}  // namespace

std::string DisplayControlName(UINTN Row) {
  if (Row >= DISPLAY_CONTROL_ENTRY_COUNT) {
    return "";
  }
  for (const SETUP_FIELD &Field : SETUP_FIELD_TABLE) {
    if (Field.Kind != SETUP_FIELD_VISIBILITY ||
        Field.Element.Offset != DisplayControlTable[Row].Offset) {
      continue;
    }
    const std::string_view Name = Field.Name;
    for (const ITEM_KIND &Kind : ITEM_KINDS) {
      if (Name.ends_with(Kind.Suffix)) {
        const std::string_view Words = Name.substr(0, Name.size() - Kind.Suffix.size());
        return std::string(Kind.Prefix) + (Kind.Snake ? UpperSnake(Words) : std::string(Words));
      }
    }
  }
  return "";
}
