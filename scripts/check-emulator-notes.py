#!/usr/bin/env python3
"""Checks that the "Runnable:" list of docs/emulator.md names the built-in boards the
emulator can present, as e2e/boards.py finds them with the driver's own classifier
(`krx boards --json`); on a difference it prints the line to write. ctest runs it with the
krx it built: `check-emulator-notes.py build/host/krx`."""
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

import boards  # noqa: E402
import hostsim  # noqa: E402
from images import REPO  # noqa: E402


def main():
    if len(sys.argv) != 2:
        print("usage: check-emulator-notes.py KRX", file=sys.stderr)
        return 2
    hostsim.use_tool(sys.argv[1])
    with open(os.path.join(REPO, "docs", "emulator.md"), encoding="utf-8") as handle:
        notes = handle.read()
    listed = re.search(r"Runnable: ([^.]*)\.", notes)
    if not listed:
        print("docs/emulator.md has no 'Runnable: ...' list", file=sys.stderr)
        return 1
    runnable = boards.runnable_builtin_names()
    if re.split(r",\s*", listed.group(1).strip()) != runnable:
        print(f"docs/emulator.md should read: Runnable: {', '.join(runnable)}.", file=sys.stderr)
        return 1
    print(f"docs/emulator.md lists the {len(runnable)} runnable boards")
    return 0


if __name__ == "__main__":
    sys.exit(main())
