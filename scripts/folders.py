"""The folder classes of cmake/Folders.txt, for the scripts."""
from pathlib import Path

SOURCE_DIR = Path(__file__).resolve().parent.parent
FREESTANDING_CLASSES = ("types", "image")


def folder_classes():
    """{folder: class}, in the order of the file."""
    classes = {}
    for line in (SOURCE_DIR / "cmake" / "Folders.txt").read_text().splitlines():
        if line and not line.startswith("#"):
            kind, folder = line.split()
            classes[folder] = kind
    return classes


def freestanding_folders():
    return tuple(f for f, kind in folder_classes().items() if kind in FREESTANDING_CLASSES)


def host_folders():
    return tuple(f for f, kind in folder_classes().items() if kind not in FREESTANDING_CLASSES)


if __name__ == "__main__":
    import sys

    print(" ".join(host_folders() if sys.argv[1:] == ["--host"] else freestanding_folders()))
