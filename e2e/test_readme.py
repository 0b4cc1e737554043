"""The README's commands, run as a newcomer would run them, so that its examples cannot rot.

How README.md is read:
  - the ```sh blocks run in file order as one `bash -euo pipefail` script in the repository
    root, as if typed into one shell: a variable one block sets (the examples' scratch
    folder $d) holds in the blocks after it; the test fails when a block fails;
  - a block right after the line `<!-- not run: REASON -->` is not run (the interactive page,
    the test command itself);
  - a block right after the line `<!-- file: PATH -->` is not run but written to PATH, a shell
    word (a browser script in the scratch folder, for one), where the script reaches it.
The commands must leave the clone as they found it: `git status` lists the same before and
after (files they leave there are removed after the check).
"""
import os
import re
import shutil
import subprocess
import tempfile

import pytest

import scheduling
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


def git_status():
    return subprocess.run(["git", "status", "--porcelain", "--untracked-files=all"], cwd=REPO,
                          check=True, capture_output=True, text=True).stdout


# The line each block's part of the script writes on stderr before it runs.
BLOCK_MARK = "@@ README block "
END_OF_FILE = "END_OF_README_FILE"


def readme_script(blocks):
    """The blocks that run, and the files written, as one script."""
    parts = []
    for number, (marker, argument, _, text) in enumerate(blocks):
        if marker == "not run":
            continue
        parts.append(f"echo '{BLOCK_MARK}{number}' >&2")
        if marker == "file":
            parts.append(f"cat > {argument} <<'{END_OF_FILE}'\n{text}{END_OF_FILE}")
        else:
            parts.append(text)
    return "\n".join(parts) + "\n"


def test_the_convention_is_what_the_readme_uses():
    blocks = readme_blocks()
    first_two = [(marker, language) for marker, _, language, _ in blocks[:2]]
    assert first_two == [("not run", "sh"), ("not run", "sh")], "the two set-up commands"
    for marker, argument, language, text in blocks:
        assert language == "sh" or marker == "file", f"a {language} block that is neither " \
                                                      f"run nor a file:\n{text}"
        assert marker != "not run" or argument, "a block is not run without a reason"


@pytest.mark.xdist_group(scheduling.BUILDS)
def test_every_command_block_of_the_readme_runs_and_leaves_the_clone_clean():
    blocks = readme_blocks()
    before_status, before = git_status(), untracked()
    # mktemp in the README makes the scratch folder in one of the test's own, a short path:
    # the emulator tests a block runs put QMP sockets below it (at most 108 characters).
    scratch = tempfile.mkdtemp(prefix="krx-readme-")
    environment = dict(os.environ, TMPDIR=scratch)
    try:
        result = subprocess.run(["bash", "-euo", "pipefail", "-c", readme_script(blocks)],
                                cwd=REPO, env=environment, capture_output=True, text=True,
                                timeout=3600)
        if result.returncode != 0:
            marks = [line for line in result.stderr.splitlines() if line.startswith(BLOCK_MARK)]
            failed = blocks[int(marks[-1][len(BLOCK_MARK):])][3] if marks else "(none ran)"
            output = result.stderr.rsplit(marks[-1], 1)[-1] if marks else result.stderr
            pytest.fail(f"README block failed with status {result.returncode}:\n{failed}\n"
                        f"--- stdout (end)\n{result.stdout[-3000:]}\n"
                        f"--- stderr of the block (end)\n{output[-3000:]}")
        assert git_status() == before_status, "the README's commands changed the clone"
    finally:
        for name in untracked() - before:
            os.remove(os.path.join(REPO, name))
        shutil.rmtree(scratch)
