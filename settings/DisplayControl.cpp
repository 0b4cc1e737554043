#include "settings/DisplayControl.h"

#include "cpu/ClassSets.h"

// Rows in processing order: first the visibility bytes in record order, each written by its
// own row, then the visibility bytes that lie between later fields. The host build names
// each row (settingnames/DisplayControlNames.h).
constexpr DISPLAY_CONTROL_ENTRY DisplayControlTable[] = {
    // Page links.
    {0, offsetof(KRX_SETUP_DATA, CpuOverclockingFormVisible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, DdrDfFormVisible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, VNTFormVisible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, SocVolFormVisible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, SocOcFormVisible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, VddpFormVisible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, VddgFormVisible), VDDG_CLASSES},
    {1, offsetof(KRX_SETUP_DATA, VddioFormVisible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, VttFormVisible), CPU_OC_GATED_CLASSES},
    {0, offsetof(KRX_SETUP_DATA, VppFormVisible), CPU_OC_GATED_CLASSES},
    {1, offsetof(KRX_SETUP_DATA, SetupDowncoreFormVisible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, DdrFormVisible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, DfFormVisible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, DramTimingConfigurationFormVisible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, DramControllerConfigurationFormVisible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, CadBusConfigurationFormVisible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, DataBusConfigurationFormVisible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, DramPowerOptionsFormVisible), EVERY_CLASS},
    // Processor, fabric and memory questions.
    {1, offsetof(KRX_SETUP_DATA, CpuCoreCtrlVisible), CORE_CONTROL_CLASSES},
    {1, offsetof(KRX_SETUP_DATA, CpuSmtCtrlVisible), CPU_OC_GATED_CLASSES},
    {1, offsetof(KRX_SETUP_DATA, FclkFrequencyVisible), EIGHT_CORE_COMPLEX_CLASSES},
    {1, offsetof(KRX_SETUP_DATA, MemOverclockDdr4Visible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, MemSpeedDdr4Visible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTclDdr4Visible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTrcdrdDdr4Visible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTrcdwrDdr4Visible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTrpDdr4Visible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTrasDdr4Visible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTrcCtrlDdr4Visible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTrrdSDdr4Visible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTrrdLDdr4Visible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTfawCtrlDdr4Visible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTwtrSDdr4Visible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTwtrLDdr4Visible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTwrCtrlDdr4Visible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTrcpageCtrlDdr4Visible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTrdrdScLCtrlDdr4Visible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTwrwrScLCtrlDdr4Visible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTrfcCtrlDdr4Visible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTrfc2CtrlDdr4Visible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTrfc4CtrlDdr4Visible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTcwlDdr4Visible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTrtpDdr4Visible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTckeDdr4Visible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTrdwrDdr4Visible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTwrrdDdr4Visible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTwrwrScDdr4Visible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTwrwrSdDdr4Visible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTwrwrDdDdr4Visible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTrdrdScDdr4Visible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTrdrdSdDdr4Visible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTrdrdDdDdr4Visible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, MemCtrllerProcOdtDdr4Visible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, MemCtrller2TModeDdr4Visible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, MemGearDownModeDdr4Visible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, MemCtrllerPwrDnEnDdr4Visible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, MemCadBusTimingCtlDdr4Visible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, MemCadBusDrvStrenCtlDdr4Visible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, MemCadBusClkDrvStrenDdr4Visible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, MemCadBusAddrCmdDrvStrenDdr4Visible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, MemCadBusCsOdtDrvStrenDdr4Visible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, MemCadBusCkeDrvStrenDdr4Visible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, MemDataBusConfigCtlDdr4Visible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, MemCtrllerRttNomDdr4Visible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, MemCtrllerRttWrDdr4Visible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, MemCtrllerRttParkDdr4Visible), EVERY_CLASS},
    // Vantorr and SoC/uncore questions.
    {1, offsetof(KRX_SETUP_DATA, NbioVNTCtlVisible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, NbioVNTAdvancedCtlVisible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, NbioVNTScalarCtlVisible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, NbioVNTScalarVisible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, NbiocHTCCtlVisible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, GnbFclkOcFlagVisible), EVERY_CLASS},
    // Value fields, limits, graphics, ECO mode.
    {1, offsetof(KRX_SETUP_DATA, CpuPst0FreqVisible), CPU_OC_GATED_CLASSES},
    {1, offsetof(KRX_SETUP_DATA, CpuPst0VidVisible), CPU_OC_GATED_CLASSES},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTrcDdr4Visible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTfawDdr4Visible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTwrDdr4Visible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTrcpageDdr4Visible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTrdrdScLDdr4Visible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTwrwrScLDdr4Visible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTrfcDdr4Visible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTrfc2Ddr4Visible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, MemTimingTrfc4Ddr4Visible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, MemAddrCmdSetupDdr4Visible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, MemCsOdtSetupDdr4Visible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, MemCkeSetupDdr4Visible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, NbioSocketPPTLimitVisible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, NbioTDCVDDLimitVisible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, NbioEDCVDDLimitVisible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, NbioTDCSOCLimitVisible), SOC_LIMIT_CLASSES},
    {1, offsetof(KRX_SETUP_DATA, NbioEDCSOCLimitVisible), SOC_LIMIT_CLASSES},
    {1, offsetof(KRX_SETUP_DATA, FMaxFreqVisible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, GfxFMaxFreqVisible), GFX_FMAX_CLASSES},
    {1, offsetof(KRX_SETUP_DATA, NbiocHTCVisible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, GnbSocOverclockVidVisible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, DfQhTlTextVisible), FOUR_CORE_COMPLEX_CLASSES},
    {0, offsetof(KRX_SETUP_DATA, OnboardVoltageControlFormVisible), EVERY_CLASS},
    {0, offsetof(KRX_SETUP_DATA, CpuBoostClockVisible), EVERY_CLASS},
    {0, offsetof(KRX_SETUP_DATA, GpuBoostClockVisible), GFX_CLASSES},
    {1, offsetof(KRX_SETUP_DATA, GfxOverclockingFormVisible), GFX_CLASSES},
    {1, offsetof(KRX_SETUP_DATA, GfxOverclockingFreqVisible), GFX_CLASSES},
    {1, offsetof(KRX_SETUP_DATA, GfxOverclockingVoltageVisible), GFX_CLASSES},
    {1, offsetof(KRX_SETUP_DATA, SocOverclockingVoltageVisible), EVERY_CLASS},
    {1, offsetof(KRX_SETUP_DATA, EcoModeVisible), ECO_CLASSES},
    // The visibility bytes that lie between later fields.
    {1, offsetof(KRX_SETUP_DATA, LN2ModeCtrlVisible), VDDG_CLASSES},
    {0, offsetof(KRX_SETUP_DATA, GameModeCtrlVisible), GAME_MODE_CLASSES},
    {0, offsetof(KRX_SETUP_DATA, NpsCtrlVisible), GAME_MODE_CLASSES},
    {1, offsetof(KRX_SETUP_DATA, GlidemarkVisible), FAMILY_19H_CLASSES},
    {1, offsetof(KRX_SETUP_DATA, AllCoreGlidemarkSignVisible), FAMILY_19H_CLASSES},
    {1, offsetof(KRX_SETUP_DATA, PerCoreGlidemarkSignVisible), FAMILY_19H_CLASSES},
    {1, offsetof(KRX_SETUP_DATA, DramLatencyEnhanceVisible), ECO_CLASSES},
};

