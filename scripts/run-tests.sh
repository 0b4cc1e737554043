#!/usr/bin/env bash
# Everything CI checks, in order; stops at the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(python3 scripts/jobs.py)   # nproc, capped by KRX_JOBS

echo "== format"
bash scripts/check-format.sh

echo "== folder line: freestanding folders include no host-only header, every folder only folders below it"
python3 scripts/check-folders.py

echo "== host build and unit tests"
cmake --preset host >/dev/null
cmake --build --preset host -j"$jobs"
ctest --preset host -j"$jobs"

echo "== clang-tidy: every check on the driver sources, the naming rules on the host sources"
bash scripts/run-tidy.sh build/host

echo "== firmware image"
cmake --preset firmware >/dev/null
cmake --build --preset firmware -j"$jobs"
KRX_FIRMWARE_IMAGE=build/firmware/KrxSetupDxe.efi \
  bash scripts/run-selected-tests.sh build/host/krx_tests 'FirmwareImage.*'

echo "== image size and start cost beside OVMF's PlatformDxe"
bash scripts/bench.sh

echo "== unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake --preset host-asan >/dev/null
cmake --build --preset host-asan -j"$jobs"
ctest --preset host-asan -j"$jobs"

echo "== fuzz targets"
bash scripts/fuzz.sh --seconds 60 --parallel "$jobs"

echo "== emulator tests: the driver image in OVMF under QEMU, through the real setup browser"
/usr/bin/python3 -m pytest -p no:cacheprovider -q -n auto --dist loadgroup e2e
