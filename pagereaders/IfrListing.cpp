// IFR listing: field texts per opcode and the package listing.
#include "pagereaders/IfrListing.h"

#include <cstdio>

#include "pagereaders/IfrOpcodeTable.h"
#include "sim/Text.h"

namespace hostifr {
namespace {

// Longest string text shown behind a string id, in characters rather than bytes. Variable store
// names are not cut.
constexpr size_t LISTING_TEXT_LIMIT = 48;

// Digits is a minimum, padded with zeros: Hex(10, 4) gives "0x000A", while a value with more
// digits is printed whole. The longest result, 16 digits and the prefix, fits the buffer.
std::string Hex(UINT64 Value, int Digits = 0) {
  char Buffer[32];
  std::snprintf(Buffer, sizeof(Buffer), "0x%0*llX", Digits, static_cast<unsigned long long>(Value));
  return Buffer;
}

// Builds the text of one opcode as "name value" pairs parted by blanks. The adding methods all end
// in Add and return the object, so calls can be chained, and Done hands out the result.
class FIELDS {
 public:
  explicit FIELDS(const STRING_DECODE *S) : Strings(S) {}

  FIELDS &Add(const std::string &Name, const std::string &Value) {
    Text += (Text.empty() ? "" : " ") + Name + " " + Value;
    return *this;
  }
  FIELDS &Number(const std::string &Name, UINT64 Value) { return Add(Name, std::to_string(Value)); }
  FIELDS &String(const std::string &Name, EFI_STRING_ID Id) {
    std::string Value = std::to_string(Id);
    // Without a string table, or for the id that stands for no string, just the number appears. An
    // id the table lacks is marked, so a dangling reference shows up in the listing.
    if (Strings != nullptr && Id != EFI_STRING_ID_NONE) {
      Value += Strings->Has(Id) ? " " + QuoteText(Strings->Text(Id), LISTING_TEXT_LIMIT)
                                : " <undefined>";
    }
    return Add(Name, Value);
  }
  FIELDS &Guid(const std::string &Name, const EFI_GUID &G) { return Add(Name, sim::GuidText(G)); }
  FIELDS &Flags(const std::string &Name, UINT8 Value, const std::string &Meaning) {
    return Add(Name, Hex(Value, 2) + (Meaning.empty() ? "" : " (" + Meaning + ")"));
  }
  std::string Done() const { return Text; }

