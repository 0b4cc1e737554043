"""Reading and driving the firmware's setup browser from its reconstructed screen.

The browser (80x25 inside the console) draws a title box at the top, the form's statements
with the prompts on the left, the values from the middle and the help text on the right
(blue on white), and a key-help box at the bottom. The highlighted statement is drawn white
on black: the prompt of a page link, the value of a question. A one-of opens a popup box
(white on blue) whose selected option is white on cyan."""
import re

HIGHLIGHT = ("white", "black")
HELP = ("blue", "white")
POPUP_HIGHLIGHT = ("white", "cyan")
POPUP_FRAME = ("white", "blue")


class BrowserError(AssertionError):
    pass


# A value drawn one blank after a prompt that fills its column: "Core 0 Glidemark Magnitude [0]".
LAST_VALUE = re.compile(r"^(.*\S) ([<\[][^<\[]*[>\]])$")


def split_statement(text):
    """A statement line's parts: the prompt, then the value when there is one. Prompt and
    value stand two blanks apart or more, or one where the prompt fills its column."""
    parts = re.split(r"\s{2,}", text)
    if len(parts) == 1:
        last = LAST_VALUE.match(text)
        if last:
            return [last[1], last[2]]
    return parts


class Page:
    """One snapshot of the browser's screen."""

    def __init__(self, screen):
        self.cells = screen.cells()
        self.lines = ["".join(c for c, _, _ in row) for row in self.cells]
        self.footer_top = self._footer_top()
        self.help_column = self._help_column()

    def _footer_top(self):
        for y in range(len(self.lines) - 1, 3, -1):
            if self.lines[y].startswith("┌"):
                return y
        for y, line in enumerate(self.lines):
            if "Move Highlight" in line:
                return max(y - 2, 0)
        return len(self.lines)

    def _help_column(self):
        # Help text starts right of the middle, after a gap; blue text further left (a long
        # subtitle) is not help, nor is the rest of a long text statement that runs on.
        width = len(self.cells[0])
        columns = [x for row in self.cells[3:self.footer_top]
                   for x, (c, fg, bg) in enumerate(row)
                   if (fg, bg) == HELP and c.strip() and x >= width // 2 and
                   not row[x - 1][0].strip() and not row[x - 2][0].strip()]
        return min(columns) if columns else width

    @property
    def title(self):
        """The text of the title box (the form's title)."""
        return self.lines[1].strip(" │") if self.lines[0].startswith("┌") else ""

    def body(self):
        """The statement area as text lines, help column cut off."""
        return [line[:self.help_column].rstrip() for line in self.lines[3:self.footer_top]]

    def text(self):
        return "\n".join(self.lines)

    def highlighted(self):
        """(row, line text) of the highlighted statement, or None."""
        for y in range(3, self.footer_top):
            row = self.cells[y][:self.help_column]
            if any((fg, bg) == HIGHLIGHT and c.strip() for c, fg, bg in row):
                return y, self.lines[y][:self.help_column].rstrip()
        return None

    def statements(self):
        """Visible statements as (prompt, value) pairs; value is '' for links and texts."""
        result = []
        for line in self.body():
            text = line.strip()
            # Box lines of a popup, and the scroll marks of a long form.
            if not text or text[0] in "┌└│" or text in ("v", "^"):
                continue
            parts = split_statement(text.lstrip("> "))
            result.append((parts[0], parts[1] if len(parts) > 1 else ""))
        return result

    def selectable_rows(self):
        """(row, text) of the lines that start a link or a question: a '>' mark or a value.
        A grayed-out question looks the same; the moves check where they arrived."""
        rows = []
        for y in range(3, self.footer_top):
            line = self.lines[y][:self.help_column].rstrip()
            text = line.strip()
            if not text or text[0] in "┌└│" or text in ("v", "^"):
                continue
            if text.startswith("> ") or len(split_statement(text)) > 1:
                rows.append((y, line))
        return rows

    def value_of(self, prompt):
        """The value of the question `prompt` (a form's subtitle may repeat the prompt)."""
        matches = [value for name, value in self.statements() if name == prompt]
        if matches:
            return next((value for value in matches if value), "")
        raise BrowserError(f"no statement {prompt!r} on the screen:\n{self.text()}")

    def has_statement(self, prompt):
        return any(name == prompt for name, _ in self.statements())

    def popup(self):
        """Options of an open popup and the highlighted one: (options, selected) or None."""
        options, selected = [], None
        for y in range(3, self.footer_top):
            row = self.cells[y]
            inside = "".join(c for c, fg, bg in row
                             if (fg, bg) in (POPUP_FRAME, POPUP_HIGHLIGHT)).strip()
            if not inside.startswith("│"):
                continue
            text = inside.strip("│ ")
            if text:
                options.append(text)
                if any((fg, bg) == POPUP_HIGHLIGHT and c.strip() for c, fg, bg in row):
                    selected = text
        return (options, selected) if options else None


