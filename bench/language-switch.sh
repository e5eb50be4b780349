#!/bin/sh
# A change of language through the combo, measured from outside: the demo
# stub under a private Xvfb gets its settings pane opened and its language
# combo focused by keyboard, then Down walks it through all twenty languages
# and Up walks it back, one key every 300 ms. A _NET_WM_PING every 2 ms
# reports the longest time the UI thread left the window unanswered, which
# bounds the UI-thread work of one switch (texts applied, layout, redraw).
# Three walks: the first meets every script's fonts for the first time.
# Goal: at most 16 ms (one frame) per switch.
#
#   bench/language-switch.sh [build directory]   (default: build)
#
# With VERBOSE=1 it also prints when each key went and every reply later
# than 12 ms.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=$(cd "${1:-$ROOT/build}" && pwd)
GOAL_MS=16
NAME=language-bench
. "$ROOT/bench/road-bench.sh"

road_services "demo-setup.exe" >/dev/null
road_make_stub
road_xvfb
road_start_stub || { echo "the stub's window did not appear" >&2; exit 1; }
sleep 1
xdotool windowfocus --sync "$WINDOW"
# The last control in view is "Install Setting"; after it, the combo.
xdotool key shift+Tab Return
sleep 0.5
xdotool key Tab
sleep 0.3

# walk KEY: nineteen presses of KEY under a 2 ms ping; prints the longest.
walk() {
    "$BUILD_DIR/stage/ui-ping" "$WINDOW" 2 8 12 >"$OUT/ping.txt" &
    ping_pid=$!
    sleep 0.5
    for i in $(seq 19); do
        [ -n "${VERBOSE:-}" ] && echo "key $i at $(date +%s%3N)" >&2
        xdotool key "$1"
        sleep 0.3
    done
    wait "$ping_pid" 2>/dev/null || true
    [ -n "${VERBOSE:-}" ] && grep late "$OUT/ping.txt" >&2
    sed -n 's/.*longest \([0-9.]*\) ms.*/\1/p' "$OUT/ping.txt"
}

worst=0
for pass in 1 2 3; do
    if [ $((pass % 2)) = 1 ]; then key=Down; else key=Up; fi
    longest=$(walk "$key")
    [ -n "$longest" ] || { echo "no ping figures; see $OUT" >&2; exit 1; }
    shoot "$WINDOW" "$BENCH/pass-$pass.png" 2>/dev/null || true
    echo "walk $pass ($key x19): longest unanswered ${longest} ms"
    worst=$(awk -v a="$worst" -v b="$longest" 'BEGIN { print (b > a ? b : a) }')
done
if awk -v w="$worst" -v g="$GOAL_MS" 'BEGIN { exit !(w <= g) }'; then verdict=met; else verdict=MISSED; fi
echo "goal one switch <= ${GOAL_MS} ms of UI-thread work: worst ${worst} ms, $verdict"
