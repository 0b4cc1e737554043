#!/usr/bin/env python3
"""How much the builds and tests run at once. The job count is the number of processors this
process may run on, as `nproc` counts them (os.cpu_count counts every processor of the machine,
also under taskset or a container's CPU set), capped by KRX_JOBS where it is set. KRX_QEMUS
caps the emulated machines run at once the same way.

  python3 scripts/jobs.py     # prints the job count (the shell scripts' -j)"""
import os
import sys


class CountError(ValueError):
    pass


def capped(count, environ, name):
    """count, or the environment variable `name` when it is set and smaller."""
    value = environ.get(name, "")
    if value == "":
        return count
    if not value.isdigit() or int(value) < 1:
        raise CountError(f"{name}={value!r}: give a whole number of 1 or more")
    return min(count, int(value))


def build_jobs(environ=os.environ):
    return capped(len(os.sched_getaffinity(0)), environ, "KRX_JOBS")


def machines_at_once(wanted, environ=os.environ):
    """The emulated machines to run at once where a test could run `wanted`: no more than the
    job count, nor than KRX_QEMUS."""
    return capped(min(wanted, build_jobs(environ)), environ, "KRX_QEMUS")


def main():
    try:
        print(build_jobs())
    except CountError as error:
        print(f"jobs: {error}", file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main())
