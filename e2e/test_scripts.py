"""Every browser script in e2e/scripts, played both ways: with keys through the firmware's
own setup browser, and in the host simulator's scripted browser on the same board. Each
machine's record at its start and when it leaves the form set, and every token write of its
passes, must be the simulator's, field by field (see player.py). The scripts in
e2e/scripts/refused stop at a command the simulator refuses: the firmware must refuse it
too, the way a user meets it. The every-question scripts (every_question.py) are generated
from the page data of two boards of different classes."""
import functools
import glob
import os

import pytest

import every_question
import hostsim
import pagedata
import player
from scenarios import check_fixture_platform

HERE = os.path.dirname(__file__)
SCRIPTS = sorted(glob.glob(os.path.join(HERE, "scripts", "*.txt")))
REFUSED = sorted(glob.glob(os.path.join(HERE, "scripts", "refused", "*.txt")))
# (board, parts, every option of each one-of): the default board with every option, another
# class with one other value of each question (see docs/emulator.md for the time each takes).
EVERY_QUESTION = (("f17m70", 4, True), ("f19m20", 2, False))
# A machine of a long part runs for minutes; the limit only ends one that hangs.
PART_TIME_LIMIT = 1200


def ends_as_a_fresh_start(outcomes):
    """The last record is the one the first start stored on an empty variable store."""
    fresh = hostsim.decode_record(outcomes[0].started)
    last = hostsim.decode_record(outcomes[-1].left)
    assert hostsim.record_differences(fresh, last) == {}


# What a script must show beyond the agreement of both worlds.
EXPECTED = {"eco-defaults": ends_as_a_fresh_start}


def play(emulator, text, source, time_limit=240):
    def boot(board, mode, variables, name):
        return emulator.boot(board, mode, variables, name=name, time_limit=time_limit)[0]

    outcomes = player.play(boot, player.script_board(text), text, emulator.variable_store(),
                           source)
    for outcome in outcomes:
        check_fixture_platform(outcome.lines)
    return outcomes


@pytest.mark.parametrize("path", SCRIPTS, ids=lambda path: os.path.basename(path)[:-4])
def test_script_plays_alike_in_firmware_and_simulator(emulator, path):
    outcomes = play(emulator, player.read_script(path), os.path.basename(path))
    assert [player.differences(outcome) for outcome in outcomes] == [[]] * len(outcomes)
    assert player.verdict(outcomes)[0] == 0
    name = os.path.basename(path)[:-4]
    if name in EXPECTED:
        EXPECTED[name](outcomes)


@pytest.mark.parametrize("path", REFUSED, ids=lambda path: os.path.basename(path)[:-4])
def test_refused_command_is_refused_in_the_firmware_too(emulator, path):
    outcomes = play(emulator, player.read_script(path), os.path.basename(path))
    status, found, summary = player.verdict(outcomes, os.path.basename(path))
    assert found == []
    assert status == 2, summary
    assert "refused in both worlds" in summary


@functools.lru_cache(maxsize=None)
def every_question_scripts(board, parts, every_option):
    """The board's parts, written once for all its tests."""
    return every_question.generate(board, parts, every_option)


@pytest.mark.parametrize("board,part,every_option",
                         [(board, part, every) for board, parts, every in EVERY_QUESTION
                          for part in range(parts)],
                         ids=lambda value: str(value))
def test_every_question_plays_alike(emulator, board, part, every_option):
    parts = dict((b, p) for b, p, _ in EVERY_QUESTION)[board]
    text = every_question_scripts(board, parts, every_option)[part]
    outcomes = play(emulator, text, f"every-question-{board}-{part + 1}.txt", PART_TIME_LIMIT)
    assert [player.differences(outcome) for outcome in outcomes] == [[]] * len(outcomes)
    assert player.verdict(outcomes)[0] == 0


@pytest.mark.parametrize("text,message", [
    ("open\nroute HDR&OFFSET=0\n", "script.txt:2: 'route' calls the driver's handler"),
    ("open\ncallback CHANGING 2003 u8 2\n", "script.txt:2: 'callback' calls"),
    ("open\nextract\n", "script.txt:2: 'extract' calls"),
    ("open\nsett 165 1\n", "script.txt:2: unknown command"),
    ("save\n", "script.txt:1: the simulator stops at 'save'"),
])
def test_unplayable_script_is_refused_in_one_line_before_a_machine_starts(text, message):
    def boot(*_):
        raise AssertionError("no machine may start")

    with pytest.raises(player.ScriptError) as refused:
        player.play(boot, "f17m70", text, None, "script.txt")
    assert str(refused.value).startswith(message)
    assert "\n" not in str(refused.value) and "/tmp" not in str(refused.value)


@pytest.mark.parametrize("question,needed", [
    (174, [(165, "==", 1), (173, "==", 1)]),  # Trc: the overclock switch, then its Ctrl
    (233, [(232, "==", 1), (225, "==", 2)]),  # the second "Vantorr Scalar"
    (241, [(242, "==", 1)]),                  # grayed out unless SoC/Uncore OC Mode
    (249, [(248, "!=", 1)]),                  # grayed out while Gaming Mode is Enabled
    (2003, []),
    (2004, None),                             # the short ECO list is not this board's
    (36, None),                               # no Glidemark on this board
])
def test_what_shows_a_question_comes_from_its_conditions(question, needed):
    assert pagedata.Forms("f17m70").requirements(question) == needed


def test_every_question_script_sets_every_option_and_bound():
    """The parts, together, set each one-of of the board to each of its options and each
    numeric to its bounds and a middle value, every command runs in the simulator, and each
    part ends with a save, a reboot and a show."""
    forms = pagedata.Forms("f17m70")
    texts = every_question.generate("f17m70", 3, True)
    set_to = {}
    for text in texts:
        assert "save\nreboot\nopen\n" in text and text.rstrip().endswith("show")
        for _, words in player.script_commands(text):
            if words[0] == "set":
                set_to.setdefault(int(words[1]), set()).add(int(words[2]))
    for question in every_question.visible_questions(forms):
        item = forms.question[question]
        if item["kind"] == "one-of":
            wanted = {option["value"] for option in item["options"]}
        else:
            wanted = {item["minimum"], (item["minimum"] + item["maximum"]) // 2, item["maximum"]}
        assert wanted <= set_to.get(question, set()), question
