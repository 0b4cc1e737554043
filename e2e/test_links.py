"""The main page adapts to the processor: the links the availability pass leaves visible
for each class, in the form's order, on boards whose class passes the gate."""
import pytest

from reports import app_value
from scenarios import driver_status, leave_form_set, open_main_page

# "Manual CPU Overclocking" and "Onboard Voltage Controls" are hidden for every processor;
# "Gaming Mode" belongs to ProcClassF17M30 alone.
MAIN_PAGE_LINKS = {
    # ProcClassF17M70: the ECO class with ECO level 2, LN2, VDDG and NUMA.
    "f17m70": ["DDR and Corvelink Frequency/Timings", "ECO Mode", "Vantorr", "LN2 Mode",
               "SoC Voltage", "SoC/Uncore OC Mode", "VDDP Voltage Control",
               "VDDG Voltage Control", "NUMA nodes per socket"],
    # ProcClassF17M60 with graphics overclocking in its capability word (bit 4).
    "f17m60": ["Manual iGPU Overclocking", "DDR and Corvelink Frequency/Timings", "Vantorr",
               "SoC Voltage", "SoC/Uncore OC Mode", "VDDP Voltage Control"],
}


@pytest.mark.parametrize("board", sorted(MAIN_PAGE_LINKS))
def test_main_page_links_follow_the_class(emulator, board):
    machine, browser = emulator.boot(board, "sendform", emulator.variable_store())
    page = open_main_page(browser)
    links = [line.strip()[2:] for _, line in page.selectable_rows()]
    assert links == MAIN_PAGE_LINKS[board]
    browser.back("Tavik Overclocking Option")
    lines = leave_form_set(machine)
    assert driver_status(lines) == "EFI_SUCCESS"
    assert app_value(lines, "sendform") == "EFI_SUCCESS request 0"
