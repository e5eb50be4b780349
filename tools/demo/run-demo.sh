#!/bin/sh
# The stub's whole road on the demo configuration. A private nginx serves
# the signed demo package; stub-server stands in for the maker's services
# and answers the update query with that package. A demo stub made from the
# shipped skin, pointed at both and trusting the demo signing CA, then runs:
# on a desktop you click through it; without a display it runs under a
# private Xvfb and the demo clicks like a user (Install with the licence
# unticked, "Agree and Install"), then watches the stub download, verify and
# install the package and start the product, saving screenshots on the way.
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD_DIR=$(cd "${1:-build}" && pwd)
OUT="$BUILD_DIR/demo"
. "$ROOT/tools/demo/road.sh"
trap road_stop EXIT INT TERM

report() {
    echo "Stub log: $(stub_log)"
    echo "Requests the services received: $(wc -l <"$OUT/journal.jsonl") (journal: $OUT/journal.jsonl)"
    product=$(find "$OUT/home" -type f -name brisko -path '*/bin/*' 2>/dev/null | head -n1)
    if [ -n "$product" ]; then
        echo "Installed product: $product"
        echo "Its menu entry: $XDG_DATA_HOME/applications/brisko.desktop"
    else
        echo "The product was not installed."
    fi
}
fail() {
    echo "demo: $1; see $OUT/stub-output.txt" >&2
    report >&2
    exit 1
}

# The package at 2 MB/s a connection: a download long enough to watch.
road_services "paced/demo-setup.exe" || exit 1
road_make_stub

if [ -n "${DISPLAY:-}" ] && "$SHOT" /dev/null 2>/dev/null; then
    echo "Showing the demo stub on $DISPLAY; click Install to run the road."
    "$STUB" || true
    report
    exit 0
fi

# Three moments of a slide change: the slide area is shot in a burst, each
# time with its window. A frame that differs from both of its neighbours is
# one in the middle of a slide; once the slide has settled, the windows of
# the first, middle and last quarter of those frames are kept.
slide_change_shots() {
    burst="$OUT/slide-burst"
    mkdir -p "$burst"
    eval "$(xdotool getwindowgeometry --shell "$WINDOW")"
    moving="" i=0
    while [ "$i" -lt 150 ]; do
        "$SHOT" "$burst/$i.png" $((X + 1)) "$Y" 648 270 || break
        "$SHOT" "$burst/$i-window.png" "$X" "$Y" "$WIDTH" "$HEIGHT" || break
        if [ "$i" -ge 2 ]; then
            if ! cmp -s "$burst/$((i - 2)).png" "$burst/$((i - 1)).png" &&
                ! cmp -s "$burst/$((i - 1)).png" "$burst/$i.png"; then
                moving="$moving $((i - 1))"
            elif [ -n "$moving" ] && cmp -s "$burst/$((i - 1)).png" "$burst/$i.png"; then
                break
            fi
        fi
        i=$((i + 1))
    done
    set -- $moving
    count=$#
    kept=0
    if [ "$count" -ge 3 ]; then
        for quarter in 1 2 3; do
            kept=$((kept + 1))
            eval "frame=\${$((count * quarter / 4 + 1))}"
            cp "$burst/$frame-window.png" "$OUT/slide-change-$kept.png"
        done
    fi
    rm -rf "$burst"
    [ "$kept" -eq 3 ]
}

# The launch window alone over the desktop, with a margin of the desktop
# around it: the demo product waits a moment before its own window shows.
launch_window_shot() {
    launch=$(timeout 60 xdotool search --sync --onlyvisible --name '^Brisko$' 2>/dev/null | head -n1)
    [ -n "$launch" ] || return 1
    sleep 0.3
    (
        eval "$(xdotool getwindowgeometry --shell "$launch")"
        "$SHOT" "$OUT/launch-window.png" $((X - 48)) $((Y - 48)) $((WIDTH + 96)) $((HEIGHT + 96))
    )
}

road_xvfb || exit 1
no_product_running || exit 1
export BRISKO_DEMO_STARTUP_MS=2000
echo "No display here: running the demo stub under Xvfb on $DISPLAY."
road_start_stub || fail "the stub's window did not appear"
sleep 1
shoot "$WINDOW" "$OUT/settings-page.png"
SHOTS=1 road_click_install || fail "the agreement box did not appear"

LOG=""
for _ in $(seq 100); do LOG=$(stub_log); [ -n "$LOG" ] && break; sleep 0.1; done
[ -n "$LOG" ] || fail "the stub wrote no log"
wait_for_line "$LOG" "download begin" 200 >/dev/null || fail "the download did not start"
sleep 1
shoot "$WINDOW" "$OUT/progress-page.png"
slide_change_shots || fail "no slide change was seen on the progress page"
wait_for_line "$LOG" "Install Totally Take" 1200 >/dev/null || fail "the installation did not finish"
shoot "$WINDOW" "$OUT/finish-page.png" || true
launch_window_shot || fail "the launch window did not appear"
for _ in $(seq 100); do kill -0 "$STUB_PID" 2>/dev/null || break; sleep 0.1; done
kill -0 "$STUB_PID" 2>/dev/null && fail "the stub did not end after starting the product"
grep -q "CreateProcess failed" "$LOG" && fail "the product did not start"

echo "Screenshots: $OUT/settings-page.png $OUT/agreement-box.png $OUT/progress-page.png" \
     "$OUT/slide-change-1.png $OUT/slide-change-2.png $OUT/slide-change-3.png" \
     "$OUT/finish-page.png $OUT/launch-window.png"
report
