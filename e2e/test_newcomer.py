"""krx and the runners as a newcomer meets them: the built program run in a folder of its own,
the way the README's commands run it, and scripts/run-page.sh in a terminal of its own. Each
mistake ends with one line on stderr and exit status 2 and leaves the user's files as they
were (bytes, mode, no temporary beside them); a command that only shows something writes
nothing; a run tells by its exit status how it ended."""
import fcntl
import json
import os
import pty
import shlex
import signal
import stat
import struct
import subprocess
import termios
import threading
import time

import pytest

import hostsim
import linuxguest
import run_report
import runs
from images import REPO
from machine import OVMF_CODE


@pytest.fixture(scope="module")
def krx():
    return hostsim.krx_tool()


def run(krx, folder, *arguments, stdin=None, umask=0o022, limit=None, env=None):
    """krx with the arguments in folder, under umask and a file-size limit in KiB (bash's
    `ulimit -f`, with the signal it raises left as a shell leaves it), with env added to the
    environment."""
    command = shlex.join([krx, *arguments])
    if limit is not None:
        command = f"ulimit -f {limit}; exec {command}"
    return subprocess.run(["bash", "-c", command], cwd=folder, input=stdin, capture_output=True,
                          text=True, timeout=300, preexec_fn=lambda: os.umask(umask),
                          env=dict(os.environ, **(env or {})))


def one_line(result, status=2):
    assert result.returncode == status, (result.returncode, result.stderr)
    assert result.stderr.count("\n") == 1, result.stderr
    assert result.stderr.startswith("krx "), result.stderr
    return result.stderr


def snapshot(folder):
    """Every file of the folder with its bytes and mode."""
    return {name: (open(os.path.join(folder, name), "rb").read(),
                   stat.S_IMODE(os.stat(os.path.join(folder, name)).st_mode))
            for name in sorted(os.listdir(folder))}


def make_store(krx, folder, name="store.json", board="f17m70"):
    assert run(krx, folder, "boot", "--board", board, "--nvram", name).returncode == 0
    return name


def test_showing_the_page_leaves_the_store_of_another_processor_as_it_was(krx, tmp_path):
    store = make_store(krx, tmp_path)
    os.chmod(tmp_path / store, 0o640)
    before = snapshot(tmp_path)
    for command in (["page"], ["page", "--json"], ["page", "--hidden"], ["handlers"]):
        result = run(krx, tmp_path, *command, "--board", "f19m20", "--nvram", store)
        assert result.returncode == 0, result.stderr
        assert snapshot(tmp_path) == before, command
    missing = one_line(run(krx, tmp_path, "page", "--nvram", "typo.json"))
    assert "cannot read typo.json: No such file or directory (--keep-start creates it)" in missing
    assert snapshot(tmp_path) == before
    # Asked for, the start is kept: the processor change resets the record.
    assert run(krx, tmp_path, "page", "--board", "f19m20", "--keep-start", "--nvram",
               store).returncode == 0
    assert (tmp_path / store).read_bytes() != before[store][0]
    assert stat.S_IMODE(os.stat(tmp_path / store).st_mode) == 0o640


WRITERS = [
    # (what the command writes, the command)
    ("store.json", ["boot", "--nvram", "store.json"]),
    ("store.json", ["page", "--keep-start", "--nvram", "store.json"]),
    ("store.json", ["sim", "--nvram", "store.json", "script.txt"]),
    ("record.bin", ["record", "defaults", "-o", "record.bin"]),
    ("record.bin", ["record", "encode", "record.json", "-o", "record.bin"]),
]


def prepare_writers(krx, folder):
    (folder / "script.txt").write_text("open\nshow\n")
    assert run(krx, folder, "record", "defaults", "-o", "defaults.bin").returncode == 0
    decoded = run(krx, folder, "record", "decode", "defaults.bin")
    (folder / "record.json").write_text(decoded.stdout)
    os.remove(folder / "defaults.bin")


@pytest.mark.parametrize("umask, mode", [(0o022, 0o644), (0o002, 0o664), (0o077, 0o600)],
                         ids=["umask-022", "umask-002", "umask-077"])
def test_new_files_get_the_usual_mode_and_old_ones_keep_theirs(krx, tmp_path, umask, mode):
    prepare_writers(krx, tmp_path)
    for target, command in WRITERS:
        if os.path.exists(tmp_path / target):
            os.remove(tmp_path / target)
        result = run(krx, tmp_path, *command, umask=umask)
        assert result.returncode == 0, (command, result.stderr)
        assert stat.S_IMODE(os.stat(tmp_path / target).st_mode) == mode, command
        # Written again, an existing file keeps the mode its owner gave it.
        os.chmod(tmp_path / target, 0o604)
        assert run(krx, tmp_path, *command, umask=umask).returncode == 0
        assert stat.S_IMODE(os.stat(tmp_path / target).st_mode) == 0o604, command
    if os.geteuid() == 0:
        os.chown(tmp_path / "store.json", 1234, 1234)
        assert run(krx, tmp_path, "boot", "--nvram", "store.json").returncode == 0
        owner = os.stat(tmp_path / "store.json")
        assert (owner.st_uid, owner.st_gid) == (1234, 1234)


