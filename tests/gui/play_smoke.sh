#!/usr/bin/env bash
# Plays on the real window under a virtual X server with a window manager, with the mouse and
# the menus driven by the keyboard:
#  1. drags the white pawn e2 to e4, waits for the computer's reply, asks to quit through the
#     window manager, answers Yes and finds both moves in "LastGame.pgn";
#  2. "Edit Board", "Black on Move", "Exit Editing": the human now plays Black (the board turns
#     to Black's side) and the computer White; Black's move with the mouse, White's answer;
#  3. "Watch Game" of a saved game that ends with Black to move against the computer as Black,
#     "Exit from Watch Game": the computer moves at once; White's move by two clicks (click a
#     piece, click one of its marked squares), the computer's answer;
#  4. with a game in progress, "Load Game" of a file that cannot be read (the game stays), of a
#     standard PGN game written by xboard (it opens after the question about the game in
#     progress), and of one that ended "1-0" before mate with Black, the computer, to move: the
#     computer does not play on;
#  5. "Computer Plays White", then "New Game": the computer opens the new game too;
#  6. "Custom Level": a click on the board leaves the dialog in front of the window, Escape
#     closes it.
# Square positions come from the window's geometry and the board's geometry rules.
#
# Usage: bash play_smoke.sh <talvora binary> <source directory>
# Screenshots: play-*.png in the folder TALVORA_SCREENSHOTS names (else a temporary folder).
# Exit 77 (skipped) when Xvfb or one of the X tools is missing.

set -u
binary=$(realpath "$1")
source_dir=$(realpath "$2")

source "$source_dir/tests/support/x_session.sh"
require_tools Xvfb openbox xdotool wmctrl import convert xwininfo xprop
shots="${TALVORA_SCREENSHOTS:-$work/screenshots}"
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

# Presses Return in the box that is open (the default button: Yes, or OK) and waits until that
# box has closed (another may follow it).
answer_box() {
    wait_until find_box 150 || fail "$1: the box did not appear"
    local box=$box_window
    xdotool windowactivate --sync "$box" 2>/dev/null || true
    sleep 0.3
    xdotool key Return
    wait_until "! xdotool search --onlyvisible --name '^Talvora' 2>/dev/null | grep -qx $box" 50 ||
        fail "$1: the box stayed open"
}

# The surround colours of the three board styles, as "r g b" patterns for awk.
is_surround='(r == 42 && g == 47 && b == 45) || (r == 43 && g == 35 && b == 28) ||
             (r == 38 && g == 31 && b == 28)'

start_program() {
    local name=$1
    dir="$work/$name"
    app_dir="$dir"
    mkdir -p "$dir"
    cp "$source_dir/data/Talvora.config" "$source_dir/data/Talvora.book" "$dir/"
    # Quick answers: the computer plays to a fixed depth.
    printf '\n%s\n%s\n' "<OptionalValue>Algorithm.Level.Mode.Default = Depth" \
        "<OptionalValue>Algorithm.Level.Depth.Default = 3" >>"$dir/Talvora.config"
    [ -n "${2:-}" ] && cp "$2" "$dir/"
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
    # The board view starts below the menu bar, where its background colour begins, and ends on
    # the right where the column of the move list begins (a lighter shade).
    import -window root "$work/probe.png"
    local row column
    row=$(convert "$work/probe.png" -crop "1x120+$((win_x + 3))+$win_y" +repage txt:- |
        awk -F'[(),: ]+' "/^[0-9]/ { r = \$3; g = \$4; b = \$5; if ($is_surround) { print \$2; exit } }")
    [ -n "$row" ] || fail "$name: the board view's background was not found below the menu bar"
    column=$(convert "$work/probe.png" -crop "${win_w}x1+$win_x+$((win_y + row + 2))" +repage txt:- |
        awk -F'[(),: ]+' "/^[0-9]/ { r = \$3; g = \$4; b = \$5; if ($is_surround) last = \$1 } END { print last + 1 }")
    menu_h=$row
    panel_x=$win_x
    panel_y=$((win_y + menu_h))
    panel_w=$column
    panel_h=$((win_h - menu_h))
    [ "$panel_w" -gt 300 ] && [ "$panel_w" -lt "$win_w" ] ||
        fail "$name: no move list beside a board view of $panel_w of $win_w pixels"
    echo "$name: window $main_window at $win_x,$win_y size ${win_w}x$win_h, menu bar $menu_h, board view ${panel_w}x$panel_h"
}

