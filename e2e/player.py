"""Plays a `krx sim` browser script through the firmware's own setup browser with keys, and
compares the outcome with the host simulator's session of the same script on the same board.

The script runs in the simulator first: its messages name each edited question's prompt
and the option text of the value, and `krx page` gives the forms and the links that lead to
them. In the emulator every stretch of the script between reboots is one machine on the
same variable store; each `open` is one SendForm of the test application:

  open      the form set's first form appears
  set Q V   back up to the form both paths share, down the links to Q's form, then the
            value from Q's popup (one-of), typed (numeric) or toggled (checkbox)
  defaults  F9 and its confirmation
  save      F10 and its confirmation
  discard   the form set is left, its question answered with N (discard)
  reboot    the form set is left the same way, the machine powers off and the next starts
  show      nothing to press: the questions the form on the screen shows, with their
            values, must be those the simulator's page shows on that form (on a form
            longer than the screen, the part drawn)

A set reaches the question of exactly its prompt, with a value of its kind, and among
questions alike on one form the one in its place; a numeric is typed as the question shows
it (hex digits for one displayed in hexadecimal).

The simulator stops at a command it refuses; the player plays that set as a user meets it:
the question is missing from its form (or its link from the form above), the field is
grayed out and the highlight passes it by, the popup holds the simulator's options and no
other, the numeric does not take the digits. When the firmware lets it through, or does not
take a set the simulator makes, that is a disagreement. A script with the raw handler
commands (extract, route, callback), which no key reaches, or one the simulator stops on for
another reason, is refused before a machine starts.

After each machine, the record it started with and the one it left, and every token write
of its passes, are compared with the simulator's steps field by field. Exit status: 0 when
both worlds ran the whole script alike, 1 when they disagree or the script cannot be played
(one line naming the script and line), 2 when both refused the command the script stops at.
Progress (booting, playing line N, comparing) goes to stderr.

  /usr/bin/python3 e2e/player.py e2e/scripts/eco-defaults.txt [--board NAME]

A script names its board in a '# board: NAME' line (default f17m70).
"""
import argparse
import json
import os
import re
import subprocess
import sys
import tempfile
from dataclasses import dataclass, field

import boards
import hostsim
import images
import pagedata
from browser import Browser, BrowserError, Page, split_statement
from machine import Machine, fresh_variable_store
from reports import store_report, token_passes

ROOT_TITLE = "Tavik Overclocking Option"
SET_MESSAGE = re.compile(r'^set question (\d+) "(.*?)" = (\d+)(?: "(.*)")?(?:, its value already)?$')
# A form's heading and a question of it in the page `show` prints.
SHOWN_FORM = re.compile(r'^( *)Form (\d+) ')
SHOWN_QUESTION = re.compile(
    r'^( *)(one-of|numeric|checkbox) (\d+) "(.*?)" = (0x[0-9A-F]+|\d+)(?: "(.*?)")?')
LEAVE_QUESTION = "discard"
# F9 and F10 work only on a form with questions. From a form without, the player first opens
# the form of the first of these the board shows: "LN2 Mode", one link below the main page,
# or "Overclock" on the DRAM timing form; opening them calls no callback.
KEYS_QUESTIONS = (224, 165)
# The handler commands call the driver past the browser: no key reaches them.
RAW_VERBS = ("extract", "route", "callback")
# The first character of a question's value as the browser draws it.
VALUE_MARKS = {"one-of": "<", "numeric": "[", "checkbox": "["}


class PlayError(AssertionError):
    pass


class ScriptError(PlayError):
    """What keeps a script from being played, for people: one line."""


class Disagreement(PlayError):
    """The firmware does what the simulator does not (or the other way round)."""


def first_line(error):
    text = str(error).strip()
    return text.splitlines()[0].rstrip(":") if text else type(error).__name__


@dataclass
class Command:
    line: int
    words: list
    simulated: dict  # the simulator's result of this command

    @property
    def text(self):
        return " ".join(self.words)


