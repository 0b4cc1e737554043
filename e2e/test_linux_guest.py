"""`krx settings` on a running Linux: the patched OVMF (the driver dispatched from its own
volume) boots Debian's cloud kernel, whose initramfs mounts efivarfs and runs the static krx
on it. The guest lists, reads, changes two settings and is refused four edits, each of which
must leave the variable's file byte-identical; it imports two timings from a profile, exports
the record's profile and imports that back (every setting already so, the file unchanged);
then it reboots on the same variable store and
reads the two values the driver's start kept. A boot of that store without the kernel shows
them on the firmware's page, its next save writes them into the token pass (as the page's
tables and the simulator on the same record say), and the host reads them from the store.
The guest's own parts (the initramfs writer, the kernel package's lookup) are checked here
too."""
import gzip
import json
import re
import stat
import subprocess
import time

import pytest

import initramfs
import linuxguest
import page_tables
import scheduling
import varstore
from firmware_volume import enter_front_page
from hostsim import krx_tool
from reports import token_passes
from scenarios import (DEFAULT_TOKENS, assert_matches_simulator, assert_set_report,
                       check_fixture_platform, open_dram_timing, open_page_from_front_page)
from test_firmware_volume import boots, check_dispatched_after_dependencies

BOARD = "f17m70"
TCL_VALUE = 0x14
TCL_TEXT = page_tables.clock_count_text(TCL_VALUE)
GUEST_CHANGES = ["Overclock=Enabled", f"Tcl={TCL_TEXT}"]
GUEST_FIELDS = {"MemOverclockDdr4": 1, "MemTimingTclDdr4": TCL_VALUE}
# The refused edits, by step: the arguments and a part of the one line each prints. Tcl is
# hidden until the overclock switch is on, so that one runs before the change.
REFUSED_BEFORE = {"refused-hidden": ("'Tcl=0Ah Clk'", "is hidden for the stored record")}
REFUSED_AFTER = {
    "refused-option": ("Overclock=Maybe", '"Maybe" is not one of its options'),
    "refused-grayed": ("'SoC Voltage=100'", "is grayed out for the stored record"),
    "refused-range": ("--force Trc=0x100000", '"0x100000" is not a number from'),
}
# A profile the guest imports: a control and the value it unlocks, the value first.
IMPORT_LINES = ['Q174 "Trc" = "60"', 'Q173 "Trc Ctrl" = "Manual"']
IMPORT_FIELDS = {"MemTimingTrcCtrlDdr4": 1, "MemTimingTrcDdr4": 60}
# After the reboot the browser turns "DRAM Latency Enhance" on and saves: the pass writes
# the guest's two values with it.
BROWSER_CHANGE = ("DRAM Latency Enhance", "Enabled", "DramLatencyEnhance", 1)
SAVE_PASS = page_tables.token_pass(
    {**GUEST_FIELDS, **IMPORT_FIELDS, BROWSER_CHANGE[2]: BROWSER_CHANGE[3], **DEFAULT_TOKENS})
# The boot that runs Linux passes the fresh record; the reboot after the guest's change
# passes the change, as a save of the same record would.
FIRST_PASS = page_tables.token_pass(DEFAULT_TOKENS)
GUEST_PASS = page_tables.token_pass({**GUEST_FIELDS, **IMPORT_FIELDS, **DEFAULT_TOKENS})
# Tcl's row as written by hand: 14h clocks into the 8-bit token.
TCL_TOKEN_WRITE = ("u8", page_tables.TOKEN_STORE, 0xB2D12C4E, 20)
REBOOT_LINE = "KRX-GUEST rebooting"


