"""Checks and moves shared by the emulator tests."""
from reports import app_value, unexpected_calls


def check_fixture_platform(lines):
    """The board simulator served the run as the board file says: no driver token is also a
    firmware PCD token, no protocol member outside the known ones was called, the CMOS
    force byte does not force defaults."""
    assert not [line for line in lines if "pcd-collision" in line], lines
    assert unexpected_calls(lines) == []
    assert "KRX-BOARD pcd-overlay EFI_SUCCESS" in lines
    cmos = [line for line in lines if line.startswith("KRX-BOARD cmos 9f ")]
    assert cmos and cmos[0].split()[-1] != "55"


def driver_status(lines):
    return app_value(lines, "driver")