 private:
  // Borrowed and possibly null; the string table must outlive this object.
  const STRING_DECODE *Strings;
  std::string Text;
};

struct FLAG_NAME {
  UINT8 Bit;
  const char *Name;
};

// Names appear in the order of this table. A bit without a row here gets no name, but still shows
// in the hex value printed beside the names.
constexpr FLAG_NAME QUESTION_FLAG_NAMES[] = {
    {EFI_IFR_FLAG_READ_ONLY, "read-only"},           {EFI_IFR_FLAG_CALLBACK, "callback"},
    {EFI_IFR_FLAG_RESET_REQUIRED, "reset-required"}, {EFI_IFR_FLAG_REST_STYLE, "rest-style"},
    {EFI_IFR_FLAG_RECONNECT_REQUIRED, "reconnect"},  {EFI_IFR_FLAG_OPTIONS_ONLY, "options-only"},
};

std::string QuestionFlagText(UINT8 Flags) {
  std::string Text;
  for (const FLAG_NAME &F : QUESTION_FLAG_NAMES) {
    if ((Flags & F.Bit) != 0) {
      Text += (Text.empty() ? "" : ",") + std::string(F.Name);
    }
  }
  return Text;
}

std::string NumericFlagText(UINT8 Flags) {
  // The same width rule as in DecodeBounds; the two must stay in step, or the listing would name a
  // width other than the one the bounds were read with.
  unsigned Width = 1u << (Flags & EFI_IFR_NUMERIC_SIZE);
  std::string Text = std::to_string(Width) + (Width == 1 ? " byte" : " bytes");
  // The display mode sits in its own bits beside the size code: 0x11 reads as "2 bytes, decimal".
  switch (Flags & EFI_IFR_DISPLAY) {
    case EFI_IFR_DISPLAY_INT_DEC:
      return Text + ", signed decimal";
    case EFI_IFR_DISPLAY_UINT_DEC:
      return Text + ", decimal";
    case EFI_IFR_DISPLAY_UINT_HEX:
      return Text + ", hex";
    default:
      return Text + ", display 0x30";
  }
}

std::string OptionFlagText(UINT8 Flags) {
  // The low four bits carry the value type, and the two default bits are independent of it and of
  // each other: 0x30 gives "type 0,default,default-mfg".
  std::string Text = "type " + std::to_string(Flags & 0x0F);
  if ((Flags & EFI_IFR_OPTION_DEFAULT) != 0) {
    Text += ",default";
  }
  if ((Flags & EFI_IFR_OPTION_DEFAULT_MFG) != 0) {
    Text += ",default-mfg";
  }
  return Text;
}

std::string ExtensionName(UINT8 ExtendOp) {
  switch (ExtendOp) {
    case EFI_IFR_EXTEND_OP_LABEL:
      return "LABEL";
    case EFI_IFR_EXTEND_OP_BANNER:
      return "BANNER";
    case EFI_IFR_EXTEND_OP_TIMEOUT:
      return "TIMEOUT";
    case EFI_IFR_EXTEND_OP_CLASS:
      return "CLASS";
    case EFI_IFR_EXTEND_OP_SUBCLASS:
      return "SUBCLASS";
    // An extension without a name here keeps its number, such as "extension 0x7F", so that it can
    // still be told apart.
    default:
      return "extension " + Hex(ExtendOp, 2);
  }
}

std::string ValueListText(const std::vector<UINT16> &Values) {
  std::string List;
  for (UINT16 V : Values) {
    List += (List.empty() ? "" : ",") + std::to_string(V);
  }
  // The braces stay even for an empty list, so the label is always followed by a value.
  return "{" + List + "}";
}

// Adds one decoded field under its label.
void AddField(FIELDS &F, const IFR_FIELD &Field, const IFR_OPCODE &Op) {
  // GUIDs and variable parts have no Load function; their cases below take the data straight from
  // Op and ignore this zero.
  UINT64 Value = Field.Load != nullptr ? Field.Load(Op) : 0;
  auto Byte = static_cast<UINT8>(Value);
  // There is no default case, so a new FIELD_KIND without a case here would be left out of the
  // listing silently.
  switch (Field.Kind) {
    case FIELD_KIND::Number:
      F.Number(Field.Label, Value);
      break;
    case FIELD_KIND::Hex16:
      F.Add(Field.Label, Hex(Value, 4));
      break;
    case FIELD_KIND::String:
      F.String(Field.Label, static_cast<EFI_STRING_ID>(Value));
      break;
    case FIELD_KIND::Flags:
      F.Flags(Field.Label, Byte, "");
      break;
    case FIELD_KIND::NumericFlags:
      F.Flags(Field.Label, Byte, NumericFlagText(Byte));
      break;
    case FIELD_KIND::OptionFlags:
      F.Flags(Field.Label, Byte, OptionFlagText(Byte));
      break;
    case FIELD_KIND::QuestionFlags:
      F.Flags(Field.Label, Byte, QuestionFlagText(Byte));
      break;
    case FIELD_KIND::VarOffset:
      F.Add(Field.Label, Value == EFI_IFR_NO_VAR_OFFSET ? Hex(Value, 4) : std::to_string(Value));
      break;
    case FIELD_KIND::Guid:
      F.Guid(Field.Label, Op.Guid);
      break;
    case FIELD_KIND::ClassGuids:
      // Repeats the label for each GUID, and prints nothing at all for a form set that counts
      // none.
      for (const EFI_GUID &G : Op.ClassGuids) {
        F.Guid(Field.Label, G);
      }
      break;
    case FIELD_KIND::Bounds:
      // The table gives a single label for all three values, "min", so the other two are named
      // here.
      F.Number(Field.Label, Op.Minimum).Number("max", Op.Maximum).Number("step", Op.Step);
      break;
    case FIELD_KIND::TypedValue:
      F.Number(Field.Label, Op.Value);
      break;
    case FIELD_KIND::Name:
      F.Add(Field.Label, QuoteText(Op.Name, 0));
      break;
    case FIELD_KIND::ValueList:
      F.Add(Field.Label, ValueListText(Op.ValueList));
      break;
    case FIELD_KIND::Extension:
      // Label numbers are printed in decimal and other extension values in hex. Under a foreign
      // GUID the bytes after it have no known meaning, so the GUID itself is shown.
      if (Op.IsExtension) {
        F.Add(ExtensionName(Op.ExtendOp), Op.ExtendOp == EFI_IFR_EXTEND_OP_LABEL
                                              ? std::to_string(Op.ExtendValue)
                                              : Hex(Op.ExtendValue, 4));
      } else {
        F.Guid(Field.Label, Op.Guid);
      }
      break;
  }
}

}  // namespace

std::string QuoteText(const std::string &Text, size_t MaxLength) {
  std::string Out = "\"";
  size_t Characters = 0;
  for (size_t I = 0; I < Text.size(); I++) {
    unsigned char C = static_cast<unsigned char>(Text[I]);
    // In UTF-8, bytes of the form 10xxxxxx continue a character. Counting and cutting only at
    // other bytes makes a two-byte letter count once and never splits it.
    if ((C & 0xC0) != 0x80) {
      // Tested when a further character begins, so a text of exactly MaxLength stays whole: with a
      // limit of 3, "abc" is unchanged and "abcd" becomes "abc...". An escape such as \n counts as
      // one character.
      if (MaxLength != 0 && Characters == MaxLength) {
        Out += "...";
        break;
      }
      Characters++;
    }
    switch (C) {
      case '\r':
        Out += "\\r";
        break;
      case '\n':
        Out += "\\n";
        break;
      case '\t':
        Out += "\\t";
        break;
      case '"':
        Out += "\\\"";
        break;
      case '\\':
        Out += "\\\\";
        break;
      default:
        if (C < 0x20) {
          // Hex yields "0x1B", and dropping its first two characters leaves the digits for "\x1B".
          Out += "\\x" + Hex(C, 2).substr(2);
        } else {
          Out.push_back(static_cast<char>(C));
        }
        break;
    }
  }
  return Out + "\"";
}

std::string FormatOpcodeFields(const IFR_OPCODE &Op, const STRING_DECODE *Strings) {
  FIELDS F(Strings);
  if (!Op.Decoded) {
    // Shows the raw bytes, header included, as one run of hex digits, since the decoded fields
    // cannot be relied on here.
    std::string Bytes;
    for (UINT8 B : Op.Bytes) {
      Bytes += Hex(B, 2).substr(2);
    }
    return F.Add("undecoded", Bytes).Done();
  }
  // The fields the opcode holds, in the order of the opcode table.
  const OPCODE_INFO *Info = FindOpcodeInfo(Op.OpCode);
  // Info needs no null test for an opcode that came from the decoder: Decoded is set only after
  // the same lookup has succeeded.
  for (std::span<const IFR_FIELD> Fields : {HeaderFields(*Info), Info->Fields}) {
    for (const IFR_FIELD &Field : Fields) {
      // Leaves out fields a shorter stored form lacks, so their zeros are not shown as if they
      // were data. A 13-byte REF ends where its form id would begin, and no "form" is printed.
      if (Field.Label != nullptr && Field.At + Field.Width <= Op.Length) {
        AddField(F, Field, Op);
      }
    }
  }
  return F.Done();
}

std::string FormatListing(const IFR_DECODE &Forms, const STRING_DECODE *Strings, bool WithBytes) {
  std::string Out;
  for (const IFR_OPCODE &Op : Forms.Opcodes) {
    char Head[32];
    // Offset 4 and length 39 give "0x00004   39  "; the padding keeps the names in one column.
    std::snprintf(Head, sizeof(Head), "0x%05zX %4u  ", Op.Offset, static_cast<unsigned>(Op.Length));
    // An END has the depth of its opener, so it lines up with the opcode it closes.
    std::string Line = Head + std::string(2 * Op.Depth, ' ') + OpcodeName(Op.OpCode);
    // The scope bit on an END opens nothing and is already listed among the errors.
    if (Op.Scope && Op.OpCode != EFI_IFR_END_OP) {
      Line += " [scope]";
    }
    std::string Fields = FormatOpcodeFields(Op, Strings);
    if (!Fields.empty()) {
      Line += "  " + Fields;
    }
    if (WithBytes) {
      Line += "  |";
      for (UINT8 B : Op.Bytes) {
        Line += " " + Hex(B, 2).substr(2);
      }
    }
    Out += Line + "\n";
  }
  // In the order they were recorded: package header problems come first, then those met while
  // walking the opcodes, then unclosed scopes.
  for (const IFR_DIAGNOSTIC &E : Forms.Errors) {
    char Head[32];
    std::snprintf(Head, sizeof(Head), "0x%05zX", E.Offset);
    Out += std::string("error at ") + Head + ": " + E.Message + "\n";
  }
  return Out;
}

}  // namespace hostifr
