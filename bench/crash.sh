#!/bin/sh
# The crash handler's cost: the time from a fault to the dump being closed
# with 50 threads running (goal <= 100 ms), and the size of a normal crash's
# dump (goal <= 1 MiB).
#
#   bench/crash.sh [--runs N] [build directory]   (default: 5, build)
#
# Time: crash-driver (the handler alone) forks a child that starts 50
# threads, notes the monotonic clock in shared memory just before its null
# write, and the parent notes it again when inotify reports the dump's
# close: an upper bound, inotify's wake-up included. Once with threads that
# work and sleep by turns, once with threads asleep on a condition.
# Size: the real stub with the shipped skin on a private Xvfb, crashing on
# the Install click (AutoRun and CrashTest in its settings file), its
# services refusing connections; its log's own time stamps give the
# handler's time from entry to the dump written, to the millisecond.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/tools/demo/endpoints.sh"
runs=5
build=""
while [ $# -gt 0 ]; do
    case "$1" in
        --runs) [ $# -ge 2 ] || { echo "usage: $0 [--runs N] [build directory]" >&2; exit 1; }
                runs=$2; shift 2 ;;
        -*) echo "usage: $0 [--runs N] [build directory]" >&2; exit 1 ;;
        *) build=$1; shift ;;
    esac
done
case "$runs" in ''|*[!0-9]*|0) echo "--runs takes a whole number" >&2; exit 1 ;; esac
build=${build:-"$root/build"}
for tool in Xvfb; do
    command -v "$tool" >/dev/null || { echo "missing $tool: run tools/install-deps.sh" >&2; exit 1; }
done
if [ -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" >/dev/null
else
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target crash-driver installer-stub stubctl shipped-skin -j "$(nproc)" >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/crash-bench.XXXXXX")
xvfb=""
cleanup() {
    [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# --- the handler's time ------------------------------------------------------
worst_ms=0
for kind in busy sleeping; do
    mkdir -p "$work/driver-$kind"
    "$build/stage/crash-driver" bench "$work/driver-$kind" "$runs" 50 "$kind" | tee "$work/driver-$kind.txt"
    w=$(sed -n 's/.*fault to dump closed \([0-9.]*\) ms.*/\1/p' "$work/driver-$kind.txt" | sort -n | tail -n1)
    worst_ms=$(awk -v a="$worst_ms" -v b="$w" 'BEGIN { print (b > a ? b : a) }')
done

# --- a normal crash of the real stub ----------------------------------------
mkdir -p "$work/stub/tmp" "$work/stub/home" "$work/stub/config" "$work/stub/run"
chmod 700 "$work/stub/run"
cp -r "$build/stage/skin" "$work/skin"
write_endpoints "$work/skin/configure/endpoints.xml" "http://127.0.0.1:9"
"$build/stubctl" make-stub "$build/installer-stub" "$work/skin" "$work/stub/brisko-setup" >/dev/null
printf '[Settings]\nAutoRun=1\nCrashTest=1\n' >"$work/stub/cv_downloader.cfg"

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
display=":$(head -n1 "$work/display")"

# Milliseconds of the day from a log line's "YYYY-MM-DD HH:MM:SS,mmm".
log_ms() { echo "$1" | sed -n 's/^[0-9-]* \([0-9]*\):\([0-9]*\):\([0-9]*\),\([0-9]*\).*/\1 \2 \3 \4/p' |
           awk '{ print (($1 * 60 + $2) * 60 + $3) * 1000 + $4 }'; }

largest=0
for run in $(seq "$runs"); do
    rm -rf "$work/stub/tmp"/*
    status=0
    timeout 120 env -i PATH="$PATH" DISPLAY="$display" GDK_BACKEND=x11 NO_AT_BRIDGE=1 LANG=en_US.UTF-8 \
        TMPDIR="$work/stub/tmp" HOME="$work/stub/home" XDG_CONFIG_HOME="$work/stub/config" \
        XDG_RUNTIME_DIR="$work/stub/run" "$work/stub/brisko-setup" >"$work/stub/out.txt" 2>&1 || status=$?
    dump=$(find "$work/stub/tmp" -name '*.log.dmp' | head -n1)
    [ "$status" = 139 ] && [ -n "$dump" ] || { echo "run $run: the stub did not crash as asked (status $status)" >&2; exit 1; }
    size=$(stat -c %s "$dump")
    log=${dump%.dmp}
    entered=$(log_ms "$(grep -m1 ' Exception handler entered.' "$log")")
    written=$(log_ms "$(grep -m1 ' Write dmp file: 1, 0' "$log")")
    echo "stub run $run: dump $size bytes, handler entry to dump written $((written - entered)) ms (log stamps)"
    [ "$size" -gt "$largest" ] && largest=$size
done

verdict() { if [ "$1" = yes ]; then echo "met"; else echo "MISSED"; fi; }
echo "goal fault to dump closed <= 100 ms with 50 threads: worst ${worst_ms} ms, $(verdict "$(awk -v w="$worst_ms" 'BEGIN { print (w <= 100 ? "yes" : "no") }')")"
echo "goal normal crash dump <= 1 MiB: largest $largest bytes, $(verdict "$([ "$largest" -le 1048576 ] && echo yes)")"
