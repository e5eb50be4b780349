#!/bin/sh
# make test-sanitize: every test under AddressSanitizer and
# UndefinedBehaviorSanitizer, the threaded ones under ThreadSanitizer, each
# in a build tree of its own. Every process of a run, children included,
# writes its reports into the run's report folder; a report fails the test
# that made it, and any report at all fails the run.
set -eu
cd "$(dirname "$0")/../.."
top=$(pwd)
jobs=${JOBS:-$(nproc)}
asan_dir=${ASAN_BUILD_DIR:-build-asan}
tsan_dir=${TSAN_BUILD_DIR:-build-tsan}
here="$top/tools/sanitize"

# The threaded areas: download engine, worker pool, task manager, event log,
# web log, main window, install flow, diagnostics.
TSAN_TARGETS="download_tests download_round_tests worker_pool_tests task_manager_tests
telemetry_tests weblog_tests main_window_tests install_flow_tests diagnostics_tests"

# Local reruns build from the cache; a clean machine has nothing to gain.
launcher=""
if command -v ccache >/dev/null 2>&1; then
    launcher="-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
fi

# build <dir> <sanitizers> [targets...]
build() {
    dir=$1 sanitizers=$2
    shift 2
    # shellcheck disable=SC2086
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTUB_SANITIZE="$sanitizers" \
        $launcher >/dev/null
    if [ $# -gt 0 ]; then set -- --target "$@"; fi
    cmake --build "$dir" -j"$jobs" "$@"
}

# run <dir> [ctest arguments...]: the reports folder is $REPORTS.
run() {
    dir=$1
    shift
    rm -rf "$REPORTS" && mkdir -p "$REPORTS"
    status=0
    (cd "$dir" && ctest --output-on-failure -j"$jobs" "$@") || status=1
    if [ -n "$(ls -A "$REPORTS")" ]; then
        cat "$REPORTS"/*
        echo "Sanitizer reports: $REPORTS" >&2
        status=1
    fi
    return $status
}

failed=""

build "$asan_dir" address,undefined
REPORTS="$top/$asan_dir/sanitizer-reports"
# The crash handler's own signal path is tested by make test only: under
# AddressSanitizer the sanitizer's handler takes the signals first. The
# end-to-end roads stay out too (see README).
export ASAN_OPTIONS="log_path=$REPORTS/asan:detect_leaks=1"
export LSAN_OPTIONS="suppressions=$here/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="log_path=$REPORTS/ubsan:print_stacktrace=1:halt_on_error=1"
run "$asan_dir" -LE crash-signal -E '^Road\.' || failed="$failed asan"

# shellcheck disable=SC2086 # one word a target
build "$tsan_dir" thread $TSAN_TARGETS
REPORTS="$top/$tsan_dir/sanitizer-reports"
export TSAN_OPTIONS="log_path=$REPORTS/tsan:suppressions=$here/tsan.supp:print_suppressions=0:second_deadlock_stack=1"
# Only the programs built above: the others' tests stand as "_NOT_BUILT".
run "$tsan_dir" -E '_NOT_BUILT$' || failed="$failed tsan"

if [ -n "$failed" ]; then
    echo "test-sanitize failed:$failed" >&2
    exit 1
fi
