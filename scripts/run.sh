#!/usr/bin/env bash
# Installs what is missing, builds the client and runs it.
# PRESET=dev builds the development variant (accepts http://localhost etc.); it
# also builds the tests, so it installs the test tool chain as well.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${PRESET:-release}"
if [ "$preset" = release ]; then
    scripts/install-deps.sh --run
else
    scripts/install-deps.sh --test
fi
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" --target quolvex-desktop -j"$(nproc)"
exec "build/$preset/quolvex-desktop"
