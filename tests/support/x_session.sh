# Shared by the window tests: a virtual X server with a window manager for one test script.
# Source it, then:
#   require_tools Xvfb openbox xdotool ...   exit 77 (skipped) when one is missing
#   start_x_session 1000x900                 Xvfb on a free display (exported as DISPLAY) and
#                                            openbox, both checked to answer; $work is a fresh
#                                            directory
#   report_failure "what went wrong"         prints what the test saw (below) and exits 1
# Everything started here, and the program whose pid is in $app_pid, is stopped when the script
# ends, and $work is removed.
#
# The tests set everything the program and the toolkit read from the caller's environment: the
# toolkit's platform (the X server, whatever QT_QPA_PLATFORM the caller exported), the display,
# the locale, a fresh home and configuration directory, and no scaling or style overrides. Each
# program run starts in a directory of its own under $work.

source "$(dirname "${BASH_SOURCE[0]}")/x_display.sh"

work=$(mktemp -d)
xvfb_pid=""
wm_pid=""
app_pid=""
app_status=""
# The program's working directory, for the failure report (set by the test scripts).
app_dir=""

# Stops a child process and waits until it has gone (forcing it after five seconds), so that
# nothing of this test outlives it: an X server still shutting down while the next test's server
# starts can take that test's first clients.
stop_process() {
    [ -n "$1" ] || return 0
    kill "$1" 2>/dev/null || return 0
    for _ in $(seq 1 50); do
        kill -0 "$1" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$1" 2>/dev/null
    wait "$1" 2>/dev/null
    return 0
}

stop_x_session() {
    stop_process "$app_pid"
    stop_process "$wm_pid"
    stop_process "$xvfb_pid"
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

# What the tests that read the window through the accessibility bus need besides the X tools:
# D-Bus, at-spi2-core and Debian's Python with its AT-SPI bindings (not whatever python3 comes
# first on the PATH), which $python names. Exit 77 (skipped) when one is missing.
require_screen_reader() {
    require_tools Xvfb openbox xdotool wmctrl dbus-run-session timeout
    python=/usr/bin/python3
    if [ ! -x "$python" ] || ! "$python" -c "import pyatspi" 2>/dev/null; then
        echo "skipped: python3-pyatspi is not installed"
        exit 77
    fi
    if [ ! -x /usr/libexec/at-spi-bus-launcher ]; then
        echo "skipped: at-spi2-core is not installed"
        exit 77
    fi
}

# A session a screen reader can read: the virtual X server with its window manager, and the
# program's folder `$app_dir` with the shipped configuration and book.
start_reader_session() {
    require_screen_reader
    start_x_session 1200x900
    app_dir="$work/run"
    mkdir -p "$app_dir"
    cp "$source_dir/data/Talvora.config" "$source_dir/data/Talvora.book" "$app_dir/"
}

# The environment of the window tests, whatever the caller's is.
isolate_environment() {
    export QT_QPA_PLATFORM=xcb
    export LC_ALL=C.UTF-8 LANG=C.UTF-8 LANGUAGE=
    export HOME="$work/home"
    export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache"
    export XDG_DATA_HOME="$HOME/.local/share" XDG_RUNTIME_DIR="$work/runtime"
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_AUTO_SCREEN_SCALE_FACTOR QT_FONT_DPI \
        QT_STYLE_OVERRIDE QT_QPA_PLATFORMTHEME QT_ENABLE_HIGHDPI_SCALING QT_PLUGIN_PATH \
        QT_QPA_PLATFORM_PLUGIN_PATH WAYLAND_DISPLAY XAUTHORITY SESSION_MANAGER
}

# Starts Xvfb on a display of this test's own and waits until it answers a client. Fails when it
# does not.
start_x_server() {
    start_private_xvfb "$(basename "$0" .sh)" "$1" "$work" || return 1
    export DISPLAY="$private_display"
}

# Starts openbox and waits until it manages the screen. Fails when it has ended or does not
# answer within ten seconds.
start_window_manager() {
    openbox >>"$work/openbox.log" 2>&1 &
    wm_pid=$!
    for _ in $(seq 1 100); do
        kill -0 "$wm_pid" 2>/dev/null || return 1
        wmctrl -m >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}

# The X server and its window manager, checked before use (see x_display.sh) and started again
# when the window manager does not come up.
start_x_session() {
    require_tools xdpyinfo
    isolate_environment
    local attempt
    for attempt in 1 2 3; do
        if start_x_server "$1" && start_window_manager; then
            return 0
        fi
        echo "the virtual X session did not start (attempt $attempt of 3)"
        stop_process "$wm_pid"
        stop_process "$xvfb_pid"
        wm_pid=""
        xvfb_pid=""
        sleep 1
    done
    report_failure "no working X server with a window manager after 3 attempts"
}

# What the test saw, for a failure: the program's state, the tails of its log and output, the
# windows on the screen and the X server's and window manager's logs.
print_diagnostics() {
    echo "--- environment: DISPLAY=${DISPLAY:-} QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-} LC_ALL=${LC_ALL:-} HOME=${HOME:-}"
    if [ -n "$app_pid" ]; then
        if kill -0 "$app_pid" 2>/dev/null; then
            echo "--- program $app_pid still running"
        else
            wait "$app_pid" 2>/dev/null
            echo "--- program $app_pid ended with status $?"
        fi
    elif [ -n "$app_status" ]; then
        echo "--- program ended with status $app_status"
    fi
    local dir
    for dir in ${app_dir:+"$app_dir"}; do
        local file
        for file in "$dir/Talvora.log" "$dir"/*.log; do
            [ -f "$file" ] || continue
            echo "--- tail of $file"
            tail -n 20 "$file"
        done
    done
    echo "--- windows"
    if command -v wmctrl >/dev/null 2>&1; then wmctrl -l -G 2>&1; fi
    if command -v xdotool >/dev/null 2>&1; then
        local w
        for w in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
            echo "$w '$(xdotool getwindowname "$w" 2>/dev/null)'"
        done
    fi
    echo "--- X server log"
    tail -n 20 "$work/xvfb.log" 2>/dev/null
    echo "--- window manager log"
    tail -n 20 "$work/openbox.log" 2>/dev/null
}

report_failure() {
    echo "FAILED: $*"
    print_diagnostics
    exit 1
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
