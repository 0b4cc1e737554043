"""The README's commands, run as a newcomer would run them, so that its examples cannot rot.

How README.md is read:
  - every ```sh block runs, in file order, as one `bash -euo pipefail` script in the
    repository root; the test fails when a block fails;
  - a block right after the line `<!-- not run: REASON -->` is not run (the interactive page,
    the test command itself);
  - a block right after the line `<!-- file: NAME -->` is not run but written to NAME in the
    repository root before the next block runs (a browser script, for one).
Files the blocks leave in the repository root that git does not already know are removed."""
import os
import re
import subprocess

import pytest

from images import REPO

README = os.path.join(REPO, "README.md")
BLOCK = re.compile(r"(?:^<!-- (not run|file): ?(.*?) -->\n)?^```(\w*)\n(.*?)^```$",
                   re.MULTILINE | re.DOTALL)


def readme_blocks():
    """(marker, marker argument, language, text) of every fenced block of the README."""
    with open(README, encoding="utf-8") as handle:
        return [match.groups() for match in BLOCK.finditer(handle.read())]


def untracked():
    listed = subprocess.run(["git", "ls-files", "--others", "--exclude-standard"], cwd=REPO,
                            check=True, capture_output=True, text=True).stdout
    return set(listed.split())


def test_the_convention_is_what_the_readme_uses():
    blocks = readme_blocks()
    first_two = [(marker, language) for marker, _, language, _ in blocks[:2]]
    assert first_two == [("not run", "sh"), ("not run", "sh")], "the two set-up commands"
    for marker, argument, language, text in blocks:
        assert language == "sh" or marker == "file", f"a {language} block that is neither " \
                                                      f"run nor a file:\n{text}"
        assert marker != "not run" or argument, "a block is not run without a reason"


def test_every_command_block_of_the_readme_runs():
    before = untracked()
    written = []
    try:
        for marker, argument, _, text in readme_blocks():
            if marker == "not run":
                continue
            if marker == "file":
                path = os.path.join(REPO, argument)
                assert not os.path.exists(path), f"{argument} is there already"
                with open(path, "w", encoding="utf-8") as handle:
                    handle.write(text)
                written.append(path)
                continue
            result = subprocess.run(["bash", "-euo", "pipefail", "-c", text], cwd=REPO,
                                    capture_output=True, text=True, timeout=1800)
            if result.returncode != 0:
                pytest.fail(f"README block failed with status {result.returncode}:\n{text}\n"
                            f"--- stdout (end)\n{result.stdout[-3000:]}\n"
                            f"--- stderr (end)\n{result.stderr[-3000:]}")
    finally:
        for path in written:
            os.remove(path)
        for name in untracked() - before:
            os.remove(os.path.join(REPO, name))
