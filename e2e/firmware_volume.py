"""OVMF with our drivers in its own DXE volume: the firmware's dispatcher starts the board
simulator and the driver itself, with no boot disk, test application or load option.

The board simulator goes into the volume first. Its dependency expression (the PCD
protocol) is part of the driver's, so OVMF's dispatcher, which takes the files whose
expressions hold in volume order, starts it before the driver (the dispatch trace of
e2e/test_firmware_volume.py shows it)."""
import os
import subprocess
import sys
import time

import images
from flavours import PLAIN

FIRMWARE_FILES = ("KrxBoardSim", "KrxSetupDxe")
# OVMF waits this long (ms) on its logo for a key: Esc there enters the front page.
BOOT_OPTIONS = ["-boot", "menu=on,splash-time=5000"]
PATCHER = os.path.join(images.REPO, "scripts", "ovmf_patch.py")


def firmware_files(directory=None):
    directory = directory or images.build_dir()
    paths = [os.path.join(directory, f"{name}.ffs") for name in FIRMWARE_FILES]
    missing = [path for path in paths if not os.path.exists(path)]
    if missing:
        raise RuntimeError(f"the firmware build made no {', '.join(missing)}")
    return paths


def patch_firmware(output, directory=None, flavour=PLAIN):
    """Writes the flavour's OVMF code image with our files added to output; returns output."""
    subprocess.run([sys.executable, PATCHER, flavour.code, output, *firmware_files(directory)],
                   check=True)
    return output


def make_power_off_disk(path):
    """A FAT disk (no partition table) holding only startup.nsh, for an interactive run: with
    no boot file on it, leaving the front page ends in the firmware's UEFI Shell, which runs
    the script and powers the machine off, as the other modes end."""
    if os.path.exists(path):
        os.remove(path)
    with open(path, "wb") as disk:
        disk.truncate(4 * 1024 * 1024)
    script = path + ".nsh"
    with open(script, "w", encoding="ascii") as handle:
        handle.write("reset -s\r\n")
    for command in (["mformat", "-i", path, "-N", "4b525832", "::"],
                    ["mcopy", "-i", path, script, "::/startup.nsh"]):
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    os.remove(script)
    return path


def enter_front_page(machine, timeout=120):
    """Presses Esc until the firmware's front page is up (a key pressed on the logo enters
    it; keys before the console exists are lost)."""
    deadline = time.monotonic() + timeout
    while not machine.screen.contains("Device Manager"):
        if not machine.running():
            raise RuntimeError("the machine stopped before its front page")
        if time.monotonic() > deadline:
            raise RuntimeError(f"no front page after {timeout} s:\n{machine.screen.text()}")
        machine.press("esc", settle=False)
        machine.holds_within(lambda screen: screen.contains("Device Manager"), 1)
    machine.settle()