def guest_commands():
    """The guest's script: every step's output between KRX-STEP and KRX-END (with its exit
    status), the variable file's digest after each, and the bytes the change changed; then
    the reboot. The kernel runs again after it (OVMF boots a -kernel image on every boot),
    and finding the overclock switch on, the script reads the two settings and ends."""
    lines = [
        f"E={linuxguest.EFIVARS}",
        "F=$(ls $E/KRX_SETUP-*)",
        'step() { name=$1; command=$2; shift 2; echo "KRX-STEP $name";'
        ' krx settings $command --efivars $E "$@" 2>&1; echo "KRX-END $name $?"; }',
        'digest() { echo "KRX-DIGEST $1 $(sha256sum < $F | cut -d" " -f1)"; }',
        'if krx settings get --efivars $E Overclock | grep -q "= Enabled"; then',
        "  step after-reboot get --json Overclock Tcl", "  exit", "fi",
        "step list list", "step get get --json Overclock Tcl",
        "digest start", "cp $F /tmp/before",
    ]
    for name, (arguments, _) in REFUSED_BEFORE.items():
        lines += [f"step {name} set {arguments}", f"digest {name}"]
    lines += [f"step set set {' '.join(repr(change) for change in GUEST_CHANGES)}",
              "digest set", 'echo "KRX-CMP $(cmp -l /tmp/before $F | tr -s " \\n" " ")"']
    for name, (arguments, _) in REFUSED_AFTER.items():
        lines += [f"step {name} set {arguments}", f"digest {name}"]
    lines += [f"echo '{line}' >> /tmp/timings.txt"
              for line in ["# krx settings profile, format 1", *IMPORT_LINES]]
    lines += ["step import import /tmp/timings.txt", "digest import",
              "step export export --format text -o /tmp/tuned.txt",
              "step import-back import /tmp/tuned.txt", "digest import-back"]
    lines += ["step get-after get --json Overclock Tcl", "sync", f"echo {REBOOT_LINE}",
              "reboot -f"]
    return "\n".join(lines) + "\n"


def guest_report(lines):
    """({step: (output lines, exit status)}, {step: digest}, the cmp line) from the guest's
    console lines."""
    steps, digests, compared, current = {}, {}, None, None
    for line in lines:
        fields = line.split()
        if fields[:1] == ["KRX-STEP"]:
            current = (fields[1], [])
        elif fields[:1] == ["KRX-END"] and current is not None:
            steps[current[0]] = (current[1], int(fields[2]))
            current = None
        elif fields[:1] == ["KRX-DIGEST"]:
            digests[fields[1]] = fields[2]
        elif fields[:1] == ["KRX-CMP"]:
            compared = fields[1:]
        elif current is not None:
            current[1].append(line)
    return steps, digests, compared


def wait_for_pass(machine, count, timeout=120):
    """Waits until the debug console holds `count` finished token passes."""
    deadline = time.monotonic() + timeout
    while sum(1 for line in machine.debug_lines() if line == "KRX-TOKEN end") < count:
        assert machine.running() and time.monotonic() < deadline, "no token pass"
        time.sleep(0.5)
    return machine.debug_lines()


