#!/usr/bin/env python3
"""Plants realistic faults one at a time and reports those the unit suite lets through.

Usage: mutants.py [--list FILE] [--only N[,N...]] [--keep]

The faults are the records of scripts/mutants.txt (FILE, a piece of one line, what it becomes).
The tree as it is now (tracked and new files, build folders left out) is copied to a scratch
folder, built once with the host preset, and checked green; then each fault is applied to the
copy, the copy rebuilt and `ctest --preset host` run until its first failure, and the file put
back. A fault that stops the build is counted apart, and so is a record whose text is no
longer in its file (stale: mend or drop it). Prints one line per fault and the survivors at the
end; exits 1 when any fault survived. KRX_JOBS caps the build and test jobs (default: nproc).
Takes about 15 minutes; it is not part of the test command."""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
from dataclasses import dataclass
from pathlib import Path

SOURCE = Path(__file__).resolve().parent.parent


@dataclass
class Mutant:
    number: int
    path: str
    before: str
    after: str


def read_mutants(path):
    """The records of the list, numbered from 1; exits with a message on a malformed one."""
    mutants, current = [], {}
    for line_number, line in enumerate(Path(path).read_text(encoding="utf-8").splitlines(), 1):
        if not line.strip() or line.startswith("#"):
            continue
        mark, text = line[:2], line[2:]
        if mark == "@ ":
            current = {"path": text.strip()}
        elif mark == "- " and "path" in current and "before" not in current:
            current["before"] = text
        elif mark == "+ " and "before" in current:
            mutants.append(Mutant(len(mutants) + 1, current["path"], current["before"], text))
            current = {}
        else:
            sys.exit(f"{path}:{line_number}: expected '@ FILE', '- TEXT' or '+ TEXT'")
    return mutants


def copy_tree(target):
    listed = subprocess.run(["git", "ls-files", "-z", "-co", "--exclude-standard"], cwd=SOURCE,
                            check=True, capture_output=True).stdout.decode().split("\0")
    for name in filter(None, listed):
        source = SOURCE / name
        if name.startswith("build/") or not source.is_file():
            continue
        destination = target / name
        destination.parent.mkdir(parents=True, exist_ok=True)
        shutil.copy2(source, destination)


def run(command, tree, log):
    with open(log, "w", encoding="utf-8") as out:
        return subprocess.run(command, cwd=tree, stdout=out, stderr=subprocess.STDOUT).returncode


def build(tree, jobs, log):
    return run(["cmake", "--build", "--preset", "host", f"-j{jobs}"], tree, log) == 0


def suite_passes(tree, jobs, log):
    return run(["ctest", "--preset", "host", f"-j{jobs}", "--stop-on-failure", "--timeout", "600"],
               tree, log) == 0


def try_mutant(mutant, tree, jobs, logs):
    """'stale', 'no build', 'caught' or 'SURVIVED'."""
    path = tree / mutant.path
    original = path.read_text(encoding="utf-8") if path.is_file() else ""
    if mutant.before not in original:
        return "stale"
    path.write_text(original.replace(mutant.before, mutant.after, 1), encoding="utf-8")
    try:
        if not build(tree, jobs, logs / f"{mutant.number}-build.log"):
            return "no build"
        return "caught" if not suite_passes(tree, jobs, logs / f"{mutant.number}-test.log") \
            else "SURVIVED"
    finally:
        path.write_text(original, encoding="utf-8")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--list", default=str(SOURCE / "scripts" / "mutants.txt"))
    parser.add_argument("--only", help="the numbers of the faults to try, comma-separated")
    parser.add_argument("--keep", action="store_true", help="keep the scratch copy and its logs")
    arguments = parser.parse_args()
    mutants = read_mutants(arguments.list)
    if arguments.only:
        wanted = {int(number) for number in arguments.only.split(",")}
        mutants = [mutant for mutant in mutants if mutant.number in wanted]
    jobs = int(os.environ.get("KRX_JOBS") or os.cpu_count() or 1)

    tree = Path(tempfile.mkdtemp(prefix="krx-mutants-"))
    logs = tree / "mutant-logs"
    logs.mkdir()
    try:
        copy_tree(tree)
        print(f"mutants: building the copy in {tree} ...", file=sys.stderr)
        if run(["cmake", "--preset", "host"], tree, logs / "configure.log") != 0 or \
                not build(tree, jobs, logs / "build.log") or \
                not suite_passes(tree, jobs, logs / "test.log"):
            sys.exit(f"mutants: the unmutated copy does not build or pass; see {logs}")
        results = {}
        for mutant in mutants:
            outcome = try_mutant(mutant, tree, jobs, logs)
            results.setdefault(outcome, []).append(mutant)
            print(f"{mutant.number:3} {outcome:8} {mutant.path}: {mutant.before.strip()}", flush=True)
        tried = len(results.get("caught", [])) + len(results.get("SURVIVED", []))
        survivors = results.get("SURVIVED", [])
        print(f"\n{len(survivors)} of {tried} faults survived"
              f" ({100 * len(survivors) / max(tried, 1):.0f}%);"
              f" {len(results.get('no build', []))} did not build,"
              f" {len(results.get('stale', []))} stale")
        for mutant in survivors:
            print(f"  survived {mutant.number}: {mutant.path}: {mutant.before.strip()}"
                  f"  ->  {mutant.after.strip()}")
        return 1 if survivors else 0
    finally:
        if arguments.keep:
            print(f"mutants: the copy and its logs are in {tree}", file=sys.stderr)
        else:
            shutil.rmtree(tree, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
