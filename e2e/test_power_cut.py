"""Power cuts in real firmware: the machine is killed after each change of its variable store
in turn (a header written, a record added, a copy retired) while the driver repairs the
attributes of the user's record at the start, while it migrates an older layout (two
saves), and while the browser saves one changed setting with F10. The next boot on the same
store must find the user's record, the old or the new one as the start derives it, byte for
byte, never the defaults.

The expected records come from the record layout: the user's record is the start's own
record with two settings changed at their offsets, the migrated one takes the bytes the
older layout does not define from the start's record, the saved one has the changed
setting's byte. A cut at a random delay after the first change adds a different point each
run."""
import itertools
import os
import random
import shutil

import pytest

import hostsim
import varstore
from powercut import ADDED, HEADER, RETIRED, CutPoint, Watch, cut_at, watch_from_report
from reports import store_report
from started_store import first_start_store, with_field
from page_tables import SETUP_ATTRIBUTES, clock_count_text
from scenarios import (TCL_TEXT, TCL_VALUE, driver_status, finished_run, open_dram_timing,
                       open_main_page)

BOARD = "f17m70"
# The layout an older driver wrote: RecordSize 400, nothing stored behind it.
OLDER_RECORD_SIZE = 400
# The setting the F10 case changes: Tcl from the user's 0Ah to 0Ch.
SAVED_TCL_VALUE = 0x0C
SAVED_TCL_TEXT = clock_count_text(SAVED_TCL_VALUE)
# A cut at a random delay comes within about the time a case's writes took here, from the
# first change on (one save about 100 ms, the migration's two about 200 ms).
SAVE_TIME, MIGRATION_TIME = 0.12, 0.24
SEED = int(os.environ.get("KRX_CUT_SEED", random.randrange(1 << 32)))
# Every sequence retires a copy of KRX_SETUP, writes a new one's header and adds it.
LEAST_CHANGES = {RETIRED, HEADER, ADDED}


def with_size(record, size):
    return with_field(record, "RecordSize", size)


class Records:
    """The start's record on an empty store and the records built from it."""

    def __init__(self, started):
        self.started = started
        # The user's: the overclock switch on and Tcl set.
        self.user = with_field(with_field(started, "MemOverclockDdr4", 1),
                               "MemTimingTclDdr4", TCL_VALUE)
        self.saved = with_field(self.user, "MemTimingTclDdr4", SAVED_TCL_VALUE)
        used = hostsim.used_size()
        self.older = with_size(self.user[:OLDER_RECORD_SIZE] +
                               bytes(used - OLDER_RECORD_SIZE) + self.user[used:],
                               OLDER_RECORD_SIZE)
        # The migration keeps the stored bytes before RecordSize and takes the rest of the
        # layout from a fresh record: on the same board, the start's record.
        self.migrated = with_size(self.older[:OLDER_RECORD_SIZE] +
                                  started[OLDER_RECORD_SIZE:used] +
                                  self.older[used:], used)


@pytest.fixture(scope="module")
def started_store(boot_disk, tmp_path_factory):
    """A store after one start on an empty one, and the records built from its KRX_SETUP."""
    path, record = first_start_store(boot_disk, str(tmp_path_factory.mktemp("started")), BOARD)
    return path, Records(record)


def prepare_store(emulator, started_path, data, attributes=None):
    path = os.path.join(emulator.workdir, "cut.fd")
    shutil.copyfile(started_path, path)
    varstore.patch_setup(path, data=data, attributes=attributes)
    return path, varstore.read_store(path)


def outcome_name(records, data):
    names = [("user", records.user), ("saved", records.saved), ("migrated", records.migrated),
             ("older", records.older), ("defaults", records.started)]
    return "/".join(name for name, record in names if record == data) or "other"


def start_from_disk(emulator, path):
    """The next start, by the test application: whether the driver's start succeeded, and
    the record it reported stored."""
    machine, _ = emulator.boot(BOARD, "start", path, name="after-cut")
    lines = finished_run(machine, timeout=120)
    return driver_status(lines) == "EFI_SUCCESS", store_report(lines, "started")


