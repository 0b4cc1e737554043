#!/usr/bin/env bash
# clang-tidy over the driver sources (the code that goes into the firmware image), using the
# host build's compile database. Usage: run-tidy.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/host}
[ -f "$build/compile_commands.json" ] || { echo "no $build/compile_commands.json" >&2; exit 1; }
mapfile -t files < <(python3 - "$build/compile_commands.json" <<'PY'
import json, os, sys
root = os.getcwd()
driver_dirs = ("lib", "platform", "cpu", "settings", "setup", "apply", "driver")
seen = set()
for entry in json.load(open(sys.argv[1])):
    path = os.path.relpath(os.path.realpath(entry["file"]), root)
    parts = path.split(os.sep)
    if parts[0] in driver_dirs and "host" not in parts[1:-1] and path not in seen:
        seen.add(path)
        print(path)
PY
)
[ ${#files[@]} -eq 0 ] && { echo "tidy: no driver sources in $build/compile_commands.json" >&2; exit 1; }
printf '%s\n' "${files[@]}" | xargs -P "$(nproc)" -n 4 clang-tidy-14 -p "$build" --quiet
echo "tidy: ${#files[@]} driver sources clean"
