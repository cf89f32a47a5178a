#!/usr/bin/env bash
# Installs what is missing, builds the client and runs it.
# PRESET=dev builds the development variant (accepts http://localhost etc.).
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${PRESET:-release}"
scripts/install-deps.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" --target quolvex-desktop -j"$(nproc)"
exec "build/$preset/quolvex-desktop"
