"""Power cuts in real firmware: the machine is killed the moment its variable store reaches a
chosen change while the driver repairs the attributes of the user's record at the start,
while it migrates an older layout (two saves), and while the browser saves one changed
setting with F10. The next boot on the same store must find the user's record, the old or
the new one as the start derives it, byte for byte, never the defaults.

The expected records come from the record layout: the user's record is the start's own
record with two settings changed at their offsets, the migrated one takes the bytes the
older layout does not define from the start's record, the saved one has the changed
setting's byte. A cut at a random delay after the first change adds a different point each
run."""
import os
import random
import shutil

import pytest

import varstore
from conftest import Emulator
from powercut import ADDED, HEADER, RETIRED, CutPoint, Watch, cut_at
from reports import store_report
from scenarios import (RECORD_FIELDS, SETUP_ATTRIBUTES, TCL_TEXT, TCL_VALUE, driver_status,
                       finished_run, open_dram_timing, open_main_page)

BOARD = "f17m70"
# The layout an older driver wrote: RecordSize 400, nothing stored behind it.
OLDER_RECORD_SIZE = 400
USED_SIZE = 568
RECORD_SIZE_OFFSET = 348
# The setting the F10 case changes: Tcl from the user's 0Ah to 0Ch.
SAVED_TCL_TEXT, SAVED_TCL_VALUE = "0Ch Clk", 0x0C
# A cut at a random delay comes within about the time a case's writes took here, from the
# first change on (one save about 100 ms, the migration's two about 200 ms).
SAVE_TIME, MIGRATION_TIME = 0.12, 0.24
SEED = int(os.environ.get("KRX_CUT_SEED", random.randrange(1 << 32)))

EVERY_CHANGE = [CutPoint(RETIRED), CutPoint(HEADER), CutPoint(ADDED)]


def with_field(record, name, value):
    offset, width = RECORD_FIELDS[name]
    return record[:offset] + value.to_bytes(width, "little") + record[offset + width:]


def with_size(record, size):
    return record[:RECORD_SIZE_OFFSET] + size.to_bytes(4, "little") + \
        record[RECORD_SIZE_OFFSET + 4:]


class Records:
    """The start's record on an empty store and the records built from it."""

    def __init__(self, started):
        self.started = started
        # The user's: the overclock switch on and Tcl set.
        self.user = with_field(with_field(started, "MemOverclockDdr4", 1),
                               "MemTimingTclDdr4", TCL_VALUE)
        self.saved = with_field(self.user, "MemTimingTclDdr4", SAVED_TCL_VALUE)
        self.older = with_size(self.user[:OLDER_RECORD_SIZE] +
                               bytes(USED_SIZE - OLDER_RECORD_SIZE) + self.user[USED_SIZE:],
                               OLDER_RECORD_SIZE)
        # The migration keeps the stored bytes before RecordSize and takes the rest of the
        # layout from a fresh record: on the same board, the start's record.
        self.migrated = with_size(self.older[:OLDER_RECORD_SIZE] +
                                  started[OLDER_RECORD_SIZE:USED_SIZE] +
                                  self.older[USED_SIZE:], USED_SIZE)


@pytest.fixture(scope="module")
def started_store(boot_disk, tmp_path_factory):
    """A store after one start on an empty one, and the records built from its KRX_SETUP."""
    emulator = Emulator(boot_disk, str(tmp_path_factory.mktemp("started")))
    path = emulator.variable_store("started")
    machine, _ = emulator.boot(BOARD, "start", path, name="started")
    try:
        lines = finished_run(machine, timeout=120)
    finally:
        emulator.close()
    assert driver_status(lines) == "EFI_SUCCESS"
    store = varstore.read_store(path)
    return path, Records(store.data(store.live_setup()))


def prepare_store(emulator, started_path, data, attributes=None):
    path = os.path.join(emulator.workdir, "cut.fd")
    shutil.copyfile(started_path, path)
    varstore.patch_setup(path, data=data, attributes=attributes)
    return path, varstore.read_store(path)


def outcome_name(records, data):
    names = [("user", records.user), ("saved", records.saved), ("migrated", records.migrated),
             ("older", records.older), ("defaults", records.started)]
    return "/".join(name for name, record in names if record == data) or "other"


