"""How the emulator scenarios share the processors: how many run at once, which start first,
and the report of the slowest.

One pytest-xdist worker runs one scenario at a time, and a scenario runs one TCG machine at a
time (or its share of them), so the workers are the machines run at once: one per processor
this process may run on, capped by KRX_JOBS and KRX_QEMUS (scripts/jobs.py); a scenario that
builds into build/ is in the group BUILDS (`--dist loadgroup`), so that no two build the same
folder at once. The longest
scenarios start first, so that the last ones to finish are short: the order comes from the
seconds each scenario took in the last run here that ran it (build/e2e-durations.json), else
in the run `e2e/durations.json` records for a fresh clone; a scenario neither knows counts as
the longest.
"""
import json
import os

import images
import jobs

# The group of the scenarios that build into build/ (the README's commands, the static krx of
# the Linux guest): they run in one worker, one after another.
BUILDS = "builds"
RECORDED = os.path.join(images.REPO, "e2e", "durations.json")
LAST_RUN = os.path.join(images.REPO, "build", "e2e-durations.json")
SLOWEST = 15


def machines_at_once():
    return jobs.machines_at_once(len(os.sched_getaffinity(0)))


def share_of_machines(workers):
    """The machines one worker's scenario may run at once beside the other workers."""
    return max(1, machines_at_once() // max(1, workers))


def read_durations(path):
    try:
        with open(path, encoding="utf-8") as handle:
            return json.load(handle)
    except (OSError, ValueError):
        return {}


def known_durations():
    """{scenario id: seconds}: the recorded run's, updated by the runs here."""
    return {**read_durations(RECORDED), **read_durations(LAST_RUN)}


def scenario_id(nodeid):
    """A test's id as the durations name it, wherever pytest runs from and however the
    workers group it: the file's name, then the test's name and parameters."""
    path, _, test = nodeid.partition("::")
    return f"{os.path.basename(path)}::{test.removesuffix('@' + BUILDS)}"


def longest_first(items, durations):
    """The items, those that took longest first; unknown ones count as the longest."""
    longest = max(durations.values(), default=0.0) + 1.0
    return sorted(items, key=lambda item: -durations.get(scenario_id(item.nodeid), longest))


def record_durations(durations, path=LAST_RUN):
    """Adds this run's seconds to those of the earlier runs here (a run of a few scenarios
    keeps the others' times)."""
    known = {**read_durations(path),
             **{scenario_id(name): round(seconds, 1) for name, seconds in durations.items()}}
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as handle:
        json.dump(dict(sorted(known.items())), handle, indent=0)
        handle.write("\n")


def slowest_lines(durations, count=SLOWEST):
    """The report of the `count` slowest scenarios, slowest first."""
    ranked = sorted(durations.items(), key=lambda item: -item[1])[:count]
    return [f"{seconds:7.1f} s  {name}" for name, seconds in ranked]
