"""A processor change in real firmware: a store derived for one class, started on another,
is rebuilt from defaults and saved, and the driver resets the platform. The host
simulator's reset returns and its start goes on; the firmware's restarts the machine, whose
next start finds its own class. Both end with the same record: the new class and every
setting at its default."""
import os
import subprocess

import hostsim
from reports import store_report
from scenarios import assert_settings, finished_run, record_fields

BEFORE, AFTER = "f17m70", "f19m20"
PROC_CLASS_F19M20 = 0x00400000


def test_processor_change_rebuilds_and_resets(emulator, tmp_path):
    variables = emulator.variable_store()
    machine, _ = emulator.boot(BEFORE, "start", variables, name="before")
    machine.wait_exit(timeout=120)
    # Settings away from their defaults, which the rebuild must not keep.
    subprocess.run([hostsim.krx_tool(), "settings", "set", "--ovmf-vars", variables,
                    "Overclock=Enabled", "Tcl=0Ah Clk"], check=True, stdout=subprocess.DEVNULL)
    machine, _ = emulator.boot(AFTER, "start", variables, name="after")
    lines = finished_run(machine, timeout=180)
    # The first start on the new processor reset the machine from inside the driver's
    # entry: the application ran twice and saw only the second start return.
    assert len([line for line in lines if line.startswith("KRX-APP mode ")]) == 2
    assert [line for line in lines if line.startswith("KRX-APP driver ")] == [
        "KRX-APP driver EFI_SUCCESS"]
    record = store_report(lines, "started").data
    assert record_fields(record)["ProcessorClass"] == PROC_CLASS_F19M20
    assert_settings(record, what=AFTER)
    simulated = hostsim.boot_in_turn([BEFORE, AFTER], os.path.join(str(tmp_path), "nvram.json"))
    assert hostsim.record_differences(hostsim.decode_record(record), simulated) == {}
