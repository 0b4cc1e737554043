// The PCD-style names of the items DisplayControlTable controls, for the host tools and
// tests. Host build only.
#pragma once

#include <string>

#include "settings/DisplayControl.h"

// The name of row Row's item, from the field of the visibility byte it writes:
// DdrFormVisible is PcdVfrForm_KRX_DDR, DfQhTlTextVisible PcdVfrText_KRX_DF_QH_TL and
// MemTimingTclDdr4Visible PcdVfrOneof_KrxMemTimingTclDdr4. Empty for a row past the table or
// on a byte that is no visibility field.
std::string DisplayControlName(UINTN Row);