def test_a_write_past_the_file_size_limit_keeps_the_file_and_leaves_no_temporary(krx, tmp_path):
    prepare_writers(krx, tmp_path)
    make_store(krx, tmp_path)
    assert run(krx, tmp_path, "record", "defaults", "-o", "record.bin").returncode == 0
    writers = WRITERS + [("store.json", ["settings", "set", "--nvram", "store.json",
                                         "Overclock=Enabled"])]
    for target, command in writers:
        before = snapshot(tmp_path)
        # The stores are larger than 1 KiB, the 1020-byte record is not.
        limit = 0 if target == "record.bin" else 1
        message = one_line(run(krx, tmp_path, *command, limit=limit))
        assert f"cannot write {target}: File too large" in message, command
        assert snapshot(tmp_path) == before, command


def test_a_script_with_a_wrong_argument_runs_nothing_and_names_it(krx, tmp_path):
    store = make_store(krx, tmp_path)
    cases = [
        ("callback BOGUS 2003 u8 1", 'ACTION "BOGUS" is not an action'),
        ("callback CHANGED 2003 u9 1", 'TYPE "u9" is not a type'),
        ("callback CHANGED 2003 u8 hello", 'VALUE "hello" is not a number'),
        ("callback CHANGED 2003 u8 300", 'VALUE "300" does not fit u8 (u8 takes 0 to 255)'),
        ("callback CHANGED 2003 u16 0x10000", 'VALUE "0x10000" does not fit u16'),
        ("callback CHANGED 2003 bool 2", 'VALUE "2" does not fit bool'),
        ("callback CHANGED 99999 u8 1", 'QID "99999" is not a question id'),
        ("set 99999 1", 'QID "99999" is not a question id'),
    ]
    before = snapshot(tmp_path)
    for line, wrong in cases:
        (tmp_path / "script.txt").write_text(f"open\nset 165 1\nsave\n{line}\n")
        before["script.txt"] = snapshot(tmp_path)["script.txt"]
        result = run(krx, tmp_path, "sim", "--nvram", store, "script.txt")
        message = one_line(result)
        assert f'line 4: "{line}": {wrong}' in message, message
        assert message.rstrip().endswith("nothing was run"), message
        assert result.stdout == "", "not even the boot ran"
        assert snapshot(tmp_path) == before, line
    # The largest value of a type is taken whole.
    (tmp_path / "script.txt").write_text("open\ncallback FORM_OPEN 2003 u8 255\n")
    result = run(krx, tmp_path, "sim", "script.txt")
    assert result.returncode == 0, result.stderr
    assert "Value 255," in result.stdout


def test_an_incomplete_record_or_a_mistyped_argument_is_named(krx, tmp_path):
    (tmp_path / "file").write_text("x")
    before = snapshot(tmp_path)
    empty = one_line(run(krx, tmp_path, "record", "encode", "-", "-o", "x.bin", stdin="{}\n"))
    assert "gives none of the record's" in empty and "--allow-short" in empty
    sweep = one_line(run(krx, tmp_path, "sweep", "--entry", "nosuch"))
    assert '--entry "nosuch" is in no entry point\'s name ("start, first boot"' in sweep
    regular = one_line(run(krx, tmp_path, "settings", "list", "--efivars", "file"))
    assert "--efivars file is a file, not a folder" in regular
    missing = one_line(run(krx, tmp_path, "settings", "list", "--efivars", "nothere"))
    assert "--efivars nothere: no such folder" in missing
    assert snapshot(tmp_path) == before, "no x.bin, nothing changed"
    version = run(krx, tmp_path, "--version")
    assert version.returncode == 0 and version.stdout.startswith("krx "), version
    # Asked for, the short image is what the JSON gives.
    short = run(krx, tmp_path, "record", "encode", "--allow-short", "-", "-o", "x.bin",
                stdin=json.dumps({"Reserved0": "0000"}))
    assert short.returncode == 0, short.stderr
    assert (tmp_path / "x.bin").read_bytes() == b"\0\0"


