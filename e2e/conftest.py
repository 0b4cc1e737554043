"""Fixtures of the emulator tests: the firmware images (built once per session), the boot
disk, and machines on a chosen board with a fresh or carried variable store."""
import os
import shutil
import sys

import pytest

import images

# The firmware-file tools (scripts/ffs.py, scripts/ovmf_patch.py) are modules of the tests too.
sys.path.insert(0, os.path.join(images.REPO, "scripts"))

import boards  # noqa: E402
import firmware_volume  # noqa: E402
from browser import Browser  # noqa: E402
from machine import Machine, fresh_variable_store  # noqa: E402


@pytest.fixture(scope="session")
def boot_disk(tmp_path_factory):
    built = images.build_images()
    return images.make_boot_disk(built, str(tmp_path_factory.mktemp("disk") / "boot.img"))


@pytest.fixture(scope="session")
def volume_firmware(boot_disk, tmp_path_factory):
    """OVMF with the board simulator and the driver in its DXE volume (built with the disk)."""
    del boot_disk
    return firmware_volume.patch_firmware(str(tmp_path_factory.mktemp("firmware") / "OVMF_CODE.fd"))


class Emulator:
    """Starts machines for one test; every machine it started is ended with the test."""

    def __init__(self, disk, workdir):
        self.disk = disk
        self.workdir = workdir
        self.machines = []

    def variable_store(self, name="vars"):
        path = os.path.join(self.workdir, f"{name}.fd")
        fresh_variable_store(path)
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
                             fw_cfg=(), options=()):
        """Starts a machine on `board` with `firmware` and no disk: what runs is what the
        firmware's volumes hold. fw_cfg adds items for the board simulator, options QEMU
        options (a kernel to boot, say)."""
        machine = Machine(self.workdir, None, variables,
                          boards.cpu_option(board),
                          {"opt/krx/board": board, **dict(fw_cfg)},
                          time_limit=time_limit, name=name or f"run{len(self.machines)}",
                          firmware=firmware, options=[*firmware_volume.BOOT_OPTIONS, *options])
        self.machines.append(machine)
        machine.start()
        return machine, Browser(machine)

    def close(self):
        for machine in self.machines:
            machine.kill()


@pytest.fixture
def emulator(boot_disk, tmp_path, request):
    session = Emulator(boot_disk, str(tmp_path))
    yield session
    session.close()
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
