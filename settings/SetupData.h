// KRX_SETUP_DATA: the settings record, stored whole as the KRX_SETUP variable and addressed
// by byte offset by the form package, the configuration strings and the token writer.
// Byte-packed and little-endian; the fields before ReservedTail are defined, the tail is
// carried unchanged.
#pragma once

#include "uefi/Base.h"

inline constexpr UINTN KRX_SETUP_DATA_SIZE = 1020;

// The variable that holds the record; the forms' buffer store uses the same name and GUID.
inline constexpr CHAR16 KRX_SETUP_VARIABLE_NAME[] = u"KRX_SETUP";
inline constexpr EFI_GUID KRX_SETUP_VARIABLE_GUID = {
    0x5ED15DC0, 0xEDEF, 0x4161, {0x91, 0x51, 0x60, 0x14, 0xC4, 0xCC, 0x63, 0x0C}};
inline constexpr UINT32 KRX_SETUP_VARIABLE_ATTRIBUTES =
    EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
static_assert(KRX_SETUP_VARIABLE_ATTRIBUTES == 7);

// The durable copy of a stored value while it is replaced by delete and write. Its own GUID
// keeps it out of the forms' buffer store; without runtime access the OS does not see it.
inline constexpr CHAR16 KRX_SETUP_BACKUP_VARIABLE_NAME[] = u"KRX_SETUP_BACKUP";
inline constexpr EFI_GUID KRX_SETUP_BACKUP_VARIABLE_GUID = {
    0x781C0336, 0xC43B, 0x4A6A, {0x83, 0xCE, 0x0E, 0xED, 0x9B, 0xBF, 0xD6, 0x97}};
inline constexpr UINT32 KRX_SETUP_BACKUP_VARIABLE_ATTRIBUTES =
    EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS;
static_assert(KRX_SETUP_BACKUP_VARIABLE_ATTRIBUTES == 3);

// The record's fields, from settings/SetupFieldList.inc, then the tail that fills it to
// KRX_SETUP_DATA_SIZE. The layout takes the tail's length as a parameter so that the used size
// is measured from the fields alone.
#pragma pack(push, 1)
template <UINTN TailSize>
struct KRX_SETUP_LAYOUT {
#define SETUP_SCALAR(Type, Name, Kind, ...) Type Name;
#define SETUP_ARRAY(Type, Name, Count, Kind, ...) Type Name[Count];
#define SETUP_USED_SIZE(Size)
#include "settings/SetupFieldList.inc"
#undef SETUP_USED_SIZE
#undef SETUP_ARRAY
#undef SETUP_SCALAR

  // Reserved tail, stored with the record but never given meaning.
  UINT8 ReservedTail[TailSize];
};
#pragma pack(pop)

// Meaningful leading bytes of the current layout; the value of RecordSize. A field added
// before the tail raises it, and the start migrates every stored record that is shorter.
inline constexpr UINT32 KRX_SETUP_USED_SIZE = offsetof(KRX_SETUP_LAYOUT<1>, ReservedTail);

// The list's used size, written by hand beside its fields, is the one the layout measures.
#define SETUP_SCALAR(...)
#define SETUP_ARRAY(...)
#define SETUP_USED_SIZE(Size) static_assert(KRX_SETUP_USED_SIZE == (Size));
#include "settings/SetupFieldList.inc"
#undef SETUP_USED_SIZE
#undef SETUP_ARRAY
#undef SETUP_SCALAR

using KRX_SETUP_DATA = KRX_SETUP_LAYOUT<KRX_SETUP_DATA_SIZE - KRX_SETUP_USED_SIZE>;

static_assert(sizeof(KRX_SETUP_DATA) == KRX_SETUP_DATA_SIZE);

