#!/usr/bin/env bash
# Builds the release and dev clients, runs the hot-path benchmarks, the
# interactivity comparison with MiniBrowser (typing, scrolling, a key burst) and
# the start-up and memory comparison, prints the tables and saves them as
# build/bench/interactivity.md and build/bench/results.md. Not part of scripts/test.sh.
#
#   scripts/bench.sh [--pairs N] [--client-env NAME=VALUE ...]
#
# BENCH_INTERACTIVITY_ARGS passes options to bench/interactivity_bench.py
# (e.g. "--pairs 7 --busy-loops 2").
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
    --target quolvex-desktop paint_probe input_driver navigation_bench hot_paths_bench \
    asset_serving_bench

hot_json=()
for program in navigation_bench hot_paths_bench asset_serving_bench; do
    echo "== $program"
    timeout 300 "$out/dev/bench/$program" --benchmark_repetitions=5 \
        --benchmark_report_aggregates_only=true \
        --benchmark_out="$out/$program.json" --benchmark_out_format=json
    hot_json+=(--hot-json "$out/$program.json")
done

echo "== interactivity (uptime: $(cut -d' ' -f1-3 /proc/loadavg))"
# shellcheck disable=SC2086 # options split on purpose
timeout 1800 python3 bench/interactivity_bench.py \
    --dev "$out/dev/quolvex-desktop" \
    --driver "$out/dev/bench/input_driver" \
    --commit "$(git rev-parse --short HEAD 2>/dev/null || echo unknown)" \
    --out "$out/interactivity.md" ${BENCH_INTERACTIVITY_ARGS:-}

echo "== start-up and memory (uptime: $(cut -d' ' -f1-3 /proc/loadavg))"
timeout 1800 python3 bench/startup_bench.py \
    --release "$out/release/quolvex-desktop" \
    --dev "$out/dev/quolvex-desktop" \
    --probe "$out/dev/bench/paint_probe" \
    --commit "$(git rev-parse --short HEAD 2>/dev/null || echo unknown)" \
    "${hot_json[@]}" --out "$out/results.md" "$@"
echo "Saved $out/results.md"