@dataclass
class Stretch:
    """The commands of one boot: from the start (or a reboot) to the next reboot."""
    start: dict  # the simulator's boot or reboot step
    commands: list = field(default_factory=list)


@dataclass
class Outcome:
    """One machine's run, beside the simulator's steps of the same stretch."""
    lines: list  # the machine's debug-console lines
    started: bytes
    left: bytes
    writes: list
    simulated_started: dict
    simulated_left: dict
    simulated_writes: list
    # What the firmware did otherwise than the simulator while the keys were played.
    disagreements: list = field(default_factory=list)
    # The command the simulator stopped on, refused in the firmware too: (line, why).
    refused: tuple = None


def read_script(path):
    with open(path, encoding="utf-8") as handle:
        return handle.read()


def script_board(text):
    """The board a script names in a '# board: NAME' line, else the default board."""
    for line in text.splitlines():
        words = line.split()
        if words[:2] == ["#", "board:"] and len(words) == 3:
            return words[2]
    return boards.DEFAULT_BOARD


def script_commands(text):
    """(line number, words) of each command, as `krx sim` reads them."""
    commands = []
    for number, line in enumerate(text.splitlines(), start=1):
        words = line.split("#", 1)[0].split()
        if words:
            commands.append((number, words))
    return commands


def check_playable(text, source):
    """Refuses, before anything runs, a script with a command no key reaches."""
    for number, words in script_commands(text):
        if words[0] in RAW_VERBS:
            raise ScriptError(f"{source}:{number}: {words[0]!r} calls the driver's handler past "
                              "the browser: no key plays it, so the script is not played")


