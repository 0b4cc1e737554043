#!/usr/bin/env bash
# The size and start-cost report of the driver image beside OVMF's PlatformDxe, from the
# host and firmware builds (build/host, build/firmware); options go to scripts/bench.py.
set -euo pipefail
cd "$(dirname "$0")/.."
exec /usr/bin/python3 scripts/bench.py "$@"
