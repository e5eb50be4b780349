#!/bin/sh
# From a crash to its diagnostic package at the maker's server: the demo
# stub, told by the update server to report crashes (Downloader_config 2),
# crashes on its flow thread right after Install; its hidden "-dmp" copy
# packs the log and the dump and uploads them to stub-server on loopback.
# Five runs; for each, the time from the handler's first log line (the
# fault, to the millisecond) to stub-server having stored the upload.
# Goal: crash to upload within 2 s.
#
#   bench/crash-upload.sh [build directory]   (default: build)
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=$(cd "${1:-$ROOT/build}" && pwd)
RUNS=5
GOAL_MS=2000
NAME=crash-upload-bench
. "$ROOT/bench/road-bench.sh"
export REPORT_SWITCH=2 STUB_TEST_CRASH=flow-thread
now_ms() { date +%s%3N; }

one_run() {
    road_services "demo-setup.exe" >/dev/null
    road_make_stub
    road_xvfb
    road_start_stub || { echo "the stub's window did not appear" >&2; return 1; }
    stub=$(pgrep -n -f "$STUB")
    # The switch arrives with the update server's answer.
    wait_for_line "$OUT/journal.jsonl" "queryDownloader" >/dev/null ||
        { echo "the stub never asked the update server" >&2; return 1; }
    sleep 0.5
    road_click_install || { echo "the agreement box did not appear" >&2; return 1; }
    start=$(now_ms)
    while [ -z "$(ls -A "$OUT/uploads" 2>/dev/null)" ]; do
        [ $(($(now_ms) - start)) -lt 30000 ] || { echo "no upload within 30 s; see $OUT" >&2; return 1; }
        sleep 0.005
    done
    stored=$(now_ms)
    # The fault's moment: the handler's first log line, to the millisecond.
    entered=$(grep -h -m1 " Exception handler entered." "$(stub_log)" | cut -c1-23 | tr , .)
    [ -n "$entered" ] || { echo "the stub's log has no crash; see $OUT" >&2; return 1; }
    fault=$(date -d "$entered" +%s%3N)
    road_stop
    echo $((stored - fault))
}

worst=0
for run in $(seq "$RUNS"); do
    ms=$(one_run) || exit 1
    echo "run $run: crash to upload stored ${ms} ms"
    [ "$ms" -gt "$worst" ] && worst=$ms
done
if [ "$worst" -le "$GOAL_MS" ]; then verdict=met; else verdict=MISSED; fi
echo "goal crash to upload <= ${GOAL_MS} ms: worst ${worst} ms, $verdict"
