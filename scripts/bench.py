#!/usr/bin/env python3
"""The driver's size and start-cost report.

Prints, for the driver image and for PlatformDxe of the installed OVMF, the image by part
(headers and padding, code, tables, relocations, form package, string package), the size
beyond the two packages and the LZMA size as a firmware volume stores it; then the
instructions of driver code (simulator and C library excluded) that the start and each
configuration-access handler cost on the host, counted by callgrind over `krx handlers`.
A report, not a gate: it fails only when it cannot measure.
"""

import argparse
import hashlib
import lzma
import os
import re
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

from folders import freestanding_folders
from jobs import CountError, build_jobs

SOURCE_DIR = Path(__file__).resolve().parent.parent
# Folders whose code is the driver's; everything else (simulator, tools, C library) is not.
DRIVER_DIRS = freestanding_folders()
PACKAGE_FORMS = 0x02
PACKAGE_STRINGS = 0x04
# The four figures: the function callgrind collects inside, and its label.
CALLS = (
    ("KrxSetupDxeEntry", "start (krx boot --board f17m70)"),
    ("ExtractConfig(*", "ExtractConfig, whole store"),
    ("RouteConfig(*", "RouteConfig, whole store"),
    ("Callback(*", "Callback, first FORM_OPEN"),
)


class CannotMeasure(Exception):
    pass


# ---- PE images ----

def read_sections(image):
    """(name, virtual size, raw size) of each section, and SizeOfHeaders."""
    if image[:2] != b"MZ":
        raise CannotMeasure("not a PE image")
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    if image[pe:pe + 4] != b"PE\0\0":
        raise CannotMeasure("no PE signature")
    count, optional_size = struct.unpack_from("<H12xH", image, pe + 6)
    optional = pe + 24
    headers_size = struct.unpack_from("<I", image, optional + 60)[0]
    sections = []
    for i in range(count):
        entry = optional + optional_size + 40 * i
        name = image[entry:entry + 8].rstrip(b"\0").decode("ascii", "replace")
        virtual_size, _, raw_size = struct.unpack_from("<III", image, entry + 8)
        sections.append((name, virtual_size, raw_size))
    return sections, headers_size


def find_packages(image):
    """The largest length-prefixed package of each type: {type: bytes of the package}."""
    found = {}
    for match in re.finditer(rb"(?=[\x02\x04])", image):
        at = match.start() - 7
        if at < 0:
            continue
        prefix, header = struct.unpack_from("<II", image, at)
        length, kind = header & 0xFFFFFF, header >> 24
        if prefix != length + 4 or length < 8 or at + prefix > len(image):
            continue
        if len(found.get(kind, b"")) < length:
            found[kind] = image[at + 4:at + prefix]
    if PACKAGE_FORMS not in found or PACKAGE_STRINGS not in found:
        raise CannotMeasure("the form or string package is not in the image")
    return found


def lzma_size(data):
    # The LZMA stream a firmware volume's compressed section holds: the .lzma (alone) format
    # with the standard settings (preset 6: 8 MiB dictionary, lc 3, lp 0, pb 2).
    return len(lzma.compress(data, format=lzma.FORMAT_ALONE, preset=6))


def image_figures(path):
    image = Path(path).read_bytes()
    sections, _ = read_sections(image)
    packages = find_packages(image)
    form, strings = len(packages[PACKAGE_FORMS]), len(packages[PACKAGE_STRINGS])
    parts = {"code": 0, "tables": 0, "relocations": 0}
    for name, virtual_size, raw_size in sections:
        size = min(virtual_size, raw_size) if raw_size else 0
        if name == ".text":
            parts["code"] += size
        elif name == ".reloc":
            parts["relocations"] += size
        else:
            parts["tables"] += size
    parts["tables"] -= form + strings
    parts["headers and padding"] = len(image) - sum(parts.values()) - form - strings
    return {
        "file": len(image),
        **parts,
        "form package": form,
        "string package": strings,
        "beyond packages": len(image) - form - strings,
        "LZMA": lzma_size(image),
        "sections": sections,
        "packages sha256": {
            "form": hashlib.sha256(packages[PACKAGE_FORMS]).hexdigest()[:16],
            "strings": hashlib.sha256(packages[PACKAGE_STRINGS]).hexdigest()[:16],
        },
    }


