#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a given time each, starting from the seeds that
# make_seed_corpus writes; what the fuzzers find is kept in BUILD/fuzz-corpus for the next
# run, and a crashing input in BUILD/fuzz-artifacts. Exits non-zero when a target failed.
#
#   fuzz/run_fuzzers.sh BUILD SECONDS
set -euo pipefail
build=${1:?usage: run_fuzzers.sh BUILD SECONDS}
seconds=${2:?usage: run_fuzzers.sh BUILD SECONDS}
here=$(cd "$(dirname "$0")" && pwd)

seeds="$build/fuzz-seeds"
rm -rf "$seeds"
"$build/fuzz/make_seed_corpus" "$seeds"
mkdir -p "$build/fuzz-artifacts"

declare -A dict=([work_header]=wav.dict [accompaniment_header]=wav.dict [replay_script]=script.dict)
declare -A length=([work_header]=16384 [accompaniment_header]=8192 [replay_script]=4096)
failed=()
for name in work_header accompaniment_header replay_script; do
    corpus="$build/fuzz-corpus/$name"
    mkdir -p "$corpus"
    echo "== fuzz_$name for ${seconds} s"
    if ! UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 "$build/fuzz/fuzz_$name" \
            -max_total_time="$seconds" -max_len="${length[$name]}" -timeout=10 -rss_limit_mb=2048 \
            -dict="$here/${dict[$name]}" -artifact_prefix="$build/fuzz-artifacts/$name-" \
            -print_final_stats=1 "$corpus" "$seeds/$name" 2> "$build/fuzz-artifacts/$name.log"; then
        tail -n 40 "$build/fuzz-artifacts/$name.log"
        failed+=("$name")
    else
        grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|#[0-9]+ +DONE)' \
            "$build/fuzz-artifacts/$name.log" || true
    fi
done
if [[ ${#failed[@]} -gt 0 ]]; then
    echo "fuzzing found a fault in: ${failed[*]} (inputs in $build/fuzz-artifacts)" >&2
    exit 1
fi
echo "fuzzing: ${#dict[@]} targets ran ${seconds} s each without a fault"
