#!/bin/sh
# Runs the seeded fault-sequence end-to-end test for a long sequence:
#   scripts/fault-sequence.sh [--steps N] [--seed N] [--tls | --both]
# over http by default; --tls runs the https variant, in which the server may also present a
# certificate the client does not trust; --both runs one after the other. Builds the dev
# client first when it is missing. A failure names its seed, which replays the same sequence.
set -eu
cd "$(dirname "$0")/.."

steps=60
seed=""
plain_test="test_the_window_keeps_its_promises_through_a_seeded_sequence_of_faults"
tls_test="test_over_https_a_certificate_the_client_does_not_trust_is_one_more_fault"
tests="$plain_test"
usage="usage: $0 [--steps N] [--seed N] [--tls | --both]"
while [ $# -gt 0 ]; do
    case "$1" in
        --steps) steps="$2"; shift 2 ;;
        --seed) seed="$2"; shift 2 ;;
        --tls) tests="$tls_test"; shift ;;
        --both) tests="$plain_test $tls_test"; shift ;;
        *) echo "$usage" >&2; exit 2 ;;
    esac
done

binary=build/dev/quolvex-desktop
if [ ! -x "$binary" ]; then
    cmake --preset dev >/dev/null
    cmake --build --preset dev -j2 --target quolvex-desktop
fi

names=""
for test in $tests; do
    names="$names test_fault_sequence.FaultSequenceTest.$test"
done
cd tests/e2e
# The names are fixed words: split on purpose.
# shellcheck disable=SC2086
QUOLVEX_DEV_BINARY="$PWD/../../$binary" QUOLVEX_FAULT_STEPS="$steps" QUOLVEX_FAULT_SEED="$seed" \
    PYTHONDONTWRITEBYTECODE=1 exec python3 -m unittest -v $names
