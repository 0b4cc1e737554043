#!/usr/bin/env bash
# A shell in Linux on OVMF with the driver dispatched from the firmware's own volume, in this
# terminal: Debian's cloud kernel, efivarfs mounted, the static krx on the PATH. poweroff in
# the guest (or Ctrl-]) ends it and prints what KRX_SETUP holds. Options are those of
# e2e/linux_shell.py: --help.
set -euo pipefail
# Paths the user gives (--board FILE, --vars FILE) are taken from where the script was run.
export KRX_RUN_FROM="$PWD"
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
exec /usr/bin/python3 e2e/linux_shell.py "$@"