def boot_after_cut(emulator, path, before, records, allowed, point, changes, start):
    """Boots again on the store the cut left, with start(emulator, path). Returns a line on
    the cut and the faults found: KRX_SETUP must hold one of the `allowed` records with
    attributes 7, in the start's report and in the file; a record the firmware reads right
    after the cut must be kept; the store must hold the variables it held `before` the cut,
    no more and no fewer."""
    store = varstore.read_store(path)
    readable = store.live_setup()
    readable = store.data(readable) if readable is not None else None
    # The driver's records among those the cut left (the firmware rewrites its console and
    # counter variables at every boot).
    cut = [text for text in varstore.changed_records(before, store)
           if text.startswith(("KRX", "?"))]
    succeeded, started = start(emulator, path)
    after = varstore.read_store(path)
    live = after.live_setup()
    names, left = before.live_names(), after.live_names()
    summary = (f"{point}: {[change.text(store) for change in changes]}; the cut left {cut}; "
               f"the next start stored the {outcome_name(records, started.data)} record")
    faults = [fault for fault, holds in [
        ("driver status", succeeded),
        ("stored record", started.status == "EFI_SUCCESS" and started.data in allowed),
        ("the record readable after the cut", readable not in allowed or
         started.data == readable),
        ("attributes", started.attributes == SETUP_ATTRIBUTES and live is not None and
         live.attributes == SETUP_ATTRIBUTES),
        ("file", live is not None and after.data(live) == started.data and
         [record.state for record in after.setup_records()].count(varstore.VAR_ADDED) <= 1),
        (f"variables added {left - names}, lost {names - left}", left == names),
    ] if not holds]
    return summary, faults


def cut_every_change(emulator, started_path, data, attributes, run, records, allowed,
                     random_point, start=start_from_disk):
    """Cuts `run` (the machine's part up to its watch) after its first change, then after
    its second and so on until a run's writes end before the cut, and once at
    `random_point`. Every cut must pass boot_after_cut, with the next start by `start`."""
    results, kinds = [], set()
    points = (CutPoint(change) for change in itertools.count(1))
    for point in itertools.chain([random_point], points):
        path, before = prepare_store(emulator, started_path, data, attributes)
        machine, watch = run(path)
        cut = cut_at(machine, point, watch)
        kinds |= {change.kind for change in watch.changes}
        if not cut and point.delay is None:
            break
        results.append(boot_after_cut(emulator, path, before, records, allowed, point,
                                      watch.changes, start))
        print(results[-1][0])
    assert LEAST_CHANGES <= kinds, f"changes seen: {kinds}"
    failed = [f"{summary}: {', '.join(faults)}" for summary, faults in results if faults]
    assert not failed, "\n".join(failed)


def boot_to_start(emulator):
    def run(path):
        machine, _ = emulator.boot(BOARD, "start", path, name="cut")
        return machine, watch_from_report(machine, path)
    return run


# (name, the stored record and its attributes, the record every cut must end in, the time
# its writes take)
START_CASES = [
    ("repair", lambda r: (r.user, 3), lambda r: r.user, SAVE_TIME),
    ("migration", lambda r: (r.older, None), lambda r: r.migrated, MIGRATION_TIME),
]


@pytest.mark.parametrize("name, stored, expected, time_taken", START_CASES,
                         ids=[case[0] for case in START_CASES])
def test_power_cut_during_start(emulator, started_store, name, stored, expected, time_taken):
    started_path, records = started_store
    data, attributes = stored(records)
    cut_every_change(emulator, started_path, data, attributes, boot_to_start(emulator), records,
                     [expected(records)], CutPoint.random(time_taken, f"{SEED}-{name}"))


def test_power_cut_during_f10(emulator, started_store):
    """A save replaces the record only once its new copy is complete: before that the old
    one is found, after it the new one."""
    started_path, records = started_store

    def run(path):
        machine, browser = emulator.boot(BOARD, "sendform", path, name="cut")
        open_main_page(browser)
        page = open_dram_timing(browser)
        assert page.value_of("Tcl") == f"<{TCL_TEXT}>"
        browser.choose("Tcl", SAVED_TCL_TEXT)
        machine.press("f10")
        browser.wait_for_text("Save configuration changes?")
        watch = Watch(path)
        machine.press("y", settle=False)
        return machine, watch

    cut_every_change(emulator, started_path, records.user, None, run, records,
                     [records.user, records.saved], CutPoint.random(SAVE_TIME, f"{SEED}-f10"))
