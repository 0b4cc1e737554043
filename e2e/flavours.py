"""The firmware flavours a machine boots: Debian's plain OVMF with an empty store, and the
platform as boards ship it, the secure-boot code image with its variable services behind
SMM on secure flash and a store whose keys are enrolled, so that Secure Boot is enforced.

The code image and the store must match: the plain code on secure flash cannot write the
flash and loses every variable write without an error."""
from dataclasses import dataclass


@dataclass(frozen=True)
class Flavour:
    name: str
    code: str       # Debian's code image, into which the driver's files are patched
    variables: str  # the store every machine of the flavour starts from a copy of
    machine: str    # the -machine type and properties
    options: tuple  # further QEMU options
    # What the firmware's Secure Boot form says on a fresh copy of the store.
    secure_boot_state: str


PLAIN = Flavour("plain", "/usr/share/OVMF/OVMF_CODE_4M.fd", "/usr/share/OVMF/OVMF_VARS_4M.fd",
                "q35", (), "Disabled")
SECURE_BOOT = Flavour(
    "secure-boot", "/usr/share/OVMF/OVMF_CODE_4M.secboot.fd",
    "/usr/share/OVMF/OVMF_VARS_4M.ms.fd", "q35,smm=on",
    ("-global", "driver=cfi.pflash01,property=secure,value=on"), "Enabled")
FLAVOURS = {flavour.name: flavour for flavour in (PLAIN, SECURE_BOOT)}
