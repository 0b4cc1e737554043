#!/usr/bin/env bash
# The main job: build the driver and the emulator fixtures, boot Debian's OVMF in QEMU on the
# default board (or --board NAME|FILE) and show the "Tavik Overclocking" page in this terminal
# (at least 80x25). Options: --help (e2e/interactive.py).
set -euo pipefail
# Paths the user gives (--board FILE, --vars FILE) are taken from where the script was run.
export KRX_RUN_FROM="$PWD"
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
exec /usr/bin/python3 e2e/interactive.py "$@"
