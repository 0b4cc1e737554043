"""`krx settings` on the machine's own variable store, between boots: a change made with the
tool before a boot is what the firmware's browser shows and what the token pass of the next
save writes, and what the browser saves is what the tool then reads."""
import json
import subprocess

from hostsim import krx_tool
from reports import store_report, token_passes
from scenarios import (back_from_dram_timing, field, leave_form_set, open_dram_timing,
                       open_main_page)

BOARD = "f17m70"
TCL_TOKEN, OVERCLOCK_TOKEN, LATENCY_TOKEN = 0xB2D12C4E, 0x593292BE, 0x1D0A5E46


def settings(*arguments):
    return subprocess.run([krx_tool(), "settings", *arguments], capture_output=True, text=True)


def stored_values(variables, *names):
    result = settings("get", "--json", "--ovmf-vars", variables, *names)
    assert result.returncode == 0, result.stderr
    return {q["field"]: q["value"] for q in json.loads(result.stdout)}


def test_tool_changes_reach_the_browser_and_browser_saves_reach_the_tool(emulator):
    variables = emulator.variable_store()
    machine, _ = emulator.boot(BOARD, "start", variables, name="first")
    machine.wait_exit(timeout=120)
    assert store_report(machine.debug_lines(), "started").status == "EFI_SUCCESS"

    # Tcl is hidden until the overclock switch is on: in one command the switch goes first.
    refused = settings("set", "--ovmf-vars", variables, "Tcl=0Ah Clk")
    assert refused.returncode == 2 and "hidden" in refused.stderr
    changed = settings("set", "--ovmf-vars", variables, "Overclock=Enabled", "Tcl=0Ah Clk")
    assert changed.returncode == 0, changed.stderr
    assert changed.stdout.splitlines() == ["MemOverclockDdr4: 255 -> 1", "MemTimingTclDdr4: 255 -> 10"]

    machine, browser = emulator.boot(BOARD, "sendform", variables, name="after-tool")
    open_main_page(browser)
    page = open_dram_timing(browser)
    assert page.value_of("Overclock") == "<Enabled >"
    assert page.value_of("Tcl") == "<0Ah Clk>"
    browser.choose("DRAM Latency Enhance", "Enabled")
    browser.save()
    back_from_dram_timing(browser)
    lines = leave_form_set(machine)
    saved = store_report(lines, "exit").data
    assert field(saved, "MemTimingTclDdr4") == 10
    [calls] = token_passes(lines)
    writes = {call[2]: call[3] for call in calls if call[0] in ("bool", "u8", "u16")}
    assert (writes[OVERCLOCK_TOKEN], writes[TCL_TOKEN], writes[LATENCY_TOKEN]) == (1, 10, 1)

    assert stored_values(variables, "DRAM Latency Enhance", "Tcl", "MemOverclockDdr4") == {
        "DramLatencyEnhance": 1, "MemTimingTclDdr4": 10, "MemOverclockDdr4": 1}
