"""The OVMF patcher (scripts/ovmf_patch.py) against UEFIExtract: Debian's OVMF code images
(of both firmware flavours) with our files list them in the volume of the DXE core, every
other item as it was, and nothing but the enclosing section, file and volumes changed; inputs
it cannot handle are refused with a reason and leave the output as it was."""
import random
import struct
import subprocess
import sys

import pytest

import ffs
import firmware_volume
import ovmf_patch
import uefiextract
from machine import OVMF_CODE


@pytest.fixture
def reports(flavoured_firmware):
    """The listings of the flavour's code image and of the image with our files; the
    patched image."""
    flavour, firmware = flavoured_firmware
    return uefiextract.report(flavour.code), uefiextract.report(firmware), flavour.code, firmware


def item(row):
    return (row.kind, row.subtype, row.depth, row.name, row.text)


def test_patched_image_holds_our_files_in_the_dxe_volume_and_the_rest_unchanged(reports):
    (old_messages, old_rows), (new_messages, new_rows), original_image, patched_image = reports
    assert old_messages == [] and new_messages == []

    ours = {}
    for path in firmware_volume.firmware_files():
        with open(path, "rb") as handle:
            data = handle.read()
        ours[ffs.parse_file(data)["name"]] = data
    added = [i for i, row in enumerate(new_rows) if row.kind == "File" and row.name in ours]
    assert [new_rows[i].text for i in added] == list(firmware_volume.FIRMWARE_FILES)
    for i in added:
        assert new_rows[i].subtype == "DXE driver"
        assert new_rows[i].size == len(ours[new_rows[i].name])
        assert [row.subtype for row in new_rows[i + 1:i + 4]] == [
            "DXE dependency", "PE32 image", "UI"]
    # Their volume is the one that holds the DXE core.
    volume = max(i for i in range(added[0]) if new_rows[i].kind == "Volume")
    assert any(row.subtype == "DXE core" for row in new_rows[volume:added[0]])

    # Without our files and the free space, the listing is the original one; items keep
    # their size and checksum except the enclosing ones.
    def kept(rows, skipped=()):
        return [row for i, row in enumerate(rows) if row.kind != "Free space"
                and not any(a <= i < a + 4 for a in skipped)]
    old, new = kept(old_rows), kept(new_rows, added)
    assert [item(row) for row in new] == [item(row) for row in old]
    # What encloses the added files: the image, the compact volume, its volume-image file and
    # LZMA section, then the DXE volume's image section and the volume.
    dxe = next(i for i, row in enumerate(new) if row is new_rows[volume])
    enclosing = new[:4] + new[dxe - 1:dxe + 1]
    assert [item(a) for a, b in zip(old, new) if (a.size, a.crc) != (b.size, b.crc)] == [
        item(row) for row in enclosing]

    with open(original_image, "rb") as original, open(patched_image, "rb") as patched:
        before, after = original.read(), patched.read()
    compact_length = int.from_bytes(before[32:40], "little")
    assert len(after) == len(before) and after[compact_length:] == before[compact_length:]
    # Each file lies in the volume byte for byte as the packer wrote it.
    for name, data in ours.items():
        assert uefiextract.whole_file(patched_image, name) == data


def freeform_file(guid, size, seed=1):
    """A sound file of incompressible bytes."""
    body = random.Random(seed).randbytes(size)
    return ffs.firmware_file(ffs.guid_bytes(guid), ffs.FILETYPE_FREEFORM,
                             ffs.section(ffs.SECTION_RAW, body))


def damaged(data):
    data = bytearray(data)
    data[100] ^= 1
    return bytes(data)


def aligned(data):
    """The file asking for its data on a 4 KiB boundary."""
    parsed = ffs.parse_file(data)
    return ffs.firmware_file(ffs.guid_bytes(parsed["name"]), parsed["type"], parsed["data"],
                             attributes=parsed["attributes"] | 5 << 3)


# (case, input image: "ovmf", "patched" or bytes; files to add, given the driver's file;
# the reason the patcher gives)
REFUSALS = [
    ("not a firmware image", bytes(0x10000), lambda own: [own], "no firmware volume signature"),
    ("file already there", "patched", lambda own: [own], "already holds a file"),
    ("damaged file", "ovmf", lambda own: [damaged(own)], "damaged"),
    ("data alignment", "ovmf", lambda own: [aligned(own)], "data alignment"),
    ("too big for the DXE volume", "ovmf",
     lambda own: [freeform_file("8A6C3B52-1D0E-4F9A-B7C8-D9E0F1A2B3C4", 0x800000)],
     "do not fit the"),
    ("recompressed too big for the first volume", "ovmf",
     lambda own: [freeform_file("8A6C3B52-1D0E-4F9A-B7C8-D9E0F1A2B3C5", 0x300000)],
     "do not fit the 0x"),
]


@pytest.mark.parametrize("case,source,files,reason", REFUSALS, ids=[r[0] for r in REFUSALS])
def test_patcher_refuses_and_leaves_the_output_alone(tmp_path, volume_firmware, case, source,
                                                     files, reason):
    if source == "ovmf":
        source = OVMF_CODE
    elif source == "patched":
        source = volume_firmware
    else:
        path = tmp_path / "input.fd"
        path.write_bytes(source)
        source = str(path)
    with open(firmware_volume.firmware_files()[1], "rb") as handle:
        own = handle.read()
    names = []
    for index, data in enumerate(files(own)):
        path = tmp_path / f"file{index}.ffs"
        path.write_bytes(data)
        names.append(str(path))
    output = tmp_path / "output.fd"
    output.write_bytes(b"earlier output")
    result = subprocess.run([sys.executable, firmware_volume.PATCHER, source, str(output), *names],
                            capture_output=True, text=True, check=False)
    assert result.returncode == 1, case
    assert reason in result.stderr, result.stderr
    assert output.read_bytes() == b"earlier output"
    assert not list(tmp_path.glob("output.fd.*"))


@pytest.mark.parametrize("entries,refused", [
    (b"", False),
    (struct.pack("<HHI", 8, 0x03, 0x1000), True),  # used size: would go stale
    (struct.pack("<HH", 4, 0x02), False),           # another entry type
])
def test_volume_with_a_used_size_entry_is_refused(entries, refused):
    """A volume whose extended header records its used size."""
    size = 0x2000
    ext = ffs.guid_bytes("2B8E5C1A-7D3F-4A6B-9C0D-1E2F3A4B5C6D")
    ext += struct.pack("<I", 20 + len(entries)) + entries
    header = bytearray(struct.pack(
        "<16s16sQ4sIHHHBB", bytes(16), ovmf_patch.FFS2_FILE_SYSTEM, size, b"_FVH", 0x0004FEFF,
        0x48, 0, 0x48, 0, 2) + struct.pack("<IIII", 2, 0x1000, 0, 0))
    struct.pack_into("<H", header, 0x32, -sum(struct.unpack("<36H", header)) & 0xFFFF)
    data = bytearray(bytes(header) + ext + b"\xff" * (size - len(header) - len(ext)))
    if refused:
        with pytest.raises(ovmf_patch.PatchError, match="used size"):
            ovmf_patch.Volume(data, "test volume")
    else:
        ovmf_patch.Volume(data, "test volume")
