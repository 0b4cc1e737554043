"""The typical save, through the firmware's own front page: the firmware loads the board
simulator and the driver from Driver#### options, the page is reached from Device Manager,
"Tcl" is set on the DRAM timing page and saved with F10. The store and the token pass are
checked, and a second boot on the same variable store shows the saved value and restores
the defaults with F9. The host simulator runs the same edits; both platforms must store
and write the same, and both must store and write what the page's tables say."""
import hostsim
import page_tables
from reports import app_value, store_report, token_passes
from scenarios import (DEFAULT_TOKENS, TCL_TEXT, TCL_VALUE, TYPICAL_EDITS, TYPICAL_SAVE,
                       assert_matches_simulator, assert_options, assert_settings,
                       back_from_dram_timing, changed_fields, finished_run, leave_form_set,
                       leave_front_page, make_typical_save, open_dram_timing, open_main_page,
                       open_page_from_front_page, record_fields)

BOARD = "f17m70"

# After the defaults the overclock switch is Auto again: group A writes nothing.
DEFAULTS_SAVE = page_tables.token_pass(DEFAULT_TOKENS)


# The same edits for the host simulator's scripted browser (question 165 "Overclock",
# 168 "Tcl"); results by command: 0 boot, 4 the first save, 5 reboot, 8 the second save.
SIMULATOR_SESSION = ["open", "set 165 1", f"set 168 {TCL_VALUE}", "save",
                     "reboot", "open", "defaults", "save"]


def test_dram_timing_save_reaches_store_and_tokens_and_survives_reboot(emulator):
    simulator = hostsim.run_session(BOARD, SIMULATOR_SESSION)
    variables = emulator.variable_store()

    # First machine: the production-like path through the front page.
    machine, browser = emulator.boot(BOARD, "frontpage", variables, name="frontpage")
    browser.wait_for_text("Device Manager", timeout=120)
    open_page_from_front_page(machine, browser)
    page = open_dram_timing(browser)
    assert page.value_of("Overclock") == "<Auto>"
    assert not page.has_statement("Tcl")
    assert_options(browser, "Overclock")
    make_typical_save(browser)
    leave_front_page(machine, browser)
    lines = finished_run(machine, timeout=120)
    assert app_value(lines, "returned-from-front-page") is not None

    saved = store_report(lines, "exit")
    assert saved.status == "EFI_SUCCESS"
    assert saved.attributes == page_tables.SETUP_ATTRIBUTES
    assert len(saved.data) == page_tables.RECORD_SIZE
    # The save changed the two edited settings of a fresh start's record and nothing else.
    assert_settings(saved.data, TYPICAL_EDITS)
    # A fresh store: the start passes the record it created, then the save its own.
    assert token_passes(lines) == [DEFAULTS_SAVE, TYPICAL_SAVE]
    assert_matches_simulator(saved.data, token_passes(lines)[1:], simulator[4])

    # Second machine on the same store: the page shows what was saved; F9 restores the
    # defaults, and saving them writes the store and a pass without the memory rows.
    machine, browser = emulator.boot(BOARD, "sendform", variables, name="reboot")
    open_main_page(browser)
    page = open_dram_timing(browser)
    assert page.value_of("Overclock") == "<Enabled >"
    assert page.value_of("Tcl") == f"<{TCL_TEXT}>"
    # Tcl's list is longer than its popup: the options as far as it shows them.
    assert_options(browser, "Tcl", visible_only=True)
    browser.confirm("f9", "Load default configuration?")
    page = browser.page()
    assert page.value_of("Overclock") == "<Auto>"
    assert not page.has_statement("Tcl")
    browser.save()
    back_from_dram_timing(browser)
    lines = leave_form_set(machine)
    assert_settings(store_report(lines, "stored").data, TYPICAL_EDITS)
    # Reset-required questions changed: the browser asks its caller for a reset.
    assert app_value(lines, "sendform") == "EFI_SUCCESS request 1"
    started, defaults = store_report(lines, "started").data, store_report(lines, "exit").data
    derived = record_fields(started)
    assert changed_fields(started, defaults) == {
        **{name: (value, page_tables.DEFAULTS[name]) for name, value in TYPICAL_EDITS.items()},
        **{name: (derived[name], 0) for name in page_tables.CLEARED_BY_DEFAULTS
           if derived[name] != 0}}
    assert_settings(defaults)
    assert token_passes(lines) == [DEFAULTS_SAVE]
    assert_matches_simulator(started, [], simulator[5])
    assert_matches_simulator(defaults, token_passes(lines), simulator[8])
