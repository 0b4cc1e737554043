/*
 * Builds the JSON object in one expression from an already parsed BOARD, with Pairs converting its
 * number-keyed maps.
 */
#include "sim/BoardValues.h"

#include "sim/Text.h"

namespace sim {

namespace {

template <class Map>
nlohmann::json Pairs(const Map &Values) {
  // JSON object keys must be strings, so a list of pairs keeps the keys numeric. Starting from
  // array() makes an empty map [] instead of null.
  nlohmann::json List = nlohmann::json::array();
  for (const auto &[Key, Value] : Values) {
    List.push_back({Key, Value});
  }
  return List;
}

}  // namespace

nlohmann::json BoardSimulatorValues(const BOARD &B) {
  nlohmann::json Protocols = nlohmann::json::array();
  // Walking the set itself would give alphabetical order.
  for (const char *Name : PROTOCOL_NAMES) {
    if (B.Has(Name)) {
      Protocols.push_back(Name);
    }
  }
  return {{"name", B.Name},
          {"cpuid_80000001_eax", B.CpuidEax},
          {"cpuid_80000001_ebx", B.CpuidEbx},
          {"registers", Pairs(B.Registers)},
          {"service_requests", Pairs(B.ServiceCapability)},
          {"pcd", Pairs(B.Pcd)},
          {"protocols", Protocols},
          {"core_ccd_mask", B.CoreCcdMask},
          {"core_disable_mask", B.CoreDisableMask},
          {"core_smt", B.CoreSmt},
          {"core_status", StatusName(B.CoreStatus)},
          {"fabric_outputs", B.FabricOutputs},
          {"fabric2_outputs", B.Fabric2Outputs},
          {"fabric_status", StatusName(B.FabricStatus)}};
}

}  // namespace sim
