// ExtractConfig with arbitrary requests (see fuzzcfg::ConfigString for how the input becomes
// one). The answer must be a status the handler or the routing protocol gives, Progress must
// stay inside the request, Results must be handed out on success only, and nothing else may
// stay allocated.
#include <cstdlib>
#include <vector>

#include "fuzz/FuzzConfigString.h"

using fuzzcfg::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  sim::STARTED_DRIVER &D = fuzzcfg::Driver();
  const auto Before = fuzzcfg::ResetDriver();
  std::u16string Request = fuzzcfg::ConfigString(Data, Size);
  // Exactly sized pool storage, as the browser would hand it over.
  auto *Text = static_cast<CHAR16 *>(D.P->PoolAllocate((Request.size() + 1) * sizeof(CHAR16)));
  std::copy(Request.begin(), Request.end(), Text);
  Text[Request.size()] = 0;

  EFI_STRING Progress = nullptr;
  EFI_STRING Results = nullptr;
  const EFI_STATUS Status = D.Access->ExtractConfig(D.Access, Text, &Progress, &Results);
  // The routing protocol answers a syntax error with EFI_INVALID_PARAMETER and a block range
  // outside the record with EFI_DEVICE_ERROR.
  Require(Status == EFI_SUCCESS || Status == EFI_NOT_FOUND || Status == EFI_INVALID_PARAMETER ||
          Status == EFI_DEVICE_ERROR);
  Require(Progress >= Text && Progress <= Text + Request.size());
  if (Status == EFI_SUCCESS) {
    Require(Results != nullptr && D.P->IsPoolBlock(Results));
    D.P->BootServices()->FreePool(Results);
  }
  D.P->BootServices()->FreePool(Text);
  Require(sim::NewPoolBlocks(*D.P, Before).empty());
  Require(D.P->BadFreeCount() == 0);
  return 0;
}
