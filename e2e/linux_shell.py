#!/usr/bin/python3
"""A shell in Linux on the patched OVMF, in this terminal: builds the firmware images, puts
the board simulator and the driver into OVMF's own volume, and boots Debian's cloud kernel
with an initramfs holding busybox and the static krx (e2e/linuxguest.py), efivarfs mounted
at /sys/firmware/efi/efivars. `krx settings list --efivars /sys/firmware/efi/efivars` runs
there as on the machine being tuned. `poweroff` (or leaving the shell) powers the machine
off, Ctrl-] ends it at once; then the settings the store holds apart from the driver's
defaults are printed, with any token pass a firmware save wrote.

The variable store is kept per board from run to run (build/firmware/e2e/NAME-linux-vars.fd)
until --fresh."""
import argparse
import os
import select
import subprocess
import sys

import boards
import firmware_volume
import images
import linuxguest
from hostsim import krx_tool
from interactive import QUIT, fail, prepare_board, raw_terminal, report
from machine import Machine, fresh_variable_store

PROGRAM = "run-linux"


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--board", default=boards.DEFAULT_BOARD,
                        help="built-in board name (sim/boards) or board file "
                             "(default %(default)s)")
    parser.add_argument("--fresh", action="store_true",
                        help="start from an empty variable store instead of the one kept from "
                             "the last run on the board")
    parser.add_argument("--time-limit", type=int, default=3600,
                        help="seconds after which the machine is ended (default %(default)s)")
    return parser.parse_args()


def check_terminal():
    if not os.isatty(sys.stdin.fileno()):
        fail("needs a terminal for the guest's console", PROGRAM)


def relay(machine, terminal):
    """Passes the terminal's bytes to the serial console until the machine stops or Ctrl-]
    (or Ctrl-C) is typed."""
    while machine.running():
        ready, _, _ = select.select([terminal], [], [], 0.2)
        if not ready:
            continue
        data = os.read(terminal, 256)
        if not data or any(key in data for key in QUIT):
            return
        machine.type_serial(data)


def main():
    arguments = parse_arguments()
    try:
        board, cpu, work, _ = prepare_board(arguments.board, check_terminal)
        firmware = firmware_volume.patch_firmware(os.path.join(work, "OVMF_CODE_krx.fd"))
        guest = linuxguest.Guest()
        initrd = guest.initrd(os.path.join(work, "linux-shell-initrd.gz"))
    except (boards.BoardError, images.BuildError, linuxguest.GuestError) as error:
        fail(str(error), PROGRAM)
    variables = os.path.join(work, f"{board}-linux-vars.fd")
    if arguments.fresh or not os.path.exists(variables):
        fresh_variable_store(variables)

    def show(data):
        os.write(sys.stdout.fileno(), data)

    machine = Machine(work, None, variables, cpu, {"opt/krx/board": board},
                      time_limit=arguments.time_limit, name="linux-shell", on_output=show,
                      firmware=firmware,
                      options=[*firmware_volume.BOOT_OPTIONS, *guest.qemu_options(initrd)],
                      serial_input=True)
    terminal = sys.stdin.fileno()
    try:
        with raw_terminal(terminal):
            machine.start()
            relay(machine, terminal)
    finally:
        machine.kill()
        sys.stdout.write("\x1b[0m\x1b[?25h\n")
        sys.stdout.flush()
    print(f"KRX_SETUP in {variables}, where it differs from the driver's defaults:")
    subprocess.run([krx_tool(), "settings", "diff", "--ovmf-vars", variables], check=False)
    report(machine)


if __name__ == "__main__":
    main()