def run_simulator(board, text, source):
    """`krx sim --json` on the script; its own messages name `source`, not a copy."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, os.path.basename(source) or "script.txt")
        with open(path, "w", encoding="utf-8") as handle:
            handle.write(text)
        result = subprocess.run([hostsim.krx_tool(), "sim", "--board", board, "--json", path],
                                capture_output=True, text=True)
    if result.returncode not in (0, 1) or not result.stdout.strip():
        message = result.stderr.strip().replace(path, source).removeprefix("krx sim: ")
        found = re.match(r"^(.*?): line (\d+): (.*)$", first_line(message))
        raise ScriptError(f"{source}:{found[2]}: {found[3]}" if found else
                          f"{source}: {first_line(message)}")
    return json.loads(result.stdout)["commands"]


def simulate(board, text, source="script"):
    """The simulator's session: the boot step, then one step per command it ran. A session
    stops at the first command that fails; the player plays up to that one."""
    steps = run_simulator(board, text, source)
    if not steps[0]["ok"]:
        raise ScriptError(f"{source}: the driver does not start on board {board} in the "
                          f"simulator ({steps[0]['status']})")
    return steps[0], [Command(line, words, step)
                      for (line, words), step in zip(script_commands(text), steps[1:])]


def refusal(command):
    """Why the simulator refused the command, or None when it ran."""
    step = command.simulated
    return None if step["ok"] else (step.get("error") or next(
        (m[len("error: "):] for m in step["messages"] if m.startswith("error: ")), step["status"]))


def check_refusal_playable(commands, source):
    """A refusal is played when a user meets it in the browser: a set of a question the page
    holds. Any other stop of the simulator is reported before a machine starts."""
    last = commands[-1] if commands else None
    if last is None or last.simulated["ok"]:
        return
    why = refusal(last)
    if last.words[0] != "set" or last.simulated["status"] not in (
            "EFI_ACCESS_DENIED", "EFI_WRITE_PROTECTED", "EFI_INVALID_PARAMETER"):
        raise ScriptError(f"{source}:{last.line}: the simulator stops at {last.text!r}: {why}; "
                          "the browser offers a user nothing of the kind, so it is not played")


def stretches(boot, commands):
    """The commands split at each reboot; a reboot starts the next stretch."""
    result = [Stretch(boot)]
    for command in commands:
        if command.words[0] == "reboot":
            result.append(Stretch(command.simulated))
        else:
            result[-1].commands.append(command)
    return result


Forms = pagedata.Forms


def shown_questions(page, form, forms):
    """[(prompt, value as the firmware's browser draws it)] of the questions `show` lists on
    `form` (the questions it shows, hidden ones left out), in their order."""
    shown, depth = [], None
    for line in page.splitlines():
        heading = SHOWN_FORM.match(line)
        if heading:
            if depth is not None and len(heading[1]) <= depth:
                break
            if int(heading[2]) == form:
                depth = len(heading[1])
            continue
        question = SHOWN_QUESTION.match(line)
        if depth is not None and question and len(question[1]) == depth + 2:
            kind, qid, prompt, value, text = question[2], int(question[3]), question[4], \
                int(question[5], 0), question[6]
            if kind == "one-of":
                drawn = f"<{(text or '').strip()}>"
            elif kind == "numeric":
                drawn = f"[{forms.shown_value(qid, value)}]"
            else:
                drawn = "[X]" if value else "[ ]"
            shown.append((prompt, drawn))
    return shown


def drawn_value(value):
    """A value as the screen shows it, without the blanks a one-of pads its text with."""
    return re.sub(r"^<\s*(.*?)\s*>$", r"<\1>", value)


def highlighted_value(page):
    """The value of the highlighted statement as drawn, '' when it has none."""
    current = page.highlighted()
    parts = split_statement(current[1].strip()) if current else []
    return drawn_value(parts[1]) if len(parts) > 1 else ""


def grayed(screen, prompt):
    """True when the statement `prompt` is drawn grayed out (bright black on white)."""
    for row in screen.cells(bold=True)[3:]:
        text = "".join(c for c, _, _, _ in row)
        if split_statement(text.strip())[0] == prompt:
            start = text.index(prompt)
            return all((fg, bg, bold) == ("black", "white", True)
                       for _, fg, bg, bold in row[start:start + len(prompt)])
    return False


class Session:
    """The key presses of one machine's commands."""

    def __init__(self, machine, forms):
        self.machine = machine
        self.browser = Browser(machine)
        self.forms = forms
        self.stack = []  # the forms open, from the first one
        self.opens = 0

    def returned_sendforms(self):
        return sum(1 for line in self.machine.debug_lines()
                   if line.startswith("KRX-APP sendform ") and
                   not line.startswith("KRX-APP sendform-open"))

    def opened_sendforms(self):
        return sum(1 for line in self.machine.debug_lines()
                   if line.startswith("KRX-APP sendform-open"))

    def finish(self):
        """After the last form set: the test application powers the machine off."""
        self.machine.wait_exit(timeout=120)

    def records(self, lines):
        """The raw KRX_SETUP the machine started with and the one it left. A machine that
        opens no form set reports no exit: it ends with the started record."""
        started = store_report(lines, "started")
        left = store_report(lines, "exit") or started
        return started.data if started else b"", left.data if left else b""

    def open(self):
        self.opens += 1
        if self.opens > 1:
            # The screen still shows the last form set's first form until the next SendForm
            # draws it anew.
            self.machine.wait_for(lambda screen: self.opened_sendforms() >= self.opens,
                                  timeout=30, what="the next SendForm")
            self.machine.settle(since=self.machine.output_count(), response=5)
        self.browser.wait_for_title(self.forms.title[self.forms.root], timeout=120)
        self.stack = [self.forms.root]

    def go_up_to(self, path):
        """Back up to the deepest form that `path` shares with the forms open; returns how
        many forms of `path` are open then."""
        shared = 0
        while shared < min(len(path), len(self.stack)) and path[shared] == self.stack[shared]:
            shared += 1
        while len(self.stack) > shared:
            self.stack.pop()
            self.browser.back(self.forms.title[self.stack[-1]])
        return shared

    def go_to(self, form):
        path = self.forms.path(form)
        for target in path[self.go_up_to(path):]:
            self.browser.open(self.forms.link[target], self.forms.title[target])
            self.stack.append(target)

    def move_to_question(self, question):
        """The highlight on `question`: its prompt exactly, a value of its kind, and among
        the questions of the form that look alike, the one in its place."""
        _, kind = self.forms.form_of[question]
        prompt = self.forms.question[question]["prompt"]
        mark = VALUE_MARKS[kind]
        self.browser.move_to(prompt, exact=True, mark=mark)
        wanted = self.forms.occurrence(question)
        # Each press moves one place; the first move may have stopped on any of them.
        for _ in range(wanted + 8):
            page = self.page()
            alike = [y for y, _ in page.selectable_rows()
                     if self.browser.row_is(page, y, prompt, mark)]
            current = page.highlighted()
            place = alike.index(current[0]) if current and current[0] in alike else None
            if place is None:
                break
            if place == wanted:
                return
            self.machine.press("down" if place < wanted else "up")
        raise BrowserError(f"no {prompt!r} in place {wanted + 1} of the questions alike")

    def page(self):
        return self.browser.page()

    def type_number(self, question, value):
        """Enter opens the numeric's entry, its digits as the question shows them, Enter.
        Returns the value the question shows then, and whether the entry closed."""
        digits = self.forms.shown_value(question, value)
        self.machine.press("enter", until=lambda s: s.contains("Complete Entry"),
                           what="the numeric entry")
        for digit in digits.lower():
            self.machine.press(digit)
        self.machine.press("enter")
        closed = not self.machine.screen.contains("Complete Entry")
        return highlighted_value(self.page()), closed, digits

    def set(self, question, value, prompt, text):
        form, kind = self.forms.form_of[question]
        self.go_to(form)
        self.move_to_question(question)
        if kind == "one-of":
            listed = [option["text"].strip() for option in self.forms.question[question]["options"]]
            self.browser.choose(prompt, text.strip(), listed=listed, exact=True)
        elif kind == "numeric":
            shown, closed, digits = self.type_number(question, value)
            if not closed:
                self.machine.press("esc")
            if not closed or shown != f"[{digits}]":
                raise BrowserError(f"{prompt!r} does not take {digits}: it shows {shown}")
        elif kind == "checkbox":
            self.browser.toggle(prompt, value, exact=True)
        else:
            raise PlayError(f"question {question} is a {kind}: nothing to set")

    def go_to_questions(self):
        if self.stack[-1] not in self.forms.with_questions:
            question = next(q for q in KEYS_QUESTIONS if q in self.forms.shown)
            self.go_to(self.forms.form_of[question][0])

    def leave(self):
        """Leaves the form set; unsaved changes are discarded."""
        while len(self.stack) > 1:
            self.stack.pop()
            self.browser.back(self.forms.title[self.stack[-1]])
        before = self.returned_sendforms()
        self.machine.press("esc")
        self.machine.wait_for(
            lambda screen: screen.contains(LEAVE_QUESTION) or self.returned_sendforms() > before,
            timeout=30, what="the form set to close")
        if self.returned_sendforms() == before:
            self.machine.press("n")
            self.machine.wait_for(lambda screen: self.returned_sendforms() > before, timeout=30,
                                  what="the form set to close after the discard")
        self.stack = []

    def show(self, command):
        """The questions on the form shown and their values, as the simulator's page has
        them on that form."""
        if not self.stack:
            raise PlayError(f"line {command.line}: show needs an open form set")
        expected = shown_questions(command.simulated["page"], self.stack[-1], self.forms)
        page = self.browser.page()
        drawn = []
        for prompt, value in page.statements():
            if value:
                drawn.append((prompt, drawn_value(value)))
            elif drawn and any(name.startswith(f"{drawn[-1][0]} {prompt}") for name, _ in expected):
                # A long prompt goes on in the next line.
                drawn[-1] = (f"{drawn[-1][0]} {prompt}", drawn[-1][1])
        # A long form shows a window of its questions, with a scroll mark.
        scrolls = any(line.strip() in ("v", "^") for line in page.body())
        windows = ([expected[i:i + len(drawn)] for i in range(len(expected) - len(drawn) + 1)]
                   if scrolls else [expected])

        def alike(window):
            # The bottom row of the form's area may show only the first line of a long prompt.
            if len(window) != len(drawn) or not drawn:
                return window == drawn
            (prompt, value), (full, wanted) = drawn[-1], window[-1]
            return window[:-1] == drawn[:-1] and value == wanted and \
                (prompt == full or full.startswith(prompt + " "))

        if not any(alike(window) for window in windows):
            raise Disagreement(f"line {command.line}: form {self.stack[-1]} shows {drawn}, "
                               f"the simulator {expected}")

    # ---- what the simulator refuses, as a user meets it ----
    def refuse(self, command):
        """Plays the set the simulator refused; returns how both worlds refuse it, or raises
        Disagreement when the firmware lets the user do it."""
        question, value = int(command.words[1]), int(command.words[2])
        status = command.simulated["status"]
        if question not in self.forms.question:
            return f"question {question} stands on no form: no user can set it"
        prompt = self.forms.question[question]["prompt"]
        if status == "EFI_ACCESS_DENIED":
            return self.refuse_hidden(question, prompt)
        if status == "EFI_WRITE_PROTECTED":
            return self.refuse_grayed(question, prompt)
        if self.forms.form_of[question][1] == "one-of":
            return self.refuse_option(question, value, prompt)
        return self.refuse_number(question, value, prompt)

    def selectable(self, question):
        try:
            self.move_to_question(question)
            return True
        except BrowserError:
            return False

    def refuse_hidden(self, question, prompt):
        form, _ = self.forms.form_of[question]
        path = self.forms.path(form)
        for target in path[self.go_up_to(path):]:
            link = self.forms.link[target]
            try:
                self.browser.move_to(link, exact=True)
            except BrowserError:
                return (f"the link {link!r} to {prompt!r} is not shown on form "
                        f"{self.stack[-1]}")
            self.machine.press("enter")
            self.browser.wait_for_title(self.forms.title[target])
            self.stack.append(target)
        if self.selectable(question) or self.page().has_statement(prompt):
            raise Disagreement(f"the firmware shows {prompt!r} on form {form}, the simulator "
                               "hides it")
        return f"{prompt!r} is not shown on form {form}"

    def refuse_grayed(self, question, prompt):
        form, _ = self.forms.form_of[question]
        self.go_to(form)
        if self.selectable(question):
            raise Disagreement(f"the firmware lets the user select {prompt!r}, the simulator "
                               "grays it out")
        if not grayed(self.machine.screen, prompt):
            raise Disagreement(f"the firmware does not draw {prompt!r} grayed out on form "
                               f"{form}, the simulator grays it out")
        return f"{prompt!r} is grayed out on form {form}"

    def popup_options(self, prompt, count):
        """Every option of the open popup, top to bottom."""
        self.browser._press_quickly("up", count)
        seen = []
        for _ in range(count + 1):
            options, selected = self.page().popup()
            seen += [option for option in options if option not in seen]
            before = selected
            self.browser._press_quickly("down", max(len(options) - 1, 1))
            if self.page().popup()[1] == before:
                break
        return seen

    def refuse_option(self, question, value, prompt):
        form, _ = self.forms.form_of[question]
        self.go_to(form)
        self.move_to_question(question)
        offered = [option["text"].strip() for option in self.forms.question[question]["options"]]
        self.machine.press("enter")
        self.machine.wait_for(lambda s: Page(s).popup() is not None, timeout=20,
                              what=f"the options of {prompt!r}")
        drawn = self.popup_options(prompt, len(offered))
        self.machine.press("esc")
        self.machine.wait_for(lambda s: Page(s).popup() is None, timeout=20,
                              what="the popup to close")
        if drawn != offered:
            raise Disagreement(f"{prompt!r} offers {drawn} in the firmware, {offered} in the "
                               "simulator")
        return f"{prompt!r} offers no {value}: its popup holds the {len(drawn)} options alike"

    def refuse_number(self, question, value, prompt):
        form, _ = self.forms.form_of[question]
        self.go_to(form)
        self.move_to_question(question)
        before = highlighted_value(self.page())
        shown, closed, digits = self.type_number(question, value)
        if closed and shown == f"[{digits}]":
            raise Disagreement(f"the firmware takes {digits} for {prompt!r}, the simulator "
                               "refuses it")
        if not closed:
            self.machine.press("esc")
        self.machine.wait_for(lambda s: highlighted_value(Page(s)) == before, timeout=20,
                              what=f"{prompt!r} to show {before} again")
        left = f"closed at {shown}" if closed else "the entry stays open"
        return f"{prompt!r} does not take {digits} ({left})"

    def play(self, command):
        verb = command.words[0]
        if not command.simulated["ok"]:
            return self.refuse(command)
        if verb == "show":
            self.show(command)
        elif verb == "open":
            if self.stack:
                self.leave()
            self.open()
        elif verb == "set":
            message = next((SET_MESSAGE.match(m) for m in command.simulated["messages"]
                            if SET_MESSAGE.match(m)), None)
            if message is None:
                raise PlayError(f"line {command.line}: the simulator names no question")
            try:
                self.set(int(message[1]), int(message[3]), message[2], message[4])
            except BrowserError as error:
                raise Disagreement(f"the simulator sets {message[2]!r} to {message[3]}"
                                   f"{' ' + repr(message[4].strip()) if message[4] else ''}, "
                                   f"the firmware does not: {first_line(error)}") from error
        elif verb == "defaults":
            self.go_to_questions()
            self.browser.confirm("f9", "Load default configuration?")
        elif verb == "save":
            # F10 asks also when nothing changed; it then submits nothing.
            self.go_to_questions()
            self.browser.save()
        elif verb == "discard":
            self.leave()
        else:
            raise PlayError(f"line {command.line}: the player has no keys for {verb!r}")
        return None


def sendform_mode(commands):
    opens = sum(1 for command in commands if command.words[0] == "open")
    return "sendform" + " 0" * opens if opens else "start"


def quiet(_):
    pass


def play_stretch(boot, board, variables, stretch, forms, name, source="script", say=quiet,
                 session_class=None):
    """Runs one stretch in a machine; `boot(board, mode, variables, name)` starts it, and a
    session_class (Session by default) plays its keys."""
    mode = sendform_mode(stretch.commands)
    say(f"{name}: booting board {board} ({mode})")
    machine = boot(board, mode, variables, name)
    session = (session_class or Session)(machine, forms)
    disagreements, refused = [], None
    command = None
    try:
        for command in stretch.commands:
            say(f"{name}: playing line {command.line}: {command.text}")
            try:
                refused_here = session.play(command)
            except Disagreement as error:
                disagreements.append(f"{source}:{command.line}: {command.text}: "
                                     f"{first_line(error)}")
                break
            if refused_here is not None:
                refused = (command.line, refused_here)
        if disagreements:
            # The firmware is where the simulator is not: its record and writes no longer
            # count, and the way out of the form set may be another.
            machine.kill()
        else:
            if session.stack:
                session.leave()
            session.finish()
    except (BrowserError, PlayError, RuntimeError) as error:
        where = f"{source}:{command.line}: {command.text}" if command else source
        raise ScriptError(f"{where}: {name}: {first_line(error)}") from error
    finally:
        machine.kill()
    say(f"{name}: comparing the records and token writes with the simulator")
    lines = machine.debug_lines()
    started, left = session.records(lines)
    writes = [call for calls in token_passes(lines) for call in calls
              if call[0] in ("bool", "u8", "u16")]
    last = stretch.commands[-1].simulated if stretch.commands else stretch.start
    # The start passes a record whose settings changed since the last pass, so the writes of
    # the stretch's start (the boot, or the reboot that began it) count too.
    simulated = hostsim.writes(stretch.start) + [
        write for command in stretch.commands for write in hostsim.writes(command.simulated)]
    return Outcome(lines, started, left, writes,
                   stretch.start, last, simulated, disagreements, refused)


def play(boot, board, text, variables, source="script", say=quiet, session_class=None):
    """Plays the script on `board` over the variable store file `variables`; returns an
    Outcome per machine (up to the first that disagrees while it plays)."""
    check_playable(text, source)
    say(f"{source}: running the script in the simulator")
    first, commands = simulate(board, text, source)
    check_refusal_playable(commands, source)
    forms = Forms(board)
    outcomes = []
    for index, stretch in enumerate(stretches(first, commands)):
        outcomes.append(play_stretch(boot, board, variables, stretch, forms, f"boot{index}",
                                     source, say, session_class))
        if outcomes[-1].disagreements:
            break
    return outcomes


def differences(outcome):
    """What the firmware and the simulator disagree on, for people; empty when they agree.
    A machine that stopped at a disagreement has only that to report: its records and
    writes stop short of the simulator's."""
    found = list(outcome.disagreements)
    if found:
        return found
    for what, record, step in (("start", outcome.started, outcome.simulated_started),
                               ("end", outcome.left, outcome.simulated_left)):
        fields = hostsim.record_differences(hostsim.decode_record(record), step["stored"])
        found += [f"{what} of {step['command']!r}: {name} firmware {a} simulator {b}"
                  for name, (a, b) in fields.items()]
    if outcome.writes != outcome.simulated_writes:
        found.append(f"token writes: firmware {outcome.writes} simulator "
                     f"{outcome.simulated_writes}")
    return found


def verdict(outcomes, source="script"):
    """(exit status, the last line for people): 0 only when both worlds ran the whole
    script alike; a script the simulator stops on never counts as agreement."""
    found = [line for outcome in outcomes for line in differences(outcome)]
    refused = next((o.refused for o in outcomes if o.refused), None)
    if found:
        return 1, found, f"{len(outcomes)} boots played: they disagree"
    if refused:
        return 2, [], (f"{source}:{refused[0]}: refused in both worlds ({refused[1]}); "
                       "the script stops there")
    return 0, [], f"{len(outcomes)} boots played: firmware and simulator agree"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("script")
    parser.add_argument("--board", help="the board (default: the script's '# board:' line)")
    arguments = parser.parse_args()

    def say(message):
        print(message, file=sys.stderr, flush=True)

    source = arguments.script
    try:
        text = read_script(source)
        board = arguments.board or script_board(text)
        check_playable(text, source)
        with tempfile.TemporaryDirectory() as workdir:
            variables = os.path.join(workdir, "vars.fd")
            fresh_variable_store(variables)
            disk = []

            def boot(board, mode, store, name):
                # The images are built once the simulator has run the whole script.
                if not disk:
                    disk.append(images.make_boot_disk(images.build_images(),
                                                      os.path.join(workdir, "boot.img")))
                machine = Machine(workdir, disk[0], store, boards.cpu_option(board),
                                  {"opt/krx/board": board, "opt/krx/mode": mode}, name=name,
                                  time_limit=1800)
                return machine.start()

            outcomes = play(boot, board, text, variables, source, say)
            status, found, summary = verdict(outcomes, source)
    except ScriptError as error:
        print(f"player: {first_line(error)}", file=sys.stderr)
        return 1
    except (OSError, boards.BoardError, pagedata.PageDataError, RuntimeError,
            subprocess.CalledProcessError) as error:
        print(f"player: {source}: {first_line(error)}", file=sys.stderr)
        return 1
    for line in found:
        print(line)
    print(summary)
    return status


if __name__ == "__main__":
    sys.exit(main())
