#!/bin/sh
# The install road without a person: the demo stub under a private Xvfb,
# clicked like a user, downloads the signed demo package from a private
# nginx, verifies and installs it and starts the product. Five runs; one
# line of figures per run, then the goals:
#  - wall time from the click on Install to the product's process running,
#    against the same work done by hand on the same files (curl of the
#    package, md5sum, the signature check, the package's silent install)
#    plus the fixed minimum of the progress display (10 s of timers after
#    the installer starts, and 1 s on the finish page); goal: within 1 s;
#  - the longest time the UI thread leaves its window unanswered, measured
#    from outside with _NET_WM_PING every 20 ms; goal: at most 50 ms;
#  - CPU of the idle stub on the settings page for 10 s (goal: under 1 % of
#    a core) and its peak memory along the road;
#  - CPU of the stub for 7 s of the slide show (one slide period) while the
#    package's installer runs (goal: under 5 % of a core);
#  - the time from the product's start to the stub's end, which the launch
#    window adds after the product runs (goal: the GIF duration, 3 s, plus
#    at most 1 s); the pings above cover the slide show and that window.
#
#   bench/install.sh [build directory]   (default: build)
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=$(cd "${1:-$ROOT/build}" && pwd)
RUNS=5
DISPLAY_MINIMUM_MS=11000
SLIDE_PERIOD_MS=7000
GIF_DURATION_MS=3000
NAME=install-bench
TOOLS="curl md5sum"
. "$ROOT/bench/road-bench.sh"

now_ms() { date +%s%3N; }
# utime + stime of a process, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
peak_kib() { awk '/^VmHWM:/ { print $2 }' "/proc/$1/status" 2>/dev/null || echo 0; }

# --- the same work by hand ------------------------------------------------------
by_hand() {
    road_services "demo-setup.exe" >/dev/null
    dir="$BENCH/by-hand"
    rm -rf "$dir"
    mkdir -p "$dir"
    t0=$(now_ms)
    curl -s -o "$dir/setup.exe" "$PACKAGE_URL"
    t1=$(now_ms)
    md5sum "$dir/setup.exe" >/dev/null
    t2=$(now_ms)
    "$BUILD_DIR/stubctl" verify --anchor "$BUILD_DIR/stage/demo/ca.pem" "$dir/setup.exe" >/dev/null
    t3=$(now_ms)
    chmod 755 "$dir/setup.exe"
    "$dir/setup.exe" /VERYSILENT /SP- /NORESTART "/DIR=$dir/Brisko/" /LANG=en >/dev/null
    t4=$(now_ms)
    road_stop
    echo $((t1 - t0)) $((t2 - t1)) $((t3 - t2)) $((t4 - t3))
}