def simulator_save(tmp_path):
    """The host simulator on the same record: a start, the guest's change, then the
    browser's change and save; returns the save's command result."""
    nvram = str(tmp_path / "sim-nvram.json")
    subprocess.run([krx_tool(), "boot", "--board", BOARD, "--nvram", nvram], check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run([krx_tool(), "settings", "set", "--nvram", nvram, *GUEST_CHANGES],
                   check=True, stdout=subprocess.DEVNULL)
    profile = tmp_path / "timings.txt"
    profile.write_text("\n".join(["# krx settings profile, format 1", *IMPORT_LINES]) + "\n")
    subprocess.run([krx_tool(), "settings", "import", "--nvram", nvram, str(profile)],
                   check=True, stdout=subprocess.DEVNULL)
    script = tmp_path / "browser.txt"
    script.write_text(f"open\nset 166 {BROWSER_CHANGE[3]}\nsave\n")
    result = subprocess.run([krx_tool(), "sim", "--board", BOARD, "--nvram", nvram, "--json",
                             str(script)], check=True, capture_output=True, text=True)
    return [command for command in json.loads(result.stdout)["commands"]
            if command["command"] == "save"][-1]


@pytest.fixture(scope="module")
def linux_guest():
    return linuxguest.Guest()


def check_guest_run(steps, digests, compared):
    listed, status = steps["list"]
    assert status == 0, listed
    assert any(re.search(r'Q165 "Overclock" = Auto', line) for line in listed), listed
    output, status = steps["get"]
    assert status == 0, output
    assert {q["field"]: q["value"] for q in json.loads("\n".join(output))} == {
        name: page_tables.DEFAULTS[name] for name in GUEST_FIELDS}

    changed, status = steps["set"]
    assert status == 0, changed
    assert_set_report(changed, GUEST_FIELDS, list(GUEST_FIELDS))
    # cmp -l: offset, old and new byte in octal, per changed byte of the file (the
    # attribute word, then the record).
    assert sorted(zip(compared[1::3], compared[2::3])) == sorted(
        (f"{page_tables.DEFAULTS[name]:o}", f"{value:o}") for name, value in GUEST_FIELDS.items())
    assert digests["set"] != digests["start"]

    before = "start"
    for refusals in (REFUSED_BEFORE, REFUSED_AFTER):
        for name, (_, message) in refusals.items():
            output, status = steps[name]
            assert status == 2 and len(output) == 1 and message in output[0], (name, output)
            assert digests[name] == digests[before], f"{name} changed the variable's file"
            before = name
        before = "set"

    imported, status = steps["import"]
    assert status == 0, imported
    assert imported[:2] == [f"applied: {line}" for line in IMPORT_LINES], imported
    assert imported[2].startswith("stored in the efivarfs folder"), imported
    assert digests["import"] != digests[list(REFUSED_AFTER)[-1]]
    exported, status = steps["export"]
    assert (exported, status) == ([], 0)
    back, status = steps["import-back"]
    assert status == 0, back
    assert [line.split(":")[0] for line in back[:-1]] == ["already so"] * 4, back
    assert digests["import-back"] == digests["import"]

    output, status = steps["get-after"]
    assert status == 0, output
    assert {q["field"]: q["value"] for q in json.loads("\n".join(output))} == GUEST_FIELDS


@pytest.mark.xdist_group(scheduling.BUILDS)
def check_two_guest_boots(machine, release):
    """A machine that booted the guest twice: the guest came up both times, ran its steps as
    they should go, and after its reboot read back the two values, which the driver's start
    had kept; both firmware starts ran on the fixture platform, the driver dispatched after
    its dependencies. Returns the guest's console lines and the two starts' debug lines."""
    with open(machine.serial_log, "rb") as log:
        lines = linuxguest.console_lines(log.read())
    ready = [line for line in lines if line.startswith(linuxguest.READY_LINE)]
    assert ready == [f"{linuxguest.READY_LINE} {release}"] * 2, lines[-40:]
    steps, digests, compared = guest_report(lines)
    check_guest_run(steps, digests, compared)
    output, status = steps["after-reboot"]
    assert status == 0, output
    assert {q["field"]: q["value"] for q in json.loads("\n".join(output))} == GUEST_FIELDS
    runs = boots(machine.debug_lines())
    assert len(runs) == 2
    for run in runs:
        check_fixture_platform(run)
        check_dispatched_after_dependencies(run)
    return lines, runs


def test_settings_changed_in_linux_reach_the_next_boot(emulator, volume_firmware, linux_guest,
                                                       tmp_path):
    simulator = simulator_save(tmp_path)
    variables = emulator.variable_store()
    initrd = linux_guest.initrd(str(tmp_path / "initrd.gz"), guest_commands())
    started = time.monotonic()
    machine, _ = emulator.boot_firmware_volume(
        volume_firmware, BOARD, variables, name="linux", time_limit=900,
        options=linux_guest.qemu_options(initrd))
    machine.wait_exit(timeout=600)
    in_linux = time.monotonic() - started
    _, runs = check_two_guest_boots(machine, linux_guest.release)
    for run, passes in zip(runs, ([FIRST_PASS], [GUEST_PASS])):
        assert token_passes(run) == passes
    assert TCL_TOKEN_WRITE in token_passes(runs[1])[0]

    # A boot without the kernel, on the same store: into the firmware's page and its save.
    machine, browser = emulator.boot_firmware_volume(volume_firmware, BOARD, variables,
                                                     name="setup", time_limit=900)
    enter_front_page(machine, timeout=300)
    open_page_from_front_page(machine, browser)
    page = open_dram_timing(browser)
    assert page.value_of("Overclock") == "<Enabled >"
    assert page.value_of("Tcl") == f"<{TCL_TEXT}>"
    browser.choose(*BROWSER_CHANGE[:2])
    browser.save()
    debug = wait_for_pass(machine, 1)
    machine.kill()
    print(f"linux guest round: {in_linux:.0f} s for both Linux boots, "
          f"{time.monotonic() - started:.0f} s in all")

    check_fixture_platform(debug)
    passes = token_passes(debug)
    assert passes == [SAVE_PASS]
    assert TCL_TOKEN_WRITE in passes[0]
    record = varstore.read_store(variables)
    assert_matches_simulator(record.data(record.live_setup()), passes, simulator)

    stored = subprocess.run([krx_tool(), "settings", "get", "--json", "--ovmf-vars", variables,
                             "Overclock", "Tcl", BROWSER_CHANGE[0]],
                            capture_output=True, text=True)
    assert stored.returncode == 0, stored.stderr
    assert {q["field"]: q["value"] for q in json.loads(stored.stdout)} == {
        **GUEST_FIELDS, BROWSER_CHANGE[2]: BROWSER_CHANGE[3]}


def read_newc(data):
    """The members of a newc archive read as the kernel's unpacker reads it: a header at
    every 4-byte boundary, the name and the data each padded to 4; the trailer ends it."""
    members, offset = [], 0
    while True:
        assert data[offset:offset + 6] == b"070701", f"no header at {offset}"
        fields = [int(data[offset + 6 + 8 * i:offset + 14 + 8 * i], 16) for i in range(13)]
        mode, size, rdev, name_size = fields[1], fields[6], (fields[9], fields[10]), fields[11]
        name_end = offset + 110 + name_size
        assert data[name_end - 1] == 0, "the name has no NUL"
        name = data[offset + 110:name_end - 1].decode()
        start = (name_end + 3) & ~3
        if name == "TRAILER!!!":
            assert start + size == len(data)
            return members
        members.append((name, mode, data[start:start + size], rdev))
        offset = (start + size + 3) & ~3


# Names and contents of every length modulo 4, so that each padding of the name and of the
# data is met; with a device node and a link, whose fields the kernel takes from the header.
NEWC_CASES = [
    initramfs.directory("d"),
    initramfs.regular("d/ab", b"", 0o600),
    initramfs.regular("d/abc", b"1"),
    initramfs.regular("d/abcd", b"12", 0o755),
    initramfs.regular("d/abcde", b"123"),
    initramfs.regular("d/abcdef", b"1234"),
    initramfs.character_device("console", 5, 1),
    initramfs.symlink("link", "d/abc"),
]


def test_initramfs_reads_back_member_by_member(tmp_path):
    path = tmp_path / "initrd.gz"
    initramfs.write_initramfs(str(path), NEWC_CASES)
    members = read_newc(gzip.decompress(path.read_bytes()))
    assert members == [(m.name, m.mode, m.data, m.rdev) for m in NEWC_CASES]
    assert stat.S_ISCHR(members[6][1]) and members[6][3] == (5, 1)


# `apt-cache depends` output: the package's dependency is the kernel image; an alternative
# (|Depends) or a recommendation is not, nor a virtual package in angle brackets.
DEPENDS_CASES = [
    ("linux-image-cloud-amd64\n  Depends: linux-image-6.1.0-59-cloud-amd64\n",
     "linux-image-6.1.0-59-cloud-amd64"),
    ("linux-image-cloud-amd64\n  Recommends: linux-image-6.1.0-1-cloud-amd64\n"
     " |Depends: linux-image-6.1.0-2-cloud-amd64\n  Depends: <linux-image-virtual>\n"
     "  Depends: linux-image-6.1.0-3-cloud-amd64\n", "linux-image-6.1.0-3-cloud-amd64"),
    ("linux-image-cloud-amd64\n", None),
    ("linux-image-cloud-amd64\n  Depends: linux-base\n", None),
]


@pytest.mark.parametrize("output, package", DEPENDS_CASES)
def test_kernel_package_is_the_cloud_package_dependency(output, package):
    if package is None:
        with pytest.raises(linuxguest.GuestError):
            linuxguest.kernel_package_from(output)
    else:
        assert linuxguest.kernel_package_from(output) == package


def test_console_lines_lose_the_firmware_escape_sequences():
    data = (b"\x1b[2J\x1b[01;01H\x1b[=3h\x1b[0m\x1b[37m\x1b[40mBdsDxe: loading\r\n\x1b[?25l"
            b"\x1b(B\x1b[1;24rKRX-GUEST ready 6.1\r\n")
    assert linuxguest.console_lines(data) == ["BdsDxe: loading", "KRX-GUEST ready 6.1", ""]
