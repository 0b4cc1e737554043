#include "settings/DisplayControl.h"

// Rows in processing order; rows 0..103 write bytes 221..324 in row order.
constexpr DISPLAY_CONTROL_ENTRY DisplayControlTable[DISPLAY_CONTROL_ENTRY_COUNT] = {
    // Rows 0..17: page links.
    {0, offsetof(KRX_SETUP_DATA, CpuOverclockingFormVisible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, DdrDfFormVisible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, VNTFormVisible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, SocVolFormVisible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, SocOcFormVisible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, VddpFormVisible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, VddgFormVisible), 0x044C0000},
    {1, offsetof(KRX_SETUP_DATA, VddioFormVisible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, VttFormVisible), 0x067FFFFF},
    {0, offsetof(KRX_SETUP_DATA, VppFormVisible), 0x067FFFFF},
    {1, offsetof(KRX_SETUP_DATA, SetupDowncoreFormVisible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, DdrFormVisible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, DfFormVisible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, DramTimingConfigurationFormVisible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, DramControllerConfigurationFormVisible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, CadBusConfigurationFormVisible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, DataBusConfigurationFormVisible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, DramPowerOptionsFormVisible), 0xFFFFFFFF},
    // Rows 18..65: processor, fabric and memory questions.
    {1, offsetof(KRX_SETUP_DATA, CpuCoreCtrlVisible), 0x044C4000},
    {1, offsetof(KRX_SETUP_DATA, CpuSmtCtrlVisible), 0x067FFFFF},
    {1, offsetof(KRX_SETUP_DATA, FclkFrequencyVisible), 0x05FC0000},
    {1, offsetof(KRX_SETUP_DATA, MemOverclockDdr4Visible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, MemSpeedDdr4Visible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTclDdr4Visible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTrcdrdDdr4Visible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTrcdwrDdr4Visible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTrpDdr4Visible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTrasDdr4Visible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTrcCtrlDdr4Visible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTrrdSDdr4Visible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTrrdLDdr4Visible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTfawCtrlDdr4Visible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTwtrSDdr4Visible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTwtrLDdr4Visible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTwrCtrlDdr4Visible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTrcpageCtrlDdr4Visible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTrdrdScLCtrlDdr4Visible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTwrwrScLCtrlDdr4Visible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTrfcCtrlDdr4Visible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTrfc2CtrlDdr4Visible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTrfc4CtrlDdr4Visible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTcwlDdr4Visible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTrtpDdr4Visible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTckeDdr4Visible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTrdwrDdr4Visible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTwrrdDdr4Visible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTwrwrScDdr4Visible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTwrwrSdDdr4Visible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTwrwrDdDdr4Visible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTrdrdScDdr4Visible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTrdrdSdDdr4Visible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTrdrdDdDdr4Visible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, MemCtrllerProcOdtDdr4Visible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, MemCtrller2TModeDdr4Visible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, MemGearDownModeDdr4Visible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, MemCtrllerPwrDnEnDdr4Visible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, MemCadBusTimingCtlDdr4Visible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, MemCadBusDrvStrenCtlDdr4Visible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, MemCadBusClkDrvStrenDdr4Visible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, MemCadBusAddrCmdDrvStrenDdr4Visible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, MemCadBusCsOdtDrvStrenDdr4Visible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, MemCadBusCkeDrvStrenDdr4Visible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, MemDataBusConfigCtlDdr4Visible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, MemCtrllerRttNomDdr4Visible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, MemCtrllerRttWrDdr4Visible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, MemCtrllerRttParkDdr4Visible), 0xFFFFFFFF},
    // Rows 66..71: Vantorr and SoC/uncore questions.
    {1, offsetof(KRX_SETUP_DATA, NbioVNTCtlVisible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, NbioVNTAdvancedCtlVisible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, NbioVNTScalarCtlVisible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, NbioVNTScalarVisible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, NbiocHTCCtlVisible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, GnbFclkOcFlagVisible), 0xFFFFFFFF},
    // Rows 72..103: value fields, limits, graphics, ECO mode.
    {1, offsetof(KRX_SETUP_DATA, CpuPst0FreqVisible), 0x067FFFFF},
    {1, offsetof(KRX_SETUP_DATA, CpuPst0VidVisible), 0x067FFFFF},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTrcDdr4Visible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTfawDdr4Visible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTwrDdr4Visible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTrcpageDdr4Visible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTrdrdScLDdr4Visible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTwrwrScLDdr4Visible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTrfcDdr4Visible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTrfc2Ddr4Visible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTrfc4Ddr4Visible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, MemAddrCmdSetupDdr4Visible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, MemCsOdtSetupDdr4Visible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, MemCkeSetupDdr4Visible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, NbioSocketPPTLimitVisible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, NbioTDCVDDLimitVisible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, NbioEDCVDDLimitVisible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, NbioTDCSOCLimitVisible), 0x01B14000},
    {1, offsetof(KRX_SETUP_DATA, NbioEDCSOCLimitVisible), 0x01B14000},
    {1, offsetof(KRX_SETUP_DATA, FMaxFreqVisible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, GfxFMaxFreqVisible), 0x01314000},
    {1, offsetof(KRX_SETUP_DATA, NbiocHTCVisible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, GnbSocOverclockVidVisible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, DfQhTlTextVisible), 0x00014000},
    {0, offsetof(KRX_SETUP_DATA, OnboardVoltageControlFormVisible), 0xFFFFFFFF},
    {0, offsetof(KRX_SETUP_DATA, CpuBoostClockVisible), 0xFFFFFFFF},
    {0, offsetof(KRX_SETUP_DATA, GpuBoostClockVisible), 0x00314000},
    {1, offsetof(KRX_SETUP_DATA, GfxOverclockingFormVisible), 0x00314000},
    {1, offsetof(KRX_SETUP_DATA, GfxOverclockingFreqVisible), 0x00314000},
    {1, offsetof(KRX_SETUP_DATA, GfxOverclockingVoltageVisible), 0x00314000},
    {1, offsetof(KRX_SETUP_DATA, SocOverclockingVoltageVisible), 0xFFFFFFFF},
    {1, offsetof(KRX_SETUP_DATA, EcoModeVisible), 0x00480000},
    // Rows 104..110: the visibility bytes that lie between later fields.
    {1, offsetof(KRX_SETUP_DATA, LN2ModeCtrlVisible), 0x044C0000},
    {0, offsetof(KRX_SETUP_DATA, GameModeCtrlVisible), 0x00040000},
    {0, offsetof(KRX_SETUP_DATA, NpsCtrlVisible), 0x00040000},
    {1, offsetof(KRX_SETUP_DATA, GlidemarkVisible), 0x05E00000},
    {1, offsetof(KRX_SETUP_DATA, AllCoreGlidemarkSignVisible), 0x05E00000},
    {1, offsetof(KRX_SETUP_DATA, PerCoreGlidemarkSignVisible), 0x05E00000},
    {1, offsetof(KRX_SETUP_DATA, DramLatencyEnhanceVisible), 0x00480000},
};

