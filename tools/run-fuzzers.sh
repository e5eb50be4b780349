#!/bin/sh
# Runs every fuzz target of a fuzz build (cmake -DSTUB_FUZZERS=ON) from its
# corpus for a while, `jobs` targets at a time, and prints libFuzzer's final
# "Done N runs" line with the coverage reached for each. New inputs go to
# <build>/fuzz-corpus/<target>/ (merge the useful ones into the repository's
# corpus with -merge=1); an input that crashes, leaks or hangs is kept in
# tests/fuzz/crashes/<target>/, where the replay tests pick it up, and fails
# the run.
#
# Usage: tools/run-fuzzers.sh <fuzz build dir> <seconds per target> [<jobs>]
set -eu

if [ "${1:-}" = "--one" ]; then
    # One target: --one <build> <seconds> <name> <program> <corpus> <crashes> [<seeds>]
    build=$2 seconds=$3 name=$4 program=$5 corpus=$6 crashes=$7 seeds=${8:-}
    work="$build/fuzz-corpus/$name"
    log="$build/fuzz-logs/$name.log"
    mkdir -p "$work" "$crashes" "$build/fuzz-logs"
    status=0
    # UBSan's reports would otherwise scroll past; each is a fault to keep.
    LSAN_OPTIONS="suppressions=$(dirname "$0")/../tests/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}" \
    UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}" \
    "$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$crashes/" "$work" "$corpus" "$crashes" ${seeds:+"$seeds"} >"$log" 2>&1 ||
        status=$?
    done_line=$(grep -a -o 'Done [0-9]* runs in [0-9]* second(s)' "$log" | tail -n 1 || true)
    coverage=$(grep -a -E '^#[0-9]+.*(DONE|pulse|NEW|REDUCE|INITED).*cov:' "$log" | tail -n 1 |
        sed -E 's/.*(cov: [0-9]+ ft: [0-9]+).*/\1/' || true)
    if [ "$status" -eq 0 ]; then
        echo "$name: $done_line; $coverage"
    else
        echo "$name: FAILED (exit $status) after ${done_line:-no final line}; $coverage"
        grep -a -E '^(==[0-9]+==ERROR|SUMMARY|artifact_prefix|Test unit written)' "$log" || true
        echo "$name: whole log in $log"
    fi
    rmdir "$crashes" 2>/dev/null || true  # no empty folder for a target that never crashed
    exit "$status"
fi

build=$1 seconds=$2 jobs=${3:-1}
list="$build/fuzz_targets.txt"
[ -f "$list" ] || { echo "no fuzz targets in $build (configure with -DSTUB_FUZZERS=ON)" >&2; exit 2; }
# xargs reports a failed target with status 123 once all have run.
xargs -P "$jobs" -L 1 sh "$0" --one "$build" "$seconds" <"$list" || {
    echo "fuzzing found faults: see above" >&2
    exit 1
}
