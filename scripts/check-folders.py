#!/usr/bin/env python3
"""Fails when code in a freestanding folder (cmake/Folders.txt) includes a header of a host
folder or a library header that a freestanding build does not have, or when any folder includes
a header of a folder listed after it there (dependencies point down the list).
Usage: check-folders.py [ROOT]  (ROOT defaults to the source tree)."""
import re
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from folders import SOURCE_DIR, folder_classes, freestanding_folders  # noqa: E402

# The C headers a freestanding implementation provides, of those the driver may use.
FREESTANDING_HEADERS = {"stddef.h", "stdint.h", "stdarg.h"}
# The two links that run up the list on purpose: the page handlers reach the driver's private
# record, and the memory helpers call through the boot-services table.
UPWARD_INCLUDES = {("setup", "driver/Private.h"), ("lib", "platform/Globals.h")}
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*([<"])([^>"]+)[>"]', re.MULTILINE)


def includes(root, folder):
    """(where, kind, name) of each include in the folder's sources."""
    for path in sorted((root / folder).rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        text = path.read_text(encoding="utf-8")
        for match in INCLUDE.finditer(text):
            line = text.count("\n", 0, match.start()) + 1
            yield (f"{path.relative_to(root)}:{line}", *match.groups())


def slips(root):
    classes = folder_classes()
    order = {folder: index for index, folder in enumerate(classes)}
    freestanding = set(freestanding_folders())
    for folder in classes:
        for where, kind, name in includes(root, folder):
            top = name.split("/")[0]
            if kind == "<":
                if folder in freestanding and name not in FREESTANDING_HEADERS:
                    yield f"{where}: <{name}> is not a freestanding header"
                continue
            if folder in freestanding and top not in freestanding:
                what = f"the {classes[top]} folder {top}/" if top in classes else "no source folder"
                yield f"{where}: \"{name}\" is in {what}"
            elif top in order and order[top] > order[folder] and (folder, name) not in UPWARD_INCLUDES:
                yield f"{where}: \"{name}\" is in {top}/, above {folder}/"


def main():
    root = Path(sys.argv[1]).resolve() if len(sys.argv) > 1 else SOURCE_DIR
    found = list(slips(root))
    for slip in found:
        print(f"folders: {slip}", file=sys.stderr)
    if found:
        return 1
    print(f"folders: {', '.join(freestanding_folders())} include freestanding code only; "
          "every folder includes only folders below it")
    return 0


if __name__ == "__main__":
    sys.exit(main())
