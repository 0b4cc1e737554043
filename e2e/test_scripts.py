"""Every browser script in e2e/scripts, played both ways: with keys through the firmware's
own setup browser, and in the host simulator's scripted browser on the same board. Each
machine's record at its start and when it leaves the form set, and every token write of its
passes, must be the simulator's, field by field (see player.py)."""
import glob
import os

import pytest

import hostsim
import player
from scenarios import check_fixture_platform

SCRIPTS = sorted(glob.glob(os.path.join(os.path.dirname(__file__), "scripts", "*.txt")))


def ends_as_a_fresh_start(outcomes):
    """The last record is the one the first start stored on an empty variable store."""
    fresh = hostsim.decode_record(outcomes[0].started)
    last = hostsim.decode_record(outcomes[-1].left)
    assert hostsim.record_differences(fresh, last) == {}


# What a script must show beyond the agreement of both worlds.
EXPECTED = {"eco-defaults": ends_as_a_fresh_start}


@pytest.mark.parametrize("path", SCRIPTS, ids=lambda path: os.path.basename(path)[:-4])
def test_script_plays_alike_in_firmware_and_simulator(emulator, path):
    text = player.read_script(path)

    def boot(board, mode, variables, name):
        return emulator.boot(board, mode, variables, name=name)[0]

    outcomes = player.play(boot, player.script_board(text), text, emulator.variable_store())
    for outcome in outcomes:
        check_fixture_platform(outcome.lines)
    assert [player.differences(outcome) for outcome in outcomes] == [[]] * len(outcomes)
    name = os.path.basename(path)[:-4]
    if name in EXPECTED:
        EXPECTED[name](outcomes)
