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
BUILD_DIR=$(cd "${1:-build}" && pwd)
SHOT="$BUILD_DIR/stage/x11-shot"
OUT="$BUILD_DIR/demo"
rm -rf "$OUT"
mkdir -p "$OUT/tmp" "$OUT/uploads" "$OUT/config" "$OUT/home" "$OUT/run" "$OUT/www"
# The stub's work and download folders and its log land below TMPDIR, its
# registry store below XDG_CONFIG_HOME, the product below HOME: every demo
# is a first run on a clean machine.
export TMPDIR="$OUT/tmp" XDG_CONFIG_HOME="$OUT/config" HOME="$OUT/home" XDG_RUNTIME_DIR="$OUT/run"
chmod 700 "$OUT/run"

. "$(dirname "$0")/../local-nginx.sh"
PIDS=""
cleanup() {
    for pid in $PIDS; do kill "$pid" 2>/dev/null || true; done
    local_nginx_stop
}
trap cleanup EXIT INT TERM

# Waits up to $3 tenths of a second (default 100) until FILE has a line
# matching PATTERN and prints the first such line.
wait_for_line() {
    for _ in $(seq "${3:-100}"); do
        line=$(grep -m1 "$2" "$1" 2>/dev/null || true)
        if [ -n "$line" ]; then echo "$line"; return 0; fi
        sleep 0.1
    done
    return 1
}

# --- the package and the services -------------------------------------------
PACKAGE="$BUILD_DIR/stage/demo/demo-setup.exe"
cp "$PACKAGE" "$OUT/www/"
# Started by root, nginx serves as "nobody".
chmod 755 "$OUT" "$OUT/www"
chmod 644 "$OUT/www/demo-setup.exe"
local_nginx_start "$OUT/nginx" "$OUT/www" || exit 1
PACKAGE_URL="http://127.0.0.1:$nginx_port/paced/demo-setup.exe"
MD5=$("$BUILD_DIR/stubctl" md5 "$PACKAGE" | cut -d' ' -f1)

# The update server's answer for this stub: the package to fetch.
cat >"$OUT/answer.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<Downloader>
  <Software_name>Brisko</Software_name>
  <Software_version>1.0.0.0</Software_version>
  <Process_name>brisko</Process_name>
  <Download_url>$PACKAGE_URL</Download_url>
  <Extra_download_url>$PACKAGE_URL</Extra_download_url>
  <Md5>$MD5</Md5>
  <Filesize>$(stat -c %s "$PACKAGE")</Filesize>
  <Downloader_type>1</Downloader_type>
  <Downloader_config>0</Downloader_config>
</Downloader>
XML
"$BUILD_DIR/stub-server" --port 0 --answer "$OUT/answer.xml" --journal "$OUT/journal.jsonl" \
    --uploads "$OUT/uploads" >"$OUT/server-output.txt" 2>&1 &
PIDS="$!"
PORT=$(wait_for_line "$OUT/server-output.txt" "listening on" | sed 's/.*://') ||
    { echo "demo: stub-server did not start" >&2; exit 1; }
SERVICES="http://127.0.0.1:$PORT"

# --- the demo stub ---------------------------------------------------------------
cp -r "$BUILD_DIR/stage/skin" "$OUT/skin"
{
    echo "<Endpoints>"
    for name in update_server update_server_china product_alert log_upload log_service \
                base_url_file_site analytics_collector analytics_test_collector ga4_collection \
                support_service geolocation; do
        echo "  <Endpoint name=\"$name\" url=\"$SERVICES\"/>"
    done
    echo "  <SigningAnchor>$(cat "$BUILD_DIR/stage/demo/ca.pem")</SigningAnchor>"
    echo "</Endpoints>"
} >"$OUT/skin/configure/endpoints.xml"
STUB="$OUT/brisko-demo-setup"
"$BUILD_DIR/stubctl" make-stub "$BUILD_DIR/installer-stub" "$OUT/skin" "$STUB" >/dev/null

