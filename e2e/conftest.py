"""Fixtures of the emulator tests: the firmware images (built once per session), the boot
disk, and machines on a chosen board with a fresh or carried variable store.

Run with pytest-xdist (`-n auto`), the scenarios run side by side (e2e/scheduling.py): the
controller builds the host tool, the images, the boot disk and the patched firmware once,
before any worker starts, and hands their paths to the workers; each scenario has its own
work folder (tmp_path), variable stores and QMP sockets in it."""
import os
import shutil
import statistics
import sys
import tempfile

import pytest

import images

# The firmware-file tools (scripts/ffs.py, scripts/ovmf_patch.py) are modules of the tests too.
sys.path.insert(0, os.path.join(images.REPO, "scripts"))

import boards  # noqa: E402
import firmware_volume  # noqa: E402
import flavours  # noqa: E402
import hostsim  # noqa: E402
import scheduling  # noqa: E402
from browser import Browser  # noqa: E402
from machine import Machine, fresh_variable_store  # noqa: E402

# What the controller makes once and every worker uses (read-only).
SHARED = ("boot_disk", "volume_firmware", "secure_firmware", "krx_tool")


def distributing(config):
    """True in the controller of a run with xdist workers."""
    return getattr(config.option, "numprocesses", None) and not hasattr(config, "workerinput")


def make_shared(folder):
    built = images.build_images()
    disk = images.make_boot_disk(built, os.path.join(folder, "boot.img"))
    return {"boot_disk": disk, "krx_tool": hostsim.krx_tool(),
            "volume_firmware": firmware_volume.patch_firmware(
                os.path.join(folder, "OVMF_CODE.fd")),
            "secure_firmware": firmware_volume.patch_firmware(
                os.path.join(folder, "OVMF_CODE.secboot.fd"), flavour=flavours.SECURE_BOOT)}


@pytest.hookimpl(optionalhook=True)
def pytest_xdist_auto_num_workers(config):
    del config
    return scheduling.machines_at_once()


@pytest.hookimpl(optionalhook=True)
def pytest_configure_node(node):
    config = node.config
    node.workerinput["krx_shared"] = config.krx_shared
    node.workerinput["krx_qemus"] = scheduling.share_of_machines(config.option.numprocesses)


def pytest_configure(config):
    if not hasattr(config, "workerinput"):
        config.pluginmanager.register(ScenarioTimes(), "krx-scenario-times")


def pytest_sessionstart(session):
    config = session.config
    if distributing(config):
        config.krx_folder = tempfile.mkdtemp(prefix="krx-e2e-")
        config.krx_shared = make_shared(config.krx_folder)
    elif hasattr(config, "workerinput"):
        os.environ["KRX_TOOL"] = config.workerinput["krx_shared"]["krx_tool"]
        os.environ["KRX_QEMUS"] = str(config.workerinput["krx_qemus"])


def pytest_unconfigure(config):
    folder = getattr(config, "krx_folder", None)
    if folder:
        shutil.rmtree(folder, ignore_errors=True)


def pytest_collection_modifyitems(config, items):
    del config
    items[:] = scheduling.longest_first(items, scheduling.known_durations())


class ScenarioTimes:
    """Adds up each scenario's seconds and its keys' answer times where the reports arrive
    (in the controller when distributed), and reports them at the end."""

    def __init__(self):
        self.durations = {}
        self.keys = []

    def pytest_runtest_logreport(self, report):
        self.durations[report.nodeid] = self.durations.get(report.nodeid, 0.0) + report.duration
        self.keys += [seconds for name, values in report.user_properties
                      if name == "key_seconds" for seconds in values]

    def pytest_terminal_summary(self, terminalreporter):
        if not self.durations:
            return
        write = terminalreporter.write_line
        write(f"the {scheduling.SLOWEST} slowest scenarios:")
        for line in scheduling.slowest_lines(self.durations):
            write(line)
        if self.keys:
            write(f"{len(self.keys)} keys pressed, a median of "
                  f"{statistics.median(self.keys):.3f} s from key to answer")
        scheduling.record_durations(self.durations)


def shared_or_made(request, name, make):
    workerinput = getattr(request.config, "workerinput", None)
    return workerinput["krx_shared"][name] if workerinput else make()


