#!/usr/bin/env bash
# Installs what is missing, builds the dev and release variants and runs every
# test: unit tests and end-to-end tests in the real engine (under Xvfb when no
# display is set).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="$(nproc)"
scripts/install-deps.sh
cmake --preset dev -DQUOLVEX_WERROR=ON >/dev/null
cmake --build --preset dev -j"$jobs"
cmake --preset release -DQUOLVEX_WERROR=ON >/dev/null
cmake --build --preset release --target quolvex-desktop -j"$jobs"
ctest --preset dev -j"$jobs" "$@"
