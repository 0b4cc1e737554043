// The name of the record field at an offset, from the field table, for test messages: a
// failure then names "FclkFrequencyVisible (byte 241)" instead of a bare offset.
#pragma once

#include <cstddef>
#include <string>

#include "settings/SetupFields.h"

namespace recordtest {

// "Name (byte N)", "Name[k] (byte N)" for an element of an array field, with ", byte i of
// the element" for a byte inside a wider element.
inline std::string RecordFieldAt(size_t Offset) {
  for (const SETUP_FIELD &Field : SETUP_FIELD_TABLE) {
    size_t Start = Field.Element.Offset;
    size_t Width = Field.Element.Width;
    if (Offset < Start || Offset >= Start + Width * Field.Count) {
      continue;
    }
    std::string Name = Field.Name;
    if (Field.Count > 1) {
      Name += "[" + std::to_string((Offset - Start) / Width) + "]";
    }
    if (Width > 1) {
      Name += " byte " + std::to_string((Offset - Start) % Width) + " of " + std::to_string(Width);
    }
    return Name + " (byte " + std::to_string(Offset) + ")";
  }
  return "byte " + std::to_string(Offset) + " past the record";
}

}  // namespace recordtest
