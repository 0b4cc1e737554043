#!/usr/bin/env python3
"""Firmware files: writes and checks the firmware-volume files (FFS) that put our driver
images into a platform's firmware volume, where the DXE dispatcher starts them once their
dependency expression holds.

    ffs.py pack DESCRIPTION IMAGE OUTPUT   # a driver file from a module description
    ffs.py check FILE...                   # header and file checksums, sizes, sections

A module description is a text file of `key value` lines (`#` starts a comment):
`name` (the user-interface section), `file-guid`, and `requires GUID_NAME` lines, ANDed in
order into the DXE dependency expression. GUID names are those of our uefi/ headers."""
import os
import re
import struct
import sys
import uuid

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# File types and attributes.
FILETYPE_FREEFORM = 0x02
FILETYPE_DRIVER = 0x07
FILETYPE_FIRMWARE_VOLUME_IMAGE = 0x0B
ATTRIB_LARGE_FILE = 0x01
ATTRIB_DATA_ALIGNMENT_2 = 0x02
ATTRIB_DATA_ALIGNMENT = 0x38
ATTRIB_CHECKSUM = 0x40
FIXED_FILE_CHECKSUM = 0xAA
# State bits, as they read when the volume's erase polarity is 0; a volume whose erased
# bytes read 0xFF stores them inverted.
STATE_HEADER_CONSTRUCTION = 0x01
STATE_HEADER_VALID = 0x02
STATE_DATA_VALID = 0x04
STATE_VALID_FILE = STATE_HEADER_CONSTRUCTION | STATE_HEADER_VALID | STATE_DATA_VALID
FILE_HEADER_SIZE = 24
FILE_ALIGNMENT = 8

# Section types.
SECTION_GUID_DEFINED = 0x02
SECTION_PE32 = 0x10
SECTION_DXE_DEPEX = 0x13
SECTION_USER_INTERFACE = 0x15
SECTION_FIRMWARE_VOLUME_IMAGE = 0x17
SECTION_RAW = 0x19
SECTION_HEADER_SIZE = 4
SECTION_ALIGNMENT = 4
SECTION_NAMES = {0x01: "compression", SECTION_GUID_DEFINED: "guid-defined", SECTION_PE32: "pe32",
                 0x12: "te", SECTION_DXE_DEPEX: "dxe-depex", 0x14: "version",
                 SECTION_USER_INTERFACE: "user-interface",
                 SECTION_FIRMWARE_VOLUME_IMAGE: "firmware-volume-image", SECTION_RAW: "raw"}

# Dependency expression opcodes.
DEPEX_BEFORE, DEPEX_AFTER, DEPEX_PUSH, DEPEX_AND = 0x00, 0x01, 0x02, 0x03
DEPEX_TRUE, DEPEX_END = 0x06, 0x08
# Opcodes and the size of their operand.
DEPEX_OPERANDS = {DEPEX_BEFORE: 16, DEPEX_AFTER: 16, DEPEX_PUSH: 16, DEPEX_AND: 0, 0x04: 0,
                  0x05: 0, DEPEX_TRUE: 0, 0x07: 0, DEPEX_END: 0, 0x09: 0}


class FfsError(ValueError):
    pass


def guid_bytes(text):
    return uuid.UUID(text).bytes_le


def guid_text(data):
    return str(uuid.UUID(bytes_le=bytes(data))).upper()


def align(value, alignment):
    return (value + alignment - 1) // alignment * alignment


def checksum8(data):
    """The byte that makes the 8-bit sum of data and itself zero."""
    return (-sum(data)) & 0xFF


# ---- GUIDs of our headers ----

_GUID_DEFINITION = re.compile(
    r"inline constexpr EFI_GUID (\w+) = \{\s*0x([0-9A-Fa-f]+),\s*0x([0-9A-Fa-f]+),\s*"
    r"0x([0-9A-Fa-f]+),\s*\{([^}]*)\}\s*\};")


def header_guids(root=REPO):
    """Every `inline constexpr EFI_GUID NAME = {...};` of our uefi/ headers, by name: the
    dependency expressions name the same definitions the code uses."""
    guids = {}
    directory = os.path.join(root, "uefi")
    for name in sorted(os.listdir(directory)):
        if not name.endswith(".h"):
            continue
        with open(os.path.join(directory, name), encoding="utf-8") as header:
            text = header.read()
        for match in _GUID_DEFINITION.finditer(text):
            tail = [int(byte, 16) for byte in re.findall(r"0x([0-9A-Fa-f]+)", match.group(5))]
            if len(tail) != 8:
                raise FfsError(f"{name}: {match.group(1)} is not a GUID")
            guids[match.group(1)] = struct.pack(
                "<IHH8B", int(match.group(2), 16), int(match.group(3), 16),
                int(match.group(4), 16), *tail)
    return guids


# ---- writing ----

def section(kind, body):
    size = SECTION_HEADER_SIZE + len(body)
    if size >= 0xFFFFFF:
        raise FfsError(f"a {SECTION_NAMES.get(kind, kind)} section of {size} bytes needs the "
                       "extended section header")
    return struct.pack("<I", size | kind << 24) + bytes(body)


