// The start-up sequence the image entry runs once the platform context is kept.
#pragma once

#include "uefi/Base.h"

// Page switch, processor classification and the processor gate, then the later stages.
// EFI_SUCCESS when the page was published; EFI_UNSUPPORTED when the page switch, a missing
// PCD protocol or the processor gate refuses it; otherwise the status of the stage that
// stopped.
EFI_STATUS RunStartUpSequence(VOID);

// The processor gate on a class and its capability word: EFI_SUCCESS or EFI_UNSUPPORTED.
EFI_STATUS CheckProcessorGate(IN UINT32 ProcessorClass, IN UINT32 ProcessorCapability);