# --- one run of the road -----------------------------------------------------------
# Prints: wall ms, longest unanswered ms, idle CPU % (first run only), peak
# KiB, slide show CPU %, product start to the stub's end ms.
road_run() {
    no_product_running || return 1
    road_services "demo-setup.exe" >/dev/null
    road_make_stub
    road_xvfb
    road_start_stub || { echo "the stub's window did not appear" >&2; return 1; }
    stub=$(pgrep -n -f "$STUB" || true)
    [ -n "$stub" ] || { echo "the stub is not running" >&2; return 1; }
    idle="-"
    if [ "$1" = 1 ]; then
        sleep 2
        before=$(cpu_ticks "$stub")
        sleep 10
        after=$(cpu_ticks "$stub")
        idle=$(awk -v t=$((after - before)) -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.2f", t / hz / 10 * 100 }')
    fi
    "$BUILD_DIR/stage/ui-ping" "$WINDOW" 20 180 >"$OUT/ping.txt" &
    ping_pid=$!
    sleep 0.5
    start=$(now_ms)
    road_click_install || { echo "the agreement box did not appear" >&2; return 1; }
    peak=0 slides_from="" slides="-"
    while ! pgrep -x brisko >/dev/null; do
        kill -0 "$stub" 2>/dev/null || { echo "the stub ended without starting the product" >&2; return 1; }
        [ $(($(now_ms) - start)) -lt 180000 ] || { echo "no product after 3 minutes" >&2; return 1; }
        p=$(peak_kib "$stub"); [ "${p:-0}" -gt "$peak" ] && peak=$p
        # The installer runs: the download is over, the slides go on.
        if [ -z "$slides_from" ] && grep -q "Start Install CmdLine" "$(stub_log)" 2>/dev/null; then
            slides_from=$(now_ms) slides_ticks=$(cpu_ticks "$stub")
        elif [ -n "$slides_from" ] && [ "$slides" = "-" ] &&
             [ $(($(now_ms) - slides_from)) -ge "$SLIDE_PERIOD_MS" ]; then
            slides=$(awk -v t=$(($(cpu_ticks "$stub") - slides_ticks)) -v hz="$(getconf CLK_TCK)" \
                         -v ms=$(($(now_ms) - slides_from)) 'BEGIN { printf "%.2f", t / hz / ms * 100000 }')
        fi
        sleep 0.02
    done
    wall=$(($(now_ms) - start))
    while kill -0 "$stub" 2>/dev/null; do
        [ $(($(now_ms) - start)) -lt 240000 ] || { echo "the stub did not end" >&2; return 1; }
        p=$(peak_kib "$stub"); [ "${p:-0}" -gt "$peak" ] && peak=$p
        sleep 0.05
    done
    tail=$(($(now_ms) - start - wall))
    wait "$ping_pid" 2>/dev/null || true
    pkill -x brisko 2>/dev/null || true
    longest=$(sed -n 's/.*longest \([0-9.]*\) ms.*/\1/p' "$OUT/ping.txt")
    road_stop
    echo "$wall ${longest:-?} $idle $peak $slides $tail"
}

set -- $(by_hand)
download=$1 md5=$2 verify=$3 install=$4
parts=$((download + md5 + verify + install))
echo "by hand: download ${download} ms, md5sum ${md5} ms, signature ${verify} ms, install ${install} ms;" \
     "with the display's ${DISPLAY_MINIMUM_MS} ms: $((parts + DISPLAY_MINIMUM_MS)) ms"
worst_wall=0 worst_ping=0 idle_cpu="" worst_peak=0 worst_slides=0 worst_tail=0
for run in $(seq "$RUNS"); do
    result=$(road_run "$run") || { echo "run $run failed; see $OUT" >&2; exit 1; }
    set -- $result
    echo "run $run: click to product ${1} ms, longest unanswered ${2} ms, idle CPU ${3} %, peak ${4} KiB," \
         "slide show CPU ${5} %, product to the stub's end ${6} ms"
    [ "$1" -gt "$worst_wall" ] && worst_wall=$1
    worst_ping=$(awk -v a="$worst_ping" -v b="$2" 'BEGIN { print (b > a ? b : a) }')
    [ "$run" = 1 ] && idle_cpu=$3
    [ "$4" -gt "$worst_peak" ] && worst_peak=$4
    worst_slides=$(awk -v a="$worst_slides" -v b="$5" 'BEGIN { print (b != "-" && b > a ? b : a) }')
    [ "$6" -gt "$worst_tail" ] && worst_tail=$6
done
limit=$((parts + DISPLAY_MINIMUM_MS + 1000))
verdict() { if [ "$1" = yes ]; then echo "met"; else echo "MISSED"; fi; }
echo "goal wall time <= ${limit} ms: worst ${worst_wall} ms, $(verdict "$([ "$worst_wall" -le "$limit" ] && echo yes)")"
echo "goal UI answers within 50 ms: worst ${worst_ping} ms, $(verdict "$(awk -v p="$worst_ping" 'BEGIN { print (p <= 50 ? "yes" : "no") }')")"
echo "goal idle CPU under 1 %: ${idle_cpu} %, $(verdict "$(awk -v c="$idle_cpu" 'BEGIN { print (c < 1 ? "yes" : "no") }')")"
echo "goal slide show CPU under 5 %: worst ${worst_slides} %, $(verdict "$(awk -v c="$worst_slides" 'BEGIN { print (c < 5 ? "yes" : "no") }')")"
echo "goal launch window adds at most the GIF duration + 1 s after the product starts: worst ${worst_tail} ms," \
     "$(verdict "$([ "$worst_tail" -le $((GIF_DURATION_MS + 1000)) ] && echo yes)")"
echo "peak memory along the road: $((worst_peak / 1024)) MiB"