# The stub's own log, beside the package it downloads.
stub_log() { find "$OUT/tmp" -name 'brisko_setup_*.log' 2>/dev/null | head -n1; }
report() {
    echo "Stub log: $(stub_log)"
    echo "Requests the services received: $(wc -l <"$OUT/journal.jsonl") (journal: $OUT/journal.jsonl)"
    PRODUCT=$(find "$OUT/home" -type f -name brisko -path '*/bin/*' 2>/dev/null | head -n1)
    if [ -n "$PRODUCT" ]; then
        echo "Installed product: $PRODUCT"
    else
        echo "The product was not installed."
    fi
}

if [ -n "${DISPLAY:-}" ] && "$SHOT" /dev/null 2>/dev/null; then
    echo "Showing the demo stub on $DISPLAY; click Install to run the road."
    "$STUB" || true
    report
    exit 0
fi

# --- without a display: a private Xvfb and a scripted user -------------------------
FD_FILE="$OUT/xvfb-display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$FD_FILE" 2>/dev/null &
PIDS="$PIDS $!"
DISPLAY=":$(wait_for_line "$FD_FILE" ".")" || { echo "demo: Xvfb did not start" >&2; exit 1; }
export DISPLAY
echo "No display here: running the demo stub under Xvfb on $DISPLAY."

# A desktop session is never root: started as root (containers), the stub
# runs as an unprivileged user, as it would for a person.
if [ "$(id -u)" -eq 0 ]; then
    chown -R nobody:nogroup "$OUT/tmp" "$OUT/config" "$OUT/home" "$OUT/run"
    chmod 755 "$STUB"
    RUN_AS="runuser -u nobody --"
else
    RUN_AS=""
fi
$RUN_AS env TMPDIR="$TMPDIR" XDG_CONFIG_HOME="$XDG_CONFIG_HOME" HOME="$HOME" \
    XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" DISPLAY="$DISPLAY" "$STUB" >"$OUT/stub-output.txt" 2>&1 &
STUB_PID=$!
PIDS="$PIDS $STUB_PID"

fail() {
    echo "demo: $1; see $OUT/stub-output.txt" >&2
    report >&2
    exit 1
}
shoot() {  # shoot WINDOW FILE; a subshell, as the geometry names WINDOW too
    (
        eval "$(xdotool getwindowgeometry --shell "$1")"
        "$SHOT" "$2" "$X" "$Y" "$WIDTH" "$HEIGHT"
    )
}

WINDOW=$(timeout 20 xdotool search --sync --onlyvisible --name "Brisko Setup" 2>/dev/null | head -n1)
[ -n "$WINDOW" ] || fail "the stub's window did not appear"
sleep 1
shoot "$WINDOW" "$OUT/settings-page.png"

# Install, with the licence unticked: the agreement box asks first.
xdotool mousemove --window "$WINDOW" 325 278 click 1
BOX=$(timeout 10 xdotool search --sync --onlyvisible --name "MSGUIDemo" 2>/dev/null | head -n1)
[ -n "$BOX" ] || fail "the agreement box did not appear"
sleep 0.5
shoot "$BOX" "$OUT/agreement-box.png"
# "Agree and Install", the box's left button.
xdotool mousemove --window "$BOX" 162 154 click 1

LOG=""
for _ in $(seq 100); do LOG=$(stub_log); [ -n "$LOG" ] && break; sleep 0.1; done
[ -n "$LOG" ] || fail "the stub wrote no log"
wait_for_line "$LOG" "round begin" 200 >/dev/null || fail "the download did not start"
wait_for_line "$LOG" "download begin" 100 >/dev/null || true
sleep 1
shoot "$WINDOW" "$OUT/progress-page.png"
wait_for_line "$LOG" "Install Totally Take" 1200 >/dev/null || fail "the installation did not finish"
shoot "$WINDOW" "$OUT/finish-page.png" || true
for _ in $(seq 100); do kill -0 "$STUB_PID" 2>/dev/null || break; sleep 0.1; done
kill -0 "$STUB_PID" 2>/dev/null && fail "the stub did not end after starting the product"
grep -q "CreateProcess failed" "$LOG" && fail "the product did not start"

echo "Screenshots: $OUT/settings-page.png $OUT/agreement-box.png $OUT/progress-page.png $OUT/finish-page.png"
report
