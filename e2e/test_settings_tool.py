"""`krx settings` on the machine's own variable store, between boots: a change made with the
tool before a boot is what the firmware's browser shows and what the next start passes to
the tokens, as a save of the same record would, and what the browser saves is what the tool
then reads. The tool sets a
question of each kind of token row (Ctrl/value pairs, 16-bit values, settings written
without a skip value), so that the pass shows each row's token, width and value. A store
left by a power cut inside the firmware's write of a record header is one the tool writes
where the firmware then reads it."""
import contextlib
import json
import os
import shutil
import subprocess
import time

import pytest

import page_tables
import varstore
from hostsim import krx_tool
from reports import store_report, token_passes
from scenarios import (DEFAULT_TOKENS, assert_set_report, assert_settings, back_from_dram_timing,
                       changed_fields, leave_form_set, open_dram_timing, open_main_page,
                       record_fields)

BOARD = "f17m70"

# The tool's changes by prompt, and the fields they store. Numbers are typed in decimal;
# Trc shows in hexadecimal. "AddrCmdSetup" stays at 0, which the pass still writes while
# the CAD bus timing controls are manual.
TOOL_CHANGES = [
    "Overclock=Enabled", "Tcl=0Ah Clk", "Trc Ctrl=Manual", "Trc=100", "Trcpage Ctrl=Manual",
    "Trcpage=1000", "Trfc Ctrl=Manual", "Trfc=900", "Tcwl=14h Clk", "ProcODT=60 ohm",
    "Cmd2T=2T", "CAD Bus Timing User Controls=Manual",
    "Data Bus Configuration User Controls=Manual", "RttWr=Hi-Z", "Q243=Manual", "Q244=40000",
    "LN2 Mode=Disable"]
TOOL_FIELDS = {
    "MemOverclockDdr4": 1, "MemTimingTclDdr4": 10, "MemTimingTrcCtrlDdr4": 1,
    "MemTimingTrcDdr4": 100, "MemTimingTrcpageCtrlDdr4": 1, "MemTimingTrcpageDdr4": 1000,
    "MemTimingTrfcCtrlDdr4": 1, "MemTimingTrfcDdr4": 900, "MemTimingTcwlDdr4": 20,
    "MemCtrllerProcOdtDdr4": 24, "MemCtrller2TModeDdr4": 1, "MemCadBusTimingCtlDdr4": 1,
    "MemDataBusConfigCtlDdr4": 1, "MemCtrllerRttWrDdr4": 3, "VddpVoltageCtl": 1,
    "VddpVoltage": 40000, "LN2ModeCtrl": 0}
# The browser then enables "DRAM Latency Enhance"; the save writes every row whose rule
# holds: the setup times with no skip value, RttNom and RttPark at Auto left out, and VDDP
# under its control, which has no token of its own.
TOOL_TOKENS = {
    **{name: value for name, value in TOOL_FIELDS.items() if name != "VddpVoltageCtl"},
    "MemAddrCmdSetupDdr4": 0, "MemCsOdtSetupDdr4": 0, "MemCkeSetupDdr4": 0, **DEFAULT_TOKENS}
SAVE_PASS = page_tables.token_pass({**TOOL_TOKENS, "DramLatencyEnhance": 1})
# The start after the tool's change passes the tool's record: the pass a save of it writes.
START_PASS = page_tables.token_pass(TOOL_TOKENS)


def settings(*arguments):
    return subprocess.run([krx_tool(), "settings", *arguments], capture_output=True, text=True)


def stored_values(variables, *names):
    result = settings("get", "--json", "--ovmf-vars", variables, *names)
    assert result.returncode == 0, result.stderr
    return {q["field"]: q["value"] for q in json.loads(result.stdout)}


# Moments inside the write of a record header, by the bytes programmed so far: the StartId
# alone, or the name size begun; the state is still erased in both.
CUT_POINTS = {
    "start-id": lambda header: header[:3] == b"\xaa\x55\xff",
    "name-size": lambda header: header[:3] == b"\xaa\x55\xff" and header[36] != 0xFF,
}
# The watch reads the store file while QEMU programs the header, a moment of a few hundred
# microseconds. A watch that waits for a processor beside the machines misses it: it reads
# every WATCH_INTERVAL seconds at a real-time priority (where the process may take one), so
# that each read preempts the machines, and a boot whose moment it still missed is made again
# on the store as it was, up to CUT_BOOTS times.
WATCH_INTERVAL = 0.00005
CUT_BOOTS = 10


@contextlib.contextmanager
def real_time_priority():
    try:
        os.sched_setscheduler(0, os.SCHED_FIFO, os.sched_param(1))
    except PermissionError:
        yield
        return
    try:
        yield
    finally:
        os.sched_setscheduler(0, os.SCHED_OTHER, os.sched_param(0))