@pytest.fixture(scope="session")
def boot_disk(tmp_path_factory, request):
    return shared_or_made(request, "boot_disk", lambda: images.make_boot_disk(
        images.build_images(), str(tmp_path_factory.mktemp("disk") / "boot.img")))


@pytest.fixture(scope="session")
def volume_firmware(boot_disk, tmp_path_factory, request):
    """OVMF with the board simulator and the driver in its DXE volume (built with the disk)."""
    del boot_disk
    return shared_or_made(request, "volume_firmware", lambda: firmware_volume.patch_firmware(
        str(tmp_path_factory.mktemp("firmware") / "OVMF_CODE.fd")))


@pytest.fixture(scope="session")
def secure_firmware(boot_disk, tmp_path_factory, request):
    """The secure-boot flavour's code image with the same files in its DXE volume."""
    del boot_disk
    return shared_or_made(request, "secure_firmware", lambda: firmware_volume.patch_firmware(
        str(tmp_path_factory.mktemp("firmware") / "OVMF_CODE.secboot.fd"),
        flavour=flavours.SECURE_BOOT))


# The fixture of each flavour's code image.
FIRMWARE_FIXTURES = {flavours.PLAIN: "volume_firmware", flavours.SECURE_BOOT: "secure_firmware"}


@pytest.fixture(params=list(FIRMWARE_FIXTURES), ids=lambda flavour: flavour.name)
def flavoured_firmware(request):
    """(flavour, its code image with our files): a scenario with it runs on each flavour."""
    return request.param, request.getfixturevalue(FIRMWARE_FIXTURES[request.param])


class Emulator:
    """Starts machines for one test; every machine it started is ended with the test."""

    def __init__(self, disk, workdir):
        self.disk = disk
        self.workdir = workdir
        self.machines = []

    def variable_store(self, name="vars", flavour=flavours.PLAIN):
        path = os.path.join(self.workdir, f"{name}.fd")
        fresh_variable_store(path, flavour)
        return path

    def boot(self, board, mode, variables, name=None, time_limit=240):
        """Starts a machine on `board` whose test application runs `mode`."""
        machine = Machine(self.workdir, self.disk, variables, boards.cpu_option(board),
                          {"opt/krx/board": board, "opt/krx/mode": mode},
                          time_limit=time_limit, name=name or f"run{len(self.machines)}")
        self.machines.append(machine)
        machine.start()
        return machine, Browser(machine)

    def boot_firmware_volume(self, firmware, board, variables, name=None, time_limit=240,
                             fw_cfg=(), options=(), flavour=flavours.PLAIN):
        """Starts a machine on `board` with `firmware` and no disk: what runs is what the
        firmware's volumes hold. fw_cfg adds items for the board simulator, options QEMU
        options (a kernel to boot, say); `flavour` is the machine the firmware is built for."""
        machine = Machine(self.workdir, None, variables,
                          boards.cpu_option(board),
                          {"opt/krx/board": board, **dict(fw_cfg)},
                          time_limit=time_limit, name=name or f"run{len(self.machines)}",
                          firmware=firmware, options=[*firmware_volume.BOOT_OPTIONS, *options],
                          flavour=flavour)
        self.machines.append(machine)
        machine.start()
        return machine, Browser(machine)

    def close(self):
        for machine in self.machines:
            machine.kill()

    def key_seconds(self):
        return [seconds for machine in self.machines for seconds in machine.key_seconds]


@pytest.fixture
def emulator(boot_disk, tmp_path, request):
    session = Emulator(boot_disk, str(tmp_path))
    yield session
    session.close()
    request.node.user_properties.append(("key_seconds", session.key_seconds()))
    failed = getattr(request.node, "rep_call", None)
    if failed is not None and failed.failed:
        keep = os.environ.get("KRX_E2E_KEEP")
        if keep:
            target = os.path.join(keep, request.node.name)
            shutil.copytree(str(tmp_path), target, dirs_exist_ok=True,
                            ignore=shutil.ignore_patterns("*.qmp"))


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    outcome = yield
    report = outcome.get_result()
    setattr(item, f"rep_{report.when}", report)
