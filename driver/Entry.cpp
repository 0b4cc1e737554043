#include "platform/Globals.h"

extern "C" EFI_STATUS EFIAPI KrxSetupDxeEntry(IN EFI_HANDLE ImageHandle,
                                              IN EFI_SYSTEM_TABLE *SystemTable) {
  gImageHandle = ImageHandle;
  gST = SystemTable;
  gBS = SystemTable->BootServices;
  gRT = SystemTable->RuntimeServices;
  return EFI_UNSUPPORTED;
}
