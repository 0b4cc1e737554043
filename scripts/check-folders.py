#!/usr/bin/env python3
"""Fails when code in a freestanding folder (cmake/Folders.txt) includes a header of a host
folder or a library header that a freestanding build does not have.
Usage: check-folders.py [ROOT]  (ROOT defaults to the source tree)."""
import re
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from folders import SOURCE_DIR, folder_classes, freestanding_folders  # noqa: E402

# The C headers a freestanding implementation provides, of those the driver may use.
FREESTANDING_HEADERS = {"stddef.h", "stdint.h", "stdarg.h"}
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*([<"])([^>"]+)[>"]', re.MULTILINE)


def slips(root):
    classes = folder_classes()
    freestanding = set(freestanding_folders())
    for folder in sorted(freestanding):
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            text = path.read_text(encoding="utf-8")
            for match in INCLUDE.finditer(text):
                line = text.count("\n", 0, match.start()) + 1
                where = f"{path.relative_to(root)}:{line}"
                kind, name = match.groups()
                if kind == "<":
                    if name not in FREESTANDING_HEADERS:
                        yield f"{where}: <{name}> is not a freestanding header"
                    continue
                top = name.split("/")[0]
                if top in freestanding:
                    continue
                what = f"the {classes[top]} folder {top}/" if top in classes else "no source folder"
                yield f"{where}: \"{name}\" is in {what}"


def main():
    root = Path(sys.argv[1]).resolve() if len(sys.argv) > 1 else SOURCE_DIR
    found = list(slips(root))
    for slip in found:
        print(f"folders: {slip}", file=sys.stderr)
    if found:
        return 1
    print(f"folders: {', '.join(freestanding_folders())} include freestanding code only")
    return 0


if __name__ == "__main__":
    sys.exit(main())