def test_without_a_store_option_the_efivars_folder_is_read_and_diffs_say_how_they_ended(
        krx, tmp_path):
    store = make_store(krx, tmp_path)
    with open(tmp_path / store, encoding="utf-8") as handle:
        variable = next(v for v in json.load(handle)["variables"] if v["name"] == "KRX_SETUP")
    (tmp_path / "efivars").mkdir()
    (tmp_path / "efivars" / f"KRX_SETUP-{variable['guid'].lower()}").write_bytes(
        variable["attributes"].to_bytes(4, "little") + bytes.fromhex(variable["data"]))
    fixture = {"KRX_EFIVARS": str(tmp_path / "efivars")}
    same = run(krx, tmp_path, "settings", "diff", env=fixture)
    assert (same.returncode, same.stdout) == (0, ""), same.stderr
    assert run(krx, tmp_path, "settings", "set", "Overclock=Enabled", env=fixture).returncode == 0
    different = run(krx, tmp_path, "settings", "diff", env=fixture)
    assert different.returncode == 1, different.stderr
    assert '"Overclock": 255 -> 1' in different.stdout
    trouble = one_line(run(krx, tmp_path, "settings", "diff",
                           env={"KRX_EFIVARS": str(tmp_path / "nothere")}))
    assert "KRX_EFIVARS=" in trouble and "no such folder" in trouble
    help_text = run(krx, tmp_path, "settings", "list", "--help").stdout
    assert "/sys/firmware/efi/efivars" in help_text
    # krx record diff ends the same three ways.
    assert run(krx, tmp_path, "record", "defaults", "-o", "a.bin").returncode == 0
    assert run(krx, tmp_path, "record", "diff", "a.bin", "a.bin").returncode == 0
    decoded = json.loads(run(krx, tmp_path, "record", "decode", "a.bin").stdout)
    decoded["MemOverclockDdr4"] = 1
    assert run(krx, tmp_path, "record", "encode", "-", "-o", "b.bin",
               stdin=json.dumps(decoded)).returncode == 0
    assert run(krx, tmp_path, "record", "diff", "a.bin", "b.bin").returncode == 1
    one_line(run(krx, tmp_path, "record", "diff", "a.bin", "missing.bin"))


