#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz", clang-14 with ASan and UBSan) and runs each one
# for a bounded time, starting from its seed corpus in fuzz/corpus/<target>/.
#
#   scripts/fuzz.sh [--seconds N] [--parallel P] [--build-dir DIR] [--no-build] [TARGET...]
#
#   --seconds N    run time per target (default 60)
#   --parallel P   targets run at once (default: the job count of scripts/jobs.py, at most 6)
#   --build-dir D  build and run in D instead of build/fuzz
#   --no-build     use the targets already built
#   TARGET...      a subset of the targets (default: all of them)
#
# A longer local run: scripts/fuzz.sh --seconds 600 --parallel 6
# New inputs go to <build dir>/corpus/<target>/, crashes, leaks and hangs to
# <build dir>/artifacts/<target>/; the seed corpus in the repository is only read. The script
# fails when any target reports a crash, a hang, a leak or a sanitizer finding, and prints one
# line per target with its executions.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=60
jobs=$(python3 scripts/jobs.py)
parallel=$jobs
[ "$parallel" -gt 6 ] && parallel=6
build=1
dir=build/fuzz
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    --parallel) parallel=$2; shift 2 ;;
    --build-dir) dir=$2; shift 2 ;;
    --no-build) build=0; shift ;;
    -h|--help) sed -n '2,17p' "$0"; exit 0 ;;
    -*) echo "fuzz.sh: unknown option $1" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done

if [ "$build" -eq 1 ]; then
  cmake --preset fuzz -B "$dir" >/dev/null
  cmake --build "$dir" --target fuzz -j"$jobs"
fi
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(grep -v '^$' "$dir/fuzz-targets.txt" || true)
fi
# No targets means nothing was checked: that is a failure, not a pass.
[ ${#targets[@]} -eq 0 ] && { echo "fuzz: no targets in $dir/fuzz-targets.txt" >&2; exit 1; }

# Longest input per target; the others take libFuzzer's default of 4096 bytes.
max_len() {
  case "$1" in
    fuzz_setup_variable) echo 4097 ;;
    fuzz_hob_list) echo 8192 ;;
    fuzz_form_package) echo 16384 ;;
    *) echo 4096 ;;
  esac
}

run_one() {
  local t=$1 log=$dir/logs/$1.log
  mkdir -p "$dir/corpus/$t" "$dir/artifacts/$t" "$dir/logs"
  if "$dir/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len="$(max_len "$t")" -print_final_stats=1 -artifact_prefix="$dir/artifacts/$t/" \
      "$dir/corpus/$t" "fuzz/corpus/$t" >"$log" 2>&1; then
    local execs
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    printf '%-24s ok      %12s executions in %ss\n' "$t" "${execs:-?}" "$seconds"
  else
    printf '%-24s FAILED  see %s\n' "$t" "$log"
    grep -m1 -E 'ERROR: |WARNING: |runtime error|timeout|Leak' "$log" || true
    return 1
  fi
}
export -f run_one max_len
export dir seconds

echo "fuzz: ${#targets[@]} targets, ${seconds}s each, $parallel at a time"
printf '%s\n' "${targets[@]}" | xargs -P "$parallel" -I{} bash -c 'run_one "$@"' _ {}
