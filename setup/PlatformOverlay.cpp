#include "setup/PlatformOverlay.h"

#include "cpu/ClassSets.h"
#include "lib/Memory.h"
#include "platform/Pcd.h"
#include "platform/PcdTokens.h"

namespace {

#define OVERLAY_CONTROL(Name) static_cast<UINT16>(offsetof(KRX_SETUP_DATA, Name))

}  // namespace

constexpr PLATFORM_OVERLAY_ROW PLATFORM_OVERLAY_ROWS[4] = {
    {PCD_TOKEN_VDDG_CCD_VOLTAGE, VDDG_OVERLAY_PKG2_CLASSES, KRX_FIELD_OF(VddgCcdVoltage),
     OVERLAY_CONTROL(VddgVoltageCtl), 0, 4},
    {PCD_TOKEN_VDDG_IOD_VOLTAGE, VDDG_OVERLAY_PKG2_CLASSES, KRX_FIELD_OF(VddgIodVoltage),
     OVERLAY_CONTROL(VddgVoltageCtl), 0, 4},
    {PCD_TOKEN_VDDP_VOLTAGE, 0, KRX_FIELD_OF(VddpVoltage), OVERLAY_CONTROL(VddpVoltageCtl), 0, 4},
    {PCD_TOKEN_DRAM_LATENCY_ENHANCE, 0, KRX_FIELD_OF(DramLatencyEnhance), NO_OVERLAY_CONTROL, 255,
     1},
};

VOID ApplyPlatformOverlay(IN OUT KRX_SETUP_DATA *Record) {
  UINT8 *Bytes = reinterpret_cast<UINT8 *>(Record);
  const UINT16 Package2Class = GetPackage2Class();
  for (const PLATFORM_OVERLAY_ROW &Row : PLATFORM_OVERLAY_ROWS) {
    // A mask of 0 means the row applies to every processor.
    if (Row.Package2Classes != 0 && (Package2Class & Row.Package2Classes) == 0) {
      continue;
    }
    const UINT32 Value = Row.TokenWidth == 1 ? PcdGet8(Row.Token) : PcdGet32(Row.Token);
    if (Value == Row.SkipValue) {
      continue;
    }
    WriteRecordField(Record, Row.Field, Value);
    // Reached only after a value was written, so a skipped row never switches its control byte to
    // 1.
    if (Row.ControlOffset != NO_OVERLAY_CONTROL) {
      Bytes[Row.ControlOffset] = 1;
    }
  }
}
