#include "sim/Board.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <nlohmann/json.hpp>

#include "sim/BuiltinBoards.h"
#include "sim/HostFile.h"
#include "sim/Text.h"
#include "sim/VariableJson.h"
#include "uefi/Hob.h"

namespace sim {

namespace {

using nlohmann::json;

// ParseBoard rejects a top-level key that is not in this set, so a misspelt key fails instead of
// quietly leaving a default. A new key needs an entry here as well as its branch in ParseBoard.
const std::set<std::string> KNOWN_KEYS = {
    "name",
    "description",
    "class",
    "capability",
    "page",
    "cpuid_80000001_eax",
    "cpuid_80000001_ebx",
    "msrs",
    "registers",
    "service_requests",
    "pcd",
    "cmos",
    "protocols",
    "core_ccd_mask",
    "core_disable_mask",
    "core_smt",
    "core_status",
    "fabric_outputs",
    "fabric2_outputs",
    "fabric_status",
    "variables",
    "hobs",
};

// Accepts non-negative integers and strings that ParseNumber understands. Fractions such as 1.5,
// booleans, null and negative integers reach the throw.
UINT64 Number(const json &Value, const std::string &Where) {
  if (Value.is_number_unsigned()) {
    return Value.get<UINT64>();
  }
  // A json integer can be held as signed even when it is not negative. The sign test must come
  // before the cast, or -1 would turn into the largest UINT64.
  if (Value.is_number_integer() && Value.get<INT64>() >= 0) {
    return static_cast<UINT64>(Value.get<INT64>());
  }
  if (Value.is_string()) {
    if (auto Parsed = ParseNumber(Value.get<std::string>())) {
      return *Parsed;
    }
  }
  throw BOARD_ERROR(Where + ": expected a number (integer, \"0x...\" or decimal string)");
}

// JSON object keys are strings, so register addresses and similar indexes arrive as text. Two
// spellings of one number are distinct keys here: with "0x10" and "16" the entry visited later
// overwrites the earlier one in the target map.
UINT64 KeyNumber(const std::string &Key, const std::string &Where) {
  if (auto Parsed = ParseNumber(Key)) {
    return *Parsed;
  }
  throw BOARD_ERROR(Where + ": key \"" + Key + "\" is not a number");
}

template <class T>
T Bounded(UINT64 Value, const std::string &Where) {
  // For a narrow T, ~T{0} is computed as int and gives -1, so the cast back to T is what yields
  // the limit. With UINT8 the limit is 255: 255 passes and 256 throws. T has to be unsigned.
  const UINT64 Largest = static_cast<T>(~T{0});
  if (Value > Largest) {
    throw BOARD_ERROR(Where + ": " + std::to_string(Value) + " is out of range (at most " +
                      std::to_string(Largest) + ")");
  }
  return static_cast<T>(Value);
}

// The number at Root[Key], at most T's largest value; messages name the key after At.
template <class T>
T BoundedKey(const json &Root, const char *Key, const std::string &At) {
  // Root is const, so indexing it cannot insert a missing key; the key must exist, which callers
  // establish with contains().
  const std::string Where = At + Key;
  return Bounded<T>(Number(Root[Key], Where), Where);
}

EFI_STATUS Status(const json &Value, const std::string &Where) {
  if (Value.is_string()) {
    if (auto Parsed = ParseStatusName(Value.get<std::string>())) {
      return *Parsed;
    }
  }
  throw BOARD_ERROR(Where + ": expected a status name such as \"EFI_SUCCESS\"");
}

std::vector<UINT8> Hex(const json &Value, const std::string &Where) {
  if (Value.is_string()) {
    if (auto Parsed = ParseHex(Value.get<std::string>())) {
      return *Parsed;
    }
  }
  throw BOARD_ERROR(Where + ": expected a string of hex digit pairs");
}

EFI_GUID Guid(const json &Value, const std::string &Where) {
  if (Value.is_string()) {
    if (auto Parsed = ParseGuid(Value.get<std::string>())) {
      return *Parsed;
    }
  }
  throw BOARD_ERROR(Where + ": expected a GUID \"XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX\"");
}

// Returns the very reference it checked, so a check can stand inside a range-for head. The value
// must therefore outlive the result, as Root does in ParseBoard.
const json &Object(const json &Value, const std::string &Where) {
  if (!Value.is_object()) {
    throw BOARD_ERROR(Where + ": expected an object");
  }
  return Value;
}

const json &Array(const json &Value, const std::string &Where) {
  if (!Value.is_array()) {
    throw BOARD_ERROR(Where + ": expected an array");
  }
  return Value;
}

std::string Text(const json &Value, const std::string &Where) {
  if (!Value.is_string()) {
    throw BOARD_ERROR(Where + ": expected a string");
  }
  return Value.get<std::string>();
}

// Demands exactly Count values, since the number of outputs is fixed by the topology protocol:
// three for one, four for the other. A bad element is reported with its index, such as "[2]".
std::vector<UINTN> Outputs(const json &Value, size_t Count, const std::string &Where) {
  const json &List = Array(Value, Where);
  if (List.size() != Count) {
    throw BOARD_ERROR(Where + ": expected " + std::to_string(Count) + " values");
  }
  std::vector<UINTN> Result;
  for (size_t I = 0; I < Count; I++) {
    Result.push_back(Number(List[I], Where + "[" + std::to_string(I) + "]"));
  }
  return Result;
}

}  // namespace

// All four keys are required, and their presence is tested before any is indexed. Unlike at the
// top level of a board, additional keys are ignored.
VARIABLE ParseVariableJson(const nlohmann::json &Entry, const std::string &Where) {
  Object(Entry, Where);
  for (const char *Key : {"name", "guid", "attributes", "data"}) {
    if (!Entry.contains(Key)) {
      throw BOARD_ERROR(Where + ": missing \"" + Key + "\"");
    }
  }
  VARIABLE V;
  V.Name = ToUtf16(Text(Entry["name"], Where + ".name"));
  V.Guid = Guid(Entry["guid"], Where + ".guid");
  V.Attributes =
      Bounded<UINT32>(Number(Entry["attributes"], Where + ".attributes"), Where + ".attributes");
  V.Data = Hex(Entry["data"], Where + ".data");
  return V;
}

nlohmann::json VariableJson(const VARIABLE &V) {
  return nlohmann::json{{"name", ToUtf8(V.Name)},
                        {"guid", GuidText(V.Guid)},
                        {"attributes", V.Attributes},
                        {"data", HexText(V.Data)}};
}

std::vector<UINT8> MakeGuidHob(const EFI_GUID &Name, const std::vector<UINT8> &Payload) {
  // Adding 7 and clearing the low three bits rounds up to a multiple of 8. With the 24-byte header
  // and a 5-byte payload, 36 becomes 32; the vector's zero fill supplies the three padding bytes.
  size_t Length = (sizeof(EFI_HOB_GUID_TYPE) + Payload.size() + 7) & ~static_cast<size_t>(7);
  // HobLength has 16 bits. The largest multiple of 8 that fits is 65528, which leaves room for
  // 65504 payload bytes.
  if (Length > 0xFFFF) {
    throw BOARD_ERROR("GUID HOB payload too long");
  }
  std::vector<UINT8> Hob(Length, 0);
  EFI_HOB_GUID_TYPE Header{};
  Header.Header.HobType = EFI_HOB_TYPE_GUID_EXTENSION;
  // The padded length is recorded, not the payload's own, so a reader of the HOB sees the padding
  // as trailing zero data.
  Header.Header.HobLength = static_cast<UINT16>(Length);
  Header.Name = Name;
  std::memcpy(Hob.data(), &Header, sizeof(Header));
  std::memcpy(Hob.data() + sizeof(Header), Payload.data(), Payload.size());
  return Hob;
}

BOARD ParseBoard(std::string_view JsonText) {
  json Root;
  try {
    // A syntax error is rethrown as BOARD_ERROR, so callers need not know the JSON library's
    // exception type.
    Root = json::parse(JsonText);
  } catch (const json::parse_error &E) {
    throw BOARD_ERROR(std::string("board is not valid JSON: ") + E.what());
  }
  Object(Root, "board");
  for (const auto &Item : Root.items()) {
    if (KNOWN_KEYS.count(Item.key()) == 0) {
      throw BOARD_ERROR("board: unknown key \"" + Item.key() + "\"");
    }
  }
  if (!Root.contains("name")) {
    throw BOARD_ERROR("board: missing \"name\"");
  }

  BOARD B;
  // The name is read before the other values because every later message starts with it.
  B.Name = Text(Root["name"], "board: name");
  const std::string At = B.Name + ": ";
  if (Root.contains("description")) {
    B.Description = Text(Root["description"], At + "description");
  }
  if (Root.contains("class")) {
    B.ExpectedClass = Text(Root["class"], At + "class");
  }
  if (Root.contains("capability")) {
    B.ExpectedCapability.Given = true;
    const json &Value = Root["capability"];
    // The exact string "not read" means that no word is expected. Any other string is still parsed
    // as a number, so "0x10" gives Word 16.
    B.ExpectedCapability.Read = !(Value.is_string() && Value.get<std::string>() == "not read");
    if (B.ExpectedCapability.Read) {
      B.ExpectedCapability.Word = BoundedKey<UINT32>(Root, "capability", At);
    }
  }
  if (Root.contains("page")) {
    // Without this test, get<bool> would throw the JSON library's own type error instead of a
    // BOARD_ERROR.
    if (!Root["page"].is_boolean()) {
      throw BOARD_ERROR(At + "page: not true or false");
    }
    B.ExpectedPage = Root["page"].get<bool>();
  }
  if (Root.contains("cpuid_80000001_eax")) {
    B.CpuidEax = BoundedKey<UINT32>(Root, "cpuid_80000001_eax", At);
  }
  if (Root.contains("cpuid_80000001_ebx")) {
    B.CpuidEbx = BoundedKey<UINT32>(Root, "cpuid_80000001_ebx", At);
  }
  if (Root.contains("msrs")) {
    for (const auto &Item : Object(Root["msrs"], At + "msrs").items()) {
      std::string W = At + "msrs." + Item.key();
      // The index must fit 32 bits, while the value may use all 64.
      B.Msrs[Bounded<UINT32>(KeyNumber(Item.key(), W), W)] = Number(Item.value(), W);
    }
  }
  if (Root.contains("registers")) {
    for (const auto &Item : Object(Root["registers"], At + "registers").items()) {
      std::string W = At + "registers." + Item.key();
      B.Registers[Bounded<UINT32>(KeyNumber(Item.key(), W), W)] =
          Bounded<UINT32>(Number(Item.value(), W), W);
    }
  }
  if (Root.contains("service_requests")) {
    for (const auto &Item : Object(Root["service_requests"], At + "service_requests").items()) {
      std::string W = At + "service_requests." + Item.key();
      UINT32 Code = Bounded<UINT32>(KeyNumber(Item.key(), W), W);
      // A null value adds no entry, which has the same effect as leaving the code out, but the key
      // must still be a valid number.
      if (!Item.value().is_null()) {
        B.ServiceCapability[Code] = Bounded<UINT32>(Number(Item.value(), W), W);
      }
    }
  }
  if (Root.contains("pcd")) {
    for (const auto &Item : Object(Root["pcd"], At + "pcd").items()) {
      std::string W = At + "pcd." + Item.key();
      B.Pcd[KeyNumber(Item.key(), W)] = Number(Item.value(), W);
    }
  }
  if (Root.contains("cmos")) {
    for (const auto &Item : Object(Root["cmos"], At + "cmos").items()) {
      std::string W = At + "cmos." + Item.key();
      B.Cmos[Bounded<UINT8>(KeyNumber(Item.key(), W), W)] =
          Bounded<UINT8>(Number(Item.value(), W), W);
    }
  }
  if (Root.contains("protocols")) {
    size_t I = 0;
    for (const auto &Item : Array(Root["protocols"], At + "protocols")) {
      const std::string W = At + "protocols[" + std::to_string(I++) + "]";
      std::string Name = Text(Item, W);
      bool Known = false;
      // Checking the name here makes a misspelt protocol an error rather than one that silently
      // never gets installed. A name listed twice collapses in the set.
      for (const char *K : PROTOCOL_NAMES) {
        Known = Known || Name == K;
      }
      if (!Known) {
        throw BOARD_ERROR(W + ": unknown protocol \"" + Name + "\"");
      }
      B.Protocols.insert(Name);
    }
  }
  if (Root.contains("core_ccd_mask")) {
    B.CoreCcdMask = BoundedKey<UINT32>(Root, "core_ccd_mask", At);
  }
  if (Root.contains("core_disable_mask")) {
    B.CoreDisableMask = BoundedKey<UINT32>(Root, "core_disable_mask", At);
  }
  if (Root.contains("core_smt")) {
    B.CoreSmt = BoundedKey<UINT8>(Root, "core_smt", At);
  }
  if (Root.contains("core_status")) {
    B.CoreStatus = Status(Root["core_status"], At + "core_status");
  }
  if (Root.contains("fabric_outputs")) {
    B.FabricOutputs = Outputs(Root["fabric_outputs"], 3, At + "fabric_outputs");
  }
  if (Root.contains("fabric2_outputs")) {
    B.Fabric2Outputs = Outputs(Root["fabric2_outputs"], 4, At + "fabric2_outputs");
  }
  if (Root.contains("fabric_status")) {
    B.FabricStatus = Status(Root["fabric_status"], At + "fabric_status");
  }
  if (Root.contains("variables")) {
    size_t I = 0;
    for (const auto &Entry : Array(Root["variables"], At + "variables")) {
      B.Variables.push_back(
          ParseVariableJson(Entry, At + "variables[" + std::to_string(I++) + "]"));
    }
  }
  if (Root.contains("hobs")) {
    size_t I = 0;
    for (const auto &Entry : Array(Root["hobs"], At + "hobs")) {
      std::string W = At + "hobs[" + std::to_string(I++) + "]";
      Object(Entry, W);
      // "raw" wins when both keys are present. Its bytes are taken as they stand, header included,
      // with no padding added and no length checked.
      if (Entry.contains("raw")) {
        B.Hobs.push_back(Hex(Entry["raw"], W + ".raw"));
      } else if (Entry.contains("guid")) {
        // Without "data" the payload stays empty and the HOB consists of its header and name
        // alone.
        std::vector<UINT8> Payload;
        if (Entry.contains("data")) {
          Payload = Hex(Entry["data"], W + ".data");
        }
        B.Hobs.push_back(MakeGuidHob(Guid(Entry["guid"], W + ".guid"), Payload));
      } else {
        throw BOARD_ERROR(W + ": expected \"raw\" or \"guid\"");
      }
    }
  }
  return B;
}

BOARD LoadBoardFile(const std::string &Path) {
  std::string Error;
  const std::optional<std::vector<UINT8>> Bytes = ReadHostFile(Path, Error);
  if (!Bytes) {
    throw BOARD_ERROR("board file: " + Error);
  }
  // ParseBoard takes a view; the temporary string behind it lives until the call has returned.
  return ParseBoard(std::string(Bytes->begin(), Bytes->end()));
}

const std::vector<std::string> &BuiltinBoardNames() {
  static const std::vector<std::string> NAMES = [] {
    // The default board is placed first without a search, and the loop skips it so that it is not
    // listed twice. The list is built on the first call and then shared.
    std::vector<std::string> List{DEFAULT_BOARD};
    for (size_t I = 0; I < BUILTIN_BOARD_COUNT; I++) {
      if (BUILTIN_BOARD_TEXTS[I].Name != std::string(DEFAULT_BOARD)) {
        List.push_back(BUILTIN_BOARD_TEXTS[I].Name);
      }
    }
    return List;
  }();
  return NAMES;
}

// Board names are written in lower case; a name typed in any case is the same board.
std::optional<BOARD> FindBuiltinBoard(std::string_view Name) {
  for (size_t I = 0; I < BUILTIN_BOARD_COUNT; I++) {
    std::string_view Builtin = BUILTIN_BOARD_TEXTS[I].Name;
    if (std::equal(Name.begin(), Name.end(), Builtin.begin(), Builtin.end(), [](char A, char B) {
          return std::tolower(static_cast<unsigned char>(A)) == B;
        })) {
      return ParseBoard(BUILTIN_BOARD_TEXTS[I].Json);
    }
  }
  return std::nullopt;
}

BOARD LoadBoard(const std::string &NameOrPath) {
  if (auto Builtin = FindBuiltinBoard(NameOrPath)) {
    return *Builtin;
  }
  if (NameOrPath.find('/') == std::string::npos && NameOrPath.find('.') == std::string::npos) {
    std::vector<std::string> Nearest = NearestNames(NameOrPath, BuiltinBoardNames());
    throw BOARD_ERROR(
        "no built-in board named \"" + NameOrPath + "\" (" +
        (Nearest.empty() ? "" : "did you mean " + JoinFirst(Nearest, 3, " or ") + "? ") +
        "see krx boards)");
  }
  return LoadBoardFile(NameOrPath);
}

}  // namespace sim