def boot_after_cut(emulator, path, before, records, expected, point, events):
    """Boots again on the store the cut left and checks that KRX_SETUP holds one of the
    `expected` records with attributes 7, in the start's report and in the file, and that
    the store holds the variables it held `before` the cut, no more and no fewer."""
    # The driver's records among those the cut left (the firmware rewrites its console
    # and counter variables at every boot).
    cut = [text for text in varstore.changed_records(before, varstore.read_store(path))
           if text.startswith(("KRX", "?"))]
    machine, _ = emulator.boot(BOARD, "start", path, name="after-cut")
    lines = finished_run(machine, timeout=120)
    started = store_report(lines, "started")
    outcome = outcome_name(records, started.data)
    summary = (f"cut at {point} (seed {SEED}); records the cut left {cut}; changes seen "
               f"{[(kind, round(at, 3)) for kind, at in events]}; the next start stored "
               f"the {outcome} record")
    print(summary)
    assert driver_status(lines) == "EFI_SUCCESS", summary
    assert started.status == "EFI_SUCCESS", summary
    assert started.data in expected and started.attributes == SETUP_ATTRIBUTES, summary
    # The file holds the same as the copy the firmware reads, and no second live copy.
    store = varstore.read_store(path)
    live = store.live_setup()
    assert live is not None and live.attributes == SETUP_ATTRIBUTES, summary
    assert store.data(live) == started.data, summary
    assert [record.state for record in store.setup_records()].count(varstore.VAR_ADDED) <= 1
    names, left = before.live_names(), store.live_names()
    assert left == names, f"{summary}; variables added {left - names}, lost {names - left}"


# (name, the stored record and its attributes, the record every cut must end in, the
# points, the time its writes take)
START_CASES = [
    ("repair", lambda r: (r.user, 3), lambda r: r.user, EVERY_CHANGE, SAVE_TIME),
    ("migration", lambda r: (r.older, None), lambda r: r.migrated,
     EVERY_CHANGE + [CutPoint(kind, 2) for kind in (RETIRED, HEADER, ADDED)], MIGRATION_TIME),
]


def start_cuts():
    for name, stored, expected, points, time_taken in START_CASES:
        for point in points + [CutPoint.random(time_taken, f"{SEED}-{name}")]:
            label = f"{point.kind}{point.occurrence}" if point.kind else "random"
            yield pytest.param(stored, expected, point, id=f"{name}-{label}")


@pytest.mark.parametrize("stored, expected, point", list(start_cuts()))
def test_power_cut_during_start(emulator, started_store, stored, expected, point):
    started_path, records = started_store
    data, attributes = stored(records)
    path, before = prepare_store(emulator, started_path, data, attributes)
    watch = Watch(path)
    machine, _ = emulator.boot(BOARD, "start", path, name="cut")
    events = cut_at(machine, point, watch)
    boot_after_cut(emulator, path, before, records, [expected(records)], point, events)


# A save replaces the record only after its new copy is complete: before that the old one
# is found, after it the new one.
F10_CUTS = [(CutPoint(RETIRED), "user"), (CutPoint(HEADER), "user"), (CutPoint(ADDED), "saved"),
            (CutPoint.random(SAVE_TIME, f"{SEED}-f10"), None)]


@pytest.mark.parametrize("point, after", F10_CUTS,
                         ids=[point.kind or "random" for point, _ in F10_CUTS])
def test_power_cut_during_f10(emulator, started_store, point, after):
    started_path, records = started_store
    path, before = prepare_store(emulator, started_path, records.user)
    machine, browser = emulator.boot(BOARD, "sendform", path, name="cut")
    open_main_page(browser)
    page = open_dram_timing(browser)
    assert page.value_of("Tcl") == f"<{TCL_TEXT}>"
    browser.choose("Tcl", SAVED_TCL_TEXT)
    machine.press("f10")
    browser.wait_for_text("Save configuration changes?")
    watch = Watch(path)
    machine.press("y", settle=False)
    events = cut_at(machine, point, watch, timeout=60)
    expected = [getattr(records, after)] if after else [records.user, records.saved]
    boot_after_cut(emulator, path, before, records, expected, point, events)
