"""The driver's start in real firmware against the host simulator, on every board the
emulator can present: the same start status and the same stored record, field by field.
The refused classes and the processors without a class among them publish no page and write
no store; on the others a fresh start stores every setting at its default.
The runs need no keys (the test application starts both images, looks for the page and
powers off), so they go two at a time (KRX_QEMUS caps it)."""
from concurrent.futures import ThreadPoolExecutor

import boards
import jobs
import hostsim
import page_tables
from reports import app_value, store_report
from scenarios import assert_settings, check_fixture_platform, driver_status


def without_page(names):
    """The boards whose files say the start refuses them and publishes no page."""
    return {name for name in names if not boards.read_board_file(name)["page"]}


def boot_to_exit(emulator, board):
    machine, _ = emulator.boot(board, "start", emulator.variable_store(board), name=board)
    machine.wait_exit(timeout=120)
    return machine.debug_lines()


def test_start_matches_simulator_on_every_runnable_board(emulator):
    names = boards.runnable_builtin_names()
    refused = without_page(names)
    # The default board and at least one refused class are among them.
    assert {"f17m70", "f19m40pkg0"} <= set(names)
    with ThreadPoolExecutor(max_workers=jobs.machines_at_once(2)) as pool:
        results = dict(zip(names, pool.map(lambda name: boot_to_exit(emulator, name), names)))
    for name, lines in results.items():
        check_fixture_platform(lines)
        simulated = hostsim.run_session(name, [])[0]
        assert driver_status(lines) == simulated["status"], name
        # The gate refuses a start with EFI_UNSUPPORTED.
        assert driver_status(lines) == ("EFI_UNSUPPORTED" if name in refused
                                        else "EFI_SUCCESS"), name
        started = store_report(lines, "started")
        assert app_value(lines, "page") == ("absent" if name in refused
                                            else "present"), name
        assert (simulated["stored"] is None) == (name in refused), name
        if name in refused:
            assert started.status == "EFI_NOT_FOUND", name
        else:
            assert started.attributes == page_tables.SETUP_ATTRIBUTES, name
            assert len(started.data) == page_tables.RECORD_SIZE, name
            assert_settings(started.data, what=name)
            differences = hostsim.record_differences(hostsim.decode_record(started.data),
                                                     simulated["stored"])
            assert differences == {}, name
