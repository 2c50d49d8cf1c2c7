#!/usr/bin/env bash
# Debian's xboard loads games exported by the program as standard PGN and reaches the same
# positions: xboard reads each file (-lgf) and hands the game to its engine, the program itself
# in XBoard mode, as a start position ("setboard") and coordinate moves. The test compares those
# with the game the program played. Runs on a virtual X server.
#   pgn_xboard.sh <talvora binary> <source directory>
# Exit status 77 (skipped) when xboard or Xvfb is not installed.
set -u
binary=$(readlink -f "$1")
source_dir=$(readlink -f "$2")
source "$source_dir/tests/game/xboard_host.sh"
host_setup pgn_xboard xboard Xvfb

source "$source_dir/tests/game/pgn_games.sh"
export_games || exit 1

start_xvfb

# The moves xboard has handed its engine so far, one per line.
sent_moves() {
    sed -nE 's/^[0-9]+ >first : ([a-h][1-8][a-h][1-8][qrbn]?)$/\1/p' "$1" 2>/dev/null
}

status=0
for n in $(seq 1 "$GAME_COUNT"); do
    native_moves "$work/g$n.pgn" >"$work/g$n.expected"
    expected=$(wc -l <"$work/g$n.expected")
    debug="$work/g$n.debug"
    mkdir -p "$work/home$n"
    (
        cd "$work" &&
        HOME="$work/home$n" DISPLAY="$display" exec xboard -fcp "$binary xboard" \
            -fd "$work/engine" -lgf "$work/g$n.export.pgn" -lgi 1 -timeDelay 0 \
            -saveSettingsOnExit false -debug -nameOfDebugFile "$debug"
    ) >"$work/xboard$n.out" 2>&1 &
    xboard_pid=$!
    for _ in $(seq 1 150); do
        [ "$(sent_moves "$debug" | wc -l)" -ge "$expected" ] && break
        kill -0 "$xboard_pid" 2>/dev/null || break
        sleep 0.1
    done
    sleep 0.3
    kill "$xboard_pid" 2>/dev/null
    wait "$xboard_pid" 2>/dev/null
    xboard_pid=""

    sent_moves "$debug" >"$work/g$n.sent"
    if ! cmp -s "$work/g$n.sent" "$work/g$n.expected"; then
        echo "FAILED: game $n: xboard played other moves than the program"
        diff "$work/g$n.expected" "$work/g$n.sent" | head -n 10
        status=1
    fi
    # The start position: four FEN fields (xboard numbers the moves of a loaded game afresh).
    fen=$(sed -nE 's/^\[FEN "(.*)"\]$/\1/p' "$work/g$n.export.pgn" | cut -d' ' -f1-4)
    setboard=$(sed -nE 's/^[0-9]+ >first : setboard (.*)$/\1/p' "$debug" | tail -n 1 |
        cut -d' ' -f1-4)
    if [ -n "$fen" ] && [ "$setboard" != "$fen" ]; then
        echo "FAILED: game $n: xboard set up '$setboard', the game starts at '$fen'"
        status=1
    fi
    if [ -z "$fen" ] && [ -n "$setboard" ] &&
        [ "$setboard" != "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -" ]; then
        echo "FAILED: game $n: xboard set up '$setboard' for a game from the initial position"
        status=1
    fi
    echo "game $n: xboard handed over $(wc -l <"$work/g$n.sent") of $expected moves${fen:+ from $fen}"
done
[ $status -eq 0 ] && echo "pgn_xboard: xboard reached every position"
exit $status
