// Text forms of decoded IFR for people: one opcode's fields, and a whole package as a
// compiler-style listing (offset, length, opcode name indented by scope, fields).
#pragma once

#include <string>

#include "pagereaders/IfrDecode.h"
#include "pagereaders/StringDecode.h"

namespace hostifr {

// The decoded fields of one opcode: "id 12 title 2 \"Tavik Overclocking\"". Strings is
// optional; with it, string ids are followed by their (shortened) text.
std::string FormatOpcodeFields(const IFR_OPCODE &Op, const STRING_DECODE *Strings);

// One line per opcode: "0x0004   39  FORM_SET [scope] guid ..."; children are indented two
// blanks per scope level. WithBytes appends the opcode's bytes in hex. The errors of the
// decode follow the opcodes.
std::string FormatListing(const IFR_DECODE &Forms, const STRING_DECODE *Strings, bool WithBytes);

// A string for a listing or a page: quoted, control characters escaped ("\r\n"), cut to
// MaxLength characters with "..." when longer (0: no limit).
std::string QuoteText(const std::string &Text, size_t MaxLength);

}  // namespace hostifr