def cut_while_a_header_is_written(machine, variables, offset, reached, timeout=120):
    """Ends the machine the moment the header the firmware writes at offset has reached the
    cut point: a power cut inside the header's write. Returns the header as left, or None
    when the machine ended without the watch seeing that moment."""
    descriptor = os.open(variables, os.O_RDONLY)
    try:
        with real_time_priority():
            deadline = time.monotonic() + timeout
            while time.monotonic() < deadline and machine.running():
                if reached(os.pread(descriptor, 60, offset)):
                    machine.kill()
                    return os.pread(descriptor, 60, offset)
                time.sleep(WATCH_INTERVAL)
    finally:
        os.close(descriptor)
    machine.kill()
    return None


def cut_inside_a_header(emulator, variables, offset, reached):
    """Boots on the store until one boot is cut inside the header's write at offset."""
    before = variables + ".before-cut"
    shutil.copyfile(variables, before)
    for boot in range(CUT_BOOTS):
        shutil.copyfile(before, variables)
        machine, _ = emulator.boot(BOARD, "start", variables, name=f"cut{boot}")
        header = cut_while_a_header_is_written(machine, variables, offset, reached)
        if header is not None:
            return header
    raise AssertionError(f"no cut inside the header at the free space in {CUT_BOOTS} boots")


@pytest.mark.parametrize("cut_point", CUT_POINTS)
def test_tool_writes_a_store_cut_inside_a_header_where_the_firmware_reads_it(emulator, cut_point):
    """After a cut inside a header's write the firmware steps over the bare header and
    appends behind it. The tool must walk it the same way: a record it wrote elsewhere would
    lie beyond the firmware's free space, and the next start would reclaim it away."""
    variables = emulator.variable_store()
    machine, _ = emulator.boot(BOARD, "start", variables, name="first")
    machine.wait_exit(timeout=120)
    # Where the firmware appends its next record: behind the last one of a finished boot.
    offset = varstore.read_store(variables).free_begin
    header = cut_inside_a_header(emulator, variables, offset, CUT_POINTS[cut_point])

    changed = settings("set", "--ovmf-vars", variables, "Overclock=Enabled")
    assert changed.returncode == 0, (header.hex(), changed.stderr)
    assert_set_report(changed.stdout.splitlines(), {"MemOverclockDdr4": 1}, ["MemOverclockDdr4"])

    machine, _ = emulator.boot(BOARD, "start", variables, name="after-cut")
    machine.wait_exit(timeout=120)
    started = store_report(machine.debug_lines(), "started")
    assert started.status == "EFI_SUCCESS", header.hex()
    assert record_fields(started.data)["MemOverclockDdr4"] == 1, header.hex()
    assert stored_values(variables, "MemOverclockDdr4") == {"MemOverclockDdr4": 1}


def test_tool_changes_reach_the_browser_and_browser_saves_reach_the_tool(emulator):
    variables = emulator.variable_store()
    machine, _ = emulator.boot(BOARD, "start", variables, name="first")
    machine.wait_exit(timeout=120)
    assert store_report(machine.debug_lines(), "started").status == "EFI_SUCCESS"

    # Tcl is hidden until the overclock switch is on: in one command the switch goes first.
    refused = settings("set", "--ovmf-vars", variables, "Tcl=0Ah Clk")
    assert refused.returncode == 2 and "hidden" in refused.stderr
    changed = settings("set", "--ovmf-vars", variables, *TOOL_CHANGES)
    assert changed.returncode == 0, changed.stderr
    assert_set_report(changed.stdout.splitlines(), TOOL_FIELDS,
                      [name for name in TOOL_FIELDS if name != "VddpVoltageCtl"])

    machine, browser = emulator.boot(BOARD, "sendform", variables, name="after-tool")
    open_main_page(browser)
    page = open_dram_timing(browser)
    assert page.value_of("Overclock") == "<Enabled >"
    assert page.value_of("Tcl") == "<0Ah Clk>"
    assert page.value_of("Trc") == f"[{TOOL_FIELDS['MemTimingTrcDdr4']:X}]"
    browser.choose("DRAM Latency Enhance", "Enabled")
    browser.save()
    back_from_dram_timing(browser)
    lines = leave_form_set(machine)
    started, saved = store_report(lines, "started").data, store_report(lines, "exit").data
    assert_settings(started, TOOL_FIELDS, "the record the tool changed")
    assert changed_fields(started, saved) == {"DramLatencyEnhance": (0, 1)}
    # The start passes the tool's change, without a save in between; the save its own.
    assert token_passes(lines) == [START_PASS, SAVE_PASS]

    assert stored_values(variables, "DRAM Latency Enhance", "Tcl", "MemOverclockDdr4") == {
        "DramLatencyEnhance": 1, "MemTimingTclDdr4": 10, "MemOverclockDdr4": 1}
