"""The driver as the platform ships it: a file of OVMF's own DXE volume, started by the
firmware's dispatcher with no disk, test application or load option. The board simulator's
dispatch trace shows when each protocol of the driver's dependency expression appeared and
when the dispatcher loaded the driver. The page is under Device Manager on the first boot,
the typical save works, and after the reset the firmware asks for the page shows the saved
value. Refused boards boot to a front page without the page.

Each scenario runs on both firmware flavours (e2e/flavours.py): on the secure-boot one the
driver is dispatched with Secure Boot enforced, which the firmware's own form must say, and
the save goes to the flash through SMM, which the store file itself must show."""
import os
import uuid
from concurrent.futures import ThreadPoolExecutor

import pytest

import ffs
import images
import jobs
import page_tables
from firmware_volume import enter_front_page
from reports import token_passes
from scenarios import (DEFAULT_TOKENS, PAGE_LINK, TCL_TEXT, TYPICAL_EDITS, TYPICAL_SAVE,
                       assert_store_holds, check_fixture_platform, leave_front_page,
                       make_typical_save, open_dram_timing, open_page_from_front_page,
                       secure_boot_state)

@pytest.fixture
def flavoured(flavoured_firmware, emulator):
    """(flavour, a function starting a machine of it on the front page, with the Secure Boot
    form checked)."""
    flavour, firmware = flavoured_firmware

    def boot(board, variables, name, fw_cfg=()):
        machine, browser = emulator.boot_firmware_volume(
            firmware, board, variables, name=name, fw_cfg=fw_cfg, flavour=flavour)
        enter_front_page(machine)
        assert secure_boot_state(machine, browser) == flavour.secure_boot_state
        return machine, browser

    return flavour, boot


def module(name):
    """The file GUID and the GUIDs that the dependency expression of a built file requires."""
    with open(os.path.join(images.build_dir(), f"{name}.ffs"), "rb") as handle:
        parsed = ffs.parse_file(handle.read())
    code = next(body for kind, body, _ in ffs.parse_sections(parsed["data"])
                if kind == ffs.SECTION_DXE_DEPEX)
    required = [ffs.guid_text(operand) for opcode, operand in ffs.parse_dependency_expression(code)
                if opcode == ffs.DEPEX_PUSH]
    return parsed["name"], required


def dispatch_trace(lines):
    """[(kind, GUID, missing GUIDs)] of the KRX-DISPATCH lines after the board simulator
    started its trace, GUIDs as text; and the set of protocols already there then."""
    def text(hex_bytes):
        return str(uuid.UUID(bytes_le=bytes.fromhex(hex_bytes))).upper()

    trace, present = [], set()
    started = False
    for line in lines:
        fields = line.split()
        if line.startswith("KRX-BOARD dispatch-trace "):
            assert fields[-1] == "EFI_SUCCESS", line
            started = True
        if fields[:1] != ["KRX-DISPATCH"]:
            continue
        if not started:
            present.add(text(fields[2]))
            continue
        missing = [text(field) for field in fields[4:]] if fields[1] == "image" else []
        trace.append((fields[1], text(fields[2]), missing))
    return trace, present


def boots(lines):
    """The debug lines split at each start of the board simulator."""
    starts = [i for i, line in enumerate(lines) if line.startswith("KRX-BOARD board ")]
    return [lines[a:b] for a, b in zip(starts, starts[1:] + [len(lines)])]


def check_dispatched_after_dependencies(lines):
    """The dispatcher loaded the driver once, after every protocol its dependency expression
    requires was installed, and at least one of them came after the board simulator: the
    driver waited for it. The trace begins in the board simulator, so a driver load in it
    also shows that the simulator was started first."""
    driver, required = module("KrxSetupDxe")
    trace, present = dispatch_trace(lines)
    loads = [i for i, (kind, guid, _) in enumerate(trace) if kind == "image" and guid == driver]
    assert len(loads) == 1, "the dispatcher did not load the driver once"
    installed = present | {guid for kind, guid, _ in trace[:loads[0]] if kind == "protocol"}
    assert set(required) <= installed
    assert set(required).isdisjoint(trace[loads[0]][2])
    assert not set(required) <= present


def test_dispatched_page_saves_and_shows_the_value_after_the_reset(emulator, flavoured):
    flavour, boot = flavoured
    variables = emulator.variable_store(flavour=flavour)
    machine, browser = boot("f17m70", variables, "native")
    open_page_from_front_page(machine, browser)
    open_dram_timing(browser)
    make_typical_save(browser)
    assert_store_holds(variables, TYPICAL_EDITS)
    leave_front_page(machine, browser)
    machine.wait_for(lambda screen: not screen.contains("Device Manager"), timeout=60,
                     what="the reset")

    enter_front_page(machine)
    open_page_from_front_page(machine, browser)
    page = open_dram_timing(browser)
    assert page.value_of("Overclock") == "<Enabled >"
    assert page.value_of("Tcl") == f"<{TCL_TEXT}>"

    first, second = boots(machine.debug_lines())[:2]
    for lines in (first, second):
        check_fixture_platform(lines)
        check_dispatched_after_dependencies(lines)
    # The first start passes the record it created, then the save its own.
    assert token_passes(first) == [page_tables.token_pass(DEFAULT_TOKENS), TYPICAL_SAVE]


# Boards whose start refuses the page: a class whose capability word lacks the Vantorr bit,
# and the default board without the silicon services (protocol bit 0x1), which the
# dependency expression leaves out so that such a board still runs the start and refuses.
REFUSED = [("f19m40pkg0", {}), ("f17m70", {"opt/krx/withhold": "1"})]


def test_refused_boards_boot_to_a_front_page_without_the_page(emulator, flavoured):
    flavour, boot_flavoured = flavoured

    def boot(case):
        board, fw_cfg = case
        name = f"{board}-{len(fw_cfg)}"
        machine, browser = boot_flavoured(board, emulator.variable_store(name, flavour), name,
                                          fw_cfg)
        browser.open("Device Manager")
        return machine.screen.contains(PAGE_LINK), machine.debug_lines()

    with ThreadPoolExecutor(max_workers=jobs.machines_at_once(2)) as pool:
        results = list(pool.map(boot, REFUSED))
    for (board, fw_cfg), (has_page, lines) in zip(REFUSED, results):
        assert not has_page, board
        check_fixture_platform(lines)
        check_dispatched_after_dependencies(lines)
        # The start ran: it read the page switch after the dispatcher loaded it.
        assert "KRX-PCD GetBool 982 -> 0" in lines, board
        silicon = [line for line in lines if line.startswith("KRX-SILICON ")]
        assert bool(silicon) != bool(fw_cfg), board


def test_processor_change_resets_from_the_dispatch_and_the_next_boot_has_the_page(
        emulator, flavoured):
    """The driver's warm reset after a processor change works when the dispatcher starts it:
    the reset protocol is among its dependencies. The machine boots twice, and the second
    start, on a record of its own class, publishes the page."""
    flavour, boot = flavoured
    variables = emulator.variable_store(flavour=flavour)
    machine, _ = boot("f17m70", variables, "before")
    machine.kill()
    machine, browser = boot("f19m20", variables, "after")
    browser.open("Device Manager")
    assert machine.screen.contains(PAGE_LINK)
    runs = boots(machine.debug_lines())
    assert len(runs) == 2
    for lines in runs:
        check_fixture_platform(lines)
        check_dispatched_after_dependencies(lines)
