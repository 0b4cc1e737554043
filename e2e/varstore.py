"""The OVMF variable store file (the flash QEMU keeps per machine) as records, read as the
firmware's variable driver walks it: the firmware volume header, the authenticated variable
store behind it, and its records in flash order. Each record's state byte only ever loses
bits: a new record is a bare header (state erased), then VAR_HEADER_VALID_ONLY, then
VAR_ADDED; an update first marks the old copy VAR_IN_DELETED_TRANSITION, and a retired copy
is VAR_DELETED."""
import struct
import uuid
from dataclasses import dataclass

START_ID = 0x55AA
ERASED = 0xFFFFFFFF
HEADER_SIZE = 60  # AUTHENTICATED_VARIABLE_HEADER
STATE_OFFSET, ATTRIBUTES_OFFSET, NAME_SIZE_OFFSET = 2, 4, 36
# The firmware's state masks: a record's state is the AND of the masks of the steps it
# went through (flash bits are only ever cleared).
VAR_ADDED, VAR_IN_DELETED_TRANSITION = 0x3F, 0xFE
IN_TRANSITION = VAR_ADDED & VAR_IN_DELETED_TRANSITION
# The states of a copy the firmware reads (one in transition only while no other is added).
LIVE_STATES = (VAR_ADDED, IN_TRANSITION)

SETUP_NAME = "KRX_SETUP"
SETUP_GUID = uuid.UUID("5ED15DC0-EDEF-4161-9151-6014C4CC630C")
SETUP_NAME_SIZE = 2 * (len(SETUP_NAME) + 1)


def decode_name(raw):
    """A record's name from its bytes as far as they are programmed ("" before any)."""
    written = raw.rstrip(b"\xff")
    return written.decode("utf-16-le", "replace").split("\0")[0] if written else ""


def record_name(image, offset):
    """The name of the record whose header is at `offset` of a store image."""
    name_size = struct.unpack_from("<I", image, offset + NAME_SIZE_OFFSET)[0]
    begin = offset + HEADER_SIZE
    return decode_name(image[begin:begin + min(name_size, len(image) - begin)])


@dataclass
class Record:
    offset: int      # of the header in the file
    state: int
    attributes: int
    name: str        # "" while the name is not written yet
    guid: uuid.UUID
    name_size: int
    data_offset: int
    data_size: int

    @property
    def end(self):
        return (self.data_offset + self.data_size + 3) & ~3

    def in_transition(self):
        return self.state == IN_TRANSITION

    def is_setup(self):
        return self.guid == SETUP_GUID and self.name_size == SETUP_NAME_SIZE


class Store:
    """The records of a variable store file image (bytes)."""

    def __init__(self, image):
        self.image = bytes(image)
        if self.image[0x28:0x2C] != b"_FVH":
            raise ValueError("no firmware volume header")
        header_length = struct.unpack_from("<H", self.image, 0x30)[0]
        size = struct.unpack_from("<I", self.image, header_length + 16)[0]
        self.records_begin = (header_length + 28 + 3) & ~3
        self.store_end = header_length + size
        self.records = []
        offset = self.records_begin
        while offset + HEADER_SIZE <= self.store_end:
            start_id, state, _, attributes = struct.unpack_from("<HBBI", self.image, offset)
            if start_id != START_ID:
                break
            name_size, data_size = struct.unpack_from("<II", self.image,
                                                      offset + NAME_SIZE_OFFSET)
            guid = uuid.UUID(bytes_le=self.image[offset + 44:offset + 60])
            name_offset = offset + HEADER_SIZE
            if state == 0xFF or ERASED in (name_size, data_size, attributes):
                # A header the firmware began but never made valid counts as a bare header
                # with no name or data: its walk steps over it and appends after it.
                name_size = data_size = 0
            elif name_offset + name_size + data_size > self.store_end:
                raise ValueError(f"the record at {offset:#x} reaches past the store")
            name = decode_name(self.image[name_offset:name_offset + name_size])
            record = Record(offset, state, attributes, name, guid, name_size,
                            name_offset + name_size, data_size)
            self.records.append(record)
            offset = record.end
        self.free_begin = offset

    def data(self, record):
        return self.image[record.data_offset:record.data_offset + record.data_size]

    def setup_records(self):
        return [record for record in self.records if record.is_setup()]

    def live_names(self):
        """(name, GUID) of every variable the firmware would read."""
        added = {(record.name, record.guid) for record in self.records
                 if record.state == VAR_ADDED}
        return added | {(record.name, record.guid) for record in self.records
                        if record.in_transition()}

    def live_setup(self):
        """The KRX_SETUP copy the firmware would read: the live one, else one in delete
        transition; None when there is neither."""
        copies = [record for record in self.setup_records() if record.name == SETUP_NAME]
        added = [record for record in copies if record.state == VAR_ADDED]
        if added:
            return added[-1]
        moving = [record for record in copies if record.in_transition()]
        return moving[-1] if moving else None


def changed_records(before, after):
    """The records of `after` that `before` did not hold, or held in another state, as
    "NAME@OFFSET:STATE" ("?" and the start of the GUID for a header whose name is not
    written)."""
    states = {record.offset: record.state for record in before.records}
    return [f"{record.name or '?' + str(record.guid)[:8]}@{record.offset:#x}:"
            f"{record.state:#04x}"
            for record in after.records if states.get(record.offset) != record.state]


def read_store(path):
    with open(path, "rb") as file:
        return Store(file.read())


def patch_setup(path, data=None, attributes=None):
    """Rewrites the live KRX_SETUP record of the store file in place: its data (same length)
    and its attributes. Records carry no checksum, so the firmware takes the result as it
    would a record it wrote itself."""
    store = read_store(path)
    record = store.live_setup()
    if record is None or record.state != VAR_ADDED:
        raise ValueError(f"{path} holds no live KRX_SETUP")
    image = bytearray(store.image)
    if data is not None:
        if len(data) != record.data_size:
            raise ValueError("a patch keeps the stored length")
        image[record.data_offset:record.data_offset + record.data_size] = data
    if attributes is not None:
        struct.pack_into("<I", image, record.offset + ATTRIBUTES_OFFSET, attributes)
    with open(path, "r+b") as file:
        file.write(image)


def set_state(path, record, state):
    """Programs a record's state byte, as the firmware's own steps do."""
    with open(path, "r+b") as file:
        file.seek(record.offset + STATE_OFFSET)
        file.write(bytes([state]))


def append_variable(path, name, guid, attributes, data, state=VAR_ADDED):
    """Adds a record after the last one, as the firmware appends a variable (an image edit:
    the firmware's own size and attribute checks are not made, so it can hold what no
    SetVariable would store)."""
    store = read_store(path)
    name_bytes = (name + "\0").encode("utf-16-le")
    header = struct.pack("<HBBIQ16sIII16s", START_ID, state, 0, attributes, 0, bytes(16), 0,
                         len(name_bytes), len(data), guid.bytes_le)
    record = header + name_bytes + bytes(data)
    record += b"\xff" * (-len(record) % 4)
    if store.free_begin + len(record) > store.store_end:
        raise ValueError(f"{path} has no room for {name}")
    with open(path, "r+b") as file:
        file.seek(store.free_begin)
        file.write(record)
