"""Builds the firmware images the emulator runs and lays out the boot disk."""
import os
import subprocess

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
IMAGE_NAMES = ("KrxSetupDxe", "KrxBoardSim", "KrxTestApp")


def build_jobs():
    """The build's job count as `nproc` gives it: the processors this process may use, capped
    by OMP_NUM_THREADS or OMP_THREAD_LIMIT where set (os.cpu_count sees every processor)."""
    return subprocess.run(["nproc"], check=True, capture_output=True, text=True).stdout.strip()


def build_dir():
    return os.environ.get("KRX_E2E_BUILD_DIR", os.path.join(REPO, "build", "firmware"))


def build_images(directory=None, quiet=True, extra_boards=()):
    """Configures and builds the firmware preset; returns {name: path of NAME.efi}. The board
    simulator's table holds the boards of sim/boards and those of the files extra_boards."""
    directory = directory or build_dir()
    output = subprocess.DEVNULL if quiet else None
    subprocess.run(["cmake", "--preset", "firmware", "-B", directory,
                    "-DKRX_EXTRA_BOARD_FILES=" + ";".join(extra_boards)], cwd=REPO, check=True,
                   stdout=output)
    subprocess.run(["cmake", "--build", directory, "-j", build_jobs()], cwd=REPO,
                   check=True, stdout=output)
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