// Used at compile time below, where the extern constant is no constant expression.
constexpr UINTN ROW_COUNT = sizeof(DisplayControlTable) / sizeof(DisplayControlTable[0]);
const UINTN DISPLAY_CONTROL_ENTRY_COUNT = ROW_COUNT;

namespace {

// A row as the image carries it, in two bytes: the offset of its byte and the class mask
// by its place among the table's distinct masks, of which there are far fewer than rows. A
// row that is not enabled always hides its item, so it carries the mask 0. The table above
// is used at compile time only.
struct DISPLAY_CONTROL_ROW {
  UINT16 Offset : 10;
  UINT16 Mask : 6;  // index into DISPLAY_CONTROL_ROWS::ClassMasks
};
static_assert(sizeof(DISPLAY_CONTROL_ROW) == 2);
static_assert(KRX_SETUP_DATA_SIZE <= 1 << 10);

// The mask a row applies: none where the row is not enabled.
constexpr UINT32 EffectiveClassMask(const DISPLAY_CONTROL_ENTRY &Entry) {
  return Entry.Enabled == 1 ? Entry.ClassMask : 0;
}

// The number of distinct effective class masks of the table.
constexpr UINTN CountClassMasks() {
  UINTN Count = 0;
  for (UINTN Row = 0; Row < ROW_COUNT; Row++) {
    UINTN Earlier = 0;
    while (Earlier < Row && EffectiveClassMask(DisplayControlTable[Earlier]) !=
                                EffectiveClassMask(DisplayControlTable[Row])) {
      Earlier++;
    }
    Count += Earlier == Row ? 1 : 0;
  }
  return Count;
}
static_assert(CountClassMasks() <= 1 << 6);

struct DISPLAY_CONTROL_ROWS {
  UINT32 ClassMasks[CountClassMasks()];
  DISPLAY_CONTROL_ROW Rows[ROW_COUNT];
};

constexpr DISPLAY_CONTROL_ROWS CollectRows() {
  DISPLAY_CONTROL_ROWS Result{};
  UINTN Count = 0;
  for (UINTN Row = 0; Row < ROW_COUNT; Row++) {
    const DISPLAY_CONTROL_ENTRY &Entry = DisplayControlTable[Row];
    const UINT32 ClassMask = EffectiveClassMask(Entry);
    UINTN Mask = 0;
    while (Mask < Count && Result.ClassMasks[Mask] != ClassMask) {
      Mask++;
    }
    if (Mask == Count) {
      Result.ClassMasks[Count++] = ClassMask;
    }
    Result.Rows[Row] = {static_cast<UINT16>(Entry.Offset & 0x3FF),
                        static_cast<UINT16>(Mask & 0x3F)};
  }
  return Result;
}

// Being constexpr, this forces the collection to run in the compiler, so only the finished arrays
// are read at run time.
constexpr DISPLAY_CONTROL_ROWS DISPLAY_CONTROL_DATA = CollectRows();

}  // namespace

VOID ApplyDisplayControlTable(IN OUT KRX_SETUP_DATA *Record, IN UINT32 ProcessorClass) {
  UINT8 *Bytes = reinterpret_cast<UINT8 *>(Record);
  for (const DISPLAY_CONTROL_ROW &Row : DISPLAY_CONTROL_DATA.Rows) {
    Bytes[Row.Offset] = (ProcessorClass & DISPLAY_CONTROL_DATA.ClassMasks[Row.Mask]) != 0 ? 1 : 0;
  }
}
