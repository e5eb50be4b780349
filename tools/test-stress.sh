#!/bin/sh
# The tests ten times in a row, stopping at the first failure, while busy
# loops (one a core, at low priority) stand in for another build on the
# machine: waits that lean on time fail here first.
#
#   tools/test-stress.sh BUILD_DIR [CTEST_REGEX]
set -eu
build_dir=$1
tests=${2:-.}

busy=""
stop_busy() {
    for pid in $busy; do kill "$pid" 2>/dev/null || true; done
    for pid in $busy; do wait "$pid" 2>/dev/null || true; done
}
trap stop_busy EXIT
trap 'exit 130' INT TERM
for _ in $(seq "$(nproc)"); do
    nice -n 10 sh -c 'while :; do :; done' &
    busy="$busy $!"
done

cd "$build_dir"
ctest --output-on-failure -j"$(nproc)" --repeat until-fail:10 -R "$tests"
