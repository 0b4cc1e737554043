#!/usr/bin/env python3
"""Adds firmware files to the DXE volume of an OVMF code image, so that the firmware's own
DXE dispatcher starts them at every boot:

    ovmf_patch.py INPUT.fd OUTPUT.fd FILE.ffs...

OVMF keeps its PEI and DXE volumes LZMA-compressed in one volume-image file of its first
volume (FVMAIN_COMPACT). The tool decompresses that section, appends the files to the free
space at the end of the volume that holds the DXE core, compresses again and rebuilds the
enclosing section, file and volume header, leaving every other byte of the image as it was.
It refuses an input it does not recognise and files that do not fit, and writes the output
only when it is complete."""
import lzma
import struct
import sys

import ffs

FFS2_FILE_SYSTEM = ffs.guid_bytes("8C8CE578-8A3D-4F1C-9935-896185C32DD3")
LZMA_SECTION = ffs.guid_bytes("EE4E5898-3914-4259-9D6E-DC7BD79403CF")
VOLUME_SIGNATURE = b"_FVH"
VOLUME_HEADER = struct.Struct("<16s16sQ4sIHHHBB")
VOLUME_REVISION = 2
EXT_HEADER = struct.Struct("<16sI")
EXT_ENTRY = struct.Struct("<HH")
EXT_TYPE_USED_SIZE = 0x03
ERASE_POLARITY = 0x00000800
FILETYPE_DXE_CORE = 0x05
GUID_DEFINED_HEADER = struct.Struct("<16sHH")
LZMA_HEADER_SIZE = 13


class PatchError(ValueError):
    pass


class Volume:
    """A firmware volume at the start of `data` (a bytearray it edits in place)."""

    def __init__(self, data, where):
        if len(data) < VOLUME_HEADER.size:
            raise PatchError(f"{where}: too short for a firmware volume header")
        (_, file_system, length, signature, attributes, header_length, _, ext_offset, _,
         revision) = VOLUME_HEADER.unpack_from(data)
        if signature != VOLUME_SIGNATURE:
            raise PatchError(f"{where}: no firmware volume signature")
        if revision != VOLUME_REVISION:
            raise PatchError(f"{where}: volume header revision {revision}, not {VOLUME_REVISION}")
        if file_system != FFS2_FILE_SYSTEM:
            raise PatchError(f"{where}: file system {ffs.guid_text(file_system)}, not FFS2")
        if length > len(data) or header_length > length or header_length % 2:
            raise PatchError(f"{where}: volume length {length:#x} does not fit its container")
        if sum(struct.unpack_from(f"<{header_length // 2}H", data)) & 0xFFFF:
            raise PatchError(f"{where}: volume header checksum does not match")
        if ext_offset and self._has_used_size_entry(data, ext_offset, length):
            raise PatchError(f"{where}: its extended header records the used size, which this "
                             "tool does not update")
        self.data = data
        self.where = where
        self.length = length
        self.header_length = header_length
        self.polarity = 1 if attributes & ERASE_POLARITY else 0
        self.erased = b"\xff" if self.polarity else b"\x00"

    @staticmethod
    def _has_used_size_entry(data, ext_offset, length):
        """Whether the extended header (name GUID, size, then entries of size and type)
        holds an entry of the used-size type."""
        if ext_offset + EXT_HEADER.size > length:
            return False
        end = ext_offset + EXT_HEADER.unpack_from(data, ext_offset)[1]
        offset = ext_offset + EXT_HEADER.size
        while offset + EXT_ENTRY.size <= min(end, length):
            size, kind = EXT_ENTRY.unpack_from(data, offset)
            if kind == EXT_TYPE_USED_SIZE:
                return True
            if size < EXT_ENTRY.size:
                return False
            offset += size
        return False

    def files(self):
        """[(offset, parsed file)] up to the first erased header. Files start right after the
        header; an extended header sits inside the first file (a pad file)."""
        result = []
        offset = ffs.align(self.header_length, ffs.FILE_ALIGNMENT)
        while offset + ffs.FILE_HEADER_SIZE <= self.length:
            header = self.data[offset:offset + ffs.FILE_HEADER_SIZE]
            if header == self.erased * ffs.FILE_HEADER_SIZE:
                break
            try:
                parsed = ffs.parse_file(self.data[:self.length], offset, self.polarity)
            except ffs.FfsError as error:
                raise PatchError(f"{self.where}: file at {offset:#x}: {error}") from error
            result.append((offset, parsed))
            offset = ffs.align(offset + parsed["size"], ffs.FILE_ALIGNMENT)
        return result

    def free_space(self):
        """Offset of the first byte after the last file; everything from there is erased."""
        files = self.files()
        end = files[-1][0] + files[-1][1]["size"] if files else self.header_length
        tail = self.data[end:self.length]
        if tail.strip(self.erased):
            raise PatchError(f"{self.where}: the space after the last file is not free")
        return end

    def update_checksum(self):
        struct.pack_into("<H", self.data, 0x32, 0)
        total = sum(struct.unpack_from(f"<{self.header_length // 2}H", self.data))
        struct.pack_into("<H", self.data, 0x32, (-total) & 0xFFFF)


