"""The start gate in real firmware: a processor class that is refused gets no page."""
from reports import app_value, store_report, token_passes
from scenarios import check_fixture_platform, driver_status


def test_refused_class_publishes_nothing(emulator):
    # ProcClassF19M40Pkg0: classified (request 94 is issued) and refused by the gate.
    machine, _ = emulator.boot("f19m40pkg0", "sendform", emulator.variable_store())
    machine.wait_exit(timeout=120)
    lines = machine.debug_lines()
    check_fixture_platform(lines)
    assert any(line.startswith("KRX-SILICON request 94 ") for line in lines)
    assert driver_status(lines) == "EFI_UNSUPPORTED"
    assert app_value(lines, "page") == "absent"
    # A start refused by the gate has written nothing.
    assert store_report(lines, "started").status == "EFI_NOT_FOUND"
    assert token_passes(lines) == []
