"""The store's backup variable in real firmware. Variables under KRX_SETUP_BACKUP's name that
the driver did not write (other attributes, a length no KRX_SETUP can have), planted in the
store file as the OS or an image edit leaves them, never keep the page away: the first start
on such a store succeeds and deletes them. A backup the driver wrote is the record while
KRX_SETUP is missing. Only a time-based authenticated variable cannot be deleted without
its signed payload: it stays, passed over. And with two copies of KRX_SETUP both in delete transition, the start
takes the copy the firmware reads, which `krx settings` reads too."""
import json
import os
import shutil
import subprocess
import uuid

import pytest

import varstore
from hostsim import decode_record, krx_tool
from reports import store_report
from scenarios import driver_status, finished_run
from started_store import first_start_store, with_field

BOARD = "f17m70"
BACKUP_NAME = "KRX_SETUP_BACKUP"
BACKUP_GUID = uuid.UUID("781C0336-C43B-4A6A-83CE-0EED9BBFD697")
# A retired copy: added, then in delete transition, then deleted.
VAR_DELETED = varstore.VAR_ADDED & varstore.VAR_IN_DELETED_TRANSITION & 0xFD
# More than one variable's name and data may hold in OVMF's store.
TOO_LONG = 34000
USER_TCL = 0x14
TIME_BASED_AUTHENTICATED = 0x20


def with_tcl(record, value):
    return with_field(record, "MemTimingTclDdr4", value)


@pytest.fixture(scope="module")
def started(boot_disk, tmp_path_factory):
    """A store after one start on an empty one, and its KRX_SETUP."""
    return first_start_store(boot_disk, str(tmp_path_factory.mktemp("started")), BOARD)


def planted_store(emulator, started_path, keep_setup, attributes, data):
    path = os.path.join(emulator.workdir, "planted.fd")
    shutil.copyfile(started_path, path)
    if not keep_setup:
        varstore.set_state(path, varstore.read_store(path).live_setup(), VAR_DELETED)
    varstore.append_variable(path, BACKUP_NAME, BACKUP_GUID, attributes, data)
    return path


def start_on(emulator, path):
    machine, _ = emulator.boot(BOARD, "start", path, name="start")
    lines = finished_run(machine, timeout=120)
    return driver_status(lines), store_report(lines, "started")


# (name, KRX_SETUP kept beside it, the backup's attributes, its data from the started record,
# the Tcl the start stores: None for the first start's record, "kept" for KRX_SETUP's)
CASES = [
    ("too long, attributes 7, alone", False, 7, lambda r: r + bytes(TOO_LONG - len(r)), None),
    ("attributes 7, alone", False, 7, lambda r: with_tcl(r, USER_TCL), None),
    ("attributes 1, beside KRX_SETUP", True, 1, lambda r: with_tcl(r, USER_TCL), "kept"),
    ("attributes 0x27, alone", False, 0x27, lambda r: with_tcl(r, USER_TCL), None),
    ("the store's own, alone", False, 3, lambda r: with_tcl(r, USER_TCL), USER_TCL),
]


@pytest.mark.parametrize("name, keep_setup, attributes, data, tcl", CASES,
                         ids=[case[0] for case in CASES])
def test_a_backup_never_keeps_the_page_away(emulator, started, name, keep_setup, attributes,
                                            data, tcl):
    started_path, record = started
    path = planted_store(emulator, started_path, keep_setup, attributes, data(record))
    status, stored = start_on(emulator, path)
    assert status == "EFI_SUCCESS", name
    # Without a record of the store's the start builds the one a first start builds; beside
    # KRX_SETUP it keeps that.
    if tcl in (None, "kept"):
        assert stored.data == record, name
    else:
        assert decode_record(stored.data)["MemTimingTclDdr4"] == tcl, name
    after = varstore.read_store(path)
    # A time-based authenticated variable is deleted only by a signed payload: it stays,
    # passed over.
    left = (attributes & TIME_BASED_AUTHENTICATED) != 0
    assert ((BACKUP_NAME, BACKUP_GUID) in after.live_names()) == left, name
    live = after.live_setup()
    assert live is not None and live.attributes == 7 and after.data(live) == stored.data


def test_of_two_copies_in_delete_transition_the_start_takes_the_one_the_firmware_reads(
        emulator, started):
    """Both copies of KRX_SETUP marked in delete transition and none added, as no update of
    the firmware leaves them but a damaged store can: the start reads one copy, and
    `krx settings get` names the same one."""
    started_path, record = started
    path = os.path.join(emulator.workdir, "two.fd")
    shutil.copyfile(started_path, path)
    first = varstore.read_store(path).live_setup()
    varstore.set_state(path, first, varstore.IN_TRANSITION)
    varstore.append_variable(path, "KRX_SETUP", varstore.SETUP_GUID, 7,
                             with_tcl(record, USER_TCL), state=varstore.IN_TRANSITION)
    tool = subprocess.run([krx_tool(), "settings", "get", "--json", "--ovmf-vars", path,
                           "MemTimingTclDdr4"], capture_output=True, text=True)
    assert tool.returncode == 0, tool.stderr
    tool_tcl = json.loads(tool.stdout)[0]["value"]
    status, stored = start_on(emulator, path)
    assert status == "EFI_SUCCESS"
    firmware_tcl = decode_record(stored.data)["MemTimingTclDdr4"]
    print(f"the firmware took the copy with Tcl {firmware_tcl:#x} "
          f"(first {decode_record(record)['MemTimingTclDdr4']:#x}, second {USER_TCL:#x})")
    assert tool_tcl == firmware_tcl
