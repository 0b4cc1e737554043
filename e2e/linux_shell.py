#!/usr/bin/python3
"""A shell in Linux on the patched OVMF, in this terminal: builds the firmware images, puts
the board simulator and the driver into OVMF's own volume, and boots Debian's cloud kernel
with an initramfs holding busybox and the static krx (e2e/linuxguest.py), efivarfs mounted
at /sys/firmware/efi/efivars. `krx settings list --efivars /sys/firmware/efi/efivars` runs
there as on the machine being tuned. `poweroff` (or leaving the shell) powers the machine
off, Ctrl-] ends it at once; Ctrl-C interrupts the guest's command. Then the settings the
store holds apart from the driver's defaults are printed, and those the run changed, with
any token pass a firmware save wrote.

The variable store is kept per board from run to run (build/firmware/e2e/NAME-linux-vars.fd)
until --fresh; --vars FILE boots on another one."""
import argparse
import os
import select
import subprocess
import sys

import boards
import firmware_volume
import linuxguest
import runs
from hostsim import krx_tool
from interactive import raw_terminal
from machine import Machine
from run_report import print_report

PROGRAM = "run-linux"
# Ctrl-] ends the machine; every other byte, Ctrl-C too, is the guest's.
QUIT = b"\x1d"


def parse_arguments():
    parser = argparse.ArgumentParser(prog="run-linux.sh", description=__doc__.split("\n\n")[0],
                                     epilog=runs.exit_statuses("Ctrl-]", page=False))
    parser.add_argument("--board", default=boards.DEFAULT_BOARD,
                        help="built-in board name (sim/boards) or board file "
                             "(default %(default)s)")
    runs.add_store_options(parser, "kept from the last run on the board")
    parser.add_argument("--time-limit", type=int, default=3600,
                        help="seconds after which the machine is ended (default %(default)s)")
    return runs.board_from_caller(parser.parse_args())


def check_terminal():
    if not os.isatty(sys.stdin.fileno()):
        runs.fail("needs a terminal for the guest's console", PROGRAM)


def relay(machine, terminal):
    """Passes the terminal's bytes to the serial console until the machine stops; True when
    the user ended the run (Ctrl-] or the end of input)."""
    while machine.running():
        ready, _, _ = select.select([terminal], [], [], 0.2)
        if not ready:
            continue
        data = os.read(terminal, 256)
        if not data or QUIT in data:
            return True
        machine.type_serial(data)
    return False


def run_linux(arguments):
    run = runs.prepare_run(arguments, "linux", PROGRAM, check_terminal)
    try:
        firmware = firmware_volume.patch_firmware(os.path.join(run.folder, "OVMF_CODE_krx.fd"))
        guest = linuxguest.Guest()
        initrd = guest.initrd(os.path.join(run.folder, "initrd.gz"))
    except linuxguest.GuestError as error:
        runs.fail(str(error), PROGRAM)

    def show(data):
        os.write(sys.stdout.fileno(), data)

    machine = Machine(run.folder, None, run.store, run.cpu, {"opt/krx/board": run.board},
                      time_limit=arguments.time_limit, name="linux-shell", on_output=show,
                      firmware=firmware,
                      options=[*firmware_volume.BOOT_OPTIONS, *guest.qemu_options(initrd)],
                      serial_input=True)
    terminal = sys.stdin.fileno()
    try:
        with raw_terminal(terminal):
            machine.start()
            ended_by_user = relay(machine, terminal)
    finally:
        machine.kill()
        runs.discard_images(firmware, initrd)
        sys.stdout.write("\x1b[0m\x1b[?25h\n")
        sys.stdout.flush()
    print(f"KRX_SETUP in {run.store}, where it differs from the driver's defaults:")
    subprocess.run([krx_tool(), "settings", "diff", "--ovmf-vars", run.store], check=False)
    print_report(machine, run.store_before, run.store)
    runs.discard_images(run.store_before)
    return runs.ending(machine, ended_by_user, arguments, PROGRAM)


if __name__ == "__main__":
    runs.main(parse_arguments, run_linux, PROGRAM)
