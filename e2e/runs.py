"""What one run of the interactive runners (run-page.sh, run-linux.sh) has to itself: a work
folder for its sockets, logs and disk images, and a hold on its variable store, so that two
runs at once never boot on the same store or write over each other's files (their builds of
the shared build folder wait for each other in images.build_images); and how a run
ends, with the exit status that says how."""
import dataclasses
import fcntl
import hashlib
import json
import os
import shutil
import struct
import sys
import tempfile
import time

import boards
import flavours
import images
from machine import fresh_variable_store
from reports import app_value

# Exit statuses besides 0 (the machine powered itself off) and 2 (a mistake, one line).
TIMED_OUT = 1
# The driver did not start on the board, so there is no page.
NO_PAGE = 3
# The user ended the run (Ctrl-] or Ctrl-C), as a shell reports a program that SIGINT ended.
ENDED_BY_USER = 130


def exit_statuses(quit_keys, page=True):
    """The --help epilog: how a run ends, by its exit status."""
    no_page = f", {NO_PAGE} the driver did not start on the board (no page)" if page else ""
    return (f"exit status: 0 the machine powered itself off, {TIMED_OUT} it ran past "
            f"--time-limit, 2 a mistake (one line, nothing started){no_page}, {ENDED_BY_USER} "
            f"ended by the user ({quit_keys})")


# QEMU's image lock: a process using the file holds open-file-description read locks on byte
# 100 + P for each permission P it takes and on byte 200 + P for each it does not share.
QEMU_LOCK_BYTES = 100
F_OFD_GETLK = 36
# struct flock on x86-64: l_type, l_whence, l_start, l_len, l_pid.
FLOCK = "hh4xqqi4x"


class StoreInUse(RuntimeError):
    pass


def machine_holds(path):
    """True when a running QEMU has the file open (its image lock)."""
    descriptor = os.open(path, os.O_RDONLY | os.O_CLOEXEC)
    try:
        probe = struct.pack(FLOCK, fcntl.F_WRLCK, os.SEEK_SET, QEMU_LOCK_BYTES,
                            2 * QEMU_LOCK_BYTES, 0)
        answer = fcntl.fcntl(descriptor, F_OFD_GETLK, probe)
    finally:
        os.close(descriptor)
    return struct.unpack(FLOCK, answer)[0] != fcntl.F_UNLCK


def lock_file(path):
    """The lock file of the store at path, outside the user's folder: one per store file on
    this machine and user, whichever clone's runner boots on it."""
    folder = os.path.join(tempfile.gettempdir(), f"krx-store-locks-{os.getuid()}")
    os.makedirs(folder, mode=0o700, exist_ok=True)
    name = hashlib.sha256(os.path.realpath(path).encode()).hexdigest()[:32]
    return os.path.join(folder, f"{name}.lock")


