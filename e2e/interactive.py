#!/usr/bin/python3
"""Shows the "Tavik Overclocking" page of the driver in Debian's OVMF under QEMU, in this
terminal: builds the firmware images, boots the emulated machine on a board and opens the
page; the keys typed here go to the emulated keyboard. Leaving the page (Esc on its first
form) powers the machine off and prints what the driver saved and wrote. With --front-page or
--firmware-volume Esc leads back to Device Manager and the front page instead, and Continue
there powers the machine off (with --firmware-volume through the UEFI Shell and the
startup.nsh of a small disk). --secure-boot is --firmware-volume on OVMF's secure-boot image
with Secure Boot enforced.

Keys: arrows, Enter (a link, or a question's popup of options), digits (a numeric's value),
Esc, F9 (defaults), F10 (save); the browser takes +/- on none of the page's questions over
this console. Ctrl-] or Ctrl-C ends at once. The terminal must be at least 80 columns by 25
rows, the console mode the page is drawn in."""
import argparse
import contextlib
import os
import select
import shutil
import sys
import termios
import time
import tty

import boards
import firmware_volume
import flavours
import images
import runs
from machine import Machine
from run_report import print_report
from screen import COLUMNS, ROWS

PROGRAM = "run-page"
QUIT = (b"\x1d", b"\x03")
# Terminal input sequences and the keys they stand for.
SEQUENCES = {
    b"\x1b[A": "up", b"\x1b[B": "down", b"\x1b[C": "right", b"\x1b[D": "left",
    b"\x1bOA": "up", b"\x1bOB": "down", b"\x1bOC": "right", b"\x1bOD": "left",
    b"\x1b[H": "home", b"\x1b[F": "end", b"\x1b[1~": "home", b"\x1b[4~": "end",
    b"\x1b[5~": "pgup", b"\x1b[6~": "pgdn", b"\x1b[20~": "f9", b"\x1b[21~": "f10",
    b"\r": "enter", b"\n": "enter", b"\x7f": "backspace", b"\x08": "backspace", b"\t": "tab",
}
PRINTABLE = set(b"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+- ")


def keys_from(data):
    """Splits terminal input into key names; a lone Esc is the Esc key."""
    keys, i = [], 0
    while i < len(data):
        for sequence, key in sorted(SEQUENCES.items(), key=lambda item: -len(item[0])):
            if data.startswith(sequence, i):
                keys.append(key)
                i += len(sequence)
                break
        else:
            byte = data[i]
            if byte == 0x1B:
                # An unknown escape sequence: skip it whole; a lone Esc is the key.
                end = i + 1
                if end < len(data) and data[end] in b"[O":
                    end += 1
                    while end < len(data) and not 0x40 <= data[end] <= 0x7E:
                        end += 1
                    i = end + 1
                    continue
                keys.append("esc")
            elif byte in PRINTABLE:
                keys.append(chr(byte))
            i += 1
    return keys


def parse_arguments():
    parser = argparse.ArgumentParser(prog="run-page.sh", description=__doc__.split("\n\n")[0],
                                     epilog=runs.exit_statuses("Ctrl-] or Ctrl-C"))
    parser.add_argument("--board", default=boards.DEFAULT_BOARD,
                        help="built-in board name (sim/boards) or board file, as krx boot "
                             "--board takes (default %(default)s)")
    parser.add_argument("--front-page", action="store_true",
                        help="let the firmware load the drivers (Driver####) and enter its own "
                             "front page; the page is under Device Manager")
    parser.add_argument("--firmware-volume", action="store_true",
                        help="put the board simulator and the driver into OVMF's own DXE volume "
                             "and boot that with no disk: the firmware dispatches both; the "
                             "page is under Device Manager")
    runs.add_store_options(parser, "this mode kept from its last run on the board")
    parser.add_argument("--secure-boot", action="store_true",
                        help="--firmware-volume on the platform as boards ship it: OVMF's "
                             "secure-boot image, its variable store behind SMM on secure flash, "
                             "the keys enrolled and Secure Boot enforced")
    parser.add_argument("--time-limit", type=int, default=3600,
                        help="seconds after which the machine is ended (default %(default)s)")
    parser.add_argument("--list-boards", action="store_true",
                        help="print the built-in boards whose processor QEMU can present, one "
                             "a line, and end")
    return runs.board_from_caller(parser.parse_args())