# Board geometry of the view: the 34:37 area centred in the panel, squares 2/17 of its width,
# a strip of one square above the board and a quarter square beside it.
# Prints the screen position of the centre of square (file, rank); with a third argument
# "turned" the board is shown from Black's side.
square_centre() {
    awk -v W="$panel_w" -v H="$panel_h" -v px="$panel_x" -v py="$panel_y" -v f="$1" -v r="$2" \
        -v turned="${3:-}" '
        function R(v) { return int(v + 0.5) }
        BEGIN {
            if (turned == "turned") { f = 7 - f; r = 7 - r }
            if (37 * W / 34 <= H) { aw = W; ah = 37 * W / 34 } else { aw = 34 * H / 37; ah = H }
            s = 2 * aw / 17
            size = R(s)
            left = R((W - aw) / 2 + (aw - 8 * s) / 2)
            top = R(s + (H - ah) / 2)
            printf "%d %d\n", px + left + f * size + size / 2, py + top + (7 - r) * size + size / 2
        }'
}

# Moves the pointer and waits until it is there ("--sync" alone would wait in vain when the pointer
# stands there already).
pointer_to() {
    xdotool mousemove $(($1 + 1)) "$2"
    xdotool mousemove --sync "$1" "$2"
}

drag_square() {
    local fx fy tx ty
    read -r fx fy < <(square_centre "$1" "$2" "${5:-}")
    read -r tx ty < <(square_centre "$3" "$4" "${5:-}")
    pointer_to "$fx" "$fy"
    sleep 0.2
    xdotool mousedown 1
    for step in 1 2 3 4 5 6; do
        xdotool mousemove --sync $((fx + (tx - fx) * step / 6)) $((fy + (ty - fy) * step / 6))
        sleep 0.05
    done
    sleep 0.2
    xdotool mouseup 1
}

click_square() {
    local x y
    read -r x y < <(square_centre "$1" "$2" "${3:-}")
    pointer_to "$x" "$y"
    sleep 0.2
    xdotool click 1
    sleep 0.3
}

# Opens menu $1 of the bar (counted from 1: the first with a click on its title, the others with
# the arrow keys from there) and picks item $2 (counted from 1, separators not counted).
menu_item() {
    pointer_to $((win_x + 20)) $((win_y + menu_h / 2))
    xdotool click 1
    sleep 0.5
    for _ in $(seq 2 "$1"); do
        xdotool key Right
        sleep 0.1
    done
    # A menu opened with the keys has its first item active already; one opened with the mouse
    # has none.
    local downs=$2
    [ "$1" -gt 1 ] && downs=$(($2 - 1))
    for _ in $(seq 1 "$downs"); do
        xdotool key Down
        sleep 0.05
    done
    xdotool key Return
    sleep 0.5
}

first_menu_item() {
    menu_item 1 "$1"
}

# Picks a file in the open chooser by its name.
choose_file() {
    sleep 1
    xdotool key ctrl+a  # the chooser may show the file chosen before
    xdotool type --delay 50 "$1"
    xdotool key Return
}

# The computer's moves so far, from the log.
computer_moves() {
    grep -c "^move " "$dir/Talvora.log" 2>/dev/null || true
}

wait_for_computer_moves() {
    wait_until "[ \"\$(computer_moves)\" -ge $1 ]" 600 || fail "$2"
}