def with_polarity(file_data, polarity):
    """A file built for erase polarity 1, with its state byte for `polarity`."""
    data = bytearray(file_data)
    if not polarity:
        data[23] = ~data[23] & 0xFF
    return bytes(data)


def check_files(files):
    """Refuses files that are damaged or that need more than the 8-byte file alignment."""
    for data in files:
        problems = ffs.file_problems(data)
        if problems:
            raise PatchError("a file to add is damaged: " + "; ".join(problems))
        parsed = ffs.parse_file(data)
        if parsed["attributes"] & (ffs.ATTRIB_DATA_ALIGNMENT | ffs.ATTRIB_DATA_ALIGNMENT_2):
            raise PatchError(f"{parsed['name']} asks for a data alignment: placing it needs a "
                             "pad file, which this tool does not write")


def add_files(volume, files):
    """Appends the files to the volume's free space, each at an 8-byte boundary."""
    present = {parsed["name"] for _, parsed in volume.files()}
    offset = volume.free_space()
    for data in files:
        name = ffs.parse_file(data)["name"]
        if name in present:
            raise PatchError(f"{volume.where} already holds a file {name}")
        present.add(name)
        start = ffs.align(offset, ffs.FILE_ALIGNMENT)
        if start + len(data) > volume.length:
            raise PatchError(f"{volume.where}: {len(data):#x} bytes of {name} do not fit the "
                             f"{max(volume.length - start, 0):#x} bytes of free space left")
        volume.data[start:start + len(data)] = with_polarity(data, volume.polarity)
        offset = start + len(data)
    volume.update_checksum()


def find_dxe_volume(blob):
    """(offset, length) in the decompressed sections of the one volume image whose volume
    holds the DXE core."""
    try:
        sections = ffs.parse_sections(blob)
    except ffs.FfsError as error:
        raise PatchError(f"decompressed sections: {error}") from error
    dxe = []
    for kind, body, offset in sections:
        if kind != ffs.SECTION_FIRMWARE_VOLUME_IMAGE:
            continue
        volume = Volume(bytearray(body),
                        f"volume image at {offset:#x} of the decompressed sections")
        if any(parsed["type"] == FILETYPE_DXE_CORE for _, parsed in volume.files()):
            dxe.append((offset + ffs.SECTION_HEADER_SIZE, len(body)))
    if len(dxe) != 1:
        raise PatchError(f"{len(dxe)} decompressed volumes hold a DXE core; expected one")
    return dxe[0]


def find_compressed_file(volume):
    """(offset, parsed file, offset of the LZMA section in the file's data) of the one
    volume-image file holding an LZMA GUID-defined section."""
    found = []
    for offset, parsed in volume.files():
        if parsed["type"] != ffs.FILETYPE_FIRMWARE_VOLUME_IMAGE:
            continue
        try:
            sections = ffs.parse_sections(parsed["data"])
        except ffs.FfsError as error:
            raise PatchError(f"file {parsed['name']}: {error}") from error
        for kind, body, section_offset in sections:
            if kind == ffs.SECTION_GUID_DEFINED and body[:16] == LZMA_SECTION:
                found.append((offset, parsed, section_offset))
    if len(found) != 1:
        raise PatchError(f"{volume.where}: {len(found)} volume-image files with an LZMA section; "
                         "expected one")
    return found[0]


