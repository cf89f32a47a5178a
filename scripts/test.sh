#!/usr/bin/env bash
# Installs what is missing, builds the dev and release variants and runs every
# test: the format check, unit tests and end-to-end tests in the real engine
# (under Xvfb when no display is set). Then the unit tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, with the client itself built the same way and a few end-to-end
# scenarios run against it (any sanitizer report fails them), and every fuzz target for
# QUOLVEX_FUZZ_SECONDS (default 45) each; QUOLVEX_FUZZ_SECONDS=0 leaves the fuzz runs out.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="$(nproc)"
scripts/install-deps.sh --test
scripts/check-format.sh
cmake --preset dev -DQUOLVEX_WERROR=ON >/dev/null
cmake --build --preset dev -j"$jobs"
cmake --preset release -DQUOLVEX_WERROR=ON >/dev/null
cmake --build --preset release --target quolvex-desktop -j"$jobs"
ctest --preset dev -j"$jobs" "$@"
cmake --preset sanitize -DQUOLVEX_WERROR=ON >/dev/null
cmake --build --preset sanitize --target unit_tests quolvex-desktop -j"$jobs"
ctest --preset sanitize -j"$jobs"
if [ "${QUOLVEX_FUZZ_SECONDS:-45}" != 0 ]; then
    scripts/fuzz.sh
fi
