#!/usr/bin/env bash
# A real XBoard host plays one long endgame with a fast repeating clock (6 moves in 2 s): Fairy-Max
# has a queen against the program's rook, the program plays Black, and the host calls the flag as
# soon as it falls. Six moves a period take the game into the fourth period after 19 moves of the
# program, which a rook against a queen holds even when a loaded machine (or a sanitizer build)
# makes the defence weak. Passes when the program has played into the fourth period without losing on
# time and the host's "time" reports never showed its clock empty.
#   xboard_periods.sh <talvora binary> <source directory> [moves per period] [period time]
# Exit status 77 (skipped) when xboard, Xvfb or fairymax is not installed, or when Fairy-Max's own
# flag falls first.
set -u
binary=$(readlink -f "$1")
source_dir=$(readlink -f "$2")
moves_per_period=${3:-6}
period_time=${4:-0:02}
source "$source_dir/tests/game/xboard_host.sh"
host_setup xboard_periods xboard Xvfb fairymax
mkdir -p "$work/engine"
cp "$source_dir/data/Talvora.config" "$work/engine/"
echo "8/8/4k3/3r4/8/8/2Q5/4K3 w - - 0 60" >"$work/endgame.fen"

start_xvfb

pgn="$work/game.pgn"
debug="$work/xboard.debug"
# Without -inc the clock is one of periods; -autoCallFlag ends the game when a flag falls.
(
    cd "$work" &&
    DISPLAY="$display" exec xboard -noGUI -fcp fairymax \
        -scp "$binary xboard" -sd "$work/engine" -matchGames 1 \
        -mps "$moves_per_period" -tc "$period_time" -autoCallFlag true \
        -lpf "$work/endgame.fen" -lpi 1 \
        -saveGameFile "$pgn" -debug -nameOfDebugFile "$debug"
) >"$work/xboard.out" 2>&1 &
xboard_pid=$!

# The program's moves ("<second: move ...") and the host's "time" report before each of them
# (centiseconds; the host sends 1 for an empty clock).
count_moves() {
    awk '
        / >second: time / { time = $4 + 0 }
        / <second: move / { moves++; if (lowest == "" || time < lowest) lowest = time }
        END { print moves + 0, (lowest == "" ? 0 : lowest) }' "$debug" 2>/dev/null || echo "0 0"
}
has_result() { grep -qE '^\[Result "(1-0|0-1|1/2-1/2)"\]' "$pgn" 2>/dev/null; }

# Wait for a result, or until the program has played into the fourth period.
needed=$((3 * moves_per_period + 1))
deadline=$((SECONDS + ${MATCH_TIMEOUT:-120}))
while ! has_result && [ $SECONDS -lt $deadline ]; do
    kill -0 "$xboard_pid" 2>/dev/null || break
    read -r moves _ <<<"$(count_moves)"
    [ "$moves" -ge "$needed" ] && break
    sleep 0.5
done
sleep 0.5
touch "$pgn" "$debug"
read -r moves lowest <<<"$(count_moves)"
ends=$(grep -E '^GameEnds\([0-9]+, [^(]' "$debug" | head -n1)
echo "xboard_periods: $moves moves by the program, $moves_per_period per period of $period_time," \
    "lowest remaining time reported ${lowest}0 ms${ends:+; $ends}"

status=0
if echo "$ends" | grep -qiE 'White wins on time|Black.*(flag|forfeit)'; then
    echo "xboard_periods: FAILED, the program lost on time"
    status=1
elif echo "$ends" | grep -qiE 'illegal|disconnect|crash|error|exited'; then
    echo "xboard_periods: FAILED, the host ended the game irregularly"
    status=1
elif [ "$lowest" -le 1 ]; then
    echo "xboard_periods: FAILED, the program's clock ran empty"
    status=1
elif [ "$moves" -lt "$needed" ]; then
    if echo "$ends" | grep -qiE 'Black wins on time'; then
        # Fairy-Max's own flag fell first: nothing to judge about ours.
        echo "xboard_periods: the opponent lost on time before the fourth period, skipping"
        exit 77
    fi
    echo "xboard_periods: FAILED, the game ended before the program reached the fourth period"
    status=1
fi
[ $status = 0 ] && echo "xboard_periods: passed"
exit $status
