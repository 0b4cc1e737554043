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

A command the simulator refused (a hidden or grayed question, a value not offered) is not
played: it changes nothing in either world. The raw handler commands (extract, route,
callback) have no keys: a script with them is not played.

After each machine, the record it started with and the one it left, and every token write
of its passes, are compared with the simulator's steps field by field.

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
from browser import Browser, BrowserError
from machine import Machine, fresh_variable_store
from reports import store_report, token_passes

ROOT_TITLE = "Tavik Overclocking Option"
SET_MESSAGE = re.compile(r'^set question (\d+) "(.*?)" = (\d+)(?: "(.*)")?(?:, its value already)?$')
# A form's heading and a question of it in the page `show` prints.
SHOWN_FORM = re.compile(r'^( *)Form (\d+) ')
SHOWN_QUESTION = re.compile(r'^( *)(one-of|numeric|checkbox) \d+ "(.*?)" = (\d+)(?: "(.*?)")?')
LEAVE_QUESTION = "discard"
# F9 and F10 work only on a form with questions. From a form without, the player first opens
# the form of the first of these the board shows: "LN2 Mode", one link below the main page,
# or "Overclock" on the DRAM timing form; opening them calls no callback.
KEYS_QUESTIONS = (224, 165)


class PlayError(AssertionError):
    pass


@dataclass
class Command:
    line: int
    words: list
    simulated: dict  # the simulator's result of this command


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


def simulate(board, text):
    """The simulator's session: the boot step, then one step per command."""
    steps = hostsim.run_session(board, text.splitlines())
    # A session that stops at a failed command reports only the commands it ran; the
    # player plays those.
    return steps[0], [Command(line, words, step)
                      for (line, words), step in zip(script_commands(text), steps[1:])]


def stretches(boot, commands):
    """The commands split at each reboot; a reboot starts the next stretch."""
    result = [Stretch(boot)]
    for command in commands:
        if command.words[0] == "reboot":
            result.append(Stretch(command.simulated))
        else:
            result[-1].commands.append(command)
    return result


class Forms:
    """The form set's forms as `krx page --hidden` lists them: each form's title, the form
    it is reached from and the prompt of the link that leads there."""

    def __init__(self, board):
        listing = subprocess.run([hostsim.krx_tool(), "page", "--board", board, "--hidden",
                                  "--json"], check=True, capture_output=True, text=True)
        forms = json.loads(listing.stdout)["forms"]
        self.title, self.parent, self.link, self.form_of = {}, {}, {}, {}
        self.with_questions, self.shown = set(), set()
        ids = [form["form"] for form in forms]
        for form in forms:
            fid = form["form"]
            self.title[fid] = form["title"]
            self.parent[fid] = None if form["parent"] is None else ids[form["parent"]]
            for item in form["items"]:
                if item["kind"] == "link" and item.get("target") not in self.link:
                    self.link[item["target"]] = item["prompt"]
                question = item.get("question")
                if item["kind"] != "link" and question is not None:
                    self.with_questions.add(fid)
                    if form["reachable"] and item["state"] == "shown":
                        self.shown.add(question)
                    if question not in self.form_of or form["reachable"]:
                        self.form_of[question] = (fid, item["kind"])
        self.root = ids[0]

    def path(self, form):
        """The forms from the first one down to `form`."""
        chain = []
        while form is not None:
            chain.insert(0, form)
            form = self.parent[form]
        return chain


def shown_questions(page, form):
    """{prompt: value as the firmware's browser draws it} of the questions `show` lists on
    `form` (the questions it shows, hidden ones left out), in their order."""
    shown, depth = {}, None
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
            kind, prompt, value, text = question[2], question[3], question[4], question[5]
            if kind == "one-of":
                shown[prompt] = f"<{(text or '').strip()}>"
            elif kind == "numeric":
                shown[prompt] = f"[{value}]"
            else:
                shown[prompt] = "[X]" if value != "0" else "[ ]"
    return shown