wait_for_exit() {
    local name=$1
    wait_for_app 150 || fail "$name: the program did not end"
    [ "$app_status" -eq 0 ] || fail "$name: exit status $app_status, expected 0"
}

quit_with_yes() {
    wmctrl -i -c "$main_window"
    answer_box "$1: Are you sure you want to quit?"
    wait_for_exit "$1"
}

# 1. A move with the mouse, the computer's reply, quitting with Yes.
start_program game
drag_square 4 1 4 3
wait_for_computer_moves 1 "game: the computer did not answer e2e4"
reply=$(grep -m1 "^move " "$dir/Talvora.log" | cut -d' ' -f2)
echo "game: the computer answered $reply"
sleep 1  # the reply slides for 250 ms
import -window root "$shots/play-game.png"
quit_with_yes game
[ -f "$dir/LastGame.pgn" ] || fail "game: no LastGame.pgn"
grep -q "^1\. e2e4 $reply" "$dir/LastGame.pgn" || {
    cat "$dir/LastGame.pgn"
    fail "game: LastGame.pgn does not hold e2e4 and $reply"
}
echo "game: LastGame.pgn holds 1. e2e4 $reply"

# 2. Edit mode ("Edit Board", the sixth item of File), "Black on Move" (the second item of Edit),
# "Exit Editing" (the eleventh): the human has Black, the computer White and waits.
start_program edit
first_menu_item 6
drag_square 3 0 3 3  # the white queen to d4, and back
drag_square 3 3 3 0
import -window root "$shots/play-edit.png"
first_menu_item 2
first_menu_item 11
sleep 1
[ "$(computer_moves)" -eq 0 ] || fail "edit: the computer moved for Black, the human's side"
drag_square 4 6 4 4 turned  # e7e5 on the board shown from Black's side
wait_for_computer_moves 1 "edit: the computer (White) did not answer e7e5"
reply=$(grep -m1 "^move " "$dir/Talvora.log" | cut -d' ' -f2)
case "$reply" in
    ?[12]??*) echo "edit: the computer answered e7e5 with White's $reply" ;;
    *) fail "edit: the computer's move $reply is not White's" ;;
esac
sleep 1
import -window root "$shots/play-edit-exit.png"
quit_with_yes edit

# 3. Watching a saved game against the computer as Black that ends with Black to move ("Watch
# Game", the third item of File), then "Exit from Watch Game" (the fifth item of its menu).
cat >"$work/saved.pgn" <<'EOF'
{GameLogic false true true -1 -1 300000 300000 300000 300000 1}
{WindowData 1 1 0 1 }
1. e2e4 e7e5
2. g1f3
EOF
start_program replay "$work/saved.pgn"
first_menu_item 3
xdotool type --delay 50 "saved.pgn"
xdotool key Return
answer_box "replay: the note about the review"
sleep 4  # the replay shows the three moves
import -window root "$shots/play-replay.png"
[ "$(computer_moves)" -eq 0 ] || fail "replay: the computer moved during the replay"
first_menu_item 5
wait_for_computer_moves 1 "replay: leaving the replay with Black to move, the computer (Black) did not move"
echo "replay: the computer moved at once: $(grep -m1 "^move " "$dir/Talvora.log")"
sleep 1
# White's move by clicks: the d-pawn, then its square two ahead.
click_square 3 1
import -window root "$shots/play-click-marks.png"
click_square 3 3
wait_for_computer_moves 2 "replay: the computer did not answer the move made by clicks"
sleep 1
import -window root "$shots/play-click-move.png"
quit_with_yes replay
grep -q "d2d4" "$dir/LastGame.pgn" || {
    cat "$dir/LastGame.pgn"
    fail "replay: the move d2d4 made by clicks is not in LastGame.pgn"
}
echo "replay: LastGame.pgn: $(grep -v '^{' "$dir/LastGame.pgn" | tr '\n' ' ')"

