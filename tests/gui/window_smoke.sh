#!/usr/bin/env bash
# Smoke test of the real window: starts the program under a virtual X server with a window
# manager, finds the window by its title, takes screenshots, and closes it through the window
# manager before any move. Expects exit status 0 and no "LastGame.pgn".
#
# Usage: bash window_smoke.sh <talvora binary> <source directory>
# Screenshots: window-*.png in the folder TALVORA_SCREENSHOTS names (else a temporary folder).
# Exit 77 (skipped) when Xvfb or one of the X tools is missing.

set -u
binary=$(realpath "$1")
source_dir=$(realpath "$2")

source "$source_dir/tests/support/x_session.sh"
require_tools Xvfb openbox xdotool wmctrl import xwininfo xprop
shots="${TALVORA_SCREENSHOTS:-$work/screenshots}"
mkdir -p "$shots"
# A common laptop screen: the window must open on it whole, with the largest board that fits.
start_x_session 1366x768

failures=0

# One run of the program with the given appearance bytes ("" = no appearance file).
run_once() {
    local name=$1 appearance=$2
    local dir="$work/$name"
    app_dir="$dir"
    mkdir -p "$dir"
    cp "$source_dir/data/Talvora.config" "$source_dir/data/Talvora.book" "$dir/"
    if [ -n "$appearance" ]; then printf "$appearance" >"$dir/Talvora.gui.config"; fi
    (cd "$dir" && exec "$binary" >"$dir/stdout.log" 2>"$dir/stderr.log") &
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
        print_diagnostics
        failures=$((failures + 1))
        kill "$app_pid" 2>/dev/null; wait "$app_pid" 2>/dev/null; app_pid=""
        return
    fi
    echo "$name: window $window titled '$(xdotool getwindowname "$window")'"
    # The window with its frame lies on the screen, and its board view is nearly as high as the
    # screen allows (a board of 512 pixels would leave a third of the height unused).
    local info extents left right top bottom frame_left frame_top frame_w frame_h client_h
    info=$(xwininfo -id "$window")
    client_h=$(awk '/Height:/ { print $NF }' <<<"$info")
    # The frame: the client area grown by the extents the window manager announces.
    extents=$(xprop -id "$window" _NET_FRAME_EXTENTS | sed -n 's/.*= //p' | tr -d ' ')
    IFS=, read -r left right top bottom <<<"${extents:-0,0,0,0}"
    frame_left=$(($(awk '/Absolute upper-left X/ { print $NF }' <<<"$info") - left))
    frame_top=$(($(awk '/Absolute upper-left Y/ { print $NF }' <<<"$info") - top))
    frame_w=$(($(awk '/Width:/ { print $NF }' <<<"$info") + left + right))
    frame_h=$((client_h + top + bottom))
    echo "$name: frame ${frame_w}x$frame_h at $frame_left,$frame_top, client height $client_h"
    if [ "$frame_left" -lt 0 ] || [ "$frame_top" -lt 0 ] ||
        [ $((frame_left + frame_w)) -gt 1366 ] || [ $((frame_top + frame_h)) -gt 768 ]; then
        echo "$name: the window does not fit on the 1366x768 screen"
        print_diagnostics
        failures=$((failures + 1))
    fi
    if [ "$client_h" -lt 690 ]; then
        echo "$name: the window is $client_h pixels high; the screen allows a larger board"
        print_diagnostics
        failures=$((failures + 1))
    fi
    sleep 1.5  # let the first frames paint
    import -window root "$shots/window-$name.png"
    echo "$name: screenshot $shots/window-$name.png"
    # The board must have been painted: the screen around the window stays black, the board
    # covers about a third of it.
    local mean
    mean=$(identify -format '%[fx:mean]' "$shots/window-$name.png" 2>/dev/null || echo 0)
    if ! awk -v m="$mean" 'BEGIN { exit !(m > 0.08) }'; then
        echo "$name: the screenshot is nearly black (mean $mean); the board was not painted"
        print_diagnostics
        failures=$((failures + 1))
    fi
    # Close through the window manager (WM_DELETE_WINDOW), as the title bar's close button does.
    wmctrl -i -c "$window"
    if ! wait_for_app 100; then
        echo "$name: the program did not end after the close request"
        print_diagnostics
        kill "$app_pid" 2>/dev/null
        app_pid=""
        failures=$((failures + 1))
    elif [ "$app_status" -ne 0 ]; then
        echo "$name: exit status $app_status, expected 0"
        print_diagnostics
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
