"""scripts/jobs.py, the job count of the builds and the cap on the emulated machines run at
once: the count follows the processors the process may run on (not every processor of the
machine), and the environment caps it but never raises it. e2e/scheduling.py shares those
machines among the emulator workers and starts the longest scenarios first."""
import os
import subprocess
import sys
from types import SimpleNamespace

import pytest

import scheduling
from images import REPO

JOBS = os.path.join(REPO, "scripts", "jobs.py")
FIRST_PROCESSOR = min(os.sched_getaffinity(0))


@pytest.mark.parametrize("environment, expression", [
    ({}, "jobs.build_jobs()"),
    ({"KRX_JOBS": "8"}, "jobs.build_jobs()"),
    ({}, "jobs.machines_at_once(2)"),
    ({"KRX_QEMUS": "5"}, "jobs.machines_at_once(2)"),
])
def test_a_process_bound_to_one_processor_runs_one_job(environment, expression):
    result = subprocess.run(
        ["taskset", "-c", str(FIRST_PROCESSOR), sys.executable, "-c",
         f"import jobs; print({expression})"],
        cwd=os.path.dirname(JOBS), capture_output=True, text=True,
        env={**os.environ, "KRX_JOBS": "", "KRX_QEMUS": "", **environment})
    assert (result.returncode, result.stdout) == (0, "1\n"), result.stderr


@pytest.mark.parametrize("environment, wanted, expected", [
    ({}, 2, (4, 2)),
    ({"KRX_JOBS": "3"}, 2, (3, 2)),
    ({"KRX_JOBS": "1"}, 2, (1, 1)),
    ({"KRX_JOBS": "99"}, 2, (4, 2)),
    ({"KRX_QEMUS": "1"}, 2, (4, 1)),
    ({"KRX_QEMUS": "3"}, 2, (4, 2)),
])
def test_the_environment_caps_the_counts(monkeypatch, environment, wanted, expected):
    sys.path.insert(0, os.path.dirname(JOBS))
    import jobs  # noqa: E402
    monkeypatch.setattr(os, "sched_getaffinity", lambda _: set(range(4)))
    assert (jobs.build_jobs(environment), jobs.machines_at_once(wanted, environment)) == expected


@pytest.mark.parametrize("value", ["0", "-2", "two", "1.5"])
def test_a_cap_that_is_no_count_is_refused_in_one_line(value):
    result = subprocess.run([sys.executable, JOBS], env={**os.environ, "KRX_JOBS": value},
                            capture_output=True, text=True)
    assert (result.returncode, result.stdout) == (2, "")
    assert result.stderr == f"jobs: KRX_JOBS={value!r}: give a whole number of 1 or more\n"


@pytest.mark.parametrize("processors, environment, workers, share", [
    (4, {}, 4, 1),
    (4, {}, 2, 2),
    (4, {"KRX_QEMUS": "2"}, 1, 2),
    (2, {}, 3, 1),
])
def test_each_emulator_worker_runs_its_share_of_the_machines(monkeypatch, processors, environment,
                                                             workers, share):
    monkeypatch.setattr(os, "sched_getaffinity", lambda _: set(range(processors)))
    for name in ("KRX_JOBS", "KRX_QEMUS"):
        monkeypatch.delenv(name, raising=False)
    for name, value in environment.items():
        monkeypatch.setenv(name, value)
    assert scheduling.share_of_machines(workers) == share


def test_the_longest_scenarios_start_first_and_unknown_ones_before_them():
    # As pytest names them from the repository, from e2e/ and in the group of the builds.
    items = [SimpleNamespace(nodeid=name) for name in (
        "e2e/test_a.py::test_a", "test_b.py::test_b[x/y]", "e2e/test_c.py::test_c@builds",
        "e2e/test_d.py::test_d")]
    ordered = scheduling.longest_first(items, {"test_a.py::test_a": 1.0,
                                               "test_b.py::test_b[x/y]": 30.0,
                                               "test_c.py::test_c": 5.0})
    assert [item.nodeid[-6:] for item in ordered] == ["test_d", "b[x/y]", "builds", "test_a"]


def test_a_run_of_a_few_scenarios_keeps_the_times_of_the_others(tmp_path):
    path = str(tmp_path / "durations.json")
    scheduling.record_durations({"e2e/test_a.py::a": 1.0, "e2e/test_b.py::b": 2.0}, path)
    scheduling.record_durations({"test_b.py::b@builds": 3.04}, path)
    assert scheduling.read_durations(path) == {"test_a.py::a": 1.0, "test_b.py::b": 3.0}
