#!/usr/bin/env bash
# Plays with the mouse on the real window under a virtual X server with a window manager:
#  1. drags the white pawn e2 to e4, waits for the computer's reply, asks to quit through the
#     window manager, answers Yes and finds both moves in "LastGame.pgn";
#  2. enters edit mode through the File menu;
#  3. watches the saved game through the File menu and its file chooser.
# Square positions come from the window's geometry and the board's geometry rules.
#
# Usage: bash play_smoke.sh <talvora binary> <source directory>
# Screenshots: <source directory>/build/screenshots/play-*.png
# Exit 77 (skipped) when Xvfb or one of the X tools is missing.

set -u
binary=$(realpath "$1")
source_dir=$(realpath "$2")

source "$source_dir/tests/support/x_session.sh"
require_tools Xvfb openbox xdotool wmctrl import convert xwininfo
shots="$source_dir/build/screenshots"
mkdir -p "$shots"

fail() {
    report_failure "$@"
}

start_x_session 1000x900

# Waits (up to $2 tenths of a second) until the command in $1 succeeds.
wait_until() {
    local condition=$1 tenths=$2
    for _ in $(seq 1 "$tenths"); do
        eval "$condition" && return 0
        sleep 0.1
    done
    return 1
}

# The visible windows titled like the program, with their sizes: "id width height" lines.
titled_windows() {
    for candidate in $(xdotool search --onlyvisible --name '^Talvora' 2>/dev/null); do
        eval "$(xdotool getwindowgeometry --shell "$candidate")"
        echo "$candidate $WIDTH $HEIGHT"
    done
}

# The main window is the large one of that title (message boxes share it).
find_main_window() {
    main_window=""
    while read -r id w h; do
        if [ "$w" -ge 400 ] && [ "$h" -ge 400 ]; then main_window=$id; fi
    done < <(titled_windows)
    [ -n "$main_window" ]
}

# A box (a small window of the program's title) other than the main window.
find_box() {
    box_window=""
    while read -r id w h; do
        if [ "$id" != "$main_window" ] && [ "$w" -lt 700 ]; then box_window=$id; fi
    done < <(titled_windows)
    [ -n "$box_window" ]
}

# Presses Return in the box that is open (the default button: Yes, or OK).
answer_box() {
    wait_until find_box 150 || fail "$1: the box did not appear"
    xdotool windowactivate --sync "$box_window" 2>/dev/null || true
    sleep 0.3
    xdotool key Return
}

start_program() {
    local name=$1
    dir="$work/$name"
    app_dir="$dir"
    mkdir -p "$dir"
    cp "$source_dir/data/Talvora.config" "$source_dir/data/Talvora.book" "$dir/"
    (cd "$dir" && exec "$binary" >"$dir/stdout.log" 2>"$dir/stderr.log") &
    app_pid=$!
    wait_until find_main_window 150 || fail "$name: no window titled Talvora appeared"
    xdotool windowactivate --sync "$main_window" 2>/dev/null || true
    sleep 1
    # The client area's absolute position (the window manager's frame is not part of it).
    local info
    info=$(xwininfo -id "$main_window")
    win_x=$(awk '/Absolute upper-left X/ { print $NF }' <<<"$info")
    win_y=$(awk '/Absolute upper-left Y/ { print $NF }' <<<"$info")
    win_w=$(awk '/Width:/ { print $NF }' <<<"$info")
    win_h=$(awk '/Height:/ { print $NF }' <<<"$info")
    # The board view starts below the menu bar, where its background colour begins (one of the
    # three board styles' backgrounds).
    import -window root "$work/probe.png"
    local row
    row=$(convert "$work/probe.png" -crop "1x120+$((win_x + 3))+$win_y" +repage txt:- |
        awk -F'[(),: ]+' '/^[0-9]/ {
            r = $3; g = $4; b = $5
            if ((r == 42 && g == 47 && b == 45) || (r == 43 && g == 35 && b == 28) ||
                (r == 38 && g == 31 && b == 28)) { print $2; exit }
        }')
    [ -n "$row" ] || fail "$name: the board view's background was not found below the menu bar"
    menu_h=$row
    panel_x=$win_x
    panel_y=$((win_y + menu_h))
    panel_w=$win_w
    panel_h=$((win_h - menu_h))
    echo "$name: window $main_window at $win_x,$win_y size ${win_w}x$win_h, menu bar $menu_h, board view ${panel_w}x$panel_h"
}

