"""One emulated machine: QEMU with Debian's OVMF, a fresh or carried variable store, the
boot disk and a chosen processor. The serial console feeds a Screen, keys go in through
QMP send-key (the emulated PS/2 keyboard), and the fixtures report on the debug console.

Every run has a hard time limit; a run that outlives it, or that a test leaves, is ended by
its process id."""
import ctypes
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import threading
import time

from flavours import PLAIN
from screen import Screen

OVMF_CODE = PLAIN.code
QEMU = "qemu-system-x86_64"

# Characters and keys the browser needs, as QEMU key codes.
KEY_CODES = {
    "\n": ["ret"], "enter": ["ret"], "esc": ["esc"], "up": ["up"], "down": ["down"],
    "left": ["left"], "right": ["right"], "pgup": ["pgup"], "pgdn": ["pgdn"],
    "home": ["home"], "end": ["end"], "f9": ["f9"], "f10": ["f10"], "tab": ["tab"],
    "backspace": ["backspace"], "+": ["shift", "equal"], "-": ["minus"], " ": ["spc"],
}


PR_SET_PDEATHSIG = 1

# How the browser answers a key, measured on OVMF under TCG (docs/emulator.md): its output
# starts 11-20 ms after the key and a redraw takes 10-80 ms with gaps under 5 ms, except where
# a driver callback runs in the middle of it (up to 250 ms). Every redraw of a form ends with
# the help area's last row written out to the right edge and the cursor parked on it; a popup
# or a dialog ends with the bottom right corner of its box (with the scroll mark of a long
# list in its bottom line), which, unlike the form's own boxes, does not start in the first
# column; a digit typed into a number's entry ends with its echo. Colours set after the end
# draw nothing.
DRAWING_END = re.compile(
    rb"(?P<end>\x1b\[(\d+);(\d+)H([^\x1b]*)\x1b\[\2;80H(?=\x1b|$)"
    rb"|\x1b\[\d+;(\d+)H\xc0[\xc4v^]*\xd9)(?:\x1b\[\d+m)*")
DIGIT_ECHOED = re.compile(rb"\x1b\[\d+;\d+H[0-9a-f]$")
# The console output kept to tell whether it ends a drawing.
TAIL_BYTES = 256
# Quiet after output that ends a drawing: several times the longest gap inside one.
QUIET_AFTER_DRAWING = 0.03
# Quiet after output that ends elsewhere: a callback may be running in the middle of a redraw.
QUIET_MIDWAY = 0.4
# How long a key that draws nothing is given to start its answer.
RESPONSE = 0.5
POLL = 0.005


def drawing_matches(data):
    """The browser's drawing ends in `data`, colours set after them included."""
    return [match for match in DRAWING_END.finditer(data)
            if (len(match[4]) == 81 - int(match[3]) if match[2] else int(match[5]) > 1)]


def drawing_ends(data, start=0):
    """The offsets where the browser's drawings in `data` end, of those past `start`."""
    return [match.end("end") for match in drawing_matches(data) if match.end("end") > start]


def ends_a_drawing(tail):
    """True when the console output `tail` ends where the browser's drawings end."""
    return any(match.end() == len(tail) for match in drawing_matches(tail)) or \
        DIGIT_ECHOED.search(tail) is not None


class MachineError(RuntimeError):
    pass


def _end_with_parent():
    """Runs in the QEMU child before exec: it is killed when the test process dies, so a
    test run that is itself ended leaves no machine behind."""
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


def fresh_variable_store(path, flavour=PLAIN):
    """A copy of the flavour's variable store as the firmware ships it (empty for the plain
    one), as a new machine would have."""
    shutil.copyfile(flavour.variables, path)
    os.chmod(path, 0o644)


