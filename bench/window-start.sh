#!/bin/sh
# Time from start to a visible window: the release stub (a product stub made
# from it, its services refusing connections) against a minimal C GTK 3
# program with an undecorated 650 x 360 window and one text, side by side on
# a private Xvfb, RUNS times each (default 5), medians. The stub's first
# start is on a fresh home, temporary and configuration folder; its later
# starts reuse them. Goal: the stub's median at most 1.2 x the yardstick's.
#
#   bench/window-start.sh [BUILD_DIR] [RUNS]     (run `make release` first)
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$ROOT/tools/demo/endpoints.sh"
BUILD=$(realpath "${1:-build}")
RUNS=${2:-5}
RELEASE="$BUILD/release/installer-stub"
[ -x "$RELEASE" ] || { echo "window-start: $RELEASE is missing; run \`make release\`" >&2; exit 1; }

OUT=$(mktemp -d)
XVFB_PID=""
cleanup() {
    [ -z "$XVFB_PID" ] || kill "$XVFB_PID" 2>/dev/null || true
    rm -rf "$OUT"
}
trap cleanup EXIT

cc -O2 -o "$OUT/minimal-gtk" "$ROOT/bench/window-start/minimal_gtk.c" $(pkg-config --cflags --libs gtk+-3.0)
cc -O2 -o "$OUT/await-map" "$ROOT/bench/window-start/await_map.c" -lX11

cp -r "$BUILD/stage/skin" "$OUT/skin"
write_endpoints "$OUT/skin/configure/endpoints.xml" "http://127.0.0.1:9"
"$BUILD/stubctl" make-stub "$RELEASE" "$OUT/skin" "$OUT/product-setup" >/dev/null

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$OUT/display" 2>/dev/null &
XVFB_PID=$!
for _ in $(seq 100); do [ -s "$OUT/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$OUT/display")"

# A start of the stub with its folders below $OUT/$1, made afresh when $2 is "fresh".
stub_start() {
    home="$OUT/$1"
    if [ "$2" = fresh ]; then rm -rf "$home"; fi
    mkdir -p "$home/tmp" "$home/config" "$home/run"
    chmod 700 "$home/run"
    env HOME="$home" TMPDIR="$home/tmp" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/run" \
        "$OUT/await-map" 650 "$OUT/product-setup"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

: >"$OUT/yardstick"; : >"$OUT/first"; : >"$OUT/later"
"$OUT/await-map" 650 "$OUT/minimal-gtk" >/dev/null  # warms the page cache for both
for i in $(seq "$RUNS"); do
    "$OUT/await-map" 650 "$OUT/minimal-gtk" >>"$OUT/yardstick"
    stub_start "first-$i" fresh >>"$OUT/first"
    stub_start "first-$i" again >>"$OUT/later"
done

yard=$(median <"$OUT/yardstick")
first=$(median <"$OUT/first")
later=$(median <"$OUT/later")
echo "Start to visible window, median of $RUNS runs each (ms):"
echo "  minimal C GTK 3 program:       $yard   ($(tr '\n' ' ' <"$OUT/yardstick"))"
echo "  release stub, first start:     $first   ($(tr '\n' ' ' <"$OUT/first"))"
echo "  release stub, later starts:    $later   ($(tr '\n' ' ' <"$OUT/later"))"
awk -v y="$yard" -v f="$first" -v l="$later" 'BEGIN {
    printf "  ratio first %.2f, later %.2f (goal <= 1.20)\n", f / y, l / y }'
