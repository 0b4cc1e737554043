"""Power cuts in the emulator: a machine is killed the moment its variable store reaches a
chosen change, so that the next boot meets the store exactly as a cut there leaves it.

A watch counts every change of the store's records from the moment it begins: a new header
appears (its start id written), a new record's state reaches VAR_ADDED, a live copy is
retired (marked in delete transition by an update, or deleted). A cut after the k-th
change for every k, up to the run in which the k-th change never comes, is a cut after
every write of the sequence.

The changes are read from the variable store file, not through the flash's memory mapping:
QEMU writes every programmed byte to the file at once, while the emulated flash answers reads
through the mapping with its status register for as long as the firmware keeps it in program
mode (the whole kilobyte of a record's data), so a new header is seldom visible there. On the
chosen change QEMU is killed with SIGKILL at once: what the file holds then is what the flash
held. (A QMP stop first waits for the main loop, which the processor's burst of flash writes
can hold off for tens of milliseconds, past the next write.)"""
import os
import random
import struct
import time
from dataclasses import dataclass

import varstore

HEADER, ADDED, RETIRED = "header", "added", "retired"
POLL_INTERVAL = 0.0005
# A sequence of writes is over when the store stays unchanged this long.
QUIET = 1.5


class CutError(AssertionError):
    pass


@dataclass
class CutPoint:
    """After the `change`-th change since the watch began; with `delay`, that many seconds
    after the first change instead."""
    change: int = None
    delay: float = None

    @staticmethod
    def random(limit, seed):
        return CutPoint(delay=random.Random(seed).uniform(0, limit))

    def __str__(self):
        if self.delay is not None:
            return f"{self.delay * 1000:.1f} ms after the first change"
        return f"change {self.change}"


@dataclass
class Change:
    kind: str
    offset: int    # of the record's header
    seconds: float  # since the watch began

    def text(self, store):
        """The change with its record's name in `store` (the store the cut left), or the
        start of its GUID while the name is not written."""
        names = {record.offset: record.name or "?" + str(record.guid)[:8]
                 for record in store.records}
        return f"{self.kind} {names.get(self.offset, '?')}@{self.offset:#x}"


class Watch:
    """Follows the records of a store file from its state when the watch begins. A watch
    started with the machine can leave out what the firmware writes around the sequence:
    with `after`, changes count from the addition of the record of that name on; with
    `prefix`, the sequence ends at the first change of a record whose name lacks it (a new
    header, whose name is not written yet, counts)."""

    def __init__(self, path, after=None, prefix=None):
        store = varstore.read_store(path)
        self._after, self._prefix = after, prefix
        self._begun, self._ended = after is None, False
        self._file = open(path, "rb")
        self._size = store.store_end
        # The state last seen of each record whose sizes are known.
        self._states = {record.offset: record.state for record in store.records}
        self._cursor = store.free_begin
        self._headed = None
        self._started = time.monotonic()
        self.changes = []

    def close(self):
        self._file.close()

    def _note(self, kind, offset, image):
        if self._ended:
            return
        name = None if kind == HEADER else varstore.record_name(image, offset)
        if self._after is not None and name == self._after:
            # Its old copy is deleted once the new one is added: neither is the sequence's.
            self._begun = self._begun or kind == ADDED
            return
        if not self._begun:
            return
        if self._prefix and name is not None and not name.startswith(self._prefix):
            self._ended = True
            return
        self.changes.append(Change(kind, offset, time.monotonic() - self._started))

    def poll(self):
        image = os.pread(self._file.fileno(), self._size, 0)
        for offset, state in list(self._states.items()):
            now = image[offset + varstore.STATE_OFFSET]
            if now == state:
                continue
            self._states[offset] = now
            if now == varstore.VAR_ADDED:
                self._note(ADDED, offset, image)
            elif state in varstore.LIVE_STATES:
                self._note(RETIRED, offset, image)
        # New records appear one after another behind the last one.
        while self._cursor + varstore.HEADER_SIZE <= len(image) and \
                struct.unpack_from("<H", image, self._cursor)[0] == varstore.START_ID:
            offset = self._cursor
            if self._headed != offset:
                self._headed = offset
                self._note(HEADER, offset, image)
            state = image[offset + varstore.STATE_OFFSET]
            if state == 0xFF:
                break  # its sizes are not valid yet
            name_size, data_size = struct.unpack_from("<II", image,
                                                      offset + varstore.NAME_SIZE_OFFSET)
            self._states[offset] = 0xFF
            self._cursor = (offset + varstore.HEADER_SIZE + name_size + data_size + 3) & ~3
            # Its own state changes are seen from the next poll on.

    def reached(self, point):
        if point.delay is not None:
            return bool(self.changes) and time.monotonic() - self._started >= \
                self.changes[0].seconds + point.delay
        return len(self.changes) >= point.change

    def quiet(self):
        return self._ended or bool(self.changes) and \
            time.monotonic() - self._started - self.changes[-1].seconds >= QUIET


def cut_at(machine, point, watch, timeout=120):
    """Runs `machine` until its store reaches `point` and kills it then. Returns True for a
    cut, False when the writes ended first (the machine stopped, or the store stayed quiet
    after its last change: the machine is killed after the whole sequence)."""
    deadline = time.monotonic() + timeout
    try:
        while True:
            watch.poll()
            if watch.reached(point):
                return True
            if not machine.running() or watch.quiet():
                return False
            if time.monotonic() > deadline:
                raise CutError(f"no {point} within {timeout} s; changes: {watch.changes}")
            time.sleep(POLL_INTERVAL)
    finally:
        machine.kill()
        watch.close()


def watch_from_report(machine, path, tag="KRX-VAR stored ", timeout=120):
    """A watch that begins when the test application has reported the store before it
    starts the driver: the changes it counts are the start's."""
    deadline = time.monotonic() + timeout
    while not any(line.startswith(tag) for line in machine.debug_lines()):
        if not machine.running() or time.monotonic() > deadline:
            raise CutError(f"the machine never reported {tag.strip()!r}")
        time.sleep(0.005)
    return Watch(path)
