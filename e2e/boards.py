"""The boards the emulator can present, as the host simulator's krx tool reads them
(sim/boards/*.json or any board file): the processor QEMU must present for a board, from
what the driver's own classifier makes of the board's processor (`krx boards --json`)."""
import difflib
import json
import os
import subprocess
import sys

import hostsim
from images import REPO

BOARD_DIR = os.path.join(REPO, "sim", "boards")
DEFAULT_BOARD = "f17m70"


class BoardError(ValueError):
    pass


def builtin_names():
    return sorted(file[:-5] for file in os.listdir(BOARD_DIR) if file.endswith(".json"))


def board_path(name):
    """The file of a built-in board name, else the board file at the path NAME, as krx boot
    --board takes them (a name without "/" or "." is never a path)."""
    # Board names are written in lower case; a name typed in any case is the same board.
    if name.lower() in builtin_names():
        return os.path.join(BOARD_DIR, f"{name.lower()}.json")
    if "/" not in name and "." not in name:
        nearest = difflib.get_close_matches(name.lower(), builtin_names(), n=3)
        hint = f"did you mean {' or '.join(nearest)}? " if nearest else ""
        raise BoardError(f'no built-in board named "{name}" ({hint}known: '
                         f'{", ".join(builtin_names())})')
    if not os.path.isfile(name):
        raise BoardError(f"no board file {name}")
    return name


def is_builtin(path):
    """True for a file of sim/boards, whose board the board simulator's table holds."""
    return os.path.dirname(os.path.realpath(path)) == os.path.realpath(BOARD_DIR)


def read_board_file(name):
    """The JSON object of a built-in name's or a path's board file, as written (for a copy of
    it under another name); BoardError when it is no JSON object."""
    path = board_path(name)
    try:
        with open(path, encoding="utf-8") as handle:
            board = json.load(handle)
    except (OSError, ValueError) as error:
        raise BoardError(f"{path}: {error}") from None
    if not isinstance(board, dict):
        raise BoardError(f"{path}: a board is a JSON object")
    return board


def processors(names):
    """{name: processor} for board names or board files, as krx boards --json gives them: the
    signature, the class bit the driver's classifier gives, the class when the package type
    reads 0 and the MSRs the classification reads. BoardError for a board krx refuses."""
    result = subprocess.run([hostsim.krx_tool(), "boards", "--json", *names],
                            capture_output=True, text=True)
    if result.returncode != 0:
        raise BoardError(result.stderr.strip() or f"krx boards failed on {', '.join(names)}")
    return {name: entry["processor"] for name, entry in zip(names, json.loads(result.stdout))}


def emulator_refusal(name, processor):
    """Why QEMU cannot present the board's processor as the driver sees it, or None.

    An RDMSR of an MSR that QEMU does not know raises #GP, and QEMU reports package type 0 in
    CPUID 0x80000001 EBX whatever the model, so a board runs when its classification reads no
    MSR and gives the same class with package type 0. The package type otherwise only feeds
    the package-type-2 classification, which the emulated processor therefore always answers
    with 0."""
    if processor["msrs_read"]:
        return (f"{name}: the classification reads MSR {', '.join(processor['msrs_read'])}, "
                "which QEMU does not emulate")
    if processor["class_at_package_type_0"] != processor["class"]:
        return (f"{name}: the class needs package type {processor['package_type']}; "
                "QEMU reports 0")
    return None


def runnable_builtin_names():
    """The built-in boards whose processor QEMU can present, in name order."""
    names = builtin_names()
    found = processors(names)
    return [name for name in names if emulator_refusal(name, found[name]) is None]


def cpu_option(name):
    """The -cpu argument that gives the driver the processor of the board `name` (a built-in
    name or a board file); BoardError when QEMU cannot present it."""
    processor = processors([name])[name]
    refusal = emulator_refusal(name, processor)
    if refusal:
        raise BoardError(refusal)
    return (f"qemu64,family={processor['family']},model={processor['model']},"
            f"stepping={processor['stepping']}")


if __name__ == "__main__":
    # The list run-page.sh --list-boards prints; ctest names the krx it built.
    if len(sys.argv) > 1:
        hostsim.use_tool(sys.argv[1])
    print("\n".join(runnable_builtin_names()))
