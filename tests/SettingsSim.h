// A simulated platform for the settings tests: a board with every protocol the settings code
// uses, bound to the driver with the processor cache preset, so that tests call the settings
// operations directly.
#pragma once

#include <cstring>
#include <memory>
#include <vector>

#include "cpu/ProcessorClass.h"
#include "harness/DriverStart.h"
#include "platform/Globals.h"
#include "platform/HobList.h"
#include "settings/SetupData.h"
#include "settings/SetupHobOverride.h"
#include "sim/Sim.h"

namespace settings_test {

inline sim::BOARD SettingsBoard() {
  sim::BOARD B;
  B.Name = "settings";
  B.Protocols = {"Pcd",
                 "SiliconServices",
                 "CoreTopologyF19",
                 "CoreTopologyF17",
                 "CoreTopologyF17M18",
                 "FabricTopology2"};
  B.CoreCcdMask = 0x1;
  B.CoreSmt = 1;
  B.Fabric2Outputs = {0, 1, 0, 0};
  return B;
}

inline std::vector<UINT8> RecordBytes(const KRX_SETUP_DATA &Record) {
  const auto *Raw = reinterpret_cast<const UINT8 *>(&Record);
  return {Raw, Raw + sizeof(Record)};
}

inline KRX_SETUP_DATA RecordFrom(const std::vector<UINT8> &Bytes) {
  KRX_SETUP_DATA Record{};
  std::memcpy(&Record, Bytes.data(), std::min(Bytes.size(), sizeof(Record)));
  return Record;
}

// A SetupOverrideHob with the given marked bytes (offset, value); Length cuts the HOB short.
inline std::vector<UINT8> OverrideHob(const std::vector<std::pair<size_t, UINT8>> &Marked,
                                      size_t Length = SETUP_OVERRIDE_HOB_SIZE) {
  std::vector<UINT8> Payload(2 * KRX_SETUP_DATA_SIZE, 0);
  for (auto [Offset, Value] : Marked) {
    Payload[Offset] = Value;
    Payload[KRX_SETUP_DATA_SIZE + Offset] = 1;
  }
  std::vector<UINT8> Hob = sim::MakeGuidHob(KRX_SETUP_VARIABLE_GUID, Payload);
  Hob.resize(Length);
  Hob[2] = static_cast<UINT8>(Length);
  Hob[3] = static_cast<UINT8>(Length >> 8);
  return Hob;
}

// The bound platform; tests change the board before Bind() and the store after it.
class SettingsTest : public ::testing::Test {
 protected:
  void Bind(UINT32 ProcessorClass = ProcClassF17M70, UINT32 Capability = CAPABILITY_NOT_READ) {
    Platform.reset();  // platforms nest: the previous one goes first
    Platform = std::make_unique<sim::PLATFORM>(Board);
    BindCurrent(ProcessorClass, Capability);
  }
  // The next boot of the same machine: the store carries over.
  void Reboot(UINT32 ProcessorClass, UINT32 Capability = CAPABILITY_NOT_READ) {
    sim::VARIABLE_STORE Store = Platform->Variables();
    Platform.reset();
    Platform = std::make_unique<sim::PLATFORM>(Board, Store);
    BindCurrent(ProcessorClass, Capability);
  }

  void StoreSetup(const std::vector<UINT8> &Data, UINT32 Attributes = 7) {
    Platform->Variables().Put({u"KRX_SETUP", KRX_SETUP_VARIABLE_GUID, Attributes, Data});
  }
  const sim::VARIABLE *StoredSetup() const {
    return Platform->Variables().Find(u"KRX_SETUP", KRX_SETUP_VARIABLE_GUID);
  }
  const sim::VARIABLE *StoredBackup() const {
    return Platform->Variables().Find(u"KRX_SETUP_BACKUP", KRX_SETUP_BACKUP_VARIABLE_GUID);
  }

  sim::BOARD Board = SettingsBoard();
  std::unique_ptr<sim::PLATFORM> Platform;

 private:
  void BindCurrent(UINT32 ProcessorClass, UINT32 Capability) {
    sim::BindDriver(*Platform);
    gHobList = FindHobList();
    gProcessorClass = ProcessorClass;
    gProcessorCapability = Capability;
  }
};

}  // namespace settings_test
