#!/bin/sh
# Runs the seeded fault-sequence end-to-end test for a long sequence:
#   scripts/fault-sequence.sh [--steps N] [--seed N]
# Builds the dev client first when it is missing. A failure names its seed, which
# replays the same sequence.
set -eu
cd "$(dirname "$0")/.."

steps=60
seed=""
while [ $# -gt 0 ]; do
    case "$1" in
        --steps) steps="$2"; shift 2 ;;
        --seed) seed="$2"; shift 2 ;;
        *) echo "usage: $0 [--steps N] [--seed N]" >&2; exit 2 ;;
    esac
done

binary=build/dev/quolvex-desktop
if [ ! -x "$binary" ]; then
    cmake --preset dev >/dev/null
    cmake --build --preset dev -j2 --target quolvex-desktop
fi

cd tests/e2e
QUOLVEX_DEV_BINARY="$PWD/../../$binary" QUOLVEX_FAULT_STEPS="$steps" QUOLVEX_FAULT_SEED="$seed" \
    PYTHONDONTWRITEBYTECODE=1 exec python3 -m unittest -v test_fault_sequence