def check_terminal():
    """The page is drawn in the firmware's 80x25 console mode and read from the keyboard here."""
    if not (os.isatty(sys.stdin.fileno()) and os.isatty(sys.stdout.fileno())):
        runs.fail(f"needs a terminal of at least {COLUMNS}x{ROWS} for input and output", PROGRAM)
    size = shutil.get_terminal_size((0, 0))
    if size.columns < COLUMNS or size.lines < ROWS:
        runs.fail(f"the terminal is {size.columns}x{size.lines}; the page needs at least "
                  f"{COLUMNS}x{ROWS}", PROGRAM)


@contextlib.contextmanager
def raw_terminal(terminal):
    """The terminal in raw mode while the machine runs, and as it was afterwards (for input
    that is no terminal, as it is)."""
    saved = termios.tcgetattr(terminal) if os.isatty(terminal) else None
    try:
        if saved is not None:
            tty.setraw(terminal)
        yield
    finally:
        if saved is not None:
            termios.tcsetattr(terminal, termios.TCSADRAIN, saved)


def relay_keys(machine, terminal):
    """Passes the terminal's keys to the machine until it stops; True when the user ended the
    run (Ctrl-], Ctrl-C or the end of input)."""
    while machine.running():
        ready, _, _ = select.select([terminal], [], [], 0.2)
        if not ready:
            continue
        data = os.read(terminal, 64)
        if not data or any(key in data for key in QUIT):
            return True
        if data == b"\x1b":
            # Give the rest of an escape sequence a moment to arrive.
            more, _, _ = select.select([terminal], [], [], 0.05)
            if more:
                data += os.read(terminal, 64)
        for key in keys_from(data):
            machine.press(key, settle=False)
        time.sleep(0.01)
    return False


def run_page(arguments):
    if arguments.list_boards:
        print("\n".join(boards.runnable_builtin_names()))
        return 0
    # Each mode keeps its own store: the front page leaves Driver#### and DriverOrder behind,
    # which the plain mode's own start of the driver would meet as EFI_ALREADY_STARTED.
    mode = "frontpage" if arguments.front_page else "sendform"
    flavour = flavours.SECURE_BOOT if arguments.secure_boot else flavours.PLAIN
    in_volume = arguments.firmware_volume or arguments.secure_boot
    kept = "secureboot" if arguments.secure_boot else \
        "firmwarevolume" if arguments.firmware_volume else mode
    run = runs.prepare_run(arguments, kept, PROGRAM, check_terminal, flavour)
    if arguments.front_page:
        # The run's id tells the test application's return from the front page apart from
        # a marker that a run ended inside the front page left in the store.
        mode += f" {os.getpid()}-{int(time.time())}"

    def show(data):
        os.write(sys.stdout.fileno(), data.decode("cp437").encode("utf-8"))

    if in_volume:
        firmware = firmware_volume.patch_firmware(
            os.path.join(run.folder, f"OVMF_CODE_krx-{flavour.name}.fd"), flavour=flavour)
        disk = firmware_volume.make_power_off_disk(os.path.join(run.folder, "power-off.img"))
        machine = Machine(run.folder, disk, run.store, run.cpu, {"opt/krx/board": run.board},
                          time_limit=arguments.time_limit, name="interactive", on_output=show,
                          firmware=firmware, options=firmware_volume.BOOT_OPTIONS,
                          flavour=flavour)
    else:
        firmware = None
        disk = images.make_boot_disk(run.built, os.path.join(run.folder, "boot.img"))
        machine = Machine(run.folder, disk, run.store, run.cpu,
                          {"opt/krx/board": run.board, "opt/krx/mode": mode},
                          time_limit=arguments.time_limit, name="interactive", on_output=show)
    print(f"booting board {run.board} in OVMF ({kept} mode, store {run.store}) ...",
          file=sys.stderr, flush=True)
    terminal = sys.stdin.fileno()
    try:
        with raw_terminal(terminal):
            machine.start()
            if in_volume:
                firmware_volume.enter_front_page(machine)
            ended_by_user = relay_keys(machine, terminal)
    finally:
        machine.kill()
        runs.discard_images(disk, firmware)
        # The report goes on a clean screen, below nothing the firmware drew.
        sys.stdout.write("\x1b[0m\x1b[?25h\x1b[2J\x1b[H")
        sys.stdout.flush()
    print_report(machine, run.store_before, run.store)
    runs.discard_images(run.store_before)
    return runs.ending(machine, ended_by_user, arguments, PROGRAM)


if __name__ == "__main__":
    runs.main(parse_arguments, run_page, PROGRAM)
