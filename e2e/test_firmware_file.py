"""The firmware-file packer (scripts/ffs.py) against UEFIExtract: a driver file it writes,
placed in a small volume, reads back with the GUIDs, sections and bodies meant; a damaged
file is reported as damaged by our checker and, where it looks, by UEFIExtract."""
import struct

import pytest

import ffs
import uefiextract

FILE_GUID = "0B1E6A52-3C1D-4E8F-9A7B-5C4D3E2F1A09"
PCD = "11B34006-D85B-4D0A-A290-D5A571310EF7"
HII_DATABASE = "EF9FC172-A1B2-4693-B327-6D32FC416042"
# The headers of a PE32+ image without sections (a DOS header pointing at the PE signature,
# the file header, an optional header with its magic alone), then an odd number of bytes, so
# that the section after the image needs padding to its 4-byte boundary.
IMAGE = (b"MZ" + bytes(58) + struct.pack("<I", 64) + b"PE\0\0"
         + struct.pack("<HHIIIHH", 0x8664, 0, 0, 0, 0, 240, 0x2022)
         + struct.pack("<H", 0x20B) + bytes(238) + bytes(range(201)))


def volume(files, size=0x20000):
    """A firmware volume (FFS2, erased bytes 0xFF) holding files at 8-byte boundaries."""
    header = bytearray(struct.pack(
        "<16s16sQ4sIHHHBB", bytes(16), ffs.guid_bytes("8C8CE578-8A3D-4F1C-9935-896185C32DD3"),
        size, b"_FVH", 0x0004FEFF, 0x48, 0, 0, 0, 2) + struct.pack("<IIII", size // 0x1000,
                                                                   0x1000, 0, 0))
    struct.pack_into("<H", header, 0x32, -sum(struct.unpack("<36H", header)) & 0xFFFF)
    data = bytes(header)
    for item in files:
        data += b"\xff" * (ffs.align(len(data), 8) - len(data)) + item
    return data + b"\xff" * (size - len(data))


@pytest.fixture
def description(tmp_path):
    path = tmp_path / "module.txt"
    path.write_text(f"# a test module\nname TestDxe\nfile-guid {FILE_GUID}\n"
                    "requires PCD_PROTOCOL_GUID\nrequires EFI_HII_DATABASE_PROTOCOL_GUID  # HII\n")
    return str(path)


@pytest.fixture
def packed(description, tmp_path):
    image = tmp_path / "TestDxe.efi"
    image.write_bytes(IMAGE)
    output = tmp_path / "TestDxe.ffs"
    assert ffs.main(["pack", description, str(image), str(output)]) == 0
    return output.read_bytes()


def in_volume(tmp_path, data):
    path = tmp_path / "volume.fv"
    path.write_bytes(volume([data]))
    return str(path)


def test_packed_driver_file_reads_back_in_uefiextract(packed, tmp_path):
    assert ffs.file_problems(packed) == []
    path = in_volume(tmp_path, packed)
    messages, rows = uefiextract.report(path)
    assert messages == [uefiextract.NO_TOP_FILE]
    files = [row for row in rows if row.kind == "File"]
    assert [(row.subtype, row.name, row.text) for row in files] == [
        ("DXE driver", FILE_GUID, "TestDxe")]
    assert files[0].size == len(packed)
    sections = [row for row in rows if row.kind == "Section"]
    assert [row.subtype for row in sections] == ["DXE dependency", "PE32 image", "UI"]
    file_base = int(files[0].base, 16)
    assert all((int(row.base, 16) - file_base) % 4 == 0 for row in sections)

    assert uefiextract.section_body(path, FILE_GUID, ffs.SECTION_PE32) == IMAGE
    push, and_, end = b"\x02", b"\x03", b"\x08"
    assert uefiextract.section_body(path, FILE_GUID, ffs.SECTION_DXE_DEPEX) == (
        push + ffs.guid_bytes(PCD) + push + ffs.guid_bytes(HII_DATABASE) + and_ + end)
    assert uefiextract.section_body(path, FILE_GUID, ffs.SECTION_USER_INTERFACE) == (
        "TestDxe\0".encode("utf-16-le"))


def flip(offset):
    def damage(data):
        data = bytearray(data)
        data[offset] ^= 0x01
        return bytes(data)
    return damage


def rebuilt_with_depex(code):
    """A sound file whose dependency expression is code."""
    def damage(data):
        sections = [ffs.section(ffs.SECTION_DXE_DEPEX, code), ffs.section(ffs.SECTION_PE32, IMAGE)]
        return ffs.firmware_file(ffs.guid_bytes(FILE_GUID), ffs.FILETYPE_DRIVER,
                                 ffs.join_sections(sections))
    return damage


# (case, damage, what our checker says, what UEFIExtract prints or None where it is silent)
DAMAGES = [
    ("name byte", flip(2), "header checksum", "invalid header checksum"),
    ("image byte", flip(200), "file checksum", "invalid data checksum"),
    ("cut short", lambda data: data[:-8], "does not fit", None),
    ("state", lambda data: data[:23] + b"\xfe" + data[24:], "not a valid file", None),
    ("section size", lambda data: flip(24 + 2)(data), "does not fit", None),
    ("depex without end", rebuilt_with_depex(b"\x02" + ffs.guid_bytes(PCD)), "no END", None),
    ("depex opcode", rebuilt_with_depex(b"\x0f\x08"), "unknown opcode", None),
]


@pytest.mark.parametrize("case,damage,ours,theirs", DAMAGES, ids=[d[0] for d in DAMAGES])
def test_damaged_file_is_reported(packed, tmp_path, capsys, case, damage, ours, theirs):
    data = damage(packed)
    path = tmp_path / "damaged.ffs"
    path.write_bytes(data)
    assert ffs.main(["check", str(path)]) == 1
    assert "damaged" in capsys.readouterr().out
    assert any(ours in problem for problem in ffs.file_problems(data)), case
    if theirs is not None:
        messages, _ = uefiextract.report(in_volume(tmp_path, data))
        assert any(theirs in message for message in messages), messages


@pytest.mark.parametrize("text,error", [
    ("name A\nfile-guid 0B1E6A52-3C1D-4E8F-9A7B-5C4D3E2F1A09\nrequires NO_SUCH_GUID\n",
     "no GUID named NO_SUCH_GUID"),
    ("name A\n", "no file-guid"),
    ("name A\nfile-guid 0B1E6A52-3C1D\n", "is not a GUID"),
    ("name A B\n", "expected name, file-guid or requires"),
])
def test_description_errors_are_refused(tmp_path, text, error):
    path = tmp_path / "module.txt"
    path.write_text(text)
    with pytest.raises(ffs.FfsError, match=error):
        ffs.read_description(str(path))


def test_image_that_is_not_pe32_is_refused(description):
    with pytest.raises(ffs.FfsError, match="not a PE32 image"):
        ffs.driver_file(ffs.read_description(description), b"\x7fELF")
