"""Builds the firmware images the emulator runs and lays out the boot disk."""
import contextlib
import fcntl
import os
import subprocess
import sys

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
IMAGE_NAMES = ("KrxSetupDxe", "KrxBoardSim", "KrxTestApp")
# Lines of a failed build's log shown on the terminal.
LOG_TAIL = 40

sys.path.insert(0, os.path.join(REPO, "scripts"))
import jobs  # noqa: E402


class BuildError(RuntimeError):
    pass


def build_jobs():
    """The build's -j: the processors this process may use, capped by KRX_JOBS."""
    try:
        return str(jobs.build_jobs())
    except jobs.CountError as error:
        raise BuildError(str(error)) from None


def run_build(what, commands, log):
    """Runs a build's commands after one progress line on stderr. Their output goes to the
    file log; when one fails, the end of the log goes to stderr and BuildError names it."""
    print(f"{what} (log: {os.path.relpath(log)}) ...", file=sys.stderr, flush=True)
    os.makedirs(os.path.dirname(log), exist_ok=True)
    with open(log, "w", encoding="utf-8") as output:
        for command in commands:
            output.write(f"$ {' '.join(command)}\n")
            output.flush()
            if subprocess.run(command, cwd=REPO, stdout=output,
                              stderr=subprocess.STDOUT).returncode != 0:
                break
        else:
            return
    with open(log, encoding="utf-8", errors="replace") as output:
        tail = output.readlines()[-LOG_TAIL:]
    sys.stderr.write("".join(tail))
    raise BuildError(f"{what} failed: {' '.join(command)} (the whole output is in {log})")


def build_dir():
    return os.environ.get("KRX_E2E_BUILD_DIR", os.path.join(REPO, "build", "firmware"))


@contextlib.contextmanager
def held_build_folder(directory, what="the firmware images"):
    """Holds the build folder against every other build of it (a runner, the tests) until the
    block ends, after waiting for one that holds it."""
    os.makedirs(directory, exist_ok=True)
    with open(os.path.join(directory, "build.lock"), "a", encoding="ascii") as lock:
        try:
            fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            print(f"waiting for another build of {what} ...", file=sys.stderr, flush=True)
            fcntl.flock(lock, fcntl.LOCK_EX)
        yield


def build_images(directory=None, extra_boards=()):
    """Configures and builds the firmware preset; returns {name: path of NAME.efi}. The board
    simulator's table holds the boards of sim/boards and those of the files extra_boards."""
    directory = directory or build_dir()
    with held_build_folder(directory):
        run_build("building the firmware images",
                  [["cmake", "--preset", "firmware", "-B", directory,
                    "-DKRX_EXTRA_BOARD_FILES=" + ";".join(extra_boards)],
                   ["cmake", "--build", directory, "-j", build_jobs()]],
                  os.path.join(directory, "build.log"))
    images = {name: os.path.join(directory, f"{name}.efi") for name in IMAGE_NAMES}
    missing = [path for path in images.values() if not os.path.exists(path)]
    if missing:
        raise RuntimeError(f"the firmware build made no {', '.join(missing)}")
    return images


def make_boot_disk(images, path):
    """A FAT disk image (no partition table) with the test application as the removable-media
    boot file and the two driver images beside it."""
    if os.path.exists(path):
        os.remove(path)
    with open(path, "wb") as disk:
        disk.truncate(16 * 1024 * 1024)

    def mtools(*arguments):
        subprocess.run(arguments, check=True, stdout=subprocess.DEVNULL)

    # A fixed serial number keeps the image identical from build to build.
    mtools("mformat", "-i", path, "-h", "32", "-s", "32", "-t", "32", "-N", "4b525831", "::")
    mtools("mmd", "-i", path, "::/EFI", "::/EFI/BOOT", "::/EFI/krx")
    mtools("mcopy", "-i", path, images["KrxTestApp"], "::/EFI/BOOT/BOOTX64.EFI")
    mtools("mcopy", "-i", path, images["KrxBoardSim"], "::/EFI/krx/KrxBoardSim.efi")
    mtools("mcopy", "-i", path, images["KrxSetupDxe"], "::/EFI/krx/KrxSetupDxe.efi")
    return path