class Browser:
    """Key-level moves of a user in front of the browser."""

    def __init__(self, machine):
        self.machine = machine

    def page(self):
        return Page(self.machine.screen)

    def wait_for_title(self, title, timeout=60):
        self.machine.wait_for(lambda screen: Page(screen).title == title, timeout=timeout,
                              what=f"form {title!r}")
        return self.page()

    def wait_for_text(self, text, timeout=60):
        self.machine.wait_for(text, timeout=timeout)
        return self.page()

    def _line_matches(self, line, prompt):
        return re.sub(r"^\s*>?\s*", "", line).startswith(prompt)

    def row_is(self, page, y, prompt, mark=None):
        """True when the statement starting at row y has exactly the prompt `prompt` (and a
        value starting with `mark`, when given): a long prompt goes on in the rows below,
        which hold no value."""
        body = page.body()
        parts = split_statement(re.sub(r"^\s*>?\s*", "", body[y - 3]))
        if mark is not None and (len(parts) < 2 or not parts[1].startswith(mark)):
            return False
        text = parts[0]
        for line in body[y - 2:]:
            if text == prompt or not prompt.startswith(text + " "):
                break
            parts = split_statement(line.strip())
            if not parts[0] or len(parts) > 1:
                break
            text = f"{text} {parts[0]}"
        return text == prompt

    def _press_quickly(self, key, count):
        """Several presses sent back to back; the browser takes them in order."""
        self.machine.press_repeatedly(key, count)

    def move_to(self, prompt, limit=80, exact=False, mark=None):
        """Moves the highlight to the statement whose prompt starts with `prompt` (is
        `prompt`, when exact, with a value starting with `mark` when given). A target on the
        screen is reached in one run of presses; otherwise the form is scrolled."""
        direction, previous = "down", None
        for _ in range(limit):
            page = self.page()
            current = page.highlighted()

            def matches(y, line):
                return (self.row_is(page, y, prompt, mark) if exact else
                        self._line_matches(line, prompt))

            if current is not None and matches(*current):
                return
            rows = page.selectable_rows()
            target = next((y for y, line in rows if matches(y, line)), None)
            here = next((i for i, (y, _) in enumerate(rows) if current and y == current[0]), None)
            if target is not None and here is not None:
                there = next(i for i, (y, _) in enumerate(rows) if y == target)
                self._press_quickly("down" if there > here else "up", abs(there - here))
                continue
            state = (current, page.lines[3:page.footer_top])
            if state == previous:
                # The end of the form: the statement lies the other way, or nowhere.
                if direction == "up":
                    break
                direction = "up"
            previous = state
            self.machine.press(direction)
        raise BrowserError(f"no selectable statement {prompt!r}:\n{self.page().text()}")

    def open(self, prompt, title=None):
        """Selects the link `prompt` and waits for its form (title defaults to the prompt)."""
        self.move_to(prompt)
        self.machine.press("enter")
        return self.wait_for_title(title or prompt)

    def choose(self, prompt, option, limit=200, listed=None, exact=False):
        """Sets the one-of `prompt` to `option` through its popup, scrolling long lists. With
        `listed`, the texts of all its options in order, a target beyond the part of the list
        shown is reached in one run of presses too; `exact` as for move_to."""
        self.move_to(prompt, exact=exact)
        self.machine.press("enter")
        self.machine.wait_for(lambda s: Page(s).popup() is not None, timeout=20,
                              what=f"the options of {prompt!r}")
        direction, previous = "down", None
        for _ in range(limit):
            options, selected = self.page().popup()
            if selected == option:
                break
            if listed and option in listed and selected in listed and selected != previous:
                options = listed
            if option in options and selected in options:
                steps = options.index(option) - options.index(selected)
                self._press_quickly("down" if steps > 0 else "up", abs(steps))
                previous = selected
                continue
            if (options, selected) == previous:
                # The end of the list: the option lies the other way.
                direction = "up" if direction == "down" else "down"
            previous = (options, selected)
            self.machine.press(direction)
        else:
            raise BrowserError(f"{prompt!r} offers no {option!r}:\n{self.page().text()}")
        self.machine.press("enter")
        self.machine.wait_for(lambda s: Page(s).popup() is None, timeout=20,
                              what="the popup to close")

    def options_of(self, prompt):
        """Opens the one-of `prompt`, reads its options and closes it again with Esc."""
        self.move_to(prompt)
        self.machine.press("enter")
        self.machine.wait_for(lambda s: Page(s).popup() is not None, timeout=20,
                              what=f"the options of {prompt!r}")
        options, _ = self.page().popup()
        self.machine.press("esc")
        self.machine.wait_for(lambda s: Page(s).popup() is None, timeout=20,
                              what="the popup to close")
        return options

    def back(self, title, timeout=30):
        """Leaves the current form with Esc and waits for the parent form `title`."""
        self.machine.press("esc")
        return self.wait_for_title(title, timeout=timeout)

    def save(self):
        """F10 and its confirmation: the browser submits the form set."""
        self.confirm("f10", "Save configuration changes?")

    def confirm(self, key, question, timeout=30):
        """Presses `key`, answers the browser's question with Y and waits until it is gone."""
        self.machine.press(key)
        self.wait_for_text(question, timeout=timeout)
        self.machine.press("y")
        self.machine.wait_for(lambda s: not s.contains(question), timeout=timeout,
                              what=f"{question!r} to be answered")

    def type_number(self, prompt, value):
        """Sets the numeric `prompt` to `value`: Enter opens its entry, the digits, Enter."""
        self.move_to(prompt)
        self.machine.press("enter")
        for digit in str(value):
            self.machine.press(digit)
        self.machine.press("enter")
        self.machine.wait_for(lambda s: Page(s).value_of(prompt) == f"[{value}]", timeout=20,
                              what=f"{prompt!r} to show {value}")

    def toggle(self, prompt, value, exact=False):
        """Sets the checkbox `prompt` to `value` (0 or 1); Enter flips it."""
        wanted = "[X]" if value else "[ ]"
        self.move_to(prompt, exact=exact)
        if self.page().value_of(prompt) != wanted:
            self.machine.press("enter")
        self.machine.wait_for(lambda s: Page(s).value_of(prompt) == wanted, timeout=20,
                              what=f"{prompt!r} to show {wanted}")
