#!/usr/bin/env bash
# Everything CI checks, in order; stops at the first failure. Each stage prints its time at
# its end; the fuzz targets build while the sanitizer tests run, since neither reads what the
# other writes.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(python3 scripts/jobs.py)   # nproc, capped by KRX_JOBS

stage_name=""
stage_start=$SECONDS
run_start=$SECONDS
end_stage() {
  [ -z "$stage_name" ] || echo "-- $stage_name: $((SECONDS - stage_start)) s"
}
stage() {
  end_stage
  stage_name=$1
  stage_start=$SECONDS
  echo "== $1${2:+: $2}"
}

stage "format"
bash scripts/check-format.sh

stage "folder line" "freestanding folders include no host-only header, every folder only folders below it"
python3 scripts/check-folders.py

stage "host build and unit tests"
cmake --preset host >/dev/null
cmake --build --preset host -j"$jobs"
ctest --preset host -j"$jobs"

stage "clang-tidy" "every check on the driver sources, the naming rules on the host sources"
bash scripts/run-tidy.sh build/host

stage "firmware image"
cmake --preset firmware >/dev/null
cmake --build --preset firmware -j"$jobs"
KRX_FIRMWARE_IMAGE=build/firmware/KrxSetupDxe.efi \
  bash scripts/run-selected-tests.sh build/host/krx_tests 'FirmwareImage.*'

stage "image size and start cost beside OVMF's PlatformDxe"
bash scripts/bench.sh

stage "unit tests under AddressSanitizer and UndefinedBehaviorSanitizer" "the fuzz targets build beside them"
cmake --preset host-asan >/dev/null
cmake --build --preset host-asan -j"$jobs"
cmake --preset fuzz -B build/fuzz >/dev/null
# Its own process group, so that a failing stage ends the whole build with it.
setsid cmake --build build/fuzz --target fuzz -j"$jobs" >build/fuzz/build.log 2>&1 &
fuzz_build=$!
trap 'kill -- -"$fuzz_build" 2>/dev/null || true' EXIT
ctest --preset host-asan -j"$jobs"
if ! wait "$fuzz_build"; then
  tail -n 40 build/fuzz/build.log
  echo "the fuzz targets' build failed (the whole output is in build/fuzz/build.log)" >&2
  exit 1
fi
trap - EXIT

stage "fuzz targets"
bash scripts/fuzz.sh --seconds 60 --parallel "$jobs" --no-build

stage "emulator tests" "the driver image in OVMF under QEMU, through the real setup browser"
/usr/bin/python3 -m pytest -p no:cacheprovider -q -n auto --dist loadgroup e2e
end_stage
echo "-- all stages: $((SECONDS - run_start)) s"
