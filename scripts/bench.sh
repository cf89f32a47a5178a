#!/usr/bin/env bash
# Builds the release and dev clients, runs the hot-path benchmarks and the
# start-up and memory comparison with MiniBrowser, prints the table and saves it
# as build/bench/results.md. Not part of scripts/test.sh.
#
#   scripts/bench.sh [--pairs N] [--client-env NAME=VALUE ...]
#
# BENCH_BUILD_DIR (default build/bench) holds the two builds and the results.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
out="${BENCH_BUILD_DIR:-$root/build/bench}"
jobs="$(nproc)"
scripts/install-deps.sh

cmake --preset release -B "$out/release" >/dev/null
cmake --build "$out/release" --target quolvex-desktop -j"$jobs"
cmake --preset dev -B "$out/dev" >/dev/null
cmake --build "$out/dev" -j"$jobs" \
    --target quolvex-desktop paint_probe navigation_bench hot_paths_bench asset_serving_bench

hot_json=()
for program in navigation_bench hot_paths_bench asset_serving_bench; do
    echo "== $program"
    timeout 300 "$out/dev/bench/$program" --benchmark_repetitions=5 \
        --benchmark_report_aggregates_only=true \
        --benchmark_out="$out/$program.json" --benchmark_out_format=json
    hot_json+=(--hot-json "$out/$program.json")
done

echo "== start-up and memory (uptime: $(cut -d' ' -f1-3 /proc/loadavg))"
timeout 1800 python3 bench/startup_bench.py \
    --release "$out/release/quolvex-desktop" \
    --dev "$out/dev/quolvex-desktop" \
    --probe "$out/dev/bench/paint_probe" \
    --commit "$(git rev-parse --short HEAD 2>/dev/null || echo unknown)" \
    "${hot_json[@]}" --out "$out/results.md" "$@"
echo "Saved $out/results.md"
