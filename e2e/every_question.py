"""Writes `krx sim` scripts that set every question a board's page can show to values other
than the one it holds: every option of each one-of (or, with --one-option, one other option),
each numeric's minimum, maximum and a middle value, each checkbox both ways. Before a
question the scripts set what shows it (the control a condition names, the links to its
form); each part then saves, reboots and shows every form it edited. The parts share the
questions out in page order, each part for a fresh variable store, so that one machine's
run stays short. Every script is run in the simulator while it is written, which gives the
values each next command starts from.

  /usr/bin/python3 e2e/every_question.py --board f17m70 --parts 4 --out DIR
"""
import argparse
import os
import re
import sys

import hostsim
import pagedata

# A question and its value in the page `show` prints.
SHOWN = re.compile(r'^ *(one-of|numeric|checkbox) (\d+) ".*?" = (0x[0-9A-F]+|\d+)')
SHOWN_FORM = re.compile(r"^ *Form (\d+) ")
# The marker of the commands that only lead to a form: they keep the question's value.
ON_TO_FORM = "on to form"


class GenerateError(RuntimeError):
    pass


def cover_values(item, value, every_option):
    """The values a question is set to, in order, each other than the one before it."""
    if item["kind"] == "one-of":
        options = [option["value"] for option in item["options"]]
        others = [option for option in options if option != value]
        if not every_option:
            return others[:1]
        return others + ([value] if value in options else [])
    if item["kind"] == "numeric":
        low, high = item["minimum"], item["maximum"]
        values = list(dict.fromkeys((low, (low + high) // 2, high)))
        return [v for v in values if v != value] + ([value] if value in values else [])
    return [1 - value, value]


def value_text(item, value):
    if item["kind"] == "one-of":
        return next((option["text"].strip() for option in item["options"]
                     if option["value"] == value), str(value))
    if item["kind"] == "numeric" and item.get("display") == "hex":
        return f"{value:X}h"
    return str(value)


def cost(item, every_option):
    """About how many sets the question takes, to share the questions out."""
    return len(cover_values(item, item["value"], every_option)) + 1


class Part:
    """One script being written, with the simulator's values after its commands."""

    def __init__(self, board, forms):
        self.board = board
        self.forms = forms
        self.lines = [f"# board: {board}", "open"]
        self.values = {q: item["value"] for q, item in forms.question.items()}
        self.covering = []  # line numbers of the commands that must change a value

    def simulate(self, extra=()):
        steps = hostsim.run_session(self.board, self.lines + list(extra))
        failed = next((step for step in steps if not step["ok"]), None)
        if failed is not None:
            raise GenerateError(f"{self.board}: the simulator stops at {failed['command']!r}: "
                                f"{'; '.join(failed['messages'][-1:])}")
        return steps

    def sync(self):
        """The values the simulator's copy holds now, for the questions it shows."""
        page = self.simulate(["show"])[-1]["page"]
        for line in page.splitlines():
            shown = SHOWN.match(line)
            if shown:
                self.values[int(shown[2])] = int(shown[3], 0)

    def set(self, question, value, note=""):
        item = self.forms.question[question]
        self.lines.append(f"set {question} {value}".ljust(16) +
                          f"# {item['prompt']} = {value_text(item, value)}{note}")
        if not note:
            self.covering.append(len(self.lines))
        self.values[question] = value

    def choose_other(self, question, needs, constant):
        item = self.forms.question[question]
        candidates = ([option["value"] for option in item["options"]] if item["kind"] == "one-of"
                      else [item.get("minimum", 0), item.get("maximum", 1)])
        value = next((v for v in candidates if pagedata.holds(v, needs, constant)), None)
        if value is None:
            raise GenerateError(f"question {question} has no value {needs} {constant}")
        return value

    def show_question(self, question, depth=0):
        """Sets what `question` needs to be shown and editable."""
        needed = self.forms.requirements(question)
        if needed is None or depth > 8:
            raise GenerateError(f"{self.board}: question {question} cannot be shown")
        for other, needs, constant in needed:
            if not pagedata.holds(self.values[other], needs, constant):
                self.show_question(other, depth + 1)
                value = constant if needs == "==" else self.choose_other(other, needs, constant)
                self.set(other, value)
                self.sync()
        if not all(pagedata.holds(self.values[o], n, c) for o, n, c in needed):
            raise GenerateError(f"{self.board}: what question {question} needs conflicts")

    def cover(self, question, every_option):
        item = self.forms.question[question]
        for value in cover_values(item, self.values[question], every_option):
            self.show_question(question)
            if self.values[question] != value:
                self.set(question, value)
        self.sync()

    def finish(self, edited_forms):
        """Save, reboot, and a show on every edited form, reached through its first shown
        question (set to the value it holds, which changes nothing)."""
        self.lines += ["save", "reboot", "open"]
        page = self.simulate(["show"])[-1]["page"]
        first, form = {}, None
        for line in page.splitlines():
            heading = SHOWN_FORM.match(line)
            if heading:
                form = int(heading[1])
            shown = SHOWN.match(line)
            if shown and form in edited_forms and form not in first and \
                    "[read-only" not in line:
                first[form] = (int(shown[2]), int(shown[3], 0))
        for form in [f for f in self.forms.order_of_forms() if f in first]:
            question, value = first[form]
            self.set(question, value, f" ({ON_TO_FORM} {form})")
            self.lines.append("show")
        steps = self.simulate()
        for step in steps[1:]:
            if step["line"] in self.covering and any(m.endswith("its value already")
                                                     for m in step["messages"]):
                raise GenerateError(f"{self.board}: line {step['line']} {step['command']!r} "
                                    "changes nothing")
        return "\n".join(self.lines) + "\n"


def visible_questions(forms):
    return [q for q in forms.order if forms.settable(q) and forms.requirements(q) is not None]


def share_out(questions, forms, parts, every_option):
    """The questions in page order, cut into `parts` runs of about the same cost."""
    costs = [cost(forms.question[q], every_option) for q in questions]
    total, runs, current, spent = sum(costs), [], [], 0
    for question, price in zip(questions, costs):
        current.append(question)
        spent += price
        if spent >= total * (len(runs) + 1) / parts and len(runs) < parts - 1:
            runs.append(current)
            current = []
    runs.append(current)
    return [run for run in runs if run]


def generate(board, parts=1, every_option=True):
    """The texts of the board's every-question scripts."""
    forms = pagedata.Forms(board)
    questions = visible_questions(forms)
    texts = []
    for index, run in enumerate(share_out(questions, forms, parts, every_option), start=1):
        part = Part(board, forms)
        part.lines.insert(1, f"# every question, part {index} of {parts} "
                             f"({'every option' if every_option else 'one other option'}): "
                             f"questions {', '.join(map(str, run))}")
        for question in run:
            part.cover(question, every_option)
        texts.append(part.finish({forms.form_of[q][0] for q in run}))
    return texts


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--board", default="f17m70")
    parser.add_argument("--parts", type=int, default=1)
    parser.add_argument("--one-option", action="store_true",
                        help="one other option of each one-of instead of every option")
    parser.add_argument("--out", help="folder for every-question-BOARD-N.txt (default: print)")
    arguments = parser.parse_args()
    try:
        texts = generate(arguments.board, arguments.parts, not arguments.one_option)
    except (GenerateError, pagedata.PageDataError, RuntimeError) as error:
        print(f"every_question: {error}", file=sys.stderr)
        return 1
    for index, text in enumerate(texts, start=1):
        if arguments.out:
            path = os.path.join(arguments.out, f"every-question-{arguments.board}-{index}.txt")
            with open(path, "w", encoding="utf-8") as handle:
                handle.write(text)
            print(path)
        else:
            print(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
