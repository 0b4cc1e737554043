// The OVMF variable store reader and writer of `krx settings --ovmf-vars` over arbitrary file
// images. An image the reader takes must take a KRX_SETUP update or refuse it unchanged; an
// updated image must read back with the new record as the live copy and keep every byte
// outside the variable store's records.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "settings/SetupData.h"
#include "tools/OvmfVarStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  std::string Error;
  std::optional<krx::OVMF_VARIABLE_STORE> Store =
      krx::ParseOvmfVariableStore(std::vector<uint8_t>(Data, Data + Size), Error);
  if (!Store) {
    return 0;
  }
  std::vector<uint8_t> Before = Store->Image;
  std::vector<uint8_t> Record(KRX_SETUP_DATA_SIZE, 0x5A);
  if (!krx::UpdateOvmfVariable(*Store, KRX_SETUP_VARIABLE_NAME, KRX_SETUP_VARIABLE_GUID, 7, Record,
                               Error)) {
    if (Store->Image != Before) {
      abort();
    }
    return 0;
  }
  const krx::OVMF_VARIABLE_RECORD *Live =
      krx::FindOvmfVariable(*Store, KRX_SETUP_VARIABLE_NAME, KRX_SETUP_VARIABLE_GUID);
  if (Live == nullptr || krx::OvmfVariableData(*Store, *Live) != Record ||
      Store->Image.size() != Before.size()) {
    abort();
  }
  for (size_t I = 0; I < Before.size(); I++) {
    if ((I < Store->RecordsBegin || I >= Store->StoreEnd) && Store->Image[I] != Before[I]) {
      abort();
    }
  }
  return 0;
}
