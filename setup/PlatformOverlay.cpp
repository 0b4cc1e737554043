#include "setup/PlatformOverlay.h"

#include "cpu/ProcessorClass.h"
#include "lib/Memory.h"
#include "platform/Pcd.h"
#include "platform/PcdTokens.h"

namespace {

constexpr UINT16 kVddgOverlayClasses = Pkg2ClassF17M70 | Pkg2ClassF19M20;

#define OVERLAY_FIELD(Name) \
  static_cast<UINT16>(offsetof(KRX_SETUP_DATA, Name)), sizeof(KRX_SETUP_DATA::Name)
#define OVERLAY_CONTROL(Name) static_cast<UINT16>(offsetof(KRX_SETUP_DATA, Name))

}  // namespace

constexpr PLATFORM_OVERLAY_ROW PlatformOverlayRows[4] = {
    {kVddgOverlayClasses, PCD_TOKEN_VDDG_CCD_VOLTAGE, 4, 0, OVERLAY_FIELD(VddgCcdVoltage),
     OVERLAY_CONTROL(VddgVoltageCtl)},
    {kVddgOverlayClasses, PCD_TOKEN_VDDG_IOD_VOLTAGE, 4, 0, OVERLAY_FIELD(VddgIodVoltage),
     OVERLAY_CONTROL(VddgVoltageCtl)},
    {0, PCD_TOKEN_VDDP_VOLTAGE, 4, 0, OVERLAY_FIELD(VddpVoltage), OVERLAY_CONTROL(VddpVoltageCtl)},
    {0, PCD_TOKEN_DRAM_LATENCY_ENHANCE, 1, 255, OVERLAY_FIELD(DramLatencyEnhance),
     NO_OVERLAY_CONTROL},
};

VOID ApplyPlatformOverlay(IN OUT KRX_SETUP_DATA *Record) {
  UINT8 *Bytes = reinterpret_cast<UINT8 *>(Record);
  const UINT16 Package2Class = GetPackage2Class();
  for (const PLATFORM_OVERLAY_ROW &Row : PlatformOverlayRows) {
    if (Row.Package2Classes != 0 && (Package2Class & Row.Package2Classes) == 0) {
      continue;
    }
    const UINT32 Value = Row.TokenWidth == 1 ? PcdGet8(Row.Token) : PcdGet32(Row.Token);
    if (Value == Row.SkipValue) {
      continue;
    }
    // Little-endian: the low FieldWidth bytes of the value.
    CopyMem(Bytes + Row.FieldOffset, &Value, Row.FieldWidth);
    if (Row.ControlOffset != NO_OVERLAY_CONTROL) {
      Bytes[Row.ControlOffset] = 1;
    }
  }
}
