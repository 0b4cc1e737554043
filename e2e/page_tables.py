"""What the page is built to do, written down by hand from its own tables: the defaults of the
record's settings, the options of the questions the scenarios edit, what choosing an ECO mode
writes, and the token each applied field writes. The emulator tests hold the firmware to
these as well as to the host simulator: the simulator runs the same driver, so a fault of the
driver shows in both and a comparison of the two cannot see it. Fields are named as in the
record; where a field lies comes from `krx record decode`, never from here."""

RECORD_SIZE = 1020
SETUP_ATTRIBUTES = 7

# The record's settings as the defaults routine leaves them (the availability pass leaves
# them so on a fresh start). Derived values, visibility bytes and reserved bytes are not
# settings and are left out.
DEFAULTS = {
    **dict.fromkeys((
        "CpuPst0Freq", "CpuPst0Vid", "CpuCcdCtrl", "CpuCoreCtrl",
        "MemTimingTrcCtrlDdr4", "MemTimingTfawCtrlDdr4", "MemTimingTwrCtrlDdr4",
        "MemTimingTrcpageCtrlDdr4", "MemTimingTrcpageDdr4", "MemTimingTrdrdScLCtrlDdr4",
        "MemTimingTwrwrScLCtrlDdr4", "MemTimingTrfcCtrlDdr4", "MemTimingTrfc2CtrlDdr4",
        "MemTimingTrfc4CtrlDdr4", "MemAddrCmdSetupDdr4", "MemCsOdtSetupDdr4", "MemCkeSetupDdr4",
        "GnbFclkOcFlag", "NbioSocketPPTLimit", "NbioTDCVDDLimit",
        "NbioTDCSOCLimit", "NbioEDCVDDLimit", "NbioEDCSOCLimit", "FMaxFreq", "GfxFMaxFreq",
        "NbiocHTC", "NbiocHTCCtl", "CpuBoostClock", "GpuBoostClock", "VddpVoltageCtl",
        "VddgVoltageCtl", "VddioVoltageCtl", "VddioAdjustValue", "VppVoltageCtl",
        "VppAdjustValue", "VttVoltageCtl", "VttAdjustValue", "GfxOverclockingFreq",
        "GfxOverclockingVoltage", "SocOverclockingVoltage", "EcoMode", "GameModeCtrl",
        "GlidemarkMode", "AllCoreGlidemarkSign", "AllCoreGlidemarkMagnitude",
        "DramLatencyEnhance"), 0),
    # Auto of the memory one-ofs and the fabric clock.
    **dict.fromkeys((
        "MemOverclockDdr4", "MemSpeedDdr4", "MemTimingTclDdr4", "MemTimingTrcdrdDdr4",
        "MemTimingTrcdwrDdr4", "MemTimingTrpDdr4", "MemTimingTrasDdr4", "MemTimingTrrdSDdr4",
        "MemTimingTrrdLDdr4", "MemTimingTwtrSDdr4", "MemTimingTwtrLDdr4",
        "MemCtrllerProcOdtDdr4", "MemTimingTcwlDdr4", "MemTimingTrtpDdr4", "MemTimingTckeDdr4",
        "MemTimingTrdrdScDdr4", "MemTimingTrdrdSdDdr4", "MemTimingTrdrdDdDdr4",
        "MemTimingTwrwrScDdr4", "MemTimingTwrwrSdDdr4", "MemTimingTwrwrDdDdr4",
        "MemTimingTrdwrDdr4", "MemTimingTwrrdDdr4", "MemCtrller2TModeDdr4",
        "MemGearDownModeDdr4", "MemCtrllerPwrDnEnDdr4", "MemCadBusTimingCtlDdr4",
        "MemCadBusDrvStrenCtlDdr4", "MemCadBusClkDrvStrenDdr4", "MemCadBusAddrCmdDrvStrenDdr4",
        "MemCadBusCsOdtDrvStrenDdr4", "MemCadBusCkeDrvStrenDdr4", "MemDataBusConfigCtlDdr4",
        "MemCtrllerRttNomDdr4", "MemCtrllerRttWrDdr4", "MemCtrllerRttParkDdr4",
        "FclkFrequency", "FclkAuxOption"), 255),
    # Auto of the Vantorr and LN2 modes.
    **dict.fromkeys(("NbioVNTCtl", "NbioVNTAdvancedCtl", "NbioVNTScalarCtl", "LN2ModeCtrl"), 15),
    **dict.fromkeys(("VddpVoltage", "VddgCcdVoltage", "VddgIodVoltage"), 700),
    "CpuSmtCtrl": 1,
    "MemTimingTrcDdr4": 57, "MemTimingTfawDdr4": 26, "MemTimingTwrDdr4": 18,
    "MemTimingTrdrdScLDdr4": 3, "MemTimingTwrwrScLDdr4": 3,
    "MemTimingTrfcDdr4": 312, "MemTimingTrfc2Ddr4": 192, "MemTimingTrfc4Ddr4": 132,
    "NbioVNTScalar": 100,
    "NpsCtrl": 7,
    "DownCoreBitmap": [0] * 8,
    "PerCoreGlidemarkSign": [0] * 64,
    "PerCoreGlidemarkMagnitude": [0] * 64,
}

