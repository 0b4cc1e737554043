"""The host simulator's board files (sim/boards/*.json), read the way the emulator needs
them: the processor QEMU must present for the board's CPUID leaf 0x80000001."""
import json
import os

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
    if name in builtin_names():
        return os.path.join(BOARD_DIR, f"{name}.json")
    if "/" not in name and "." not in name:
        raise BoardError(f'no built-in board named "{name}" (known: {", ".join(builtin_names())})')
    if not os.path.isfile(name):
        raise BoardError(f"no board file {name}")
    return name


def is_builtin(path):
    """True for a file of sim/boards, whose board the board simulator's table holds."""
    return os.path.dirname(os.path.realpath(path)) == os.path.realpath(BOARD_DIR)


def load_board(name):
    """The board of a built-in name or a board file path; BoardError names what is wrong."""
    path = board_path(name)
    try:
        with open(path, encoding="utf-8") as handle:
            board = json.load(handle)
    except (OSError, ValueError) as error:
        raise BoardError(f"{path}: {error}") from None
    if not isinstance(board, dict) or not isinstance(board.get("name"), str):
        raise BoardError(f"{path}: a board is an object with a \"name\"")
    return board


def number(value):
    return value if isinstance(value, int) else int(value, 0)


def decode_signature(eax):
    """Family, model and stepping of a CPUID signature, as the -cpu properties take them."""
    base_family = (eax >> 8) & 0xF
    family = base_family + ((eax >> 20) & 0xFF) if base_family == 0xF else base_family
    model = ((eax >> 16) & 0xF) << 4 | ((eax >> 4) & 0xF)
    return family, model, eax & 0xF


def package_type(board):
    return (number(board.get("cpuid_80000001_ebx", 0)) >> 28) & 0xF


def class_needs_package_type(family, model):
    """Classes told apart by the package type: family 17h extended model 0 and family 19h
    extended models 0, 4 and 5."""
    return (family == 0x17 and model >> 4 == 0) or (family == 0x19 and model >> 4 in (0, 4, 5))


def cpu_option(board):
    """The -cpu argument that gives the driver the board's processor signature.

    QEMU reports package type 0 in CPUID 0x80000001 EBX whatever the model, and an RDMSR of
    an MSR it does not know raises #GP. A board whose class needs another package type, or
    whose classification reads MSR 0xC0010292 (family 17h, extended model 1), cannot run on
    the emulator. Elsewhere the package type only feeds the package-type-2 classification,
    which the emulated processor therefore always answers with 0."""
    family, model, stepping = decode_signature(number(board.get("cpuid_80000001_eax", 0)))
    if family == 0x17 and model >> 4 == 1:
        raise BoardError(f"{board['name']}: family 17h extended model 1 reads MSR 0xC0010292, "
                         "which QEMU does not emulate")
    if class_needs_package_type(family, model) and package_type(board) != 0:
        raise BoardError(f"{board['name']}: the class needs package type {package_type(board)}; "
                         "QEMU reports 0")
    return f"qemu64,family={family},model={model},stepping={stepping}"
