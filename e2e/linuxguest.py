"""A Linux guest for the patched OVMF, made from Debian packages: the kernel of Debian's cloud
kernel package and its efivarfs module, busybox-static, and an initramfs written here that
holds them with the statically linked krx tool. QEMU boots it with -kernel and -initrd, so
that the firmware's own boot of a kernel image runs after the driver's start.

The kernel package is found at run time through the dependency of linux-image-cloud-amd64,
since the archive keeps only the current version. Downloads and extractions are kept under
build/linux-guest; a package whose candidate version has not changed is not fetched again."""
import glob
import lzma
import os
import re
import shutil
import subprocess
import sys

import initramfs
from images import REPO, build_jobs, held_build_folder, run_build

CACHE = os.path.join(REPO, "build", "linux-guest")
KERNEL_METAPACKAGE = "linux-image-cloud-amd64"
BUSYBOX_PACKAGE = "busybox-static"
STATIC_TOOL = os.path.join(REPO, "build", "host-static", "krx")
EFIVARS = "/sys/firmware/efi/efivars"
# The kernel on the serial console, printing its errors only, so that its messages do not
# break up the guest's own lines.
KERNEL_COMMAND_LINE = "console=ttyS0 loglevel=4"
# The first line the init script prints once efivarfs is mounted, and the guest's commands
# are run; the scenario and the shell wait for it.
READY_LINE = "KRX-GUEST ready"
COMMANDS = "/guest-commands.sh"
# The login shell's profile: busybox's poweroff and reboot signal process 1, the init script,
# which waits for the shell; these go to the firmware at once instead.
PROFILE = "/etc/profile"
PROFILE_TEXT = """poweroff() { sync; busybox poweroff -f; }
reboot() { sync; busybox reboot -f; }
"""

INIT_SCRIPT = f"""#!/bin/busybox sh
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
if [ -f /lib/efivarfs.ko ]; then insmod /lib/efivarfs.ko || echo "KRX-GUEST insmod failed"; fi
mount -t efivarfs efivarfs {EFIVARS} || echo "KRX-GUEST mount failed"
echo "{READY_LINE} $(uname -r)"
if [ -f {COMMANDS} ]; then
  sh {COMMANDS}
else
  echo "krx is on the PATH: krx settings list --efivars {EFIVARS}; poweroff leaves"
  # In the foreground, so that the shell's commands keep SIGINT (a command started with &
  # from a script ignores it, and Ctrl-C would reach none of them); poweroff and reboot are
  # the shell's own ({PROFILE}), since this script acts on no signal while the shell runs.
  setsid cttyhack sh -l
fi
sync
poweroff -f
"""


class GuestError(RuntimeError):
    pass


def log(message):
    print(f"linux-guest: {message}", file=sys.stderr, flush=True)


def run(*arguments, cwd=None):
    result = subprocess.run(arguments, cwd=cwd, capture_output=True, text=True)
    if result.returncode != 0:
        raise GuestError(f"{' '.join(arguments)} failed: {result.stderr.strip()}")
    return result.stdout


def kernel_package_from(depends_output):
    """The kernel image package that `apt-cache depends linux-image-cloud-amd64` names: the
    first plain dependency on a linux-image package (not an alternative or a suggestion)."""
    for line in depends_output.splitlines():
        match = re.fullmatch(r"\s+Depends: (linux-image-\S+)", line)
        if match:
            return match.group(1)
    raise GuestError(f"{KERNEL_METAPACKAGE} depends on no linux-image package:\n"
                     f"{depends_output}")


def candidate(package):
    """(version, architecture) apt would fetch for package."""
    fields = {}
    for line in run("apt-cache", "show", "--no-all-versions", package).splitlines():
        key, _, value = line.partition(": ")
        fields.setdefault(key, value)
    if "Version" not in fields:
        raise GuestError(f"apt knows no candidate of {package}; run apt-get update")
    return fields["Version"], fields["Architecture"]


def download(package):
    """The package's .deb in the cache, fetched with apt-get download unless the candidate
    version is there already; logs its size."""
    version, architecture = candidate(package)
    # apt-get download writes the epoch's colon as %3a.
    path = os.path.join(CACHE, f"{package}_{version.replace(':', '%3a')}_{architecture}.deb")
    cached = os.path.exists(path)
    if not cached:
        # An older version and what was extracted from it.
        for stale in glob.glob(os.path.join(CACHE, f"{package}_*")):
            if os.path.isdir(stale):
                shutil.rmtree(stale)
            else:
                os.remove(stale)
        run("apt-get", "download", f"{package}={version}", cwd=CACHE)
        if not os.path.exists(path):
            raise GuestError(f"apt-get download left no {os.path.basename(path)}")
    log(f"{package} {version}: {os.path.getsize(path) / 1e6:.1f} MB"
        f"{' (cached)' if cached else ' downloaded'}")
    return path


def extract(package_file):
    """The folder that dpkg-deb -x made of the package (kept beside it)."""
    folder = package_file[:-len(".deb")]
    if not os.path.isdir(folder):
        partial = folder + ".partial"
        shutil.rmtree(partial, ignore_errors=True)
        run("dpkg-deb", "-x", package_file, partial)
        os.rename(partial, folder)
    return folder


