"""scripts/jobs.py, the job count of the builds and the cap on the emulated machines run at
once: the count follows the processors the process may run on (not every processor of the
machine), and the environment caps it but never raises it."""
import os
import subprocess
import sys

import pytest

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
