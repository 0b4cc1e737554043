#!/usr/bin/env bash
# clang-tidy over the driver sources (the code that goes into the firmware image), using the
# host build's compile database. Usage: run-tidy.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/host}
[ -f "$build/compile_commands.json" ] || { echo "no $build/compile_commands.json" >&2; exit 1; }
read -r -a folders < <(python3 scripts/folders.py)
mapfile -t files < <(python3 - "$build/compile_commands.json" "${folders[@]}" <<'PY'
import json, os, sys
root = os.getcwd()
driver_dirs = sys.argv[2:]
seen = set()
for entry in json.load(open(sys.argv[1])):
    path = os.path.relpath(os.path.realpath(entry["file"]), root)
    if path.split(os.sep)[0] in driver_dirs and path not in seen:
        seen.add(path)
        print(path)
PY
)
[ ${#files[@]} -eq 0 ] && { echo "tidy: no driver sources in $build/compile_commands.json" >&2; exit 1; }
header_filter="^.*/($(IFS='|'; echo "${folders[*]}"))/[^/]*\.h\$"
printf '%s\n' "${files[@]}" |
  xargs -P "$(nproc)" -n 4 clang-tidy-14 -p "$build" --quiet --header-filter="$header_filter"
echo "tidy: ${#files[@]} driver sources clean"