class Terminal:
    """A runner (scripts/run-page.sh unless told) in a terminal of 80x25 of its own, started
    in folder; keeps all it prints."""

    def __init__(self, folder, *arguments, env=None, script="run-page.sh"):
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        self.process = subprocess.Popen(
            ["bash", os.path.join(REPO, "scripts", script), *arguments], cwd=folder,
            stdin=slave, stdout=slave, stderr=slave, start_new_session=True,
            env=dict(os.environ, **(env or {})))
        os.close(slave)
        self.master = master
        self.output = b""
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        while True:
            try:
                data = os.read(self.master, 65536)
            except OSError:
                return
            if not data:
                return
            self.output += data

    def text(self):
        return self.output.decode("utf-8", "replace")

    def wait_for(self, text, timeout=600):
        deadline = time.monotonic() + timeout
        while text not in self.text():
            assert self.process.poll() is None, f"ended before {text!r}:\n{self.text()[-2000:]}"
            assert time.monotonic() < deadline, f"no {text!r}:\n{self.text()[-2000:]}"
            time.sleep(0.2)

    def type(self, data):
        os.write(self.master, data)

    def finish(self, timeout=600):
        """The exit status once the run is over, its output read to the end."""
        try:
            status = self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.end()
            raise
        self.reader.join(timeout=10)
        return status

    def end(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()


@pytest.fixture
def terminals():
    started = []

    def start(*arguments, **options):
        started.append(Terminal(*arguments, **options))
        return started[-1]

    yield start
    for terminal in started:
        terminal.end()


def last_line(terminal):
    return terminal.text().replace("\r", "").rstrip("\n").split("\n")[-1]


def test_two_runs_at_once_never_share_a_store_and_an_ended_run_fails(terminals, tmp_path):
    first = terminals(tmp_path, "--vars", "one.fd")
    first.wait_for("Tavik Overclocking")
    held = (tmp_path / "one.fd").read_bytes()
    # A second run on the same store refuses before it builds or boots anything.
    second = terminals(tmp_path, "--vars", "one.fd")
    assert second.finish(timeout=120) == 2
    assert "one.fd is in use by another run" in last_line(second), second.text()
    assert "booting" not in second.text()
    assert (tmp_path / "one.fd").read_bytes() == held
    # A run on another store has its own socket and logs beside the first's.
    other = terminals(tmp_path, "--vars", "two.fd")
    other.wait_for("Tavik Overclocking")
    for ending, terminal in ((b"\x1d", first), (b"\x03", other)):
        terminal.type(ending)
        assert terminal.finish() == 130, terminal.text()
    logs = [terminal.text().split("logs: ")[1].split(",")[0] for terminal in (first, other)]
    assert os.path.dirname(logs[0]) != os.path.dirname(logs[1]), logs
    assert all(os.path.exists(log) for log in logs), logs
    # The user's folder holds the stores and nothing else of the runs.
    assert sorted(os.listdir(tmp_path)) == ["one.fd", "two.fd"]
    assert last_line(first) == "run-page: ended by the user"
    assert "settings: KRX_SETUP was created" in first.text()
    # The report names what a run changed by prompt, and each token by its setting.
    changed = tmp_path / "changed.fd"
    changed.write_bytes((tmp_path / "one.fd").read_bytes())
    assert subprocess.run([hostsim.krx_tool(), "settings", "set", "--ovmf-vars", str(changed),
                           "Overclock=Enabled", "Tcl=14h Clk"]).returncode == 0
    assert run_report.settings_lines(str(tmp_path / "one.fd"), str(changed)) == [
        "settings changed:",
        '  "Overclock" (MemOverclockDdr4): 255 -> 1 (Auto -> Enabled)',
        '  "Tcl" (MemTimingTclDdr4): 255 -> 20 (Auto -> 14h Clk)']
    assert run_report.token_lines(["KRX-TOKEN begin", "KRX-TOKEN u8 2 B2D12C4E 20",
                                   "KRX-TOKEN commit", "KRX-TOKEN end"]) == [
        "token pass 1: 1 tokens written", '  "Tcl" (MemTimingTclDdr4) = 20 (u8 B2D12C4E)']
    # A machine that something else started on a store keeps it too.
    qemu = subprocess.Popen(["qemu-system-x86_64", "-S", "-nodefaults", "-display", "none",
                             "-machine", "q35,accel=tcg", "-drive",
                             f"if=pflash,format=raw,unit=0,readonly=on,file={OVMF_CODE}",
                             "-drive", f"if=pflash,format=raw,unit=1,file={tmp_path / 'one.fd'}"],
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + 30
        while not runs.machine_holds(str(tmp_path / "one.fd")):
            assert qemu.poll() is None and time.monotonic() < deadline, "QEMU took no lock"
            time.sleep(0.1)
        held = (tmp_path / "one.fd").read_bytes()
        third = terminals(tmp_path, "--vars", "one.fd")
        assert third.finish(timeout=120) == 2, third.text()
        assert "one.fd is in use by a running machine" in last_line(third), third.text()
        assert (tmp_path / "one.fd").read_bytes() == held
    finally:
        qemu.kill()
        qemu.wait()


RUNNER_MISTAKES = [
    # (the arguments, a part of the one line)
    (["--vars", "bad.fd"], "bad.fd is no OVMF variable store (3 bytes, not "),
    (["--vars", "nofolder/vars.fd"], "no folder "),
    (["--board", "F17M7"], 'no built-in board named "F17M7" (did you mean f17m70'),
]


@pytest.mark.parametrize("arguments, wrong", RUNNER_MISTAKES, ids=["store", "folder", "board"])
def test_a_runner_mistake_is_one_line_before_anything_starts(terminals, tmp_path, arguments,
                                                             wrong):
    (tmp_path / "bad.fd").write_text("hi\n")
    run = terminals(tmp_path, *arguments)
    assert run.finish(timeout=120) == 2, run.text()
    assert wrong in last_line(run), run.text()
    assert "booting" not in run.text() and "building the firmware" not in run.text()
    assert sorted(os.listdir(tmp_path)) == ["bad.fd"]


def test_a_board_without_the_page_names_the_reason_and_fails(terminals, tmp_path):
    run = terminals(tmp_path, "--board", "f15m60", "--vars", "vars.fd")
    assert run.finish() == 3, run.text()
    assert "driver EFI_UNSUPPORTED" in run.text()
    assert last_line(run) == ("run-page: the driver did not start (EFI_UNSUPPORTED): "
                              "this processor class gets no page")


def test_ctrl_c_in_the_build_ends_with_one_line(terminals, tmp_path):
    # A build folder of its own, so that the run meets a cold build.
    run = terminals(tmp_path, "--vars", "vars.fd", env={"KRX_E2E_BUILD_DIR": str(tmp_path)})
    run.wait_for("building the firmware images")
    os.killpg(run.process.pid, signal.SIGINT)
    assert run.finish(timeout=60) == 130, run.text()
    assert "Traceback" not in run.text(), run.text()
    assert last_line(run) == "run-page: interrupted"


def test_ctrl_c_in_the_linux_shell_interrupts_the_guests_command(terminals, tmp_path):
    shell = terminals(tmp_path, "--vars", "vars.fd", script="run-linux.sh")
    shell.wait_for(linuxguest.READY_LINE, timeout=1800)
    shell.wait_for("# ")
    shell.type(b"sleep 600\r")
    shell.wait_for("sleep 600")
    shell.type(b"\x03")
    # The shell takes a command again long before the sleep would have ended.
    shell.type(b"echo back-$((40 + 2))\r")
    shell.wait_for("back-42", timeout=60)
    # poweroff there ends the machine as a success.
    shell.type(b"poweroff\r")
    assert shell.finish() == 0, shell.text()
    assert "settings: " in shell.text()
