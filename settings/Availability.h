// The availability pass: visibility bytes and derived values of the settings record, from
// the processor class and capability and from the platform.
#pragma once

#include "settings/SetupData.h"

// Recomputes every byte the pass owns in Record: ProcessorClass, the DisplayControlTable
// bytes and the later visibility rules, the present rail voltages, the ECO level, the DRAM
// latency bit, the topology counts (each open to the SetupOverrideHob) and the SMT, VDDG
// IOD, NUMA and gaming rules. Settings chosen by the user are kept, except that
// SocOverclockingVoltage is reset to 0 while GnbFclkOcFlag is 0.
// Returns EFI_SUCCESS, or the failing status of the fabric topology lookup when neither
// fabric topology protocol is present (the topology steps and later rules are skipped).
EFI_STATUS ApplyAvailability(IN OUT KRX_SETUP_DATA *Record);

// Copies bytes From up to To of a fresh record (a zeroed record with the defaults loaded and
// the availability pass applied, as a start builds it) into the same bytes of Record: the
// completion of a record stored shorter. From < To <= KRX_SETUP_DATA_SIZE.
VOID CopyFreshRecordBytes(OUT UINT8 *Record, IN UINTN From, IN UINTN To);
