"""What the page is built to do, written down by hand from its own tables: the defaults of the
record's settings and the token each applied field writes (both read from the question file
the unit tests read, tests/data/PageQuestions.tsv), the options of the questions the
scenarios edit and what choosing an ECO mode writes. The emulator tests hold the firmware to
these as well as to the host simulator: the simulator runs the same driver, so a fault of the
driver shows in both and a comparison of the two cannot see it. Fields are named as in the
record; where a field lies comes from `krx record decode`, never from here."""
import os
import re

RECORD_SIZE = 1020
SETUP_ATTRIBUTES = 7

# The page's questions, links and settings as tests/data/PageQuestions.tsv states them, written
# by hand from the page's tables; the unit tests read the same file.
QUESTIONS_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "tests",
                              "data", "PageQuestions.tsv")
COLUMNS = ("kind", "id", "field", "width", "opcode", "flags", "qflags", "default", "min", "max",
           "step", "token", "setter", "rule", "prompt", "help")


def _read_rows():
    with open(QUESTIONS_FILE, encoding="utf-8") as rows:
        lines = [line.rstrip("\n") for line in rows if line.strip() and not line.startswith("#")]
    bad = [line for line in lines if len(line.split("\t")) != len(COLUMNS)]
    if bad:
        raise ValueError(f"{QUESTIONS_FILE}: not {len(COLUMNS)} columns: {bad[0]}")
    return [dict(zip(COLUMNS, line.split("\t"))) for line in lines]


ROWS = _read_rows()


def _stored_default(text):
    """ "V", or "V (stored S)" where the stored record's default differs from the page's."""
    stored = re.search(r"\(stored (\S+)\)", text)
    return int(stored.group(1) if stored else text, 0)


def _settings_defaults():
    """The stored default of every setting (question or setting row), an array as a list."""
    defaults = {}
    for row in ROWS:
        if row["kind"] not in ("question", "setting") or row["default"] == "-":
            continue
        name, index = re.fullmatch(r"(\w+)(?:\[(\d+)\])?", row["field"]).groups()
        if index is None:
            defaults[name] = _stored_default(row["default"])
        else:
            elements = defaults.setdefault(name, [])
            elements.extend([None] * (int(index) + 1 - len(elements)))
            elements[int(index)] = _stored_default(row["default"])
    return defaults


# Values the availability pass derives that the defaults routine clears all the same, of
# those a question holds (only they reach the browser's answer). F9 runs the routine
# through the ECO and VDDIO questions' callbacks, which skip the availability pass unless
# both settings are on: a save after F9 stores them cleared, the next start derives them
# again.
CLEARED_BY_DEFAULTS = ("VddioCurrentValue", "VttCurrentValue", "GlidemarkCoreCount")

# The record's settings as the defaults routine leaves them (the availability pass leaves
# them so on a fresh start). Derived values, visibility bytes and reserved bytes are not
# settings and are left out, the readouts of derived values among them.
DEFAULTS = {name: value for name, value in _settings_defaults().items()
            if name not in CLEARED_BY_DEFAULTS}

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

# The token rows in the order of a pass: field, setter, token id. A pass writes a row only
# when its rule holds; the scenarios say which rows that is.
TOKEN_ROWS = tuple((row["field"], row["setter"], int(row["token"], 16))
                   for row in ROWS if row["token"] != "-")
TOKEN_STORE = 2
SETTER_LIMITS = {"bool": 1, "u8": 0xFF, "u16": 0xFFFF}


def _rule_write(row, settings):
    """What the row's rule writes for `settings` ({field: value}), or None when it writes
    nothing or depends on a field `settings` does not hold (a visibility byte)."""
    field = settings.get(row["field"])
    value = field
    for term in row["rule"].split() if row["rule"] != "-" else ():
        key, _, argument = term.partition(":")
        if key == "if":
            name, differs, operand = re.fullmatch(r"(\w+)(!?)=(\w+)", argument).groups()
            if name not in settings or (settings[name] == int(operand, 0)) == bool(differs):
                return None
        elif key == "skip" and field == int(argument, 0):
            return None
        elif key == "value":
            # The SoC voltage code: the 6.25 mV steps below 1550 mV.
            value = int(argument, 0) if argument != "soc" else (
                (1550 - field) * 160 // 1000 if field is not None and field <= 1550 else None)
    if value is None or value > SETTER_LIMITS[row["setter"]]:
        return None
    return value


def token_pass(written):
    """The calls of one pass that writes the fields of `written` ({field: value}), in the
    form reports.token_passes gives them; the rows `written` does not name write what their
    rules give for the defaults with `written` applied (a row that needs a visibility byte
    writes only when named)."""
    unknown = set(written) - {name for name, _, _ in TOKEN_ROWS}
    if unknown:
        raise KeyError(f"no token row for {sorted(unknown)}")
    settings = {**DEFAULTS, **written}
    writes = []
    for row in ROWS:
        if row["token"] == "-":
            continue
        value = written[row["field"]] if row["field"] in written else _rule_write(row, settings)
        if value is not None:
            writes.append((row["setter"], TOKEN_STORE, int(row["token"], 16), value))
    return [("begin",), ("select", TOKEN_STORE), *writes, ("commit",), ("end",)]
