#!/usr/bin/env bash
# Runs the unit tests a gtest filter selects, and fails when it selects none or a selected
# test skips itself: a stage that checks nothing must not pass. gtest alone exits 0 for both.
#   run-selected-tests.sh BINARY FILTER
set -euo pipefail
binary=$1
filter=$2
selected=$("$binary" --gtest_list_tests --gtest_filter="$filter" | grep -c '^  ' || true)
if [ "$selected" -eq 0 ]; then
  echo "run-selected-tests: no test of $binary matches '$filter'" >&2
  exit 1
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
"$binary" --gtest_filter="$filter" | tee "$log"
if grep -q '^\[  SKIPPED \]' "$log"; then
  echo "run-selected-tests: a test that '$filter' selects was skipped" >&2
  exit 1
fi