# Board geometry of the view: the 34:37 area centred in the panel, squares 2/17 of its width,
# a strip of one square above the board and a quarter square beside it.
# Prints the screen position of the centre of square (file, rank), White at the bottom.
square_centre() {
    awk -v W="$panel_w" -v H="$panel_h" -v px="$panel_x" -v py="$panel_y" -v f="$1" -v r="$2" '
        function R(v) { return int(v + 0.5) }
        BEGIN {
            if (37 * W / 34 <= H) { aw = W; ah = 37 * W / 34 } else { aw = 34 * H / 37; ah = H }
            s = 2 * aw / 17
            size = R(s)
            left = R((W - aw) / 2 + (aw - 8 * s) / 2)
            top = R(s + (H - ah) / 2)
            printf "%d %d\n", px + left + f * size + size / 2, py + top + (7 - r) * size + size / 2
        }'
}

drag_square() {
    local from to
    read -r fx fy < <(square_centre "$1" "$2")
    read -r tx ty < <(square_centre "$3" "$4")
    xdotool mousemove --sync "$fx" "$fy"
    sleep 0.2
    xdotool mousedown 1
    for step in 1 2 3 4 5 6; do
        xdotool mousemove --sync $((fx + (tx - fx) * step / 6)) $((fy + (ty - fy) * step / 6))
        sleep 0.05
    done
    sleep 0.2
    xdotool mouseup 1
}

# Opens the File menu with a click on its title and picks the item (counted from 1).
file_menu_item() {
    xdotool mousemove --sync $((win_x + 20)) $((win_y + menu_h / 2))
    xdotool click 1
    sleep 0.5
    for _ in $(seq 1 "$1"); do
        xdotool key Down
        sleep 0.05
    done
    xdotool key Return
}

wait_for_exit() {
    local name=$1
    wait_for_app 150 || fail "$name: the program did not end"
    [ "$app_status" -eq 0 ] || fail "$name: exit status $app_status, expected 0"
}

# 1. A move with the mouse, the computer's reply, quitting with Yes.
start_program game
drag_square 4 1 4 3
wait_until 'grep -q "^move " "$dir/Talvora.log" 2>/dev/null' 600 ||
    fail "game: the computer did not answer e2e4"
reply=$(grep -m1 "^move " "$dir/Talvora.log" | cut -d' ' -f2)
echo "game: the computer answered $reply"
sleep 1  # the reply slides for 250 ms
import -window root "$shots/play-game.png"
wmctrl -i -c "$main_window"
answer_box "game: Are you sure you want to quit?"
wait_for_exit game
[ -f "$dir/LastGame.pgn" ] || fail "game: no LastGame.pgn"
grep -q "^1\. e2e4 $reply" "$dir/LastGame.pgn" || {
    cat "$dir/LastGame.pgn"
    fail "game: LastGame.pgn does not hold e2e4 and $reply"
}
echo "game: LastGame.pgn holds 1. e2e4 $reply"
cp "$dir/LastGame.pgn" "$work/saved.pgn"

# 2. Edit mode ("Edit Board", the sixth item of File), then quitting before any move.
start_program edit
file_menu_item 6
sleep 1
drag_square 3 0 3 3  # the white queen to d4
sleep 0.5
import -window root "$shots/play-edit.png"
wmctrl -i -c "$main_window"
wait_for_exit edit

# 3. Watching the saved game ("Watch Game", the third item of File).
start_program replay
cp "$work/saved.pgn" "$dir/saved.pgn"
file_menu_item 3
sleep 1
xdotool type --delay 50 "saved.pgn"
xdotool key Return
answer_box "replay: the note about the review"
sleep 2  # the replay shows both moves
import -window root "$shots/play-replay.png"
wmctrl -i -c "$main_window"
answer_box "replay: Are you sure you want to quit?"
wait_for_exit replay

echo "screenshots: $shots/play-game.png $shots/play-edit.png $shots/play-replay.png"
exit 0
