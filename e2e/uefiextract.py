"""UEFIExtract (Debian's uefitool-cli), a reader of firmware images that shares no code with
ours: its report of an image as rows, the messages it prints about what it found wrong, and
the bodies of the sections it finds."""
import os
import shutil
import subprocess
import tempfile
from dataclasses import dataclass

# Printed for any image without the volume that holds the reset vector (one of ours alone).
NO_TOP_FILE = "parse: not a single Volume Top File is found, the image may be corrupted"


@dataclass
class Row:
    kind: str      # Image, Volume, File, Section, Free space, Padding
    subtype: str   # DXE driver, PE32 image, UI, ...
    base: str      # offset in the image, N/A inside compressed data
    size: int
    crc: str
    depth: int     # 0 for the image, one more per level
    name: str      # GUID or description
    text: str      # the user-interface name of a file, when it has one


def _run(path, *arguments):
    work = tempfile.mkdtemp(prefix="uefiextract-")
    try:
        copy = os.path.join(work, "image.bin")
        shutil.copyfile(path, copy)
        result = subprocess.run(["UEFIExtract", copy, *arguments], cwd=work, check=False,
                                capture_output=True, text=True, timeout=120)
        return work, copy, result
    except BaseException:
        shutil.rmtree(work)
        raise


def report(path):
    """(messages, rows) for the image at path."""
    work, copy, result = _run(path, "report")
    try:
        with open(f"{copy}.report.txt", encoding="utf-8") as handle:
            lines = handle.read().splitlines()[1:]
    finally:
        shutil.rmtree(work)
    rows = []
    for line in lines:
        parts = [part.strip() for part in line.split("|")]
        label = parts[5]
        depth = len(label) - len(label.lstrip("-"))
        rows.append(Row(parts[0], parts[1], parts[2], int(parts[3], 16), parts[4], depth,
                        label.lstrip("- "), parts[6] if len(parts) > 6 else ""))
    return [line for line in result.stdout.splitlines() if line.strip()], rows


def section_body(path, file_guid, section_type):
    """The body of the first section of type section_type in the file file_guid, or None."""
    return _extract(path, file_guid, "body", "-t", f"{section_type:02X}")


def whole_file(path, file_guid):
    """The file file_guid as the image holds it (header and data), or None."""
    return _extract(path, file_guid, "file")


def _extract(path, file_guid, mode, *options):
    work, _, _ = _run(path, file_guid, "-o", "out", "-m", mode, *options)
    try:
        folder = os.path.join(work, "out")
        names = os.listdir(folder) if os.path.isdir(folder) else []
        if len(names) != 1:
            return None
        with open(os.path.join(folder, names[0]), "rb") as handle:
            return handle.read()
    finally:
        shutil.rmtree(work)