def drawn_value(value):
    """A value as the screen shows it, without the blanks a one-of pads its text with."""
    return re.sub(r"^<\s*(.*?)\s*>$", r"<\1>", value)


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

    def go_to(self, form):
        path = self.forms.path(form)
        shared = 0
        while shared < min(len(path), len(self.stack)) and path[shared] == self.stack[shared]:
            shared += 1
        while len(self.stack) > shared:
            self.stack.pop()
            self.browser.back(self.forms.title[self.stack[-1]])
        for target in path[shared:]:
            self.browser.open(self.forms.link[target], self.forms.title[target])
            self.stack.append(target)

    def set(self, question, value, prompt, text):
        form, kind = self.forms.form_of[question]
        self.go_to(form)
        if kind == "one-of":
            self.browser.choose(prompt, text.strip())
        elif kind == "numeric":
            self.browser.type_number(prompt, value)
        elif kind == "checkbox":
            self.browser.toggle(prompt, value)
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
        expected = list(shown_questions(command.simulated["page"], self.stack[-1]).items())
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
        if drawn not in windows:
            raise PlayError(f"line {command.line}: form {self.stack[-1]} shows {drawn}, "
                            f"the simulator {expected}")

    def play(self, command):
        verb = command.words[0]
        if not command.simulated["ok"]:
            return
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
            self.set(int(message[1]), int(message[3]), message[2], message[4])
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


def sendform_mode(commands):
    opens = sum(1 for command in commands if command.words[0] == "open")
    return "sendform" + " 0" * opens if opens else "start"


def play_stretch(boot, board, variables, stretch, forms, name):
    """Runs one stretch in a machine; `boot(board, mode, variables, name)` starts it."""
    machine = boot(board, sendform_mode(stretch.commands), variables, name)
    session = Session(machine, forms)
    try:
        for command in stretch.commands:
            session.play(command)
        if session.stack:
            session.leave()
        machine.wait_exit(timeout=120)
    except (BrowserError, PlayError) as error:
        raise PlayError(f"{name}: {error}\nscreen:\n{machine.screen.text()}") from error
    finally:
        machine.kill()
    lines = machine.debug_lines()
    # A machine that opens no form set reports no exit: it ends with the started record.
    started = store_report(lines, "started")
    left = store_report(lines, "exit") or started
    writes = [call for calls in token_passes(lines) for call in calls
              if call[0] in ("bool", "u8", "u16")]
    last = stretch.commands[-1].simulated if stretch.commands else stretch.start
    simulated = [write for command in stretch.commands
                 for write in hostsim.writes(command.simulated)]
    return Outcome(lines, started.data if started else b"", left.data if left else b"", writes,
                   stretch.start, last, simulated)


def play(boot, board, text, variables):
    """Plays the script on `board` over the variable store file `variables`; returns an
    Outcome per machine."""
    first, commands = simulate(board, text)
    forms = Forms(board)
    return [play_stretch(boot, board, variables, stretch, forms, f"boot{index}")
            for index, stretch in enumerate(stretches(first, commands))]


def differences(outcome):
    """What the firmware and the simulator disagree on, for people; empty when they agree."""
    found = []
    for what, record, step in (("start", outcome.started, outcome.simulated_started),
                               ("end", outcome.left, outcome.simulated_left)):
        fields = hostsim.record_differences(hostsim.decode_record(record), step["stored"])
        found += [f"{what} of {step['command']!r}: {name} firmware {a} simulator {b}"
                  for name, (a, b) in fields.items()]
    if outcome.writes != outcome.simulated_writes:
        found.append(f"token writes: firmware {outcome.writes} simulator "
                     f"{outcome.simulated_writes}")
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("script")
    parser.add_argument("--board", help="the board (default: the script's '# board:' line)")
    arguments = parser.parse_args()
    text = read_script(arguments.script)
    board = arguments.board or script_board(text)
    with tempfile.TemporaryDirectory() as workdir:
        disk = images.make_boot_disk(images.build_images(), os.path.join(workdir, "boot.img"))
        variables = os.path.join(workdir, "vars.fd")
        fresh_variable_store(variables)
        cpu = boards.cpu_option(board)

        def boot(board, mode, store, name):
            machine = Machine(workdir, disk, store, cpu,
                              {"opt/krx/board": board, "opt/krx/mode": mode}, name=name)
            return machine.start()

        outcomes = play(boot, board, text, variables)
    found = [line for outcome in outcomes for line in differences(outcome)]
    for line in found:
        print(line)
    print(f"{len(outcomes)} boots played: "
          f"{'firmware and simulator agree' if not found else 'they disagree'}")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
