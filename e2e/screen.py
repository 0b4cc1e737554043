"""The firmware's text console as the tests see it.

The setup browser draws on the serial console with ANSI escape sequences and CP437 box
characters; pyte rebuilds the screen from that stream, colours included, so a test can read
text and find the highlighted line the way a user would."""
import threading

import pyte

COLUMNS = 80
ROWS = 25


class Screen:
    def __init__(self, columns=COLUMNS, rows=ROWS):
        self._lock = threading.Lock()
        self._screen = pyte.Screen(columns, rows)
        self._stream = pyte.Stream(self._screen)

    def feed(self, data: bytes):
        # CP437 is a single-byte code: every byte decodes on its own.
        text = data.decode("cp437")
        with self._lock:
            self._stream.feed(text)

    def lines(self):
        with self._lock:
            return list(self._screen.display)

    def text(self):
        return "\n".join(self.lines())

    def contains(self, text):
        return any(text in line for line in self.lines())

    def cells(self, bold=False):
        """A copy of the screen as rows of (character, foreground, background), with the
        bold flag (the bright colours) as a fourth item when asked for."""
        with self._lock:
            buffer = self._screen.buffer
            rows = []
            for y in range(self._screen.lines):
                row = []
                for x in range(self._screen.columns):
                    cell = buffer[y][x]
                    row.append((cell.data, cell.fg, cell.bg, cell.bold) if bold else
                               (cell.data, cell.fg, cell.bg))
                rows.append(row)
            return rows

