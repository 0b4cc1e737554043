#include "sim/Nvram.h"

#include <fstream>
#include <sstream>

#include "sim/HostFile.h"
#include "sim/VariableJson.h"

namespace sim {

std::optional<VariableStore> LoadNvramFile(const std::string &Path) {
  std::ifstream In(Path, std::ios::binary);
  if (!In) {
    return std::nullopt;
  }
  std::ostringstream Text;
  Text << In.rdbuf();
  nlohmann::json Root;
  try {
    Root = nlohmann::json::parse(Text.str());
  } catch (const nlohmann::json::parse_error &E) {
    throw BoardError(Path + ": not valid JSON: " + E.what());
  }
  if (!Root.is_object() || !Root.contains("variables") || !Root["variables"].is_array()) {
    throw BoardError(Path + ": expected {\"variables\": [...]}");
  }
  VariableStore Store;
  size_t I = 0;
  for (const auto &Entry : Root["variables"]) {
    Store.Put(ParseVariableJson(Entry, Path + ": variables[" + std::to_string(I++) + "]"));
  }
  return Store;
}

void SaveNvramFile(const std::string &Path, const VariableStore &Store) {
  nlohmann::json List = nlohmann::json::array();
  for (const auto &V : Store.All()) {
    List.push_back(VariableJson(V));
  }
  std::string Error;
  if (!WriteHostFileReplacing(Path, nlohmann::json{{"variables", List}}.dump(2) + "\n", Error)) {
    throw BoardError(Error);
  }
}

}  // namespace sim
