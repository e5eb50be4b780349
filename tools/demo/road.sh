# The stub's road on the demo configuration, as functions the demo and the
# install benchmark share. Source it after setting ROOT (the source tree),
# BUILD_DIR and OUT, then:
#
#   road_services PACKAGE_PATH_ON_NGINX  nginx with the demo package, and
#                                        stub-server answering the update query
#                                        (Downloader_config $REPORT_SWITCH, 0
#                                        when unset)
#   road_make_stub                       the demo stub in $STUB
#   road_xvfb                            a private Xvfb; exports DISPLAY
#   road_start_stub                      starts $STUB (as nobody when root); $STUB_PID;
#                                        $STUB_TEST_CRASH and $BRISKO_DEMO_STARTUP_MS
#                                        are passed on when set
#   road_click_install                   Install, then "Agree and Install"
#   road_stop                            ends everything it started
#   no_product_running                   waits a little for no Brisko to run
#
# Every demo is a first run on a clean machine: the stub's work and download
# folders and its log land below $OUT/tmp, its registry store below
# $OUT/config, the installed product below $OUT/home.
SHOT="$BUILD_DIR/stage/x11-shot"
PACKAGE="$BUILD_DIR/stage/demo/demo-setup.exe"
STUB="$OUT/brisko-demo-setup"
# The installed product's menu entry lands in the demo's home, never in the
# menu of the desktop the demo runs on.
export TMPDIR="$OUT/tmp" XDG_CONFIG_HOME="$OUT/config" HOME="$OUT/home" XDG_RUNTIME_DIR="$OUT/run"
export XDG_DATA_HOME="$OUT/home/.local/share"
. "$ROOT/tools/local-nginx.sh"
. "$ROOT/tools/demo/endpoints.sh"
ROAD_PIDS=""

road_stop() {
    for pid in $ROAD_PIDS; do kill "$pid" 2>/dev/null || true; done
    local_nginx_stop
}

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

# The stub refuses to install while the product runs, whoever started it.
no_product_running() {
    for _ in $(seq 100); do
        pgrep -x brisko >/dev/null || return 0
        sleep 0.1
    done
    echo "a Brisko process is still running (pid $(pgrep -x brisko | head -n1)); end it first" >&2
    return 1
}

road_services() {
    rm -rf "$OUT"
    mkdir -p "$OUT/tmp" "$OUT/uploads" "$OUT/config" "$OUT/home" "$OUT/run" "$OUT/www"
    chmod 700 "$OUT/run"
    cp "$PACKAGE" "$OUT/www/"
    # Started by root, nginx serves as "nobody".
    chmod 755 "$OUT" "$OUT/www"
    chmod 644 "$OUT/www/demo-setup.exe"
    local_nginx_start "$OUT/nginx" "$OUT/www" || return 1
    PACKAGE_URL="http://127.0.0.1:$nginx_port/$1"
    # The update server's answer for this stub: the package to fetch.
    cat >"$OUT/answer.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<Downloader>
  <Software_name>Brisko</Software_name>
  <Software_version>1.0.0.0</Software_version>
  <Process_name>brisko</Process_name>
  <Download_url>$PACKAGE_URL</Download_url>
  <Extra_download_url>$PACKAGE_URL</Extra_download_url>
  <Md5>$("$BUILD_DIR/stubctl" md5 "$PACKAGE" | cut -d' ' -f1)</Md5>
  <Filesize>$(stat -c %s "$PACKAGE")</Filesize>
  <Downloader_type>1</Downloader_type>
  <Downloader_config>${REPORT_SWITCH:-0}</Downloader_config>
</Downloader>
XML
    "$BUILD_DIR/stub-server" --port 0 --answer "$OUT/answer.xml" --journal "$OUT/journal.jsonl" \
        --uploads "$OUT/uploads" >"$OUT/server-output.txt" 2>&1 &
    ROAD_PIDS="$ROAD_PIDS $!"
    SERVICES_PORT=$(wait_for_line "$OUT/server-output.txt" "listening on" | sed 's/.*://') ||
        { echo "stub-server did not start" >&2; return 1; }
}

# The shipped skin pointed at the services and trusting the demo signing CA.
road_make_stub() {
    cp -r "$BUILD_DIR/stage/skin" "$OUT/skin"
    write_endpoints "$OUT/skin/configure/endpoints.xml" "http://127.0.0.1:$SERVICES_PORT" \
        "$BUILD_DIR/stage/demo/ca.pem"
    "$BUILD_DIR/stubctl" make-stub "$BUILD_DIR/installer-stub" "$OUT/skin" "$STUB" >/dev/null
}

road_xvfb() {
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$OUT/xvfb-display" 2>/dev/null &
    ROAD_PIDS="$ROAD_PIDS $!"
    DISPLAY=":$(wait_for_line "$OUT/xvfb-display" ".")" || { echo "Xvfb did not start" >&2; return 1; }
    export DISPLAY
}

# A desktop session is never root: started as root (containers), the stub
# runs as an unprivileged user, as it would for a person.
road_start_stub() {
    run_as=""
    if [ "$(id -u)" -eq 0 ]; then
        chown -R nobody:nogroup "$OUT/tmp" "$OUT/config" "$OUT/home" "$OUT/run"
        chmod 755 "$STUB"
        run_as="runuser -u nobody --"
    fi
    $run_as env TMPDIR="$TMPDIR" XDG_CONFIG_HOME="$XDG_CONFIG_HOME" HOME="$HOME" \
        XDG_DATA_HOME="$XDG_DATA_HOME" XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" DISPLAY="$DISPLAY" \
        ${STUB_TEST_CRASH:+STUB_TEST_CRASH=$STUB_TEST_CRASH} \
        ${BRISKO_DEMO_STARTUP_MS:+BRISKO_DEMO_STARTUP_MS=$BRISKO_DEMO_STARTUP_MS} \
        "$STUB" >"$OUT/stub-output.txt" 2>&1 &
    STUB_PID=$!
    ROAD_PIDS="$ROAD_PIDS $STUB_PID"
    WINDOW=$(timeout 20 xdotool search --sync --onlyvisible --name "Brisko Setup" 2>/dev/null | head -n1)
    [ -n "$WINDOW" ]
}

# The stub's own log, beside the package it downloads.
stub_log() { find "$OUT/tmp" -name 'brisko_setup_*.log' 2>/dev/null | head -n1; }

shoot() {  # shoot WINDOW FILE; a subshell, as the geometry names WINDOW too
    (
        eval "$(xdotool getwindowgeometry --shell "$1")"
        "$SHOT" "$2" "$X" "$Y" "$WIDTH" "$HEIGHT"
    )
}

# Install with the licence unticked: the agreement box asks first. With
# SHOTS set, the box is photographed before its "Agree and Install".
road_click_install() {
    xdotool mousemove --window "$WINDOW" 325 278 click 1
    # The box bears the product's title, as its owner does.
    BOX=
    for _ in $(seq 100); do
        BOX=$(xdotool search --onlyvisible --name "Brisko Setup" 2>/dev/null | grep -vx "$WINDOW" | head -n1 || true)
        [ -n "$BOX" ] && break
        sleep 0.1
    done
    [ -n "$BOX" ] || return 1
    if [ -n "${SHOTS:-}" ]; then
        sleep 0.5
        shoot "$BOX" "$OUT/agreement-box.png"
    fi
    xdotool mousemove --window "$BOX" 162 154 click 1
}
