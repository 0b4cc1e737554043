/*
 * Translates between protocol names and GUIDs through one constant table that both lookup
 * functions scan from the top. An unknown name gives nullopt, while an unknown GUID still gives
 * printable text, so a caller that only needs a label has no failure to handle.
 */
#include <string_view>

#include "sim/Platform.h"
#include "sim/Text.h"
#include "uefi/DevicePath.h"
#include "uefi/Hii.h"
#include "uefi/Pcd.h"
#include "uefi/SiliconProtocols.h"

namespace sim {

namespace {

struct PROTOCOL_NAME_ENTRY {
  const char *Name;
  EFI_GUID Guid;
};

// Both searches stop at the first match, so a name or GUID entered twice would answer only from
// its earlier row.
constexpr PROTOCOL_NAME_ENTRY PROTOCOLS[] = {
    {"SiliconServices", SILICON_SERVICES_PROTOCOL_GUID},
    {"TokenServices", TOKEN_SERVICES_PROTOCOL_GUID},
    {"CoreTopologyF19", CORE_TOPOLOGY_F19_PROTOCOL_GUID},
    {"CoreTopologyF17", CORE_TOPOLOGY_F17_PROTOCOL_GUID},
    {"CoreTopologyF17M18", CORE_TOPOLOGY_F17M18_PROTOCOL_GUID},
    {"FabricTopology", FABRIC_TOPOLOGY_PROTOCOL_GUID},
    {"FabricTopology2", FABRIC_TOPOLOGY2_PROTOCOL_GUID},
    {"Pcd", PCD_PROTOCOL_GUID},
    {"HiiDatabase", EFI_HII_DATABASE_PROTOCOL_GUID},
    {"HiiString", EFI_HII_STRING_PROTOCOL_GUID},
    {"HiiConfigRouting", EFI_HII_CONFIG_ROUTING_PROTOCOL_GUID},
    {"FormBrowser2", EFI_FORM_BROWSER2_PROTOCOL_GUID},
    {"HiiConfigAccess", EFI_HII_CONFIG_ACCESS_PROTOCOL_GUID},
    {"DevicePath", EFI_DEVICE_PATH_PROTOCOL_GUID},
};

}  // namespace

std::optional<EFI_GUID> FindProtocolGuid(std::string_view Name) {
  for (const auto &Entry : PROTOCOLS) {
    // Compares characters, not pointers, since Name is a string_view; case counts, so "pcd" does
    // not find "Pcd".
    if (Name == Entry.Name) {
      return Entry.Guid;
    }
  }
  return std::nullopt;
}

std::string ProtocolName(const EFI_GUID &Guid) {
  for (const auto &Entry : PROTOCOLS) {
    if (GuidEquals(Entry.Guid, Guid)) {
      return Entry.Name;
    }
  }
  return GuidText(Guid);
}

}  // namespace sim
