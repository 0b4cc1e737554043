#!/usr/bin/env bash
# clang-tidy over the sources of the host build's compile database: every check of .clang-tidy
# over the driver sources (the code that goes into the firmware image), the naming rules alone
# over the host-only sources. Usage: run-tidy.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/host}
[ -f "$build/compile_commands.json" ] || { echo "no $build/compile_commands.json" >&2; exit 1; }
jobs=$(python3 scripts/jobs.py)
read -r -a folders < <(python3 scripts/folders.py)
read -r -a host_folders < <(python3 scripts/folders.py --host)

# The sources of the compile database that lie in the given top-level folders.
sources_in() {
  python3 - "$build/compile_commands.json" "$@" <<'PY'
import json, os, sys
root = os.getcwd()
dirs = sys.argv[2:]
seen = set()
for entry in json.load(open(sys.argv[1])):
    path = os.path.relpath(os.path.realpath(entry["file"]), root)
    if path.split(os.sep)[0] in dirs and path not in seen:
        seen.add(path)
        print(path)
PY
}

mapfile -t files < <(sources_in "${folders[@]}")
[ ${#files[@]} -eq 0 ] && { echo "tidy: no driver sources in $build/compile_commands.json" >&2; exit 1; }
header_filter="^.*/($(IFS='|'; echo "${folders[*]}"))/[^/]*\.h\$"
printf '%s\n' "${files[@]}" |
  xargs -P "$jobs" -n 4 clang-tidy-14 -p "$build" --quiet --header-filter="$header_filter"
echo "tidy: ${#files[@]} driver sources clean"

mapfile -t host_files < <(sources_in "${host_folders[@]}")
[ ${#host_files[@]} -eq 0 ] && { echo "tidy: no host sources in $build/compile_commands.json" >&2; exit 1; }
host_filter="^.*/($(IFS='|'; echo "${host_folders[*]}"))/.*\.h\$"
printf '%s\n' "${host_files[@]}" |
  xargs -P "$jobs" -n 4 clang-tidy-14 -p "$build" --quiet --checks='-*,readability-identifier-naming' \
    --header-filter="$host_filter"
echo "tidy: ${#host_files[@]} host sources follow the naming rules"
