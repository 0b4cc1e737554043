#!/usr/bin/env bash
# Fails when a tracked C++ file is not formatted as .clang-format says, or when there is none.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.hpp' '*.cc' '*.inc')
[ ${#files[@]} -eq 0 ] && { echo "format: no C++ files tracked" >&2; exit 1; }
clang-format-14 --dry-run --Werror "${files[@]}"
echo "format: ${#files[@]} files clean"