def kernel_files(tree):
    """(release, kernel image, efivarfs module contents or None where it is built in) of an
    extracted kernel package."""
    kernels = glob.glob(os.path.join(tree, "boot", "vmlinuz-*"))
    if len(kernels) != 1:
        raise GuestError(f"{tree} holds {len(kernels)} kernel images")
    release = os.path.basename(kernels[0])[len("vmlinuz-"):]
    modules = os.path.join(tree, "lib", "modules", release)
    with open(os.path.join(modules, "modules.builtin"), encoding="utf-8") as handle:
        if "kernel/fs/efivarfs/efivarfs.ko" in handle.read().split():
            return release, kernels[0], None
    for suffix, read in ((".ko", lambda data: data), (".ko.xz", lzma.decompress)):
        path = os.path.join(modules, "kernel", "fs", "efivarfs", "efivarfs" + suffix)
        if os.path.exists(path):
            with open(path, "rb") as handle:
                return release, kernels[0], read(handle.read())
    raise GuestError(f"the kernel {release} has efivarfs neither built in nor as a module")


def busybox_binary():
    """busybox-static's binary, from the downloaded package: installing it would replace the
    machine's own busybox package, which it conflicts with."""
    return os.path.join(extract(download(BUSYBOX_PACKAGE)), "bin", "busybox")


def static_tool():
    """The statically linked krx (preset host-static), brought up to date, stripped into the
    cache; logs both sizes."""
    run_build("building the static krx",
              [["cmake", "--preset", "host-static"],
               ["cmake", "--build", "--preset", "host-static", "-j", build_jobs()]],
              os.path.join(REPO, "build", "host-static", "build.log"))
    stripped = os.path.join(CACHE, "krx")
    # Renamed into place, so that a guest being written beside this one reads a whole krx.
    run("strip", "-o", stripped + ".partial", STATIC_TOOL)
    os.replace(stripped + ".partial", stripped)
    log(f"static krx: {os.path.getsize(STATIC_TOOL) / 1e6:.1f} MB, stripped "
        f"{os.path.getsize(stripped) / 1e6:.1f} MB")
    return stripped


def guest_members(busybox, module, tool, commands=None):
    """The initramfs's files: the folders the init script mounts on, the console device the
    kernel opens for it, busybox, the module, krx and, when given, the commands to run."""
    def read(path):
        with open(path, "rb") as handle:
            return handle.read()

    members = [initramfs.directory(name) for name in
               ("bin", "dev", "etc", "lib", "proc", "sys", "tmp", "root")]
    members += [initramfs.character_device("dev/console", 5, 1),
                initramfs.regular("bin/busybox", read(busybox), 0o755),
                initramfs.regular("bin/krx", read(tool), 0o755),
                initramfs.regular("init", INIT_SCRIPT.encode(), 0o755),
                initramfs.regular(PROFILE.lstrip("/"), PROFILE_TEXT.encode(), 0o644)]
    if module is not None:
        members.append(initramfs.regular("lib/efivarfs.ko", module))
    if commands is not None:
        members.append(initramfs.regular(COMMANDS.lstrip("/"), commands.encode(), 0o755))
    return members


class Guest:
    """The kernel and the parts of an initramfs; initrd() writes one with given commands."""

    def __init__(self):
        # Scenarios side by side make their guests at once: one fetches and extracts the
        # packages and builds krx while the others wait, then finds them made.
        with held_build_folder(CACHE, "the Linux guest"):
            depends = run("apt-cache", "depends", KERNEL_METAPACKAGE)
            package = kernel_package_from(depends)
            self.release, self.kernel, self.module = kernel_files(extract(download(package)))
            log(f"kernel {self.release} ({package}); efivarfs "
                f"{'built in' if self.module is None else 'as a module'}")
            self.busybox = busybox_binary()
            self.tool = static_tool()

    def initrd(self, path, commands=None):
        """Writes the initramfs to path: the guest runs commands (a shell script) and powers
        off, or without commands gives a shell on the console."""
        size = initramfs.write_initramfs(
            path, guest_members(self.busybox, self.module, self.tool, commands))
        log(f"initramfs: {size / 1e6:.1f} MB")
        return path

    def qemu_options(self, initrd):
        return ["-kernel", self.kernel, "-initrd", initrd, "-append", KERNEL_COMMAND_LINE]


# Cursor, colour and mode sequences (CSI, and the two-byte ESC forms) the firmware's
# terminal output and the kernel's console carry.
ESCAPES = re.compile(rb"\x1b\[[0-?]*[ -/]*[@-~]|\x1b[@-Z\\-_]|\x1b[()][A-Za-z0-9]")


def console_lines(data):
    """The serial console's bytes as text lines, without escape sequences and carriage
    returns."""
    text = ESCAPES.sub(b"", data).replace(b"\r", b"")
    return text.decode("utf-8", "replace").split("\n")
