"""ECO mode in real firmware: choosing a mode rewrites the Vantorr settings in the browser's
copy at once (the driver's callback), and saving stores them; choosing Disable puts them
back to Auto and zero. The host simulator's session with the same choice stores the same."""
import hostsim
from reports import store_report, token_passes
from scenarios import (assert_matches_simulator, field, finished_run, leave_form_set,
                       open_main_page)

# f17m70 offers ECO level 2: the list with "Eco-Mode (65W)".
BOARD = "f17m70"
LIMIT_PROMPTS = ("PPT Limit [W]", "TDC Limit [A]", "EDC Limit [A]")


def choose_eco_mode(browser, option):
    browser.open("ECO Mode")
    browser.choose("ECO Mode", option)
    browser.back("Tavik Overclocking")
    return browser.open("Vantorr")


def test_eco_mode_rewrites_vantorr_limits(emulator):
    # Question 2003 is the "ECO Mode" list with the 65 W mode (value 2).
    simulated_save = hostsim.run_session(BOARD, ["open", "set 2003 2", "save"])[3]
    machine, browser = emulator.boot(BOARD, "sendform", emulator.variable_store())
    page = open_main_page(browser)
    page = browser.open("Vantorr")
    assert page.value_of("Vantorr") == "<Auto>"
    assert not any(page.has_statement(prompt) for prompt in LIMIT_PROMPTS)
    browser.back("Tavik Overclocking")

    page = choose_eco_mode(browser, "Eco-Mode (65W)")
    assert page.value_of("Vantorr") == "<Advanced>"
    assert page.value_of("VNT Limits") == "<Manual>"
    assert [page.value_of(prompt) for prompt in LIMIT_PROMPTS] == ["[87]", "[60]", "[90]"]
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
    saved = store_report(lines, "exit").data
    assert field(saved, "EcoMode") == 2
    assert field(saved, "EcoModeCapability") == 0x02000002
    assert (field(saved, "NbioVNTCtl"), field(saved, "NbioVNTAdvancedCtl")) == (2, 2)
    assert (field(saved, "NbioSocketPPTLimit"), field(saved, "NbioTDCVDDLimit"),
            field(saved, "NbioEDCVDDLimit")) == (87, 60, 90)
    assert_matches_simulator(saved, token_passes(lines), simulated_save)


def test_defaults_put_eco_mode_back_to_disabled(emulator):
    # F9 reaches the ECO Mode list through the driver's callback: the driver answers its
    # default, so the defaults stored after it match those of a fresh start.
    simulated = hostsim.run_session(BOARD, ["open", "set 2003 2", "save", "defaults", "save"])
    machine, browser = emulator.boot(BOARD, "sendform", emulator.variable_store(),
                                     name="eco-defaults")
    open_main_page(browser)
    browser.open("ECO Mode")
    browser.choose("ECO Mode", "Eco-Mode (65W)")
    browser.save()
    browser.confirm("f9", "Load default configuration?")
    assert browser.page().value_of("ECO Mode").strip("<> ") == "Disable"
    browser.save()
    browser.back("Tavik Overclocking")
    browser.back("Tavik Overclocking Option")
    lines = leave_form_set(machine)
    saved = store_report(lines, "exit").data
    assert field(saved, "EcoMode") == 0
    assert (field(saved, "NbioVNTCtl"), field(saved, "NbioVNTAdvancedCtl")) == (15, 15)
    assert_matches_simulator(saved, token_passes(lines)[1:], simulated[5])