def extract_platform_dxe(firmware, work):
    """PlatformDxe's PE32 section from the firmware's volumes, unpacked by UEFIExtract."""
    copy = Path(work) / "firmware.fd"
    copy.write_bytes(Path(firmware).read_bytes())
    try:
        subprocess.run(["UEFIExtract", str(copy), "all"], cwd=work, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
    except (OSError, subprocess.SubprocessError) as error:
        raise CannotMeasure(f"UEFIExtract: {error}")
    for folder in Path(str(copy) + ".dump").rglob("*"):
        if folder.is_dir() and re.fullmatch(r"\d+ PlatformDxe", folder.name):
            for section in folder.iterdir():
                if section.name.endswith("PE32 image section"):
                    return section / "body.bin"
    raise CannotMeasure(f"no PlatformDxe PE32 section in {firmware}")


# ---- Instruction counts ----

def is_driver_file(name, source_dir):
    try:
        relative = Path(os.path.normpath(name)).relative_to(source_dir)
    except ValueError:
        return False
    # The generated packages belong to the driver too.
    return relative.parts[0] in DRIVER_DIRS or "generated" in relative.parts


def driver_instructions(profile, source_dir):
    """Instructions whose source lines are in driver files, from a callgrind profile."""
    names = {}
    current = inline = None
    skip_next = False
    total = 0
    driver = {}

    def file_of(value):
        match = re.match(r"\((\d+)\)(?: (.*))?", value)
        if not match:
            return value
        if match.group(2) is not None:
            names[match.group(1)] = match.group(2)
        return names.get(match.group(1), "")

    for line in Path(profile).read_text(errors="replace").splitlines():
        if line.startswith("fl="):
            current, inline = file_of(line[3:]), None
        elif line.startswith(("fi=", "fe=")):
            inline = file_of(line[3:])
        elif line.startswith("fn="):
            inline = None
        elif line.startswith(("cfi=", "cfl=")):
            file_of(line[4:])
        elif line.startswith("calls="):
            skip_next = True
        elif line[:1].isdigit() or line[:1] in "+-*":
            if skip_next:
                skip_next = False
                continue
            fields = line.split()
            cost = int(fields[1]) if len(fields) > 1 else 0
            file = inline if inline is not None else current
            total += cost
            if file and is_driver_file(file, source_dir):
                driver[file] = driver.get(file, 0) + cost
    return sum(driver.values()), total, driver


def count_call(krx, board, function, work, source_dir):
    profile = Path(work) / "callgrind.out"
    command = ["valgrind", "--tool=callgrind", f"--callgrind-out-file={profile}",
               "--collect-atstart=no", f"--toggle-collect={function}",
               krx, "handlers", "--board", board]
    try:
        run = subprocess.run(command, capture_output=True, text=True, timeout=300)
    except (OSError, subprocess.SubprocessError) as error:
        raise CannotMeasure(f"callgrind: {error}")
    if run.returncode != 0 or not profile.exists():
        raise CannotMeasure(f"callgrind over krx handlers failed:\n{run.stdout}{run.stderr}")
    return driver_instructions(profile, source_dir)


# ---- Optimisation variants ----

VARIANTS = [(level, lto) for level in ("-O2", "-Os", "-Oz") for lto in ("OFF", "ON")]


def build_variant(level, lto, jobs):
    """The driver image built with one optimisation level, with or without LTO."""
    folder = SOURCE_DIR / "build" / f"firmware{level}-lto{lto}"
    configure = ["cmake", "--preset", "firmware", "-B", str(folder),
                 f"-DKRX_FIRMWARE_OPTIMIZE={level}", f"-DKRX_FIRMWARE_LTO={lto}"]
    build = ["cmake", "--build", str(folder), f"-j{jobs}", "--target", "KrxSetupDxe"]
    for command in (configure, build):
        run = subprocess.run(command, cwd=SOURCE_DIR, capture_output=True, text=True)
        if run.returncode != 0:
            raise CannotMeasure(f"{' '.join(command)}:\n{run.stdout}{run.stderr}")
    return folder / "KrxSetupDxe.efi"


def print_variants(jobs):
    print(f"{'variant':<16}{'code':>9}{'tables':>9}{'file':>9}{'beyond packages':>17}{'LZMA':>9}")
    for level, lto in VARIANTS:
        figures = image_figures(build_variant(level, lto, jobs))
        name = level + (" LTO" if lto == "ON" else "")
        print(f"{name:<16}{figures['code']:>9,}{figures['tables']:>9,}{figures['file']:>9,}"
              f"{figures['beyond packages']:>17,}{figures['LZMA']:>9,}")


# ---- Report ----

def ratio(a, b):
    return f"{a / b:.2f}x" if b else "-"


def print_report(ours, reference, reference_name, counts, detail):
    rows = ("headers and padding", "code", "tables", "relocations", "form package",
            "string package", "file", "beyond packages", "LZMA")
    print(f"{'image part (bytes)':<24}{'KrxSetupDxe':>14}{'PlatformDxe':>14}{'ratio':>9}")
    for row in rows:
        print(f"{row:<24}{ours[row]:>14,}{reference[row]:>14,}"
              f"{ratio(ours[row], reference[row]):>9}")
    print()
    print(f"beyond packages: {ours['beyond packages']:,} bytes of a 16,384-byte goal "
          f"({ours['beyond packages'] - 16384:+,})")
    print(f"LZMA: {ours['LZMA']:,} bytes, {ratio(ours['LZMA'], reference['LZMA'])} of "
          f"{reference_name}'s {reference['LZMA']:,} (goal at most 2.00x)")
    print("sections: " + ", ".join(f"{n} {v:,}/{r:,}" for n, v, r in ours["sections"]))
    print(f"packages sha256: form {ours['packages sha256']['form']}, "
          f"strings {ours['packages sha256']['strings']}")
    print()
    print(f"{'driver instructions (host, callgrind)':<40}{'driver only':>12}{'collected':>12}")
    for label, (driver, total, by_file) in counts:
        print(f"{label:<40}{driver:>12,}{total:>12,}")
        if detail:
            for file, cost in sorted(by_file.items(), key=lambda item: -item[1])[:8]:
                print(f"    {cost:>10,}  {os.path.relpath(file, SOURCE_DIR)}")
    start = counts[0][1][0] if counts else 0
    print(f"start: {start:,} driver instructions of a 20,000 goal ({start - 20000:+,})")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--image", default=str(SOURCE_DIR / "build/firmware/KrxSetupDxe.efi"))
    parser.add_argument("--krx", default=str(SOURCE_DIR / "build/host/krx"))
    parser.add_argument("--firmware", default="/usr/share/OVMF/OVMF_CODE_4M.fd")
    parser.add_argument("--board", default="f17m70")
    parser.add_argument("--sizes-only", action="store_true", help="skip the instruction counts")
    parser.add_argument("--detail", action="store_true", help="the driver files of each count")
    parser.add_argument("--variants", action="store_true",
                        help="also build the image at -O2, -Os and -Oz, each with and without "
                             "LTO, and compare their sizes")
    parser.add_argument("--jobs", type=int, help="build jobs for --variants (default: nproc, "
                        "capped by KRX_JOBS)")
    args = parser.parse_args()
    try:
        ours = image_figures(args.image)
        with tempfile.TemporaryDirectory() as work:
            reference = image_figures(extract_platform_dxe(args.firmware, work))
            counts = []
            if not args.sizes_only:
                for function, label in CALLS:
                    counts.append((label, count_call(args.krx, args.board, function, work,
                                                     SOURCE_DIR)))
        print_report(ours, reference, "PlatformDxe", counts, args.detail)
        if args.variants:
            print()
            print_variants(args.jobs or build_jobs())
    except (CannotMeasure, CountError, OSError, struct.error) as error:
        print(f"bench: cannot measure: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
