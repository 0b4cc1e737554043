"""The core-count page (form 25) with the option lists the driver builds when a form first
opens. No link leads there (the manual CPU page is hidden for every processor), so the test
application opens form 25 directly with SendForm.

The firmware's browser reports a form opening only for the questions of that form that
carry the callback flag, and form 25 has none: its lists appear only once a form with such
a question (here form 35, "ECO Mode") has been opened in the same boot."""
from scenarios import assert_options, leave_form_set

# f19m20: two CCDs (mask 0x3), one core complex per CCD, 8 - 2 = 6 cores per complex;
# ProcClassF19M20 skips the odd core counts from 3 up.
BOARD = "f19m20"
CCD_OPTIONS = ["Auto", "1 CCD"]
CORE_OPTIONS = ["Auto", "ONE (1 + 0)", "TWO (2 + 0)", "FOUR (4 + 0)"]


def test_core_count_page_offers_the_run_time_lists(emulator):
    machine, browser = emulator.boot(BOARD, "sendform 25 35 25", emulator.variable_store())
    page = browser.wait_for_title("Accept")
    assert [prompt for prompt, _ in page.statements()] == ["Accept", "SMT Control"]
    machine.press("esc")
    browser.wait_for_title("ECO Mode")
    machine.press("esc")
    page = browser.wait_for_title("Accept")
    assert [prompt for prompt, _ in page.statements()] == [
        "Accept", "CCD Control", "Core control", "SMT Control"]
    assert page.value_of("CCD Control") == "<Auto>"
    assert page.value_of("Core control") == "<Auto>"
    assert browser.options_of("CCD Control") == CCD_OPTIONS
    assert browser.options_of("Core control") == CORE_OPTIONS
    assert_options(browser, "SMT Control")
    leave_form_set(machine)
