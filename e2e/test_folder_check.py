"""scripts/check-folders.py, the test command's check of the folder line, on small trees with
one planted include each: it must name each slip and pass the clean tree."""
import os
import subprocess
import sys

import pytest

from images import REPO

CHECK = os.path.join(REPO, "scripts", "check-folders.py")
CLEAN = {
    "uefi/Base.h": "#include <stdint.h>\n",
    "setup/Page.cpp": '#include "setup/Page.h"\n#include "uefi/Base.h"\n',
    "driver/Publish.cpp": "#include <stdarg.h>\n#include \"setup/Page.h\"\n",
    "sim/Text.cpp": "#include <string>\n#include \"uefi/Base.h\"\n",
    "harness/Start.cpp": "#include <vector>\n#include \"setup/Page.h\"\n#include \"sim/Text.h\"\n",
    "setup/Handlers.cpp": '#include "driver/Private.h"\n',
    "lib/Memory.cpp": '#include "platform/Globals.h"\n',
}


def run_check(tree, files):
    for name, text in files.items():
        path = tree / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)
    return subprocess.run([sys.executable, CHECK, str(tree)], capture_output=True, text=True)


def test_clean_tree_passes(tmp_path):
    result = run_check(tmp_path, CLEAN)
    assert result.returncode == 0, result.stderr


@pytest.mark.parametrize("name, text, reported", [
    ("setup/Eco.cpp", '#include "sim/Text.h"\n', 'setup/Eco.cpp:1: "sim/Text.h" is in the host folder sim/'),
    ("settings/Names.h", '\n#include "pagereaders/IfrDecode.h"\n',
     'settings/Names.h:2: "pagereaders/IfrDecode.h" is in the host folder pagereaders/'),
    ("uefi/Hii.h", "#include <vector>\n", "uefi/Hii.h:1: <vector> is not a freestanding header"),
    ("cpu/Class.cpp", '#include "Local.h"\n', 'cpu/Class.cpp:1: "Local.h" is in no source folder'),
    ("settings/Store.cpp", '#include "setup/Page.h"\n',
     'settings/Store.cpp:1: "setup/Page.h" is in setup/, above settings/'),
    ("setup/Eco.cpp", '#include "driver/Publish.h"\n',
     'setup/Eco.cpp:1: "driver/Publish.h" is in driver/, above setup/'),
    ("sim/Board.cpp", '#include "harness/DriverStart.h"\n',
     'sim/Board.cpp:1: "harness/DriverStart.h" is in harness/, above sim/'),
])
def test_slip_is_reported(tmp_path, name, text, reported):
    result = run_check(tmp_path, {**CLEAN, name: text})
    assert result.returncode == 1
    assert result.stderr.splitlines() == [f"folders: {reported}"]
