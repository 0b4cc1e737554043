"""ECO mode in real firmware: choosing a mode rewrites the Vantorr settings in the browser's
copy at once (the driver's callback), and saving stores them; choosing Disable puts them
back to Auto and zero. The host simulator's session with the same choice stores the same, and
so does `krx settings set` on the machine's store, which runs the driver's callback too.
Neither the ECO mode nor the Vantorr settings are applied: a save writes only the tokens
that the defaults write."""
import subprocess

import hostsim
import page_tables
import varstore
from hostsim import krx_tool
from reports import store_report, token_passes
from scenarios import (DEFAULT_TOKENS, assert_matches_simulator, assert_options,
                       assert_settings, changed_fields, finished_run, leave_form_set,
                       open_main_page)

# f17m70 offers ECO level 2: the list with "Eco-Mode (65W)".
BOARD = "f17m70"
ECO_LEVEL = 2
ECO_65W = page_tables.option_value("ECO Mode", "Eco-Mode (65W)")
LIMIT_PROMPTS = ("PPT Limit [W]", "TDC Limit [A]", "EDC Limit [A]")
LIMITS = ("NbioSocketPPTLimit", "NbioTDCVDDLimit", "NbioEDCVDDLimit")
SAVE_WITHOUT_TOKENS = page_tables.token_pass(DEFAULT_TOKENS)
# What choosing the 65 W mode changes in a fresh start's record: the mode, the top byte of its
# capability word and the Vantorr settings the mode implies.
ECO_65W_CHANGES = {
    "EcoMode": (0, ECO_65W), "EcoModeCapability": (ECO_LEVEL, ECO_65W << 24 | ECO_LEVEL),
    **{name: (page_tables.DEFAULTS[name], value)
       for name, value in page_tables.ECO_MODE_SETTINGS[ECO_65W].items()}}


def choose_eco_mode(browser, option):
    browser.open("ECO Mode")
    browser.choose("ECO Mode", option)
    browser.back("Tavik Overclocking")
    return browser.open("Vantorr")


def test_eco_mode_rewrites_vantorr_limits(emulator):
    # Question 2003 is the "ECO Mode" list with the 65 W mode (value 2).
    simulated_save = hostsim.run_session(BOARD, ["open", f"set 2003 {ECO_65W}", "save"])[3]
    machine, browser = emulator.boot(BOARD, "sendform", emulator.variable_store())
    page = open_main_page(browser)
    page = browser.open("Vantorr")
    assert page.value_of("Vantorr") == "<Auto>"
    assert not any(page.has_statement(prompt) for prompt in LIMIT_PROMPTS)
    browser.back("Tavik Overclocking")

    page = choose_eco_mode(browser, "Eco-Mode (65W)")
    assert page.value_of("Vantorr") == "<Advanced>"
    assert page.value_of("VNT Limits") == "<Manual>"
    assert [page.value_of(prompt) for prompt in LIMIT_PROMPTS] == [
        f"[{page_tables.ECO_MODE_SETTINGS[ECO_65W][name]}]" for name in LIMITS]
    browser.save()
    browser.back("Tavik Overclocking")

    page = choose_eco_mode(browser, "Disable")
    assert page.value_of("Vantorr") == "<Auto>"
    assert not any(page.has_statement(prompt) for prompt in LIMIT_PROMPTS)
    browser.back("Tavik Overclocking")
    browser.back("Tavik Overclocking Option")
    # Leaving the form set with the change unsaved: discard it.
    machine.press("esc")
    browser.wait_for_text("discard")
    machine.press("n")
    lines = finished_run(machine)
    started, saved = store_report(lines, "started").data, store_report(lines, "exit").data
    # The save changed what the mode implies and nothing else of the record.
    assert changed_fields(started, saved) == ECO_65W_CHANGES
    assert_settings(started)
    # The start passes the fresh record, and the save the same writes again.
    assert token_passes(lines) == [SAVE_WITHOUT_TOKENS, SAVE_WITHOUT_TOKENS]
    assert_matches_simulator(saved, token_passes(lines)[1:], simulated_save)


def test_defaults_put_eco_mode_back_to_disabled(emulator):
    # F9 reaches the ECO Mode list through the driver's callback: the driver answers its
    # default, so the settings stored after it are the defaults.
    simulated = hostsim.run_session(
        BOARD, ["open", f"set 2003 {ECO_65W}", "save", "defaults", "save"])
    machine, browser = emulator.boot(BOARD, "sendform", emulator.variable_store(),
                                     name="eco-defaults")
    open_main_page(browser)
    browser.open("ECO Mode")
    assert_options(browser, "ECO Mode")
    browser.choose("ECO Mode", "Eco-Mode (65W)")
    browser.save()
    browser.confirm("f9", "Load default configuration?")
    assert browser.page().value_of("ECO Mode").strip("<> ") == "Disable"
    browser.save()
    browser.back("Tavik Overclocking")
    browser.back("Tavik Overclocking Option")
    lines = leave_form_set(machine)
    saved = store_report(lines, "exit").data
    assert_settings(saved)
    assert token_passes(lines) == [SAVE_WITHOUT_TOKENS] * 3
    assert_matches_simulator(saved, token_passes(lines)[2:], simulated[5])


def test_settings_tool_sets_eco_mode_as_the_browser_does(emulator):
    """The tool's change of the ECO mode on the machine's store is the browser's: the limits
    come with it, and the firmware's page shows them at the next boot, whose start passes
    nothing (the mode reaches no token, and the first start passed the rest)."""
    variables = emulator.variable_store()
    machine, _ = emulator.boot(BOARD, "start", variables, name="first")
    machine.wait_exit(timeout=120)
    started = store_report(machine.debug_lines(), "started").data
    changed = subprocess.run([krx_tool(), "settings", "set", "--ovmf-vars", variables,
                              "ECO Mode=Eco-Mode (65W)"], capture_output=True, text=True)
    assert changed.returncode == 0, changed.stderr
    assert "takes effect after the next start" in changed.stdout.splitlines()[-1]
    store = varstore.read_store(variables)
    assert changed_fields(started, store.data(store.live_setup())) == ECO_65W_CHANGES

    machine, browser = emulator.boot(BOARD, "sendform", variables, name="after-tool")
    open_main_page(browser)
    page = browser.open("Vantorr")
    assert page.value_of("Vantorr") == "<Advanced>"
    assert page.value_of("VNT Limits") == "<Manual>"
    assert [page.value_of(prompt) for prompt in LIMIT_PROMPTS] == [
        f"[{page_tables.ECO_MODE_SETTINGS[ECO_65W][name]}]" for name in LIMITS]
    browser.back("Tavik Overclocking")
    browser.back("Tavik Overclocking Option")
    lines = leave_form_set(machine)
    assert token_passes(lines) == []
