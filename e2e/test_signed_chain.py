"""Linux through the signed boot chain on the secure-boot flavour (e2e/signedchain.py):
Secure Boot stays enforced from the firmware through shim and GRUB to the kernel, which
runs in lockdown's integrity mode, and `krx settings` edits KRX_SETUP through efivarfs there
(the same steps as the unsigned guest's, refused edits included). The guest reboots; the
driver's start on that boot keeps the edit, which the kernel booted again through the chain
reads, and the host then reads from the store."""
import pytest

import linuxguest
import scheduling
import signedchain
from flavours import SECURE_BOOT
from test_linux_guest import BOARD, GUEST_FIELDS, check_two_guest_boots, guest_commands
from test_settings_tool import stored_values

# The kernel's own word on both, each boot.
SECURE_BOOT_LINE = "EFI stub: UEFI Secure Boot is enabled."
LOCKDOWN_TAG = "KRX-LOCKDOWN"
LOCKDOWN_COMMANDS = ("mount -t securityfs securityfs /sys/kernel/security\n"
                     f'echo "{LOCKDOWN_TAG} $(cat /sys/kernel/security/lockdown)"\n')
# The mode a kernel booted with Secure Boot takes: the selected one is bracketed.
LOCKDOWN_MODE = "[integrity]"


@pytest.fixture(scope="module")
def linux_guest():
    return linuxguest.Guest()


@pytest.mark.xdist_group(scheduling.BUILDS)
def test_settings_changed_under_lockdown_reach_the_next_boot(emulator, secure_firmware,
                                                            linux_guest, tmp_path):
    initrd = linux_guest.initrd(str(tmp_path / "initrd.gz"), LOCKDOWN_COMMANDS + guest_commands())
    disk = signedchain.make_disk(str(tmp_path / "signed.img"), linux_guest, initrd)
    variables = emulator.variable_store(flavour=SECURE_BOOT)
    machine, _ = emulator.boot_firmware_volume(
        secure_firmware, BOARD, variables, name="signed", time_limit=900, flavour=SECURE_BOOT,
        options=signedchain.qemu_options(disk))
    machine.wait_exit(timeout=600)
    lines, _ = check_two_guest_boots(machine, linux_guest.release)
    assert [line for line in lines if line == SECURE_BOOT_LINE] == [SECURE_BOOT_LINE] * 2
    modes = [line.split()[1:] for line in lines if line.startswith(LOCKDOWN_TAG)]
    assert len(modes) == 2 and all(LOCKDOWN_MODE in mode for mode in modes), modes
    assert stored_values(variables, *GUEST_FIELDS) == GUEST_FIELDS
