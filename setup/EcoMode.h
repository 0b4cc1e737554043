// The ECO-mode rules: the Vantorr controls and limits that follow from the ECO mode.
#pragma once

#include "settings/SetupData.h"

// Limits and controls for one ECO mode. Every limit is below 256, so the row stores bytes;
// the record's limit fields are 32 bits wide.
struct ECO_MODE_RULE {
  UINT8 EcoMode;
  UINT8 NbioVNTCtl;
  UINT8 NbioVNTAdvancedCtl;
  UINT8 NbioSocketPPTLimit;  // W
  UINT8 NbioTDCVDDLimit;     // A
  UINT8 NbioEDCVDDLimit;     // A
  UINT8 CapabilityTopByte;   // the top byte of EcoModeCapability
};

extern const ECO_MODE_RULE ECO_MODE_RULES[3];

// Rewrites the Vantorr controls, the three limits and the top byte of EcoModeCapability of
// Record for its EcoMode. An EcoMode without a rule sets both controls to 2 and leaves the
// rest alone; the low 24 bits of EcoModeCapability are never touched.
VOID ApplyEcoModeRules(IN OUT KRX_SETUP_DATA *Record);

// Sets the top byte of EcoModeCapability for Record's EcoMode as ApplyEcoModeRules does, and
// nothing else; an EcoMode without a rule leaves it alone.
VOID ApplyEcoModeCapability(IN OUT KRX_SETUP_DATA *Record);
