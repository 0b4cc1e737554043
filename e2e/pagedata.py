"""The form set of a board as `krx page --hidden --json` gives it after the driver's start:
the forms with their titles, the link that leads to each, and every question with its kind,
prompt, options or bounds, display and the conditions around it, and what it takes to show a
question: the values other questions must hold (the control that shows it first), when the
visibility bytes of the board allow it at all."""
import json
import re
import subprocess

import hostsim

QUESTION_KINDS = ("one-of", "numeric", "checkbox")
# One term of a condition as the page describes it: "NOT (Q165 == 1)", "Q248 == 1",
# "NOT (Q335 >= 7)".
TERM = re.compile(r"^(NOT )?\(?Q(\d+) (==|>=) (\d+)\)?$")
CONDITION = re.compile(r"^(SUPPRESS_IF|GRAY_OUT_IF|DISABLE_IF) (.*?)(?: with (.*))?$")
INPUT = re.compile(r"Q(\d+)(?: \S+)? = (\d+|\?)")
# What a term needs to be false, by its operator and whether NOT stands before it.
NEEDS = {("==", True): "==", ("==", False): "!=", (">=", True): ">=", (">=", False): "<"}


class PageDataError(ValueError):
    pass


def holds(value, needs, constant):
    return {"==": value == constant, "!=": value != constant, ">=": value >= constant,
            "<": value < constant}[needs]


def read_page(board):
    listing = subprocess.run([hostsim.krx_tool(), "page", "--board", board, "--hidden",
                              "--json"], capture_output=True, text=True)
    if listing.returncode != 0 or not listing.stdout.strip():
        raise PageDataError(listing.stderr.strip() or f"krx page fails on board {board}")
    return json.loads(listing.stdout)


class Forms:
    """The form set's forms and questions on a board, as `krx page --hidden` lists them."""

    def __init__(self, board, page=None):
        forms = (page or read_page(board))["forms"]
        self.board = board
        self.title, self.parent, self.link, self.form_of = {}, {}, {}, {}
        self.link_item, self.question, self.order = {}, {}, []
        self.with_questions, self.shown = set(), set()
        self.items = {}  # form -> its question items, in order
        ids = [form["form"] for form in forms]
        for form in forms:
            fid = form["form"]
            self.title[fid] = form["title"]
            self.parent[fid] = None if form["parent"] is None else ids[form["parent"]]
            self.items[fid] = []
            for item in form["items"]:
                if item["kind"] == "link" and item.get("target") not in self.link:
                    self.link[item["target"]] = item["prompt"]
                    self.link_item[item["target"]] = item
                question = item.get("question")
                if item["kind"] in QUESTION_KINDS and question is not None:
                    self.with_questions.add(fid)
                    self.items[fid].append(item)
                    if form["reachable"] and item["state"] == "shown":
                        self.shown.add(question)
                    if question not in self.form_of or form["reachable"]:
                        self.form_of[question] = (fid, item["kind"])
                        self.question[question] = item
                    if question not in self.order:
                        self.order.append(question)
        self.root = ids[0]

    def order_of_forms(self):
        """The forms in page order."""
        return list(self.title)

    def path(self, form):
        """The forms from the first one down to `form`."""
        chain = []
        while form is not None:
            chain.insert(0, form)
            form = self.parent[form]
        return chain

    def settable(self, question):
        """A question a user may come to set: stored, not disabled for good."""
        item = self.question.get(question)
        return item is not None and not any(text.startswith("DISABLE_IF")
                                            for text in item["enclosing"])

    def requirements(self, question):
        """[(question, needs, value)]: what the questions that may change must hold for
        `question` to be shown and editable (the links to its form first, outermost first),
        with needs one of ==, !=, >= and <; None when a condition on what no user sets
        (a visibility byte, a fixed expression) keeps it hidden or grayed on this board."""
        fid, _ = self.form_of[question]
        if self.path(fid)[0] != self.root:
            return None
        conditions = []
        for form in self.path(fid)[1:]:
            conditions += self.link_item[form]["enclosing"]
        conditions += self.question[question]["enclosing"]
        needed = []
        for text in conditions:
            match = CONDITION.match(text)
            if match is None:
                raise PageDataError(f"question {question}: unreadable condition {text!r}")
            inputs = {int(q): (None if v == "?" else int(v))
                      for q, v in INPUT.findall(match[3] or "")}
            terms = [TERM.match(term) for term in match[2].split(" OR ")]
            if not all(terms):
                # Not a conjunction of comparisons: it stays as it is now.
                if text in self.question[question]["conditions"]:
                    return None
                continue
            for term in terms:
                other, constant = int(term[2]), int(term[4])
                needs = NEEDS[(term[3], term[1] is not None)]
                if other != question and self.settable(other):
                    needed.append((other, needs, constant))
                elif inputs.get(other) is None or not holds(inputs[other], needs, constant):
                    return None
        return needed

    def occurrence(self, question):
        """How many questions of the same kind and prompt stand before `question` on its form
        and may be shown with it: the browser tells them apart only by their place."""
        fid, kind = self.form_of[question]
        item = self.question[question]
        count = 0
        for other in self.items[fid]:
            if other["question"] == question:
                return count
            if (other["kind"], other["prompt"]) == (kind, item["prompt"]) and \
                    self.requirements(other["question"]) is not None:
                count += 1
        return count

    def hexadecimal(self, question):
        return self.question[question].get("display") == "hex"

    def shown_value(self, question, value):
        """A numeric's value as the browser draws and takes it: hex digits for a question
        displayed in hexadecimal (upper case), else decimal."""
        return f"{value:X}" if self.hexadecimal(question) else str(value)
