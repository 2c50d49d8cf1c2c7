#!/usr/bin/env bash
# Smoke test of the real window: starts the program under a virtual X server with a window
# manager, finds the window by its title, takes screenshots, and closes it through the window
# manager before any move. Expects exit status 0 and no "LastGame.pgn".
#
# Usage: bash window_smoke.sh <talvora binary> <source directory>
# Screenshots: <source directory>/build/screenshots/window-*.png
# Exit 77 (skipped) when Xvfb or one of the X tools is missing.

set -u
binary=$(realpath "$1")
source_dir=$(realpath "$2")

source "$source_dir/tests/support/x_session.sh"
require_tools Xvfb openbox xdotool wmctrl import
shots="$source_dir/build/screenshots"
mkdir -p "$shots"
start_x_session 900x800

failures=0

# One run of the program with the given appearance bytes ("" = no appearance file).
run_once() {
    local name=$1 appearance=$2
    local dir="$work/$name"
    mkdir -p "$dir"
    cp "$source_dir/data/Talvora.config" "$source_dir/data/Talvora.book" "$dir/"
    if [ -n "$appearance" ]; then printf "$appearance" >"$dir/Talvora.gui.config"; fi
    (cd "$dir" && QT_QPA_PLATFORM=xcb exec "$binary" >"$dir/stdout.log" 2>"$dir/stderr.log") &
    app_pid=$!
    local window=""
    for _ in $(seq 1 100); do
        # The main window is the large one of that title (message boxes share it).
        for candidate in $(xdotool search --onlyvisible --name '^Talvora' 2>/dev/null); do
            eval "$(xdotool getwindowgeometry --shell "$candidate")"
            if [ "$WIDTH" -ge 300 ] && [ "$HEIGHT" -ge 300 ]; then window=$candidate; fi
        done
        [ -n "$window" ] && break
        sleep 0.1
    done
    if [ -z "$window" ]; then
        echo "$name: no window titled Talvora appeared"
        cat "$dir/stderr.log"
        failures=$((failures + 1))
        kill "$app_pid" 2>/dev/null; wait "$app_pid" 2>/dev/null; app_pid=""
        return
    fi
    echo "$name: window $window titled '$(xdotool getwindowname "$window")'"
    sleep 1.5  # let the first frames paint
    import -window root "$shots/window-$name.png"
    echo "$name: screenshot $shots/window-$name.png"
    # The board must have been painted: the screen around the window stays black, the board
    # covers about a third of it.
    local mean
    mean=$(identify -format '%[fx:mean]' "$shots/window-$name.png" 2>/dev/null || echo 0)
    if ! awk -v m="$mean" 'BEGIN { exit !(m > 0.08) }'; then
        echo "$name: the screenshot is nearly black (mean $mean); the board was not painted"
        failures=$((failures + 1))
    fi
    # Close through the window manager (WM_DELETE_WINDOW), as the title bar's close button does.
    wmctrl -i -c "$window"
    if ! wait_for_app 100; then
        echo "$name: the program did not end after the close request"
        kill "$app_pid" 2>/dev/null
        app_pid=""
        failures=$((failures + 1))
    elif [ "$app_status" -ne 0 ]; then
        echo "$name: exit status $app_status, expected 0"
        failures=$((failures + 1))
    fi
    if [ -e "$dir/LastGame.pgn" ]; then
        echo "$name: LastGame.pgn was written although no move was played"
        failures=$((failures + 1))
    fi
}

run_once default ""
run_once stone-medium '\0\3\1\1\1'
run_once wood1-classic '\1\0\1\1\1'
run_once wood2-big '\2\4\1\1\1'
run_once wood2-alpha '\2\1\1\1\1'

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "all runs closed cleanly"
exit 0
