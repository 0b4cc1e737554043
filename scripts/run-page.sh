#!/usr/bin/env bash
# The main job: build the driver and show the "Tavik Overclocking" page on the default board.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset host >/dev/null
cmake --build --preset host -j"$(nproc)" --target krx
build/host/krx boot --board "${1:-f17m70}"