def hold_store(path):
    """Holds the store at path for this run until the process ends: its lock file keeps
    another run off it from before the build to the machine's end, and a machine that
    something else started on it is found by QEMU's own lock. Raises StoreInUse."""
    descriptor = os.open(lock_file(path), os.O_RDWR | os.O_CREAT | os.O_CLOEXEC, 0o600)
    try:
        fcntl.flock(descriptor, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except BlockingIOError:
        holder = os.pread(descriptor, 32, 0).decode("ascii", "replace").strip()
        os.close(descriptor)
        raise StoreInUse(f"{path} is in use by another run (process {holder or 'unknown'}); "
                         "end it first, or give this one its own store with --vars FILE") \
            from None
    if os.path.exists(path) and machine_holds(path):
        os.close(descriptor)
        raise StoreInUse(f"{path} is in use by a running machine (QEMU's image lock is held); "
                         "stop it first, or give this run its own store with --vars FILE")
    os.ftruncate(descriptor, 0)
    os.pwrite(descriptor, f"{os.getpid()}\n".encode(), 0)
    return descriptor


def run_folder(work, name):
    """A new folder of this run's own under work/runs: the machine's QMP socket, debug,
    serial and QEMU logs, and the disk and firmware images it boots."""
    parent = os.path.join(work, "runs")
    os.makedirs(parent, exist_ok=True)
    return tempfile.mkdtemp(prefix=f"{name}-{time.strftime('%m%d-%H%M%S')}-", dir=parent)


def discard_images(*paths):
    """Removes a finished run's disk and firmware images; its logs stay for reading."""
    for path in paths:
        if path and os.path.exists(path):
            os.remove(path)


def fail(message, program):
    print(f"{program}: {message}", file=sys.stderr)
    sys.exit(2)


def from_caller(path):
    """A path the user gave, relative to the folder the runner script was started in (the
    script itself runs in the clone's top folder)."""
    return os.path.join(os.environ.get("KRX_RUN_FROM", os.getcwd()), path)


def board_from_caller(arguments):
    """--board as the user meant it: a built-in name in any case, a board file's path the
    caller's."""
    if arguments.board.lower() in boards.builtin_names():
        arguments.board = arguments.board.lower()
    elif any(c in arguments.board for c in "/."):
        arguments.board = from_caller(arguments.board)
    return arguments


@dataclasses.dataclass
class Run:
    """One run of a runner: the board, its store (held for the run) and the run's own folder."""
    board: str  # the name the board simulator is told
    cpu: str
    folder: str  # this run's own
    store: str
    store_lock: int  # the descriptor that holds the store until the process ends
    built: dict = None
    store_before: str = None


def board_for_firmware(description, path, folder):
    """The board name the board simulator is told, and the board files its table must hold
    besides sim/boards: a board file from elsewhere goes in under its own name, apart from a
    built-in board it may be a changed copy of."""
    if boards.is_builtin(path):
        return description["name"], ()
    name = "file-" + description["name"]
    copy = os.path.join(folder, "board-file.json")
    with open(copy, "w", encoding="utf-8") as handle:
        json.dump(dict(description, name=name), handle)
    return name, (copy,)


def prepare_run(arguments, store_kind, program, check=lambda: None, flavour=flavours.PLAIN):
    """Reads the board of --board (check runs once its file is read), holds the run's store
    (--vars FILE, or the one kept for the board and store_kind) and builds the firmware images
    with the board. Fails with one line on a wrong board, a store another run or machine
    holds, or a failed build."""
    try:
        path = boards.board_path(arguments.board)
        description = boards.read_board_file(arguments.board)
        check()
        cpu = boards.cpu_option(arguments.board)
    except boards.BoardError as error:
        fail(str(error), program)
    work = os.path.join(images.build_dir(), "e2e")
    os.makedirs(work, exist_ok=True)
    name = description["name"] if boards.is_builtin(path) else "file-" + description["name"]
    store = (os.path.abspath(from_caller(arguments.vars)) if arguments.vars else
             os.path.join(work, f"{name}-{store_kind}-vars.fd"))
    check_store_file(store, program)
    try:
        holder = hold_store(store)
    except StoreInUse as error:
        fail(str(error), program)
    folder = run_folder(work, program)
    board, extra_boards = board_for_firmware(description, path, folder)
    run = Run(board, cpu, folder, store, holder)
    try:
        run.built = images.build_images(extra_boards=extra_boards)
    except images.BuildError as error:
        fail(str(error), program)
    if arguments.fresh or not os.path.exists(store):
        fresh_variable_store(store, flavour)
    # The store as the run found it, for the report of what the run changed.
    run.store_before = os.path.join(folder, "vars-before.fd")
    shutil.copyfile(store, run.store_before)
    return run


def check_store_file(store, program):
    """A store the machine can boot on: an OVMF variable store's size, in a folder that is
    there (a missing store is made there)."""
    if not os.path.isdir(os.path.dirname(store)):
        fail(f"no folder {os.path.dirname(store)} for the variable store", program)
    size = os.path.getsize(flavours.PLAIN.variables)
    if os.path.exists(store) and os.path.getsize(store) != size:
        fail(f"{store} is no OVMF variable store ({os.path.getsize(store)} bytes, not {size})",
             program)


def add_store_options(parser, kept):
    parser.add_argument("--fresh", action="store_true",
                        help=f"start from an empty variable store instead of the one {kept}")
    parser.add_argument("--vars", metavar="FILE",
                        help="boot on this OVMF variable store file instead (created when it "
                             "is missing): run-linux.sh and run-page.sh --firmware-volume on "
                             "the same file see each other's settings")


def ending(machine, ended_by_user, arguments, program):
    """The exit status of a run that is over, after a line on stderr for every ending but a
    machine that powered itself off with the driver started."""
    if ended_by_user:
        print(f"{program}: ended by the user", file=sys.stderr)
        return ENDED_BY_USER
    if time.monotonic() - machine.started_at >= arguments.time_limit:
        print(f"{program}: the machine ran past --time-limit {arguments.time_limit} s and was "
              "ended", file=sys.stderr)
        return TIMED_OUT
    status = app_value(machine.debug_lines(), "driver")
    if status is not None and status != "EFI_SUCCESS":
        print(f"{program}: the driver did not start ({status}): {refusal(arguments.board)}",
              file=sys.stderr)
        return NO_PAGE
    return 0


def refusal(board):
    """Why the driver refuses the board, as its classifier and start gate see the board's
    processor."""
    processor = boards.processors([board])[board]
    if not processor["page_class"]:
        return "this processor class gets no page"
    if processor["gate"] != "EFI_SUCCESS":
        return "this processor does not report the overclocking capability the page needs"
    return "the board's page switch (PCD 982) is set or it has no PCD protocol"


def main(parse, run, program):
    """Runs run(parse()) and exits with its status; Ctrl-C before the machine runs (in the
    build, say) ends it with one line."""
    try:
        arguments = parse()
        sys.exit(run(arguments))
    except KeyboardInterrupt:
        print(f"\n{program}: interrupted", file=sys.stderr)
        sys.exit(ENDED_BY_USER)
