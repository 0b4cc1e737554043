#!/usr/bin/python3
"""Renders the page as the emulated firmware shows it into docs/screenshots/: the warning
form, the main page and the DRAM timing page (with "Overclock" enabled, unsaved), on the
default board with a fresh variable store."""
import os
import sys
import tempfile

import boards
import images
import snapshot
from browser import Browser
from machine import Machine, fresh_variable_store
from scenarios import open_dram_timing

OUTPUT = os.path.join(images.REPO, "docs", "screenshots")


def main():
    os.makedirs(OUTPUT, exist_ok=True)
    work = tempfile.mkdtemp(prefix="krx-screenshots-")
    disk = images.make_boot_disk(images.build_images(), os.path.join(work, "boot.img"))
    variables = os.path.join(work, "vars.fd")
    fresh_variable_store(variables)
    board = boards.DEFAULT_BOARD
    machine = Machine(work, disk, variables, boards.cpu_option(board),
                      {"opt/krx/board": board, "opt/krx/mode": "sendform"}, name="screenshots")
    with machine:
        browser = Browser(machine)
        browser.wait_for_title("Tavik Overclocking Option")
        snapshot.render(machine.screen, os.path.join(OUTPUT, "warning.png"))
        browser.open("Accept", "Tavik Overclocking")
        snapshot.render(machine.screen, os.path.join(OUTPUT, "main.png"))
        open_dram_timing(browser)
        browser.choose("Overclock", "Enabled")
        browser.move_to("Tcl")
        snapshot.render(machine.screen, os.path.join(OUTPUT, "dram-timing.png"))
    for name in ("warning", "main", "dram-timing"):
        print(os.path.join(OUTPUT, f"{name}.png"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
