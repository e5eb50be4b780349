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

road_xvfb || exit 1
no_product_running || exit 1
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
wait_for_line "$LOG" "Install Totally Take" 1200 >/dev/null || fail "the installation did not finish"
shoot "$WINDOW" "$OUT/finish-page.png" || true
for _ in $(seq 100); do kill -0 "$STUB_PID" 2>/dev/null || break; sleep 0.1; done
kill -0 "$STUB_PID" 2>/dev/null && fail "the stub did not end after starting the product"
grep -q "CreateProcess failed" "$LOG" && fail "the product did not start"

echo "Screenshots: $OUT/settings-page.png $OUT/agreement-box.png $OUT/progress-page.png $OUT/finish-page.png"
report
