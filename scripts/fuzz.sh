#!/usr/bin/env bash
# Builds the libFuzzer targets (the clang `fuzz` preset) and runs each of them
# for a bounded time, starting from its seed corpus in the repository. New
# inputs go to a working corpus in the build folder, never to the repository.
#
#   QUOLVEX_FUZZ_SECONDS   seconds per target (default 45)
#   QUOLVEX_FUZZ_BUILD     build folder (default build/fuzz)
#   QUOLVEX_FUZZ_JOBS      targets run at once (default: the number of cores)
#   arguments              target names to run (default: all)
#
# Ends with status 1 when a target finds a crash or a broken property; the input
# is kept under <build>/fuzz-artifacts/ and the target's log is printed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${QUOLVEX_FUZZ_SECONDS:-45}"
build="${QUOLVEX_FUZZ_BUILD:-build/fuzz}"
jobs="${QUOLVEX_FUZZ_JOBS:-$(nproc)}"

declare -A seeds=(
    [whatwg_url_fuzz]=whatwg_url/fuzz/corpus
    [asset_request_fuzz]=fuzz/corpus/asset_request_fuzz
    [csp_fuzz]=fuzz/corpus/csp_fuzz
    [access_decision_fuzz]=fuzz/corpus/access_decision_fuzz
    [init_script_fuzz]=fuzz/corpus/init_script_fuzz
    [menu_text_fuzz]=fuzz/corpus/menu_text_fuzz
    [app_url_fuzz]=fuzz/corpus/app_url_fuzz
)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(whatwg_url_fuzz asset_request_fuzz csp_fuzz access_decision_fuzz
                                     init_script_fuzz menu_text_fuzz app_url_fuzz)

cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"

logs="$build/fuzz-logs"
artifacts="$build/fuzz-artifacts"
mkdir -p "$logs" "$artifacts"

binary_of() {
    if [ "$1" = whatwg_url_fuzz ]; then echo "$build/whatwg_url/fuzz/$1"; else echo "$build/fuzz/$1"; fi
}

run_target() {
    local target="$1"
    local work="$build/fuzz-corpus/$target"
    local options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
                   -artifact_prefix="$artifacts/$target-")
    mkdir -p "$work"
    # Each wrongly keyed invocation writes its line to standard error.
    if [ "$target" = access_decision_fuzz ]; then options+=(-close_fd_mask=2); fi
    if [ -f "fuzz/$target.dict" ]; then options+=(-dict="fuzz/$target.dict"); fi
    local status=0
    "$(binary_of "$target")" "${options[@]}" "$work" "${seeds[$target]}" >"$logs/$target.log" 2>&1 \
        || status=$?
    echo "$status" >"$logs/$target.status"
}

# At most $jobs targets at a time.
for target in "${targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
    run_target "$target" &
done
wait

failed=0
printf '%-22s %12s %8s %8s  %s\n' target executions seconds corpus result
for target in "${targets[@]}"; do
    log="$logs/$target.log"
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
    took="$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -1)"
    size="$(find "$build/fuzz-corpus/$target" -type f | wc -l)"
    if [ "$(cat "$logs/$target.status")" = 0 ]; then
        result=clean
    else
        result="FOUND (see $log)"
        failed=1
    fi
    printf '%-22s %12s %8s %8s  %s\n' "$target" "${runs:-?}" "${took:-?}" "$size" "$result"
done
if [ "$failed" != 0 ]; then
    for target in "${targets[@]}"; do
        if [ "$(cat "$logs/$target.status")" != 0 ]; then
            echo "---- $target"
            grep -v '^#[0-9]' "$logs/$target.log" | tail -40
        fi
    done
    exit 1
fi
