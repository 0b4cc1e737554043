"""Where the browser's drawings end in its console output: a key waits for that end
(machine.py), and a burst of keys counts one end per key."""
import pytest

from machine import drawing_ends, ends_a_drawing

HELP_END = b"\x1b[19;58H" + b" " * 23 + b"\x1b[19;80H"
POPUP_BOTTOM = b"\x1b[14;33H\xc0" + b"\xc4" * 13 + b"\xd9"


@pytest.mark.parametrize("tail, ends", [
    (b"\x1b[0m\x1b[34m\x1b[47m" + HELP_END, True),              # a form's help area, last
    (HELP_END + b"\x1b[0m\x1b[37m\x1b[40m", True),              # colours set after it
    (POPUP_BOTTOM, True),                                       # a popup's bottom line
    (b"\x1b[20;34H\xc0\xc4\xc4v\xc4\xc4\xd9", True),            # with a long list's scroll mark
    (b"\x1b[0m\x1b[37m\x1b[40m\x1b[16;33Hd", True),             # a digit typed into an entry
    (b"\x1b[02;01H\xb3\x1b[02;80H", False),                     # the title box's right border
    (b"\x1b[24;01H\xc0" + b"\xc4" * 78 + b"\xd9", False),       # the form's footer box
    (b"\x1b[03;01H\xc0" + b"\xc4" * 78 + b"\xd9", False),       # the form's title box
    (b"\x1b[0m\x1b[37m\x1b[40m", False),                        # a callback runs mid-redraw
    (HELP_END + b"\x1b[2J\x1b[01;01H", False),                  # the screen cleared after it
])
def test_a_drawing_ends_where_the_browser_finishes_one(tail, ends):
    assert ends_a_drawing(tail) == ends


def test_a_burst_counts_each_end_once_as_the_output_arrives():
    stream = (HELP_END + b"\x1b[0m\x1b[30m\x1b[47m\x1b[07;01H   " + POPUP_BOTTOM +
              b"\x1b[0m\x1b[37m\x1b[40m" + HELP_END)
    counted, tail = 0, b""
    for start in range(0, len(stream), 7):
        window = tail + stream[start:start + 7]
        counted += len(drawing_ends(window, len(tail)))
        tail = window[-256:]
    assert counted == 3
