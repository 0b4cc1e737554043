"""A settings profile carried between two machines of different classes: the settings are
changed in the firmware's browser on one board (played by the player), exported from that
machine's variable store and imported into the store of a fresh machine of another board.
That machine's page shows the imported values and its next start passes them to the tokens;
the setting its class lacks is refused by name, and by default nothing is written then."""
import json
import subprocess

import page_tables
import player
from hostsim import krx_tool
from reports import store_report, token_passes
from scenarios import (back_from_dram_timing, leave_form_set, open_dram_timing, open_main_page,
                       record_fields)

SOURCE_BOARD = "f17m70"
# Another class, whose page has the memory timings but no LN2 mode.
TARGET_BOARD = "f17m60"
TUNING = """\
open
set 165 1      # Overclock = Enabled
set 168 10     # Tcl = 0Ah Clk
set 173 1      # Trc Ctrl = Manual
set 174 60     # Trc = 0x3C
set 224 1      # LN2 Mode = Enabled
save
"""
TUNED = {"MemOverclockDdr4": 1, "MemTimingTclDdr4": 10, "MemTimingTrcCtrlDdr4": 1,
         "MemTimingTrcDdr4": 60}
LACKING = 'Q224 "LN2 Mode"'


def settings(*arguments):
    return subprocess.run([krx_tool(), "settings", *arguments], capture_output=True, text=True)


def test_profile_from_one_board_is_applied_on_another_by_its_page(emulator, tmp_path):
    source = emulator.variable_store("source")

    def boot(board, mode, variables, name):
        return emulator.boot(board, mode, variables, name=name)[0]

    outcomes = player.play(boot, SOURCE_BOARD, TUNING, source, "tuning.txt")
    assert [player.differences(outcome) for outcome in outcomes] == [[]] * len(outcomes)

    profile = tmp_path / "tuned.json"
    exported = settings("export", "--ovmf-vars", source, "--board", SOURCE_BOARD, "-o",
                        str(profile))
    assert exported.returncode == 0, exported.stderr
    written = json.loads(profile.read_text())
    assert written["source"]["board"] == SOURCE_BOARD
    assert {s["field"]: s["value"] for s in written["settings"]} == {**TUNED, "LN2ModeCtrl": 1}

    target = emulator.variable_store("target")
    machine, _ = emulator.boot(TARGET_BOARD, "start", target, name="target-first")
    machine.wait_exit(timeout=120)
    assert store_report(machine.debug_lines(), "started").status == "EFI_SUCCESS"
    with open(target, "rb") as handle:
        fresh = handle.read()

    refused = settings("import", "--ovmf-vars", target, str(profile))
    assert refused.returncode == 1, refused.stderr
    assert f"refused: {LACKING}" in refused.stdout
    assert "no such question on this processor class" in refused.stdout
    with open(target, "rb") as handle:
        assert handle.read() == fresh

    imported = settings("import", "--partial", "--ovmf-vars", target, str(profile))
    assert imported.returncode == 1, imported.stderr
    lines = imported.stdout.splitlines()
    assert [line.split(":")[0] for line in lines[:-1]] == ["applied"] * 4 + ["refused"], lines
    assert lines[4].startswith(f"refused: {LACKING}")

    machine, browser = emulator.boot(TARGET_BOARD, "sendform", target, name="target-imported")
    open_main_page(browser)
    page = open_dram_timing(browser)
    assert page.value_of("Overclock") == "<Enabled >"
    assert page.value_of("Tcl") == "<0Ah Clk>"
    assert page.value_of("Trc Ctrl") == "<Manual>"
    assert page.value_of("Trc") == f"[{TUNED['MemTimingTrcDdr4']:X}]"
    back_from_dram_timing(browser)
    lines = leave_form_set(machine)
    started = record_fields(store_report(lines, "started").data)
    assert {name: started[name] for name in TUNED} == TUNED
    # The start passes the imported record: each imported setting's token row with its value.
    passes = token_passes(lines)
    assert passes, "the start after the import passed nothing"
    expected = [call for call in page_tables.token_pass(TUNED) if len(call) == 4]
    assert [call for call in expected if call not in passes[0]] == []
