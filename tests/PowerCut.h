// Power cuts for the store tests: the variable store as it stood right after each SetVariable
// of one operation, which is what a power cut right after that write leaves to the next
// boot. A wrapper around the platform's SetVariable records the snapshots while it lives.
#pragma once

#include <vector>

#include "sim/Sim.h"

namespace powercut {

class WRITE_SNAPSHOTS {
 public:
  explicit WRITE_SNAPSHOTS(sim::PLATFORM &P)
      : Platform(P), Original(P.RuntimeServices()->SetVariable) {
    Active = this;
    P.RuntimeServices()->SetVariable = Record;
  }
  ~WRITE_SNAPSHOTS() {
    Platform.RuntimeServices()->SetVariable = Original;
    Active = nullptr;
  }
  WRITE_SNAPSHOTS(const WRITE_SNAPSHOTS &) = delete;
  WRITE_SNAPSHOTS &operator=(const WRITE_SNAPSHOTS &) = delete;

  // Element k-1: the store right after the k-th write, failed writes counted.
  const std::vector<sim::VARIABLE_STORE> &AfterEachWrite() const { return Stores; }

 private:
  static EFI_STATUS EFIAPI Record(IN CHAR16 *Name, IN EFI_GUID *Guid, IN UINT32 Attributes,
                                  IN UINTN Size, IN VOID *Data) {
    const EFI_STATUS Status = Active->Original(Name, Guid, Attributes, Size, Data);
    Active->Stores.push_back(Active->Platform.Variables());
    return Status;
  }

  inline static WRITE_SNAPSHOTS *Active = nullptr;
  sim::PLATFORM &Platform;
  EFI_SET_VARIABLE Original;
  std::vector<sim::VARIABLE_STORE> Stores;
};

}  // namespace powercut
