#!/usr/bin/env bash
# Installs the Debian packages the build, the tools and the tests need (idempotent).
set -euo pipefail
packages=(
  cmake make g++-12 clang-14 lld-14 clang-format-14 clang-tidy-14 libclang-rt-14-dev
  libgtest-dev libgmock-dev libcli11-dev nlohmann-json3-dev
  python3 python3-pyte python3-pil python3-pytest python3-pytest-xdist fonts-dejavu-core
  qemu-system-x86 ovmf mtools valgrind uefitool-cli
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "install-deps: missing ${missing[*]}; run this as root (there is no sudo here)" >&2
    exit 1
  fi
  sudo="sudo"
fi
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