class Machine:
    def __init__(self, workdir, disk, variables, cpu, fw_cfg, time_limit=240, name="run",
                 on_output=None, firmware=OVMF_CODE, options=(), serial_input=False,
                 flavour=PLAIN):
        self.workdir = workdir
        # No disk: the firmware boots what its own volumes hold.
        self.disk = disk
        self.firmware = firmware
        self.options = list(options)
        # The machine type and flash the firmware image is built for (flavours.py).
        self.flavour = flavour
        self.variables = variables
        self.cpu = cpu
        self.fw_cfg = dict(fw_cfg)
        self.time_limit = time_limit
        self.name = name
        self.screen = Screen()
        self.debug_log = os.path.join(workdir, f"{name}.debug.log")
        self.serial_log = os.path.join(workdir, f"{name}.serial.log")
        self._qmp_path = os.path.join(workdir, f"{name}.qmp")
        self._process = None
        self._qmp = None
        self._qmp_file = None
        self._last_output = time.monotonic()
        self._tail = b""
        # Chunks of console output read so far: a key's answer is output after the key.
        self._chunks = 0
        # Drawings the browser finished so far: each key of a burst ends one.
        self._drawings = 0
        self._reader = None
        self._killer = None
        self.started_at = None
        # Called with every chunk of console output (the interactive runner shows it).
        self._on_output = on_output
        # Bytes for the serial console (type_serial) instead of keys for the keyboard.
        self._serial_input = serial_input
        # Seconds each settled key took, from the key to its settled answer.
        self.key_seconds = []

    # ---- life cycle ----
    def command(self):
        arguments = [
            QEMU, "-nodefaults", "-machine", f"{self.flavour.machine},accel=tcg",
            "-cpu", self.cpu, "-smp", "1", "-m", "256",
            "-drive", f"if=pflash,format=raw,unit=0,readonly=on,file={self.firmware}",
            "-drive", f"if=pflash,format=raw,unit=1,file={self.variables}",
        ]
        if self.disk is not None:
            arguments += ["-drive", f"if=none,id=boot,format=raw,readonly=on,file={self.disk}",
                          "-device", "virtio-blk-pci,drive=boot"]
        arguments += [
            "-display", "none", "-vga", "std",
            "-serial", "stdio", "-monitor", "none",
            "-qmp", f"unix:{self._qmp_path},server=on,wait=off",
            "-debugcon", f"file:{self.debug_log}",
        ] + list(self.flavour.options) + self.options
        for name, value in self.fw_cfg.items():
            arguments += ["-fw_cfg", f"name={name},string={value}"]
        return arguments

    def start(self):
        for path in (self.debug_log, self.serial_log, self._qmp_path):
            if os.path.exists(path):
                os.remove(path)
        self.started_at = time.monotonic()
        self._process = subprocess.Popen(
            self.command(), stdin=subprocess.PIPE if self._serial_input else subprocess.DEVNULL,
            stdout=subprocess.PIPE,
            stderr=open(os.path.join(self.workdir, f"{self.name}.qemu.log"), "wb"),
            preexec_fn=_end_with_parent)
        self._killer = threading.Timer(self.time_limit, self.kill)
        self._killer.daemon = True
        self._killer.start()
        self._reader = threading.Thread(target=self._read_serial, daemon=True)
        self._reader.start()
        self._connect_qmp()
        return self

    def _read_serial(self):
        with open(self.serial_log, "wb") as log:
            while True:
                data = self._process.stdout.read1(65536)
                if not data:
                    return
                log.write(data)
                log.flush()
                self.screen.feed(data)
                if self._on_output is not None:
                    self._on_output(data)
                window = self._tail + data
                self._drawings += len(drawing_ends(window, len(self._tail)))
                self._tail = window[-TAIL_BYTES:]
                self._last_output = time.monotonic()
                self._chunks += 1

    def _connect_qmp(self):
        deadline = time.monotonic() + 20
        while True:
            try:
                sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                sock.connect(self._qmp_path)
                break
            except OSError:
                sock.close()
                if time.monotonic() > deadline or self._process.poll() is not None:
                    raise MachineError("QMP socket did not come up")
                time.sleep(0.05)
        self._qmp = sock
        self._qmp_file = sock.makefile("rwb")
        self._qmp_read()  # greeting
        self._qmp_execute("qmp_capabilities")

    def _qmp_read(self):
        while True:
            line = self._qmp_file.readline()
            if not line:
                raise MachineError("QMP connection closed")
            message = json.loads(line)
            if "event" not in message:
                return message

    def _qmp_execute(self, command, **arguments):
        request = {"execute": command}
        if arguments:
            request["arguments"] = arguments
        self._qmp_file.write(json.dumps(request).encode() + b"\n")
        self._qmp_file.flush()
        reply = self._qmp_read()
        if "error" in reply:
            raise MachineError(f"QMP {command}: {reply['error']}")
        return reply.get("return")

    def running(self):
        return self._process is not None and self._process.poll() is None

    def wait_exit(self, timeout=60):
        """Waits for the machine to power itself off; returns the seconds it ran."""
        try:
            self._process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise MachineError(f"{self.name}: machine still running after {timeout} s")
        self._reader.join(timeout=5)
        return time.monotonic() - self.started_at

    def kill(self):
        if self._process is not None and self._process.poll() is None:
            self._process.kill()
            self._process.wait()
        if self._killer is not None:
            self._killer.cancel()
        if self._qmp is not None:
            self._qmp.close()
            self._qmp = None

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.kill()

    # ---- keys and screen ----
    def press(self, key, settle=True, since=None, until=None, what=None):
        """Presses a key (a name from KEY_CODES or a single letter or digit). Unless told not
        to, then waits for the browser's answer: the screen state until(screen) when given
        (`what` names it in the failure), else output after the key (or after the output
        count `since`) that ends a drawing."""
        pressed = time.monotonic()
        before = self._chunks if since is None else since
        self._send_key(key)
        if until is not None:
            self._wait_until(until, 20, what or f"the answer to {key!r}")
            self.settle(quiet=QUIET_AFTER_DRAWING)
        elif settle:
            self.settle(since=before)
        if until is not None or settle:
            self.key_seconds.append(time.monotonic() - pressed)

    def _send_key(self, key):
        codes = KEY_CODES.get(key) or KEY_CODES.get(key.lower()) or [key.lower()]
        self._qmp_execute("send-key", keys=[{"type": "qcode", "data": c} for c in codes])

    def press_repeatedly(self, key, count):
        """Presses a key `count` times back to back (the browser takes them in order) and
        waits for the drawing each one answers with; a key that draws nothing (at the end of
        a list) is given RESPONSE seconds."""
        pressed, before = time.monotonic(), self._drawings
        for _ in range(count):
            self._send_key(key)
        deadline = pressed + 20
        while self._drawings - before < count and time.monotonic() - max(
                self._last_output, pressed) < RESPONSE:
            if time.monotonic() > deadline:
                raise MachineError(f"{count} presses of {key!r} never drawn; screen:\n"
                                   f"{self.screen.text()}")
            time.sleep(POLL)
        self.settle(quiet=QUIET_AFTER_DRAWING)
        self.key_seconds += [(time.monotonic() - pressed) / count] * count

    def type_serial(self, data):
        """Sends bytes to the serial console, as a terminal on the serial line would."""
        self._process.stdin.write(data)
        self._process.stdin.flush()

    def output_count(self):
        return self._chunks

    def settle(self, since=None, quiet=None, response=RESPONSE, timeout=20):
        """Waits until the console is quiet: for QUIET_AFTER_DRAWING seconds after output that
        ends a drawing, QUIET_MIDWAY after other output, or `quiet` when given. With `since`
        (an output count), first up to `response` seconds for output after it, since a key
        that changes nothing on the screen draws nothing."""
        start = time.monotonic()
        if since is not None:
            while self._chunks == since and time.monotonic() - start < response:
                time.sleep(POLL)
        while True:
            # The reader thread stores the tail before the time of its output.
            tail = self._tail
            last = self._last_output
            wanted = quiet if quiet is not None else (
                QUIET_AFTER_DRAWING if ends_a_drawing(tail) else QUIET_MIDWAY)
            now = time.monotonic()
            if now - last >= wanted:
                return
            if now - start > timeout:
                raise MachineError(f"console never settled; screen:\n{self.screen.text()}")
            time.sleep(POLL)

    def wait_for(self, condition, timeout=60, what=None):
        """Waits until condition(screen) holds, or a text appears when given a string, and
        then for the console to settle."""
        test = (lambda s: s.contains(condition)) if isinstance(condition, str) else condition
        self._wait_until(test, timeout, what or condition)
        self.settle()

    def _wait_until(self, test, timeout, what):
        deadline = time.monotonic() + timeout
        while not test(self.screen):
            if not self.running():
                raise MachineError(f"machine stopped while waiting for {what!r}")
            if time.monotonic() > deadline:
                raise MachineError(
                    f"timed out waiting for {what!r}; screen:\n{self.screen.text()}")
            time.sleep(POLL)

    def holds_within(self, condition, seconds):
        """True as soon as condition(screen) holds, False when it has not within `seconds`."""
        deadline = time.monotonic() + seconds
        while not condition(self.screen):
            if time.monotonic() > deadline or not self.running():
                return False
            time.sleep(POLL)
        return True

    # ---- the fixtures' reports ----
    def debug_lines(self):
        if not os.path.exists(self.debug_log):
            return []
        with open(self.debug_log, "rb") as log:
            return log.read().decode("ascii", "replace").splitlines()

