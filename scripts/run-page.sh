#!/usr/bin/env bash
# The main job: build the driver and the emulator fixtures, boot Debian's OVMF in QEMU on the
# default board (or --board NAME|FILE) and show the "Tavik Overclocking" page in this terminal
# (at least 80x25). Options are those of e2e/interactive.py (--front-page, --fresh, --board).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
exec /usr/bin/python3 e2e/interactive.py "$@"
