"""The platform as boards ship it (the secure-boot flavour, e2e/flavours.py): Secure Boot
enforced, the variable store behind SMM on secure flash, the driver dispatched from the
firmware's own volume, since images from a disk are refused. What could differ there from
the plain flavour is where a variable write goes through SMM and the store holds
authenticated variables: a power cut during the start's repair, `krx settings` on such a
store between boots, and one every-question part, whose saves and reads of every question go
through SMM. (The firmware-volume scenarios run on this flavour too.)

A save the flash does not take must fail a scenario: the plain code image on secure flash
takes F10 without an error and loses the write."""
import pytest

import page_tables
import player
import varstore
from firmware_volume import enter_front_page
from flavours import SECURE_BOOT
from frontpage_session import FrontPageSession
from powercut import CutPoint, Watch
from reports import StoreReport
from scenarios import (TCL_TEXT, TYPICAL_EDITS, assert_store_holds, check_fixture_platform,
                       make_typical_save, open_dram_timing, open_page_from_front_page,
                       secure_boot_state)
from test_power_cut import SAVE_TIME, SEED, Records, cut_every_change
from test_scripts import EVERY_QUESTION, PART_TIME_LIMIT, every_question_scripts
from test_settings_tool import settings, stored_values

BOARD = "f17m70"
# The monotonic counter's driver writes its variable at every boot before the dispatcher
# reaches the files added at the end of the volume: the driver's writes come after it.
WRITTEN_BEFORE_THE_DRIVER = "MTC"
DRIVER_VARIABLES = "KRX"


def boot(emulator, firmware, variables, name):
    """A machine of the secure-boot flavour on the front page: the driver's start is over."""
    machine, browser = emulator.boot_firmware_volume(firmware, BOARD, variables, name=name,
                                                     flavour=SECURE_BOOT)
    enter_front_page(machine)
    return machine, browser


def started_record(variables):
    """The KRX_SETUP the store file holds after a start, as the test application would
    report it (the flavour runs no test application)."""
    store = varstore.read_store(variables)
    live = store.live_setup()
    return None if live is None else StoreReport("EFI_SUCCESS", live.attributes,
                                                 store.data(live))


def started_store(emulator, firmware):
    variables = emulator.variable_store("started", SECURE_BOOT)
    boot(emulator, firmware, variables, "started")[0].kill()
    return variables


def authenticated(store):
    """Every live record but the driver's, by name and GUID, with its header and data."""
    return {(record.name, record.guid): store.image[record.offset:record.end]
            for record in store.records if record.state == varstore.VAR_ADDED and
            not record.name.startswith(DRIVER_VARIABLES)}


def test_a_save_the_flash_does_not_take_fails_the_scenario(emulator, secure_firmware,
                                                          volume_firmware):
    """The plain code image on secure flash: the page saves without an error, the store file
    keeps the record the secure-boot image stored, and the store check says so."""
    variables = started_store(emulator, secure_firmware)
    assert_store_holds(variables, {})
    machine, browser = emulator.boot_firmware_volume(volume_firmware, BOARD, variables,
                                                     name="mismatched", flavour=SECURE_BOOT)
    enter_front_page(machine)
    open_page_from_front_page(machine, browser)
    open_dram_timing(browser)
    make_typical_save(browser)
    with pytest.raises(AssertionError, match="settings of the stored KRX_SETUP that differ"):
        assert_store_holds(variables, TYPICAL_EDITS)


def test_power_cut_during_the_attributes_repair_through_smm(emulator, secure_firmware):
    """The record stored with attributes 3 is rewritten with 7 at the start, through SMM; a
    cut after any of its writes leaves the user's record for the next start."""
    started_path = started_store(emulator, secure_firmware)
    records = Records(started_record(started_path).data)

    def run(path):
        watch = Watch(path, after=WRITTEN_BEFORE_THE_DRIVER, prefix=DRIVER_VARIABLES)
        machine, _ = emulator.boot_firmware_volume(secure_firmware, BOARD, path, name="cut",
                                                   flavour=SECURE_BOOT)
        return machine, watch

    def start(emulator, path):
        boot(emulator, secure_firmware, path, "after-cut")[0].kill()
        return True, started_record(path)

    cut_every_change(emulator, started_path, records.user, 3, run, records, [records.user],
                     CutPoint.random(SAVE_TIME, f"{SEED}-secure-repair"), start)


def test_tool_between_boots_keeps_secure_boot_and_reaches_the_browser(emulator,
                                                                     secure_firmware):
    """`krx settings` writes the record into a store of authenticated variables: every other
    variable stays byte for byte, so Secure Boot stays enabled; the next boot's page shows
    the tool's values, and what its browser saves through SMM the tool then reads."""
    variables = started_store(emulator, secure_firmware)
    before = authenticated(varstore.read_store(variables))
    changed = settings("set", "--ovmf-vars", variables, "Overclock=Enabled", f"Tcl={TCL_TEXT}")
    assert changed.returncode == 0, changed.stderr
    assert authenticated(varstore.read_store(variables)) == before
    assert_store_holds(variables, TYPICAL_EDITS)

    machine, browser = boot(emulator, secure_firmware, variables, "after-tool")
    assert secure_boot_state(machine, browser) == SECURE_BOOT.secure_boot_state
    open_page_from_front_page(machine, browser)
    page = open_dram_timing(browser)
    assert page.value_of("Overclock") == "<Enabled >"
    assert page.value_of("Tcl") == f"<{TCL_TEXT}>"
    saved_tcl = page_tables.clock_count_text(0x0C)
    browser.choose("Tcl", saved_tcl)
    browser.save()
    machine.kill()
    assert stored_values(variables, "Tcl") == {"MemTimingTclDdr4": 0x0C}


# The part of the every-question scripts played here: the other class's first, whose saves
# and reboots store every question it shows.
EVERY_QUESTION_BOARD, EVERY_QUESTION_PART = "f19m20", 0


def test_every_question_part_plays_alike_through_the_front_page(emulator, secure_firmware):
    board, parts, every_option = next(case for case in EVERY_QUESTION
                                      if case[0] == EVERY_QUESTION_BOARD)
    text = every_question_scripts(board, parts, every_option)[EVERY_QUESTION_PART]

    def boot(board, mode, variables, name):
        del mode
        machine, _ = emulator.boot_firmware_volume(secure_firmware, board, variables,
                                                   name=name, flavour=SECURE_BOOT,
                                                   time_limit=PART_TIME_LIMIT)
        enter_front_page(machine)
        return machine

    outcomes = player.play(boot, board, text, emulator.variable_store(flavour=SECURE_BOOT),
                           f"every-question-{board}-{EVERY_QUESTION_PART}",
                           session_class=FrontPageSession)
    for outcome in outcomes:
        check_fixture_platform(outcome.lines)
    assert [player.differences(outcome) for outcome in outcomes] == [[]] * len(outcomes)
    assert player.verdict(outcomes)[0] == 0
