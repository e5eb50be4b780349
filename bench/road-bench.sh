# What the benchmarks that run the demo stub on its road share. Source it
# after setting ROOT, BUILD_DIR and NAME (the scratch folder's prefix), with
# the extra tools the benchmark needs in TOOLS. It checks the tools, builds
# what the road needs, makes a scratch folder $BENCH (removed at exit, with
# everything the road started) and sources tools/demo/road.sh with OUT in it.
for tool in nginx xdotool Xvfb ${TOOLS:-}; do
    command -v "$tool" >/dev/null || PATH="$PATH:/usr/sbin"
    command -v "$tool" >/dev/null || { echo "missing $tool: run tools/install-deps.sh" >&2; exit 1; }
done
cmake --build "$BUILD_DIR" --target installer-stub stubctl stub-server ui-ping x11-shot demo-package \
    -j "$(nproc)" >/dev/null
BENCH=$(mktemp -d "${TMPDIR:-/tmp}/$NAME.XXXXXX")
chmod 755 "$BENCH"
OUT="$BENCH/run"
. "$ROOT/tools/demo/road.sh"
trap 'road_stop; rm -rf "$BENCH"' EXIT
trap 'exit 130' INT TERM