def join_sections(sections):
    """Sections one after the other, each starting 4-byte aligned from the first."""
    data = b""
    for item in sections:
        data += b"\x00" * (align(len(data), SECTION_ALIGNMENT) - len(data)) + item
    return data


def dependency_expression(required):
    """PUSH each GUID, AND them in order, END; TRUE when nothing is required."""
    if not required:
        return bytes([DEPEX_TRUE, DEPEX_END])
    code = b""
    for index, guid in enumerate(required):
        code += bytes([DEPEX_PUSH]) + guid
        if index > 0:
            code += bytes([DEPEX_AND])
    return code + bytes([DEPEX_END])


def user_interface(name):
    return (name + "\0").encode("utf-16-le")


def firmware_file(name_guid, kind, data, erase_polarity=1, attributes=ATTRIB_CHECKSUM):
    """One FFS file: the 24-byte header, then data. With ATTRIB_CHECKSUM the file checksum
    covers the data; without it the field holds the fixed value."""
    size = FILE_HEADER_SIZE + len(data)
    if size > 0xFFFFFF:
        raise FfsError(f"a file of {size} bytes needs the large-file header")
    header = bytearray(name_guid + struct.pack("<BBBB", 0, 0, kind, attributes)
                       + size.to_bytes(3, "little") + b"\x00")
    header[16] = checksum8(header)
    header[17] = checksum8(data) if attributes & ATTRIB_CHECKSUM else FIXED_FILE_CHECKSUM
    header[23] = (~STATE_VALID_FILE & 0xFF) if erase_polarity else STATE_VALID_FILE
    return bytes(header) + bytes(data)


def read_description(path, guids=None):
    """The module description: {"name", "file-guid", "requires": [GUID bytes]}."""
    guids = header_guids() if guids is None else guids
    module = {"requires": []}
    with open(path, encoding="utf-8") as handle:
        for number, line in enumerate(handle, 1):
            words = line.split("#", 1)[0].split()
            if not words:
                continue
            if len(words) != 2 or words[0] not in ("name", "file-guid", "requires"):
                raise FfsError(f"{path}:{number}: expected name, file-guid or requires and "
                               "one value")
            key, value = words
            if key == "requires":
                if value not in guids:
                    raise FfsError(f"{path}:{number}: no GUID named {value} in uefi/")
                module["requires"].append(guids[value])
            else:
                module[key] = value
    for key in ("name", "file-guid"):
        if key not in module:
            raise FfsError(f"{path}: no {key}")
    try:
        guid_bytes(module["file-guid"])
    except ValueError as error:
        raise FfsError(f"{path}: file-guid {module['file-guid']} is not a GUID") from error
    return module


def driver_file(module, image):
    """The DXE driver file: dependency expression, PE32 image, user-interface name."""
    if image[:2] != b"MZ":
        raise FfsError("the image is not a PE32 image (no MZ header)")
    sections = [section(SECTION_DXE_DEPEX, dependency_expression(module["requires"])),
                section(SECTION_PE32, image),
                section(SECTION_USER_INTERFACE, user_interface(module["name"]))]
    return firmware_file(guid_bytes(module["file-guid"]), FILETYPE_DRIVER, join_sections(sections))


# ---- reading and checking ----

def parse_file(data, offset=0, erase_polarity=1):
    """The file header at offset: {"name", "type", "attributes", "size", "state",
    "header_checksum", "file_checksum", "data"} (data is the body after the header)."""
    if len(data) - offset < FILE_HEADER_SIZE:
        raise FfsError(f"{len(data) - offset} bytes cannot hold a file header")
    name = data[offset:offset + 16]
    header_sum, file_sum, kind, attributes = data[offset + 16:offset + 20]
    size = int.from_bytes(data[offset + 20:offset + 23], "little")
    state = data[offset + 23]
    if erase_polarity:
        state = ~state & 0xFF
    if attributes & ATTRIB_LARGE_FILE:
        raise FfsError("large files are not handled")
    if size < FILE_HEADER_SIZE or offset + size > len(data):
        raise FfsError(f"file size {size:#x} does not fit the {len(data) - offset:#x} bytes there")
    return {"name": guid_text(name), "type": kind, "attributes": attributes, "size": size,
            "state": state, "header_checksum": header_sum, "file_checksum": file_sum,
            "header": bytes(data[offset:offset + FILE_HEADER_SIZE]),
            "data": bytes(data[offset + FILE_HEADER_SIZE:offset + size])}


def parse_sections(data):
    """[(type, body, offset of the section header)] of the sections in a file's data."""
    sections = []
    offset = 0
    while offset < len(data):
        if len(data) - offset < SECTION_HEADER_SIZE:
            raise FfsError(f"section at {offset:#x}: {len(data) - offset} bytes left for a header")
        size = int.from_bytes(data[offset:offset + 3], "little")
        kind = data[offset + 3]
        if size < SECTION_HEADER_SIZE or offset + size > len(data):
            raise FfsError(f"section at {offset:#x}: size {size:#x} does not fit the file")
        sections.append((kind, bytes(data[offset + SECTION_HEADER_SIZE:offset + size]), offset))
        offset = align(offset + size, SECTION_ALIGNMENT)
    return sections