// The offsets at which stored records hold their fields. A field appended at the end of the list
// needs no check of its own: the checks of the fields before it fix where it starts, the used size
// where it ends, and fields are only ever appended, so nothing moves it later.
static_assert(offsetof(KRX_SETUP_DATA, Reserved0) == 0);
static_assert(offsetof(KRX_SETUP_DATA, ProcessorClass) == 32);
static_assert(offsetof(KRX_SETUP_DATA, Reserved36) == 36);
static_assert(offsetof(KRX_SETUP_DATA, CpuPst0Freq) == 38);
static_assert(offsetof(KRX_SETUP_DATA, CpuPst0Vid) == 42);
static_assert(offsetof(KRX_SETUP_DATA, CpuCcdCtrl) == 46);
static_assert(offsetof(KRX_SETUP_DATA, CpuCoreCtrl) == 47);
static_assert(offsetof(KRX_SETUP_DATA, CpuSmtCtrl) == 48);
static_assert(offsetof(KRX_SETUP_DATA, Reserved49) == 49);
static_assert(offsetof(KRX_SETUP_DATA, DownCoreBitmap) == 51);
static_assert(offsetof(KRX_SETUP_DATA, Reserved67) == 67);
static_assert(offsetof(KRX_SETUP_DATA, MemOverclockDdr4) == 72);
static_assert(offsetof(KRX_SETUP_DATA, MemSpeedDdr4) == 73);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTclDdr4) == 74);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTrcdrdDdr4) == 75);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTrcdwrDdr4) == 76);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTrpDdr4) == 77);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTrasDdr4) == 78);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTrcCtrlDdr4) == 79);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTrcDdr4) == 80);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTrrdSDdr4) == 81);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTrrdLDdr4) == 82);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTfawCtrlDdr4) == 83);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTfawDdr4) == 84);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTwtrSDdr4) == 85);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTwtrLDdr4) == 86);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTwrCtrlDdr4) == 87);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTwrDdr4) == 88);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTrcpageCtrlDdr4) == 89);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTrcpageDdr4) == 90);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTrdrdScLCtrlDdr4) == 92);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTrdrdScLDdr4) == 93);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTwrwrScLCtrlDdr4) == 94);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTwrwrScLDdr4) == 95);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTrfcCtrlDdr4) == 96);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTrfcDdr4) == 97);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTrfc2CtrlDdr4) == 99);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTrfc2Ddr4) == 100);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTrfc4CtrlDdr4) == 102);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTrfc4Ddr4) == 103);
static_assert(offsetof(KRX_SETUP_DATA, Reserved105) == 105);
static_assert(offsetof(KRX_SETUP_DATA, MemCtrllerProcOdtDdr4) == 106);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTcwlDdr4) == 107);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTrtpDdr4) == 108);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTckeDdr4) == 109);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTrdrdScDdr4) == 110);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTrdrdSdDdr4) == 111);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTrdrdDdDdr4) == 112);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTwrwrScDdr4) == 113);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTwrwrSdDdr4) == 114);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTwrwrDdDdr4) == 115);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTrdwrDdr4) == 116);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTwrrdDdr4) == 117);
static_assert(offsetof(KRX_SETUP_DATA, MemCtrller2TModeDdr4) == 118);
static_assert(offsetof(KRX_SETUP_DATA, MemGearDownModeDdr4) == 119);
static_assert(offsetof(KRX_SETUP_DATA, Reserved120) == 120);
static_assert(offsetof(KRX_SETUP_DATA, MemCtrllerPwrDnEnDdr4) == 121);
static_assert(offsetof(KRX_SETUP_DATA, MemCadBusTimingCtlDdr4) == 122);
static_assert(offsetof(KRX_SETUP_DATA, MemAddrCmdSetupDdr4) == 123);
static_assert(offsetof(KRX_SETUP_DATA, MemCsOdtSetupDdr4) == 124);
static_assert(offsetof(KRX_SETUP_DATA, MemCkeSetupDdr4) == 125);
static_assert(offsetof(KRX_SETUP_DATA, MemCadBusDrvStrenCtlDdr4) == 126);
static_assert(offsetof(KRX_SETUP_DATA, MemCadBusClkDrvStrenDdr4) == 127);
static_assert(offsetof(KRX_SETUP_DATA, MemCadBusAddrCmdDrvStrenDdr4) == 128);
static_assert(offsetof(KRX_SETUP_DATA, MemCadBusCsOdtDrvStrenDdr4) == 129);
static_assert(offsetof(KRX_SETUP_DATA, MemCadBusCkeDrvStrenDdr4) == 130);
static_assert(offsetof(KRX_SETUP_DATA, MemDataBusConfigCtlDdr4) == 131);
static_assert(offsetof(KRX_SETUP_DATA, MemCtrllerRttNomDdr4) == 132);
static_assert(offsetof(KRX_SETUP_DATA, MemCtrllerRttWrDdr4) == 133);
static_assert(offsetof(KRX_SETUP_DATA, MemCtrllerRttParkDdr4) == 134);
static_assert(offsetof(KRX_SETUP_DATA, FclkFrequency) == 135);
static_assert(offsetof(KRX_SETUP_DATA, Reserved136) == 136);
static_assert(offsetof(KRX_SETUP_DATA, FclkAuxOption) == 137);
static_assert(offsetof(KRX_SETUP_DATA, GnbFclkOcFlag) == 138);
static_assert(offsetof(KRX_SETUP_DATA, Reserved139) == 139);
static_assert(offsetof(KRX_SETUP_DATA, NbioVNTCtl) == 142);
static_assert(offsetof(KRX_SETUP_DATA, NbioVNTAdvancedCtl) == 143);
static_assert(offsetof(KRX_SETUP_DATA, NbioSocketPPTLimit) == 144);
static_assert(offsetof(KRX_SETUP_DATA, NbioTDCVDDLimit) == 148);
static_assert(offsetof(KRX_SETUP_DATA, NbioTDCSOCLimit) == 152);
static_assert(offsetof(KRX_SETUP_DATA, NbioEDCVDDLimit) == 156);
static_assert(offsetof(KRX_SETUP_DATA, NbioEDCSOCLimit) == 160);
static_assert(offsetof(KRX_SETUP_DATA, NbioVNTScalarCtl) == 164);
static_assert(offsetof(KRX_SETUP_DATA, NbioVNTScalar) == 165);
static_assert(offsetof(KRX_SETUP_DATA, FMaxFreq) == 169);
static_assert(offsetof(KRX_SETUP_DATA, GfxFMaxFreq) == 173);
static_assert(offsetof(KRX_SETUP_DATA, NbiocHTC) == 177);
static_assert(offsetof(KRX_SETUP_DATA, NbiocHTCCtl) == 181);
static_assert(offsetof(KRX_SETUP_DATA, CpuBoostClock) == 182);
static_assert(offsetof(KRX_SETUP_DATA, GpuBoostClock) == 183);
static_assert(offsetof(KRX_SETUP_DATA, VddpVoltageCtl) == 184);
static_assert(offsetof(KRX_SETUP_DATA, VddpVoltage) == 185);
static_assert(offsetof(KRX_SETUP_DATA, VddgVoltageCtl) == 189);
static_assert(offsetof(KRX_SETUP_DATA, VddgCcdVoltage) == 190);
static_assert(offsetof(KRX_SETUP_DATA, VddioVoltageCtl) == 194);
static_assert(offsetof(KRX_SETUP_DATA, VddioAdjustValue) == 195);
static_assert(offsetof(KRX_SETUP_DATA, VddioCurrentValue) == 199);
static_assert(offsetof(KRX_SETUP_DATA, VppVoltageCtl) == 203);
static_assert(offsetof(KRX_SETUP_DATA, VppAdjustValue) == 204);
static_assert(offsetof(KRX_SETUP_DATA, VppCurrentValue) == 208);
static_assert(offsetof(KRX_SETUP_DATA, VttVoltageCtl) == 212);
static_assert(offsetof(KRX_SETUP_DATA, VttAdjustValue) == 213);
static_assert(offsetof(KRX_SETUP_DATA, VttCurrentValue) == 217);
static_assert(offsetof(KRX_SETUP_DATA, CpuOverclockingFormVisible) == 221);
static_assert(offsetof(KRX_SETUP_DATA, DdrDfFormVisible) == 222);
static_assert(offsetof(KRX_SETUP_DATA, VNTFormVisible) == 223);
static_assert(offsetof(KRX_SETUP_DATA, SocVolFormVisible) == 224);
static_assert(offsetof(KRX_SETUP_DATA, SocOcFormVisible) == 225);
static_assert(offsetof(KRX_SETUP_DATA, VddpFormVisible) == 226);
static_assert(offsetof(KRX_SETUP_DATA, VddgFormVisible) == 227);
static_assert(offsetof(KRX_SETUP_DATA, VddioFormVisible) == 228);
static_assert(offsetof(KRX_SETUP_DATA, VttFormVisible) == 229);
static_assert(offsetof(KRX_SETUP_DATA, VppFormVisible) == 230);
static_assert(offsetof(KRX_SETUP_DATA, SetupDowncoreFormVisible) == 231);
static_assert(offsetof(KRX_SETUP_DATA, DdrFormVisible) == 232);
static_assert(offsetof(KRX_SETUP_DATA, DfFormVisible) == 233);
static_assert(offsetof(KRX_SETUP_DATA, DramTimingConfigurationFormVisible) == 234);
static_assert(offsetof(KRX_SETUP_DATA, DramControllerConfigurationFormVisible) == 235);
static_assert(offsetof(KRX_SETUP_DATA, CadBusConfigurationFormVisible) == 236);
static_assert(offsetof(KRX_SETUP_DATA, DataBusConfigurationFormVisible) == 237);
static_assert(offsetof(KRX_SETUP_DATA, DramPowerOptionsFormVisible) == 238);
static_assert(offsetof(KRX_SETUP_DATA, CpuCoreCtrlVisible) == 239);
static_assert(offsetof(KRX_SETUP_DATA, CpuSmtCtrlVisible) == 240);
static_assert(offsetof(KRX_SETUP_DATA, FclkFrequencyVisible) == 241);
static_assert(offsetof(KRX_SETUP_DATA, MemOverclockDdr4Visible) == 242);
static_assert(offsetof(KRX_SETUP_DATA, MemSpeedDdr4Visible) == 243);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTclDdr4Visible) == 244);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTrcdrdDdr4Visible) == 245);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTrcdwrDdr4Visible) == 246);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTrpDdr4Visible) == 247);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTrasDdr4Visible) == 248);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTrcCtrlDdr4Visible) == 249);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTrrdSDdr4Visible) == 250);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTrrdLDdr4Visible) == 251);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTfawCtrlDdr4Visible) == 252);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTwtrSDdr4Visible) == 253);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTwtrLDdr4Visible) == 254);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTwrCtrlDdr4Visible) == 255);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTrcpageCtrlDdr4Visible) == 256);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTrdrdScLCtrlDdr4Visible) == 257);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTwrwrScLCtrlDdr4Visible) == 258);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTrfcCtrlDdr4Visible) == 259);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTrfc2CtrlDdr4Visible) == 260);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTrfc4CtrlDdr4Visible) == 261);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTcwlDdr4Visible) == 262);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTrtpDdr4Visible) == 263);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTckeDdr4Visible) == 264);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTrdwrDdr4Visible) == 265);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTwrrdDdr4Visible) == 266);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTwrwrScDdr4Visible) == 267);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTwrwrSdDdr4Visible) == 268);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTwrwrDdDdr4Visible) == 269);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTrdrdScDdr4Visible) == 270);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTrdrdSdDdr4Visible) == 271);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTrdrdDdDdr4Visible) == 272);
static_assert(offsetof(KRX_SETUP_DATA, MemCtrllerProcOdtDdr4Visible) == 273);
static_assert(offsetof(KRX_SETUP_DATA, MemCtrller2TModeDdr4Visible) == 274);
static_assert(offsetof(KRX_SETUP_DATA, MemGearDownModeDdr4Visible) == 275);
static_assert(offsetof(KRX_SETUP_DATA, MemCtrllerPwrDnEnDdr4Visible) == 276);
static_assert(offsetof(KRX_SETUP_DATA, MemCadBusTimingCtlDdr4Visible) == 277);
static_assert(offsetof(KRX_SETUP_DATA, MemCadBusDrvStrenCtlDdr4Visible) == 278);
static_assert(offsetof(KRX_SETUP_DATA, MemCadBusClkDrvStrenDdr4Visible) == 279);
static_assert(offsetof(KRX_SETUP_DATA, MemCadBusAddrCmdDrvStrenDdr4Visible) == 280);
static_assert(offsetof(KRX_SETUP_DATA, MemCadBusCsOdtDrvStrenDdr4Visible) == 281);
static_assert(offsetof(KRX_SETUP_DATA, MemCadBusCkeDrvStrenDdr4Visible) == 282);
static_assert(offsetof(KRX_SETUP_DATA, MemDataBusConfigCtlDdr4Visible) == 283);
static_assert(offsetof(KRX_SETUP_DATA, MemCtrllerRttNomDdr4Visible) == 284);
static_assert(offsetof(KRX_SETUP_DATA, MemCtrllerRttWrDdr4Visible) == 285);
static_assert(offsetof(KRX_SETUP_DATA, MemCtrllerRttParkDdr4Visible) == 286);
static_assert(offsetof(KRX_SETUP_DATA, NbioVNTCtlVisible) == 287);
static_assert(offsetof(KRX_SETUP_DATA, NbioVNTAdvancedCtlVisible) == 288);
static_assert(offsetof(KRX_SETUP_DATA, NbioVNTScalarCtlVisible) == 289);
static_assert(offsetof(KRX_SETUP_DATA, NbioVNTScalarVisible) == 290);
static_assert(offsetof(KRX_SETUP_DATA, NbiocHTCCtlVisible) == 291);
static_assert(offsetof(KRX_SETUP_DATA, GnbFclkOcFlagVisible) == 292);
static_assert(offsetof(KRX_SETUP_DATA, CpuPst0FreqVisible) == 293);
static_assert(offsetof(KRX_SETUP_DATA, CpuPst0VidVisible) == 294);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTrcDdr4Visible) == 295);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTfawDdr4Visible) == 296);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTwrDdr4Visible) == 297);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTrcpageDdr4Visible) == 298);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTrdrdScLDdr4Visible) == 299);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTwrwrScLDdr4Visible) == 300);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTrfcDdr4Visible) == 301);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTrfc2Ddr4Visible) == 302);
static_assert(offsetof(KRX_SETUP_DATA, MemTimingTrfc4Ddr4Visible) == 303);
static_assert(offsetof(KRX_SETUP_DATA, MemAddrCmdSetupDdr4Visible) == 304);
static_assert(offsetof(KRX_SETUP_DATA, MemCsOdtSetupDdr4Visible) == 305);
static_assert(offsetof(KRX_SETUP_DATA, MemCkeSetupDdr4Visible) == 306);
static_assert(offsetof(KRX_SETUP_DATA, NbioSocketPPTLimitVisible) == 307);
static_assert(offsetof(KRX_SETUP_DATA, NbioTDCVDDLimitVisible) == 308);
static_assert(offsetof(KRX_SETUP_DATA, NbioEDCVDDLimitVisible) == 309);
static_assert(offsetof(KRX_SETUP_DATA, NbioTDCSOCLimitVisible) == 310);
static_assert(offsetof(KRX_SETUP_DATA, NbioEDCSOCLimitVisible) == 311);
static_assert(offsetof(KRX_SETUP_DATA, FMaxFreqVisible) == 312);
static_assert(offsetof(KRX_SETUP_DATA, GfxFMaxFreqVisible) == 313);
static_assert(offsetof(KRX_SETUP_DATA, NbiocHTCVisible) == 314);
static_assert(offsetof(KRX_SETUP_DATA, GnbSocOverclockVidVisible) == 315);
static_assert(offsetof(KRX_SETUP_DATA, DfQhTlTextVisible) == 316);
static_assert(offsetof(KRX_SETUP_DATA, OnboardVoltageControlFormVisible) == 317);
static_assert(offsetof(KRX_SETUP_DATA, CpuBoostClockVisible) == 318);
static_assert(offsetof(KRX_SETUP_DATA, GpuBoostClockVisible) == 319);
static_assert(offsetof(KRX_SETUP_DATA, GfxOverclockingFormVisible) == 320);
static_assert(offsetof(KRX_SETUP_DATA, GfxOverclockingFreqVisible) == 321);
static_assert(offsetof(KRX_SETUP_DATA, GfxOverclockingVoltageVisible) == 322);
static_assert(offsetof(KRX_SETUP_DATA, SocOverclockingVoltageVisible) == 323);
static_assert(offsetof(KRX_SETUP_DATA, EcoModeVisible) == 324);
static_assert(offsetof(KRX_SETUP_DATA, EcoModeShortListVisible) == 325);
static_assert(offsetof(KRX_SETUP_DATA, EcoModeFullListVisible) == 326);
static_assert(offsetof(KRX_SETUP_DATA, GfxOverclockingFreq) == 327);
static_assert(offsetof(KRX_SETUP_DATA, GfxOverclockingVoltage) == 331);
static_assert(offsetof(KRX_SETUP_DATA, SocOverclockingVoltage) == 335);
static_assert(offsetof(KRX_SETUP_DATA, EcoMode) == 339);
static_assert(offsetof(KRX_SETUP_DATA, EcoModeCapability) == 340);
static_assert(offsetof(KRX_SETUP_DATA, Reserved344) == 344);
static_assert(offsetof(KRX_SETUP_DATA, LN2ModeCtrlVisible) == 346);
static_assert(offsetof(KRX_SETUP_DATA, LN2ModeCtrl) == 347);
static_assert(offsetof(KRX_SETUP_DATA, RecordSize) == 348);
static_assert(offsetof(KRX_SETUP_DATA, VddgIodVoltage) == 352);
static_assert(offsetof(KRX_SETUP_DATA, VddgIodVisible) == 356);
static_assert(offsetof(KRX_SETUP_DATA, GameModeCtrlVisible) == 357);
static_assert(offsetof(KRX_SETUP_DATA, GameModeCtrl) == 358);
static_assert(offsetof(KRX_SETUP_DATA, GameModeCtrlSnapshot) == 359);
static_assert(offsetof(KRX_SETUP_DATA, NpsCtrl) == 360);
static_assert(offsetof(KRX_SETUP_DATA, NpsCtrlVisible) == 361);
static_assert(offsetof(KRX_SETUP_DATA, CoresPerComplex) == 362);
static_assert(offsetof(KRX_SETUP_DATA, ComplexesPerCcd) == 363);
static_assert(offsetof(KRX_SETUP_DATA, CcdCount) == 364);
static_assert(offsetof(KRX_SETUP_DATA, GlidemarkVisible) == 365);
static_assert(offsetof(KRX_SETUP_DATA, AllCoreGlidemarkSignVisible) == 366);
static_assert(offsetof(KRX_SETUP_DATA, PerCoreGlidemarkSignVisible) == 367);
static_assert(offsetof(KRX_SETUP_DATA, GlidemarkMode) == 368);
static_assert(offsetof(KRX_SETUP_DATA, AllCoreGlidemarkSign) == 369);
static_assert(offsetof(KRX_SETUP_DATA, AllCoreGlidemarkMagnitude) == 370);
static_assert(offsetof(KRX_SETUP_DATA, PerCoreGlidemarkSign) == 372);
static_assert(offsetof(KRX_SETUP_DATA, PerCoreGlidemarkMagnitude) == 436);
static_assert(offsetof(KRX_SETUP_DATA, DramLatencyEnhance) == 564);
static_assert(offsetof(KRX_SETUP_DATA, DramLatencyEnhanceSnapshot) == 565);
static_assert(offsetof(KRX_SETUP_DATA, DramLatencyEnhanceVisible) == 566);
static_assert(offsetof(KRX_SETUP_DATA, GlidemarkCoreCount) == 567);