# Values the availability pass derives that the defaults routine clears all the same, of
# those a question holds (only they reach the browser's answer). F9 runs the routine
# through the ECO and VDDIO questions' callbacks, which skip the availability pass unless
# both settings are on: a save after F9 stores them cleared, the next start derives them
# again.
CLEARED_BY_DEFAULTS = ("VddioCurrentValue", "VttCurrentValue", "GlidemarkCoreCount")

def clock_count_text(value):
    """A memory timing option's text: "8 Clk" below 10, "0Ah Clk" from 10 on."""
    return f"{value} Clk" if value < 10 else f"{value:02X}h Clk"


# The one-ofs the scenarios open: prompt -> record field and options in display order, each
# (value, text as the popup shows it; the browser drops the trailing blank of "Enabled ").
QUESTIONS = {
    "Overclock": ("MemOverclockDdr4", [(255, "Auto"), (1, "Enabled")]),
    "DRAM Latency Enhance": ("DramLatencyEnhance", [(0, "Disable"), (1, "Enabled")]),
    "Tcl": ("MemTimingTclDdr4",
            [(255, "Auto")] + [(value, clock_count_text(value)) for value in range(8, 34)]),
    # The full list, on a class with ECO level 2.
    "ECO Mode": ("EcoMode", [(0, "Disable"), (2, "Eco-Mode (65W)")]),
    "SMT Control": ("CpuSmtCtrl", [(0, "Disable"), (1, "Auto")]),
}


def option_texts(prompt):
    return [text for _, text in QUESTIONS[prompt][1]]


def option_value(prompt, text):
    return next(value for value, option in QUESTIONS[prompt][1] if option == text)


# What choosing an ECO mode writes into the browser's copy; the low three bytes of
# EcoModeCapability (the platform's level) stay, its top byte takes the mode.
ECO_MODE_SETTINGS = {
    0: {"NbioVNTCtl": 15, "NbioVNTAdvancedCtl": 15, "NbioSocketPPTLimit": 0,
        "NbioTDCVDDLimit": 0, "NbioEDCVDDLimit": 0},
    2: {"NbioVNTCtl": 2, "NbioVNTAdvancedCtl": 2, "NbioSocketPPTLimit": 87,
        "NbioTDCVDDLimit": 60, "NbioEDCVDDLimit": 90},
}

# The token rows the scenarios reach, in the order of a pass: field, setter, token id. A
# pass writes a row only when its rule holds; the scenarios say which rows that is.
TOKEN_ROWS = (
    ("MemOverclockDdr4", "u8", 0x593292BE),
    ("DramLatencyEnhance", "bool", 0x1D0A5E46),
    ("MemTimingTclDdr4", "u8", 0xB2D12C4E),
    ("MemTimingTrcCtrlDdr4", "u8", 0xBBC7849A),
    ("MemTimingTrcDdr4", "u8", 0x5B082A2B),
    ("MemTimingTrcpageCtrlDdr4", "u8", 0x2BC2CA69),
    ("MemTimingTrcpageDdr4", "u16", 0x1A82F1F6),
    ("MemTimingTrfcCtrlDdr4", "u8", 0x86ED48B5),
    ("MemTimingTrfcDdr4", "u16", 0x49714C55),
    ("MemTimingTcwlDdr4", "u8", 0xBDBA463D),
    ("MemCtrllerProcOdtDdr4", "u8", 0xE74CFD9B),
    ("MemCtrller2TModeDdr4", "u8", 0x0677966C),
    ("MemCadBusTimingCtlDdr4", "u8", 0x264B7625),
    ("MemAddrCmdSetupDdr4", "u8", 0x1E974F51),
    ("MemCsOdtSetupDdr4", "u8", 0x3B1B99E9),
    ("MemCkeSetupDdr4", "u8", 0x37D13B99),
    ("MemDataBusConfigCtlDdr4", "u8", 0x9CC11046),
    ("MemCtrllerRttNomDdr4", "u8", 0xBFFF404B),
    ("MemCtrllerRttWrDdr4", "u8", 0xA80353D7),
    ("MemCtrllerRttParkDdr4", "u8", 0x58BF5D3E),
    ("GnbFclkOcFlag", "bool", 0x8A109D3F),
    ("VddpVoltage", "u16", 0xAB4BABF4),
    ("LN2ModeCtrl", "bool", 0x359597F5),
    ("NpsCtrl", "u8", 0x2CF3DAC9),
)
TOKEN_STORE = 2


def token_pass(written):
    """The calls of one pass that writes the fields of `written` ({field: value}), in the
    form reports.token_passes gives them."""
    unknown = set(written) - {name for name, _, _ in TOKEN_ROWS}
    if unknown:
        raise KeyError(f"no token row for {sorted(unknown)}")
    writes = [(setter, TOKEN_STORE, token, written[name])
              for name, setter, token in TOKEN_ROWS if name in written]
    return [("begin",), ("select", TOKEN_STORE), *writes, ("commit",), ("end",)]
