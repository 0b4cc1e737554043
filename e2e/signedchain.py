"""Debian's signed boot chain on a disk for the secure-boot flavour: shim (shim-signed,
signed by the third-party UEFI CA that OVMF_VARS_4M.ms.fd enrolls in db) as the removable
media's boot file, GRUB signed by Debian (grub-efi-amd64-signed) beside it, which shim starts
and which has the kernel checked by shim before it boots it, and the guest's kernel, which
Debian's kernel package carries signed. The initramfs is not checked by anyone: it is the
guest's own (linuxguest.py).

The disk is a FAT image with no partition table, as the plain flavour's boot disk. The signed
GRUB image reads its configuration from /EFI/debian/grub.cfg of the disk it was started from.
The packages are fetched and kept as the guest's are."""
import os
import subprocess

import linuxguest

SHIM = ("shim-signed", "usr/lib/shim/shimx64.efi.signed")
GRUB = ("grub-efi-amd64-signed", "usr/lib/grub/x86_64-efi-signed/grubx64.efi.signed")
KERNEL, INITRD = "/vmlinuz", "/initrd.img"
GRUB_CONFIG = f"""set timeout=0
linux {KERNEL} {linuxguest.KERNEL_COMMAND_LINE}
initrd {INITRD}
boot
"""
# The disk's files: where each goes.
LAYOUT = {"shim": "::/EFI/BOOT/BOOTX64.EFI", "grub": "::/EFI/BOOT/grubx64.efi",
          "config": "::/EFI/debian/grub.cfg", "kernel": f"::{KERNEL}", "initrd": f"::{INITRD}"}
DISK_SIZE = 64 * 1024 * 1024
# The machine's memory in MiB: with SMM's reserved memory taken out, the kernel that GRUB
# loads into the harness's 256 resets before its first line.
MEMORY = "1024"


def signed_file(package):
    name, member = package
    return os.path.join(linuxguest.extract(linuxguest.download(name)), member)


def make_disk(path, guest, initrd):
    """Writes the disk to path: shim, GRUB and its configuration, the guest's kernel and the
    initramfs `initrd`; returns path."""
    config = path + ".grub.cfg"
    with open(config, "w", encoding="ascii") as handle:
        handle.write(GRUB_CONFIG)
    sources = {"shim": signed_file(SHIM), "grub": signed_file(GRUB), "config": config,
               "kernel": guest.kernel, "initrd": initrd}
    if os.path.exists(path):
        os.remove(path)
    with open(path, "wb") as disk:
        disk.truncate(DISK_SIZE)
    commands = [["mformat", "-i", path, "-F", "-N", "4b525833", "::"],
                ["mmd", "-i", path, "::/EFI", "::/EFI/BOOT", "::/EFI/debian"]]
    commands += [["mcopy", "-i", path, sources[name], target] for name, target in LAYOUT.items()]
    for command in commands:
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    os.remove(config)
    return path


def qemu_options(disk):
    """QEMU options for a machine booting the disk (the last -m given counts)."""
    return ["-m", MEMORY, "-drive", f"if=none,id=signed,format=raw,readonly=on,file={disk}",
            "-device", "virtio-blk-pci,drive=signed"]