# 4. Loading with a game in progress: a file that cannot be read leaves the game as it was; a
# standard PGN game written by xboard opens (after the question about the game in progress); a
# game its record ends "1-0" before mate stays over: the computer, Black and to move, does not
# play on.
printf '[Event "?"]\n\n1. e4 e5 2. Ke3 *\n' >"$work/broken.pgn"
printf '[Event "Club"]\n[Site "?"]\n[Date "2024.01.01"]\n[Round "1"]\n[White "A"]\n[Black "B"]\n[Result "1-0"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O 1-0\n' \
    >"$work/resigned.pgn"
start_program load "$work/broken.pgn"
cp "$source_dir/tests/data/pgn/xboard_fairymax_from_position.pgn" "$dir/xboard.pgn"
cp "$work/resigned.pgn" "$dir/"
drag_square 4 1 4 3
wait_for_computer_moves 1 "load: the computer did not answer e2e4"
load_file() {
    first_menu_item 2
    choose_file "$1"
    answer_box "load $1: the question before the game in progress is lost"
}
load_file broken.pgn
answer_box "load: the report of the file that cannot be read"
load_file xboard.pgn
sleep 1
import -window root "$shots/play-load-xboard.png"
load_file resigned.pgn
sleep 2
import -window root "$shots/play-load-resigned.png"
[ "$(computer_moves)" -eq 1 ] || fail "load: the computer played on in a game its record ends 1-0"
quit_with_yes load
grep -q "^5\. e1g1" "$dir/LastGame.pgn" && ! grep -q "^5\. e1g1 ." "$dir/LastGame.pgn" || {
    cat "$dir/LastGame.pgn"
    fail "load: LastGame.pgn does not hold the finished game read from the standard PGN file"
}
echo "load: a broken file was refused, standard PGN games opened, a decided one stayed over"

# 5. The computer as White opens the game, and again after "New Game".
start_program white
menu_item 2 1  # Players, "Computer Plays White"
wait_for_computer_moves 1 "white: the computer (White) did not open the game"
first_menu_item 1  # "New Game"
wait_for_computer_moves 2 "white: after New Game the computer (White) did not open the game"
second=$(grep "^move " "$dir/Talvora.log" | sed -n 2p | cut -d' ' -f2)
case "$second" in
    ?[12]??*) echo "white: the computer opened the new game with $second" ;;
    *) fail "white: the computer's first move of the new game, $second, is not White's" ;;
esac
sleep 1
import -window root "$shots/play-new-game-white.png"
quit_with_yes white

# 6. The level dialog stays in front of the window it belongs to, and Escape closes it.
start_program level
menu_item 3 15  # Level, "Custom Level"
wait_until 'xdotool search --onlyvisible --name "^Computer Level Settings" >/dev/null' 50 ||
    fail "level: the dialog did not open"
click_square 3 3
sleep 0.5
dialog=$(xdotool search --onlyvisible --name "^Computer Level Settings" | head -1)
[ -n "$dialog" ] || fail "level: a click on the board closed or hid the dialog"
# The window manager's stacking list runs from the bottom window to the top one.
above=no
seen_main=no
for id in $(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g'); do
    [ $((id)) -eq "$main_window" ] && seen_main=yes
    [ $((id)) -eq "$dialog" ] && [ "$seen_main" = yes ] && above=yes
done
import -window root "$shots/play-level-dialog.png"
[ "$above" = "yes" ] || fail "level: after a click on the board the dialog is behind the window"
xdotool key Escape
wait_until '! xdotool search --onlyvisible --name "^Computer Level Settings" >/dev/null' 50 ||
    fail "level: Escape did not close the dialog"
echo "level: the dialog stayed in front after a click on the board and closed with Escape"
wmctrl -i -c "$main_window"
wait_for_exit level

echo "screenshots: $shots/play-*.png"
exit 0
