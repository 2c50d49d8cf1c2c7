# Shared by the window tests: a virtual X server with a window manager for one test script.
# Source it, then:
#   require_tools Xvfb openbox xdotool ...   exit 77 (skipped) when one is missing
#   start_x_session 1000x900                 Xvfb on a free display (exported as DISPLAY) and
#                                            openbox; $work is a fresh directory
# Everything started here, and the program whose pid is in $app_pid, is stopped when the script
# ends, and $work is removed.

work=$(mktemp -d)
xvfb_pid=""
wm_pid=""
app_pid=""

stop_x_session() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap stop_x_session EXIT

require_tools() {
    local tool
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "skipped: $tool is not installed"
            exit 77
        fi
    done
}

start_x_session() {
    # Let the server pick a free display and tell us its number.
    Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 1 100); do
        [ -s "$work/display" ] && break
        sleep 0.1
    done
    if [ ! -s "$work/display" ]; then
        echo "Xvfb did not start"
        cat "$work/xvfb.log"
        exit 1
    fi
    export DISPLAY=":$(head -n1 "$work/display")"
    openbox >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    for _ in $(seq 1 50); do
        wmctrl -m >/dev/null 2>&1 && break
        sleep 0.1
    done
}

# Waits up to $1 tenths of a second for the program in $app_pid to end: then sets app_status to
# its exit status, clears app_pid and succeeds; otherwise fails with app_pid kept (so that it is
# stopped at the end) and app_status empty.
wait_for_app() {
    app_status=""
    for _ in $(seq 1 "$1"); do
        if ! kill -0 "$app_pid" 2>/dev/null; then
            wait "$app_pid"
            app_status=$?
            app_pid=""
            return 0
        fi
        sleep 0.1
    done
    return 1
}