namespace {

// A row as the image carries it: the class mask by its place among the table's distinct
// masks, of which there are a dozen for 111 rows. The table above is used at compile time
// only.
struct DISPLAY_CONTROL_ROW {
  UINT16 Offset;
  UINT8 Enabled;
  UINT8 Mask;  // index into DISPLAY_CONTROL_ROWS::ClassMasks
};
static_assert(sizeof(DISPLAY_CONTROL_ROW) == 4);

// The number of distinct class masks of the table.
constexpr UINTN CountClassMasks() {
  UINTN Count = 0;
  for (UINTN Row = 0; Row < DISPLAY_CONTROL_ENTRY_COUNT; Row++) {
    UINTN Earlier = 0;
    while (Earlier < Row &&
           DisplayControlTable[Earlier].ClassMask != DisplayControlTable[Row].ClassMask) {
      Earlier++;
    }
    Count += Earlier == Row ? 1 : 0;
  }
  return Count;
}

struct DISPLAY_CONTROL_ROWS {
  UINT32 ClassMasks[CountClassMasks()];
  DISPLAY_CONTROL_ROW Rows[DISPLAY_CONTROL_ENTRY_COUNT];
};

constexpr DISPLAY_CONTROL_ROWS CollectRows() {
  DISPLAY_CONTROL_ROWS Result{};
  UINTN Count = 0;
  for (UINTN Row = 0; Row < DISPLAY_CONTROL_ENTRY_COUNT; Row++) {
    const DISPLAY_CONTROL_ENTRY &Entry = DisplayControlTable[Row];
    UINTN Mask = 0;
    while (Mask < Count && Result.ClassMasks[Mask] != Entry.ClassMask) {
      Mask++;
    }
    if (Mask == Count) {
      Result.ClassMasks[Count++] = Entry.ClassMask;
    }
    Result.Rows[Row] = {Entry.Offset, Entry.Enabled, static_cast<UINT8>(Mask)};
  }
  return Result;
}

constexpr DISPLAY_CONTROL_ROWS DISPLAY_CONTROL_DATA = CollectRows();

}  // namespace

VOID ApplyDisplayControlTable(IN OUT KRX_SETUP_DATA *Record, IN UINT32 ProcessorClass) {
  UINT8 *Bytes = reinterpret_cast<UINT8 *>(Record);
  for (const DISPLAY_CONTROL_ROW &Row : DISPLAY_CONTROL_DATA.Rows) {
    const UINT32 ClassMask = DISPLAY_CONTROL_DATA.ClassMasks[Row.Mask];
    Bytes[Row.Offset] = (Row.Enabled == 1 && (ProcessorClass & ClassMask) != 0) ? 1 : 0;
  }
}
