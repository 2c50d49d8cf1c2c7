#!/usr/bin/env bash
# Runs every fuzz harness (or the ones named) for a number of seconds each, two at a time by
# default, under AddressSanitizer and UBSan.
#   scripts/fuzz.sh [seconds] [harness ...]        (default 60 seconds, all harnesses)
# Environment: JOBS (harnesses run at once, default 2), MERGE=1 (afterwards fold the new inputs,
# minimised, into the committed corpus fuzz/corpus/<harness>).
# Working corpora, logs and crash inputs go to build/fuzz/work/<harness>/; a summary line per
# harness (executions, coverage, features, findings) is printed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
all=(fen config gamefile positionfile book bookgames epd san commands pgn)
harnesses=("$@")
[ ${#harnesses[@]} -eq 0 ] && harnesses=("${all[@]}")
jobs=${JOBS:-2}

if ! command -v clang++-14 >/dev/null 2>&1; then
    echo "fuzz: clang++-14 is missing; install it with: bash scripts/install-deps.sh --tools" >&2
    exit 1
fi
cmake --preset fuzz >/dev/null
cmake --build build/fuzz -j"${BUILD_JOBS:-2}" $(printf -- '--target fuzz_%s ' "${harnesses[@]}")

max_len() {
    case $1 in
        config) echo 16384 ;;
        commands | epd | bookgames | gamefile) echo 4096 ;;
        *) echo 2048 ;;
    esac
}

run_one() {
    local name=$1 work=build/fuzz/work/$1
    mkdir -p "$work/corpus" "$work/artifacts"
    work=$(readlink -f "$work")
    cp -n fuzz/corpus/"$name"/* "$work/corpus/" 2>/dev/null || true
    local regressions=tests/fuzz/regressions/$name
    [ -d "$regressions" ] && cp -n "$regressions"/* "$work/corpus/" 2>/dev/null || true
    ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        build/fuzz/fuzz/fuzz_"$name" "$work/corpus" \
        -dict="$PWD/fuzz/dict/$name.dict" -max_total_time="$seconds" -max_len="$(max_len "$name")" \
        -timeout=20 -rss_limit_mb=3072 -print_final_stats=1 \
        -artifact_prefix="$work/artifacts/" >"$work/log" 2>&1 || true
    if [ "${MERGE:-0}" = 1 ]; then
        mkdir -p fuzz/corpus/"$name"
        build/fuzz/fuzz/fuzz_"$name" -merge=1 "$PWD/fuzz/corpus/$name" "$work/corpus" \
            -max_len="$(max_len "$name")" >"$work/merge.log" 2>&1 || true
    fi
}

summary() {
    local name=$1 work=build/fuzz/work/$1
    local done_line findings
    done_line=$(grep -E '^#[0-9]+[[:space:]]+(DONE|pulse|NEW|REDUCE|INITED)' "$work/log" | tail -1 || true)
    findings=$(find "$work/artifacts" -type f | wc -l)
    printf '%-13s %s  findings=%s\n' "$name" "${done_line:-no run}" "$findings"
}

running=0
for name in "${harnesses[@]}"; do
    run_one "$name" &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        wait -n
        running=$((running - 1))
    fi
done
wait

echo "fuzzed ${seconds}s per harness"
for name in "${harnesses[@]}"; do summary "$name"; done
