"""The host simulator (the krx tool) run on the same board and the same edits as an emulator
test, so that each test compares the real firmware with the simulator: any difference in
the stored record or in the token writes is a difference between the two platforms."""
import json
import os
import subprocess
import tempfile

from images import REPO

SETTERS = {"TokenSetBool": "bool", "TokenSetUint8": "u8", "TokenSetUint16": "u16"}


def krx_tool():
    """The krx tool of the host build (KRX_TOOL, else build/host/krx, built when absent)."""
    tool = os.environ.get("KRX_TOOL", os.path.join(REPO, "build", "host", "krx"))
    if not os.path.exists(tool):
        subprocess.run(["cmake", "--preset", "host"], cwd=REPO, check=True,
                       stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", "--preset", "host", "--target", "krx", "-j",
                        str(os.cpu_count() or 2)], cwd=REPO, check=True,
                       stdout=subprocess.DEVNULL)
    return tool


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