def parse_dependency_expression(code):
    """[(opcode, operand bytes)] up to and with END."""
    result = []
    offset = 0
    while offset < len(code):
        opcode = code[offset]
        if opcode not in DEPEX_OPERANDS:
            raise FfsError(f"dependency expression: unknown opcode {opcode:#x} at {offset}")
        operand = code[offset + 1:offset + 1 + DEPEX_OPERANDS[opcode]]
        if len(operand) != DEPEX_OPERANDS[opcode]:
            raise FfsError("dependency expression: operand cut off")
        result.append((opcode, operand))
        offset += 1 + len(operand)
        if opcode == DEPEX_END:
            if offset != len(code):
                raise FfsError("dependency expression: bytes after END")
            return result
    raise FfsError("dependency expression: no END")


def file_problems(data, erase_polarity=1):
    """What is wrong with one FFS file (the whole of data), as texts; empty when sound."""
    try:
        parsed = parse_file(data, 0, erase_polarity)
    except FfsError as error:
        return [str(error)]
    problems = []
    if parsed["size"] != len(data):
        problems.append(f"header size {parsed['size']:#x}, file {len(data):#x} bytes")
    header = bytearray(parsed["header"])
    header[17] = 0
    header[23] = 0
    if sum(header) & 0xFF:
        problems.append("header checksum does not match")
    if parsed["attributes"] & ATTRIB_CHECKSUM:
        if (sum(parsed["data"]) + parsed["file_checksum"]) & 0xFF:
            problems.append("file checksum does not match")
    elif parsed["file_checksum"] != FIXED_FILE_CHECKSUM:
        problems.append(f"file checksum {parsed['file_checksum']:#x} without the checksum "
                        "attribute (expected 0xaa)")
    if parsed["state"] & (STATE_VALID_FILE | 0x38) != STATE_VALID_FILE:
        problems.append(f"state {parsed['state']:#x} is not a valid file")
    if parsed["type"] == FILETYPE_DRIVER:
        try:
            sections = parse_sections(parsed["data"])
            kinds = [kind for kind, _, _ in sections]
            for needed in (SECTION_PE32, SECTION_DXE_DEPEX):
                if kinds.count(needed) != 1:
                    problems.append(f"{kinds.count(needed)} {SECTION_NAMES[needed]} sections")
            for kind, body, _ in sections:
                if kind == SECTION_DXE_DEPEX:
                    parse_dependency_expression(body)
        except FfsError as error:
            problems.append(str(error))
    return problems


def describe(data):
    """A readable account of one FFS file."""
    parsed = parse_file(data)
    lines = [f"file {parsed['name']} type {parsed['type']:#04x} size {parsed['size']:#x}"]
    for kind, body, _ in parse_sections(parsed["data"]):
        line = f"  {SECTION_NAMES.get(kind, hex(kind))} section, {len(body)} bytes"
        if kind == SECTION_USER_INTERFACE:
            line += f": {body.decode('utf-16-le').rstrip(chr(0))}"
        lines.append(line)
        if kind == SECTION_DXE_DEPEX:
            names = {guid: name for name, guid in header_guids().items()}
            for opcode, operand in parse_dependency_expression(body):
                text = {DEPEX_PUSH: "PUSH", DEPEX_AND: "AND", DEPEX_END: "END",
                        DEPEX_TRUE: "TRUE", DEPEX_BEFORE: "BEFORE", DEPEX_AFTER: "AFTER"}.get(
                            opcode, hex(opcode))
                if operand:
                    text += f" {names.get(operand, guid_text(operand))}"
                lines.append(f"    {text}")
    return "\n".join(lines)


def write_atomically(path, data):
    """Writes data to path through a temporary file beside it: path is complete or untouched."""
    temporary = f"{path}.tmp{os.getpid()}"
    try:
        with open(temporary, "wb") as handle:
            handle.write(data)
        os.replace(temporary, path)
    finally:
        if os.path.exists(temporary):
            os.remove(temporary)


def main(arguments):
    if len(arguments) == 4 and arguments[0] == "pack":
        description, image_path, output = arguments[1:]
        with open(image_path, "rb") as handle:
            image = handle.read()
        write_atomically(output, driver_file(read_description(description), image))
        return 0
    if len(arguments) >= 2 and arguments[0] == "check":
        status = 0
        for path in arguments[1:]:
            with open(path, "rb") as handle:
                data = handle.read()
            problems = file_problems(data)
            if problems:
                status = 1
                print(f"{path}: damaged: " + "; ".join(problems))
            else:
                print(f"{path}: sound\n{describe(data)}")
        return status
    print(__doc__.strip(), file=sys.stderr)
    return 2


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1:]))
    except (FfsError, OSError) as error:
        print(f"ffs.py: {error}", file=sys.stderr)
        sys.exit(1)
