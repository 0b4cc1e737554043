"""The host simulator (the krx tool) run on the same board and the same edits as an emulator
test, so that each test compares the real firmware with the simulator: any difference in
the stored record or in the token writes is a difference between the two platforms."""
import json
import os
import subprocess
import sys
import tempfile
import threading

from images import REPO, build_jobs, run_build

sys.path.insert(0, os.path.join(REPO, "scripts"))
from folders import folder_classes  # noqa: E402

SETTERS = {"TokenSetBool": "bool", "TokenSetUint8": "u8", "TokenSetUint16": "u16"}


# What the krx tool is built from (every source folder but the tests'): a tool older than any
# of these is stale.
TOOL_SOURCES = (*(f for f in folder_classes() if f not in ("tests", "fuzz")), "cmake",
                "CMakeLists.txt", "CMakePresets.json")
_tool_lock = threading.Lock()
_tool = []
_defaults_lock = threading.Lock()
_defaults = []


def newest_source_time():
    """The modification time of the newest file the krx tool is built from."""
    newest = 0.0
    for name in TOOL_SOURCES:
        path = os.path.join(REPO, name)
        if os.path.isfile(path):
            newest = max(newest, os.path.getmtime(path))
        for folder, _, files in os.walk(path):
            for file in files:
                newest = max(newest, os.path.getmtime(os.path.join(folder, file)))
    return newest


def krx_tool():
    """The krx tool the comparisons run: KRX_TOOL when set (refused when it is older than the
    sources), else build/host/krx, brought up to date by the host build once per run."""
    with _tool_lock:
        if _tool:
            return _tool[0]
        named = os.environ.get("KRX_TOOL")
        if named:
            if not os.path.exists(named) or os.path.getmtime(named) < newest_source_time():
                raise RuntimeError(f"KRX_TOOL={named} is missing or older than the sources; "
                                   "rebuild it or unset KRX_TOOL")
            _tool.append(named)
            return named
        folder = os.path.join(REPO, "build", "host")
        configure = [] if os.path.exists(os.path.join(folder, "CMakeCache.txt")) else [
            ["cmake", "--preset", "host"]]
        run_build("building the host tools",
                  configure + [["cmake", "--build", "--preset", "host", "--target", "krx",
                                "-j", build_jobs()]],
                  os.path.join(folder, "build.log"))
        _tool.append(os.path.join(REPO, "build", "host", "krx"))
        return _tool[0]


def use_tool(path):
    """Makes `path` the krx tool of this run, as built by the caller (ctest's own krx)."""
    with _tool_lock:
        _tool[:] = [path]


def run_session(board, commands):
    """Runs a `krx sim` script (open, set QID VALUE, defaults, save, discard, reboot) and
    returns its commands' results (status, token writes, stored record as JSON)."""
    with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as script:
        script.write("\n".join(commands) + "\n")
    try:
        # A session whose start fails (a refused board) ends with status 1 after its report.
        result = subprocess.run([krx_tool(), "sim", "--board", board, "--json", script.name],
                                capture_output=True, text=True)
    finally:
        os.remove(script.name)
    if result.returncode not in (0, 1) or not result.stdout.strip():
        raise RuntimeError(f"krx sim on {board} failed: {result.stderr}")
    return json.loads(result.stdout)["commands"]


def writes(command):
    """A session command's token writes in the form reports.token_passes gives them."""
    return [(SETTERS[write["setter"]], 2, write["token"], write["value"])
            for write in command["token_writes"]]


def decode_record(data):
    """A raw KRX_SETUP image as the simulator decodes it (field name -> value)."""
    with tempfile.NamedTemporaryFile(suffix=".bin", delete=False) as image:
        image.write(data)
    try:
        result = subprocess.run([krx_tool(), "record", "decode", image.name], check=True,
                                capture_output=True, text=True)
    finally:
        os.remove(image.name)
    return json.loads(result.stdout)


def default_record():
    """The default record as `krx record defaults` writes it, by field name."""
    with _defaults_lock:
        if not _defaults:
            with tempfile.TemporaryDirectory() as folder:
                image = os.path.join(folder, "defaults.bin")
                subprocess.run([krx_tool(), "record", "defaults", "--output", image], check=True,
                               capture_output=True, text=True)
                with open(image, "rb") as file:
                    data = file.read()
            _defaults.append(data)
    return decode_record(_defaults[0])


def used_size():
    """The record's used size, the RecordSize a start leaves: read from the driver's own
    layout, never retyped."""
    return default_record()["RecordSize"]


def encode_record(fields):
    """The raw KRX_SETUP image of a record given by field name, as `krx record encode` lays
    it out (the inverse of decode_record, also for an image shorter than the record)."""
    with tempfile.TemporaryDirectory() as folder:
        image = os.path.join(folder, "record.bin")
        subprocess.run([krx_tool(), "record", "encode", "--allow-short", "-", "--output", image],
                       check=True,
                       input=json.dumps(fields), capture_output=True, text=True)
        with open(image, "rb") as file:
            return file.read()


def record_differences(firmware, simulator):
    """Fields whose values differ: {name: (firmware value, simulator value)}."""
    names = list(firmware) + [name for name in simulator if name not in firmware]
    return {name: (firmware.get(name), simulator.get(name)) for name in names
            if firmware.get(name) != simulator.get(name)}


def boot_in_turn(boards, nvram):
    """Starts the driver once per board with `krx boot`, carrying the variable store in the
    file `nvram` from one start to the next; returns the stored KRX_SETUP as JSON."""
    for board in boards:
        subprocess.run([krx_tool(), "boot", "--board", board, "--nvram", nvram], check=True,
                       stdout=subprocess.DEVNULL)
    result = subprocess.run([krx_tool(), "record", "decode", "--nvram", nvram], check=True,
                            capture_output=True, text=True)
    return json.loads(result.stdout)
