"""Checks and moves shared by the emulator tests."""
import re

import hostsim
import page_tables
import varstore
from reports import app_value, unexpected_calls


def check_fixture_platform(lines):
    """The board simulator served the run as the board file says: no driver token is also a
    firmware PCD token, no protocol member outside the known ones was called, the CMOS
    force byte does not force defaults."""
    assert not [line for line in lines if "pcd-collision" in line], lines
    assert unexpected_calls(lines) == []
    assert "KRX-BOARD pcd-overlay EFI_SUCCESS" in lines
    cmos = [line for line in lines if line.startswith("KRX-BOARD cmos 9f ")]
    assert cmos and cmos[0].split()[-1] != "55"


def assert_set_report(lines, fields, passed):
    """`krx settings set`'s report: one line per changed field, by its prompt ('"Tcl"
    (MemTimingTclDdr4): 255 -> 10'), from the field's default to `fields`' value, then the
    line saying that the change takes effect after the next start, naming the fields `passed`
    among the settings that start passes to the platform."""
    *changes, closing = lines
    assert sorted(re.sub(r'^"[^"]*" \(([^)]*)\)', r"\1", line) for line in changes) == sorted(
        f"{name}: {page_tables.DEFAULTS[name]} -> {value}" for name, value in fields.items())
    assert "takes effect after the next start" in closing, closing
    assert all(f"({name})" in closing for name in passed), closing


def driver_status(lines):
    return app_value(lines, "driver")


def record_fields(record):
    """A raw KRX_SETUP image by field name, as `krx record decode` lays the record out."""
    return hostsim.decode_record(record)


def changed_fields(before, after):
    """The fields two raw images differ in: {name: (before, after)}."""
    return hostsim.record_differences(record_fields(before), record_fields(after))


def assert_settings(record, changes=None, what="the record"):
    """The record's settings are the defaults, but for `changes` ({field: value}); its
    RecordSize is the used size of the driver's layout."""
    values = record_fields(record)
    expected = {**page_tables.DEFAULTS, "RecordSize": hostsim.used_size(), **(changes or {})}
    differences = {name: (values.get(name), value) for name, value in expected.items()
                   if values.get(name) != value}
    assert differences == {}, f"settings of {what} that differ (stored, expected)"


def assert_store_holds(variables, changes, what="the stored KRX_SETUP"):
    """The variable store file itself holds KRX_SETUP with the defaults but for `changes`: a
    save that the flash never took fails here, whatever the browser showed."""
    store = varstore.read_store(variables)
    live = store.live_setup()
    assert live is not None, f"no KRX_SETUP in {variables}"
    assert_settings(store.data(live), changes, what)


def assert_options(browser, prompt, visible_only=False):
    """The popup of the one-of `prompt` offers the options of its table, in order; of a list
    longer than the popup, the stretch it shows."""
    shown, expected = browser.options_of(prompt), page_tables.option_texts(prompt)
    if visible_only and shown and shown[0] in expected:
        first = expected.index(shown[0])
        expected = expected[first:first + len(shown)]
    assert shown == expected, f"the options of {prompt!r}"


def finished_run(machine, timeout=60):
    """Waits for the machine to power off and returns its debug-console lines, checked with
    check_fixture_platform."""
    machine.wait_exit(timeout=timeout)
    lines = machine.debug_lines()
    check_fixture_platform(lines)
    return lines


def leave_form_set(machine):
    """Esc on the warning form: SendForm returns, the test application powers the machine
    off. Returns the run's checked lines (finished_run)."""
    machine.press("esc")
    return finished_run(machine)


# The page's entry under Device Manager.
PAGE_LINK = "Tavik Overclocking"
SECURE_BOOT_FORM = "Secure Boot Configuration"


def secure_boot_state(machine, browser):
    """From the firmware's front page: what its Secure Boot form says ("Enabled" or
    "Disabled"); the front page is shown again after it."""
    browser.open("Device Manager")
    state = browser.open(SECURE_BOOT_FORM).value_of("Current Secure Boot State")
    browser.back("Device Manager")
    machine.press("esc")
    machine.wait_for("Continue", timeout=30, what="the front page")
    return state


def open_main_page(browser):
    """From the warning form: Accept leads to the main page."""
    browser.wait_for_title("Tavik Overclocking Option")
    return browser.open("Accept", "Tavik Overclocking")


def open_page_from_front_page(machine, browser):
    """From the firmware's front page through Device Manager and the page's entry to the
    main page."""
    browser.open("Device Manager")
    browser.move_to(PAGE_LINK)
    machine.press("enter")
    return open_main_page(browser)


def open_dram_timing(browser):
    """From the main page down to "DRAM Timing Configuration"."""
    browser.open("DDR and Corvelink Frequency/Timings")
    browser.open("DDR Frequency and Timings")
    return browser.open("DRAM Timing Configuration")


def back_from_dram_timing(browser):
    """From the DRAM timing page up to the warning form."""
    for title in ("DDR Frequency and Timings", "DDR and Corvelink Frequency/Timings",
                  "Tavik Overclocking", "Tavik Overclocking Option"):
        browser.back(title)


# The typical save: "Tcl" on the DRAM timing page, with the overclock switch on.
TCL_VALUE = 0x0A
TCL_TEXT = page_tables.clock_count_text(TCL_VALUE)
TYPICAL_EDITS = {"MemOverclockDdr4": 1, "MemTimingTclDdr4": TCL_VALUE}
# The pass a save writes with the defaults everywhere but the overclock switch and Tcl:
# MemOverclockDdr4 and Tcl (group A), GnbFclkOcFlag at its default FALSE, and the NUMA
# setting, which this class writes whatever its value (7, Auto).
DEFAULT_TOKENS = {"GnbFclkOcFlag": 0, "NpsCtrl": 7}
TYPICAL_SAVE = page_tables.token_pass({**TYPICAL_EDITS, **DEFAULT_TOKENS})


def make_typical_save(browser):
    """On the DRAM timing page: the overclock switch on, Tcl set, F10, and back up to the
    warning form."""
    browser.choose("Overclock", "Enabled")
    browser.choose("Tcl", TCL_TEXT)
    browser.save()
    back_from_dram_timing(browser)


def leave_front_page(machine, browser):
    """Back to the firmware's front page and on with "Continue". The firmware first asks for
    the reset that the saved reset-required questions need, then boots again."""
    browser.back("Device Manager")
    machine.press("esc")
    machine.wait_for("Continue", timeout=30, what="the front page")
    browser.move_to("Continue")
    machine.press("enter")
    machine.wait_for("Press ENTER to reset", timeout=30)
    machine.press("enter")


def pass_writes(calls):
    """The token writes of one pass, without begin, select, commit and end."""
    return [call for call in calls if call[0] in ("bool", "u8", "u16")]


def assert_matches_simulator(record, passes, command):
    """The firmware stored `record` and wrote `passes` where the host simulator's session
    command `command` stored and wrote its own: they must agree field by field."""
    differences = hostsim.record_differences(hostsim.decode_record(record), command["stored"])
    assert differences == {}, f"firmware vs simulator after {command['command']!r}"
    firmware_writes = [write for calls in passes for write in pass_writes(calls)]
    assert firmware_writes == hostsim.writes(command)
