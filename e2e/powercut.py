"""Power cuts in the emulator: a machine is stopped and killed the moment its variable store
reaches a chosen change, so that the next boot meets the store exactly as a cut there
leaves it.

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
from dataclasses import dataclass, field

import varstore

# The changes of KRX_SETUP's records a cut can wait for: a live copy leaves VAR_ADDED (an
# update marks it in delete transition, a delete marks it deleted), a new copy's header is
# written, a new copy's state reaches VAR_ADDED.
RETIRED, HEADER, ADDED = "retired", "header", "added"
POLL_INTERVAL = 0.0005


class CutError(AssertionError):
    pass


@dataclass
class CutPoint:
    """The `occurrence`-th change of kind `kind` since the watch began; with `delay`, the cut
    comes that many seconds after the first change of any kind instead."""
    kind: str = None
    occurrence: int = 1
    delay: float = None

    @staticmethod
    def random(limit, seed=None):
        return CutPoint(delay=random.Random(seed).uniform(0, limit))

    def __str__(self):
        if self.delay is not None:
            return f"{self.delay * 1000:.1f} ms after the first change"
        return f"{self.kind} #{self.occurrence}"


@dataclass
class Watch:
    """Follows KRX_SETUP's records in a store file from its state when the watch begins."""
    path: str
    events: list = field(default_factory=list)  # (kind, seconds since the watch began)

    def __post_init__(self):
        store = varstore.read_store(self.path)
        live = store.live_setup()
        # Offsets of the copies whose next change counts, by the state last seen.
        self._live = {live.offset: live.state} if live is not None else {}
        self._new = {}
        self._cursor = store.free_begin
        self._size = store.store_end
        self._started = time.monotonic()
        self._file = open(self.path, "rb")

    def close(self):
        self._file.close()

    def _note(self, kind):
        self.events.append((kind, time.monotonic() - self._started))

    def count(self, kind):
        return sum(1 for seen, _ in self.events if seen == kind)

    def poll(self):
        image = os.pread(self._file.fileno(), self._size, 0)
        for offset, state in list(self._live.items()):
            if image[offset + varstore.STATE_OFFSET] != state:
                del self._live[offset]
                self._note(RETIRED)
        # New headers appear one after another at the end of the records.
        while self._cursor + varstore.HEADER_SIZE <= len(image) and \
                struct.unpack_from("<H", image, self._cursor)[0] == varstore.START_ID:
            offset = self._cursor
            header = image[offset:offset + varstore.HEADER_SIZE]
            name_size, data_size = struct.unpack_from("<II", header, 36)
            guid = varstore.uuid.UUID(bytes_le=header[44:60])
            state = header[varstore.STATE_OFFSET]
            if guid == varstore.SETUP_GUID and name_size == varstore.SETUP_NAME_SIZE and \
                    offset not in self._new:
                self._new[offset] = state
                self._note(HEADER)
            if state == 0xFF:
                break  # its sizes are not valid yet
            if offset in self._new and state == varstore.VAR_ADDED and \
                    self._new[offset] != varstore.VAR_ADDED:
                self._new[offset] = state
                self._live[offset] = state
                self._note(ADDED)
            if state == varstore.VAR_HEADER_VALID_ONLY:
                break  # its data is being written
            self._cursor = (offset + varstore.HEADER_SIZE + name_size + data_size + 3) & ~3

    def reached(self, point):
        if point.delay is not None:
            return bool(self.events) and time.monotonic() - self._started >= \
                self.events[0][1] + point.delay
        return self.count(point.kind) >= point.occurrence


def cut_at(machine, point, watch, timeout=180):
    """Runs `machine` until its store reaches `point`, then kills it. Returns the changes
    seen; a machine that ends before the point fails the cut, unless the point is a delay
    (then the cut comes after the last write)."""
    deadline = time.monotonic() + timeout
    try:
        while True:
            watch.poll()
            if watch.reached(point):
                break
            if not machine.running():
                if point.delay is not None:
                    break
                raise CutError(f"the machine ended before {point}; changes seen: {watch.events}")
            if time.monotonic() > deadline:
                raise CutError(f"no {point} within {timeout} s; changes seen: {watch.events}")
            time.sleep(POLL_INTERVAL)
    finally:
        machine.kill()
        watch.close()
    return watch.events
