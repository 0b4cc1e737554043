#include "setup/EcoMode.h"

// The controls' values: 15 Auto; 2 Advanced (NbioVNTCtl) and Manual (NbioVNTAdvancedCtl).
// Aligned as its bytes need, not as a large array: no padding before it.
alignas(ECO_MODE_RULE) constexpr ECO_MODE_RULE ECO_MODE_RULES[3] = {
    // EcoMode  VNTCtl  VNTAdvancedCtl  PPT  TDC  EDC  top byte
    {0, 15, 15, 0, 0, 0, 0},   // disabled
    {1, 2, 2, 60, 45, 65, 1},  // 45 W
    {2, 2, 2, 87, 60, 90, 2},  // 65 W
};

namespace {

constexpr UINT8 VNT_CONTROL_MANUAL = 2;
constexpr UINT32 ECO_CAPABILITY_LEVEL_MASK = 0x00FFFFFF;

}  // namespace

static const ECO_MODE_RULE *FindEcoModeRule(IN UINT8 EcoMode) {
  // Rows are found by their EcoMode field, not by index. The result points into the constant table
  // and is never released.
  for (const ECO_MODE_RULE &Rule : ECO_MODE_RULES) {
    if (Rule.EcoMode == EcoMode) {
      return &Rule;
    }
  }
  return NULL;
}

static VOID SetCapabilityTopByte(IN OUT KRX_SETUP_DATA *Record, IN const ECO_MODE_RULE *Rule) {
  // Mode 2 turns 0x00000041 into 0x02000041, and mode 0 clears the top byte. The cast keeps the
  // shift unsigned.
  Record->EcoModeCapability = (Record->EcoModeCapability & ECO_CAPABILITY_LEVEL_MASK) |
                              static_cast<UINT32>(Rule->CapabilityTopByte) << 24;
}

VOID ApplyEcoModeRules(IN OUT KRX_SETUP_DATA *Record) {
  const ECO_MODE_RULE *Rule = FindEcoModeRule(Record->EcoMode);
  if (Rule == NULL) {
    Record->NbioVNTCtl = VNT_CONTROL_MANUAL;
    Record->NbioVNTAdvancedCtl = VNT_CONTROL_MANUAL;
    return;
  }
  Record->NbioVNTCtl = Rule->NbioVNTCtl;
  Record->NbioVNTAdvancedCtl = Rule->NbioVNTAdvancedCtl;
  Record->NbioSocketPPTLimit = Rule->NbioSocketPPTLimit;
  Record->NbioTDCVDDLimit = Rule->NbioTDCVDDLimit;
  Record->NbioEDCVDDLimit = Rule->NbioEDCVDDLimit;
  SetCapabilityTopByte(Record, Rule);
}

VOID ApplyEcoModeCapability(IN OUT KRX_SETUP_DATA *Record) {
  const ECO_MODE_RULE *Rule = FindEcoModeRule(Record->EcoMode);
  if (Rule != NULL) {
    SetCapabilityTopByte(Record, Rule);
  }
}
