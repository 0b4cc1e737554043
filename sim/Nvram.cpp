/*
 * Turns the variable store into a JSON file and back. Loading parses the text, checks its outer
 * shape and puts each entry into a store in file order; saving lists the store's variables and
 * hands the text to the replacing write. Failed reads, parses and writes are thrown as
 * BOARD_ERROR.
 */
#include "sim/Nvram.h"

#include <sys/stat.h>

#include <cerrno>

#include "sim/HostFile.h"
#include "sim/Text.h"
#include "sim/VariableJson.h"

namespace sim {

std::optional<VARIABLE_STORE> LoadNvramFile(const std::string &Path) {
  struct stat Info {};
  // Only a missing file means there is no store yet. Other stat failures are left to ReadHostFile,
  // whose error text is thrown, so an unreadable store is not taken for an absent one.
  if (::stat(Path.c_str(), &Info) != 0 && errno == ENOENT) {
    return std::nullopt;
  }
  std::string Error;
  const std::optional<std::vector<uint8_t>> Bytes = ReadHostFile(Path, Error);
  if (!Bytes) {
    throw BOARD_ERROR(Error);
  }
  nlohmann::json Root;
  try {
    Root = nlohmann::json::parse(Bytes->begin(), Bytes->end());
  } catch (const nlohmann::json::parse_error &E) {
    throw BOARD_ERROR(Path + ": not valid JSON: " + E.what());
  }
  if (!Root.is_object() || !Root.contains("variables") || !Root["variables"].is_array()) {
    throw BOARD_ERROR(Path + ": expected {\"variables\": [...]}");
  }
  VARIABLE_STORE Store;
  for (size_t I = 0; I < Root["variables"].size(); I++) {
    const std::string Where = Path + ": variables[" + std::to_string(I) + "]";
    VARIABLE V = ParseVariableJson(Root["variables"][I], Where);
    // A second entry would silently replace the first, and the rewrite would lose it. Every
    // earlier entry was new, so the store's J-th variable is the file's J-th entry.
    for (size_t J = 0; J < Store.All().size(); J++) {
      const VARIABLE &Earlier = Store.All()[J];
      if (Earlier.Name == V.Name && GuidEquals(Earlier.Guid, V.Guid)) {
        throw BOARD_ERROR(Where + ": " + ToUtf8(V.Name) + " " + GuidText(V.Guid) +
                          " is already given in variables[" + std::to_string(J) + "]");
      }
    }
    Store.Put(std::move(V));
  }
  return Store;
}

std::string NvramFileText(const VARIABLE_STORE &Store) {
  // Made as an array from the start: with no variables it is written as [], which LoadNvramFile
  // accepts, where a default json value would be null.
  nlohmann::json List = nlohmann::json::array();
  for (const auto &V : Store.All()) {
    List.push_back(VariableJson(V));
  }
  return nlohmann::json{{"variables", List}}.dump(2) + "\n";
}

void SaveNvramFile(const std::string &Path, const VARIABLE_STORE &Store) {
  std::string Error;
  if (!WriteHostFileReplacing(Path, NvramFileText(Store), Error)) {
    throw BOARD_ERROR(Error);
  }
}

}  // namespace sim
