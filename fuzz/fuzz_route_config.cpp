// RouteConfig with arbitrary responses (see fuzzcfg::ConfigString for how the input becomes
// one). The answer must be a status the handler or the routing protocol gives, Progress must
// stay inside the response, KRX_SETUP must be left as it was unless the handler reports
// success (and then hold 1020 bytes), and nothing may stay allocated.
#include <cstdlib>
#include <vector>

#include "fuzz/FuzzConfigString.h"
#include "settings/SetupData.h"

using fuzzcfg::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  sim::STARTED_DRIVER &D = fuzzcfg::Driver();
  const auto Before = fuzzcfg::ResetDriver();
  const auto StoredBefore = sim::StoredSetup(*D.P);
  std::u16string Response = fuzzcfg::ConfigString(Data, Size);
  auto *Text = static_cast<CHAR16 *>(D.P->PoolAllocate((Response.size() + 1) * sizeof(CHAR16)));
  std::copy(Response.begin(), Response.end(), Text);
  Text[Response.size()] = 0;

  EFI_STRING Progress = nullptr;
  const EFI_STATUS Status = D.Access->RouteConfig(D.Access, Text, &Progress);
  // The routing protocol answers a syntax error with EFI_INVALID_PARAMETER and a block range
  // outside the record with EFI_DEVICE_ERROR.
  Require(Status == EFI_SUCCESS || Status == EFI_NOT_FOUND || Status == EFI_INVALID_PARAMETER ||
          Status == EFI_DEVICE_ERROR);
  Require(Progress >= Text && Progress <= Text + Response.size());
  const auto StoredAfter = sim::StoredSetup(*D.P);
  if (Status == EFI_SUCCESS) {
    Require(StoredAfter.has_value() && StoredAfter->size() == KRX_SETUP_DATA_SIZE);
  } else {
    Require(StoredAfter == StoredBefore);
  }
  D.P->BootServices()->FreePool(Text);
  Require(sim::NewPoolBlocks(*D.P, Before).empty());
  Require(D.P->BadFreeCount() == 0);
  return 0;
}
