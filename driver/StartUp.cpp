#include "driver/StartUp.h"

#include "cpu/ClassSets.h"
#include "driver/BringUp.h"
#include "driver/Publish.h"
#include "platform/Pcd.h"
#include "platform/PcdTokens.h"

EFI_STATUS CheckProcessorGate(IN UINT32 ProcessorClass, IN UINT32 ProcessorCapability) {
  if ((ProcessorClass & PAGE_CLASSES) == 0) {
    return EFI_UNSUPPORTED;
  }
  if ((ProcessorClass & VANTORR_GATED_CLASSES) != 0) {
    // CAPABILITY_NOT_READ has this bit set.
    return (ProcessorCapability & CAPABILITY_VANTORR) != 0 ? EFI_SUCCESS : EFI_UNSUPPORTED;
  }
  if (ProcessorCapability == CAPABILITY_NOT_READ ||
      (ProcessorCapability & CAPABILITY_MANUAL_CPU_OC) != 0) {
    return EFI_SUCCESS;
  }
  return EFI_UNSUPPORTED;
}

// The page switch: the page exists only while the PCD protocol answers and token 982 is
// FALSE. Without the protocol the switch cannot be read, so the page is not installed.
static EFI_STATUS CheckPageSwitch(VOID) {
  if (GetPcdProtocol() == NULL) {
    return EFI_UNSUPPORTED;
  }
  return PcdGetBool(PCD_TOKEN_PAGE_DISABLED) ? EFI_UNSUPPORTED : EFI_SUCCESS;
}

EFI_STATUS RunStartUpSequence(VOID) {
  EFI_STATUS Status = CheckPageSwitch();
  if (EFI_ERROR(Status)) {
    return Status;
  }

  UINT32 Capability = 0;
  UINT32 ProcessorClass = GetProcessorClass(&Capability);
  Status = CheckProcessorGate(ProcessorClass, Capability);
  if (EFI_ERROR(Status)) {
    return Status;
  }

  Status = RunSettingsBringUp();
  if (EFI_ERROR(Status)) {
    return Status;
  }

  return PublishSetupPage();
}