def decompress(body):
    """The data of an LZMA GUID-defined section body (the part after the section header)."""
    _, data_offset, _ = GUID_DEFINED_HEADER.unpack_from(body)
    stream = body[data_offset - ffs.SECTION_HEADER_SIZE:]
    if len(stream) < LZMA_HEADER_SIZE:
        raise PatchError("the LZMA section is too short for its header")
    size = int.from_bytes(stream[5:13], "little")
    try:
        data = lzma.decompress(stream, format=lzma.FORMAT_ALONE)
    except lzma.LZMAError as error:
        raise PatchError(f"the LZMA section does not decompress: {error}") from error
    if len(data) != size:
        raise PatchError(f"the LZMA section gives {len(data):#x} bytes; its header says {size:#x}")
    return data


def compress(data):
    """An LZMA stream in the 13-byte header form, with the uncompressed size in the header
    (the firmware's decoder sizes its buffer from it)."""
    stream = bytearray(lzma.compress(data, format=lzma.FORMAT_ALONE, filters=[
        {"id": lzma.FILTER_LZMA1, "preset": 9, "dict_size": 1 << 22}]))
    stream[5:13] = len(data).to_bytes(8, "little")
    return bytes(stream)


def rebuild_compressed_file(parsed, section_offset, blob):
    """The volume-image file with its LZMA section holding blob; every other section and
    header field kept."""
    data = parsed["data"]
    size = int.from_bytes(data[section_offset:section_offset + 3], "little")
    body = data[section_offset + ffs.SECTION_HEADER_SIZE:section_offset + size]
    guid, data_offset, attributes = GUID_DEFINED_HEADER.unpack_from(body)
    header_extra = body[GUID_DEFINED_HEADER.size:data_offset - ffs.SECTION_HEADER_SIZE]
    new_body = (GUID_DEFINED_HEADER.pack(guid, data_offset, attributes) + header_extra
                + compress(blob))
    sections = []
    for kind, other, offset in ffs.parse_sections(data):
        sections.append(ffs.section(kind, new_body if offset == section_offset else other))
    name = ffs.guid_bytes(parsed["name"])
    return ffs.firmware_file(name, parsed["type"], ffs.join_sections(sections),
                             attributes=parsed["attributes"])


def patch_image(image, files):
    """The image with files added to its DXE volume."""
    check_files(files)
    image = bytearray(image)
    compact = Volume(image, "the image's first volume")
    file_offset, parsed, section_offset = find_compressed_file(compact)
    if file_offset != compact.files()[-1][0]:
        raise PatchError("the compressed volume file is not the last file of its volume")
    section_size = int.from_bytes(parsed["data"][section_offset:section_offset + 3], "little")
    blob = bytearray(decompress(parsed["data"][section_offset + ffs.SECTION_HEADER_SIZE:
                                               section_offset + section_size]))
    dxe_offset, dxe_length = find_dxe_volume(blob)
    dxe = Volume(bytearray(blob[dxe_offset:dxe_offset + dxe_length]), "the DXE volume")
    add_files(dxe, files)
    blob[dxe_offset:dxe_offset + dxe_length] = dxe.data
    rebuilt = rebuild_compressed_file(parsed, section_offset, bytes(blob))
    if compact.polarity == 0:
        rebuilt = with_polarity(rebuilt, 0)
    end = file_offset + len(rebuilt)
    if end > compact.length:
        raise PatchError(f"the recompressed volumes ({len(rebuilt):#x} bytes) do not fit the "
                         f"{compact.length - file_offset:#x} bytes of the first volume")
    image[file_offset:end] = rebuilt
    image[end:compact.length] = compact.erased * (compact.length - end)
    compact.update_checksum()
    return bytes(image)


def main(arguments):
    if len(arguments) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    source, output, *names = arguments
    with open(source, "rb") as handle:
        image = handle.read()
    files = []
    for name in names:
        with open(name, "rb") as handle:
            files.append(handle.read())
    ffs.write_atomically(output, patch_image(image, files))
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1:]))
    except (PatchError, ffs.FfsError, OSError) as error:
        print(f"ovmf_patch.py: {error}", file=sys.stderr)
        sys.exit(1)
