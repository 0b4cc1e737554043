"""A variable store after one start on an empty one, the base that scenarios plant records in,
and records changed by field name."""
import varstore
from conftest import Emulator
from hostsim import decode_record, encode_record
from scenarios import driver_status, finished_run


def with_field(record, name, value):
    """Record with one field changed, by its name in `krx record decode`; bytes beyond the
    1020-byte record stay as they were."""
    fields = decode_record(record)
    fields[name] = value
    image = encode_record(fields)
    return image + record[len(image):]


def first_start_store(boot_disk, folder, board):
    """The path of a store in `folder` after one start of `board` on an empty one, and the
    KRX_SETUP that start stored."""
    emulator = Emulator(boot_disk, folder)
    path = emulator.variable_store("started")
    machine, _ = emulator.boot(board, "start", path, name="started")
    try:
        lines = finished_run(machine, timeout=120)
    finally:
        emulator.close()
    assert driver_status(lines) == "EFI_SUCCESS"
    store = varstore.read_store(path)
    return path, store.data(store.live_setup())
