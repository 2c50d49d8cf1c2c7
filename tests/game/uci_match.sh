#!/usr/bin/env bash
# The program in UCI mode under real hosts: Debian's polyglot adapter turns it into an engine for
# Debian's xboard, which plays two short games against Fairy-Max on a virtual X server, calling
# the flag as soon as one falls. Passes when both games end with a result and neither the saved
# games, the host's debug log nor the adapter's log show an illegal move, a loss on time of the
# program, a protocol error, or a line on the program's standard output that is not UCI.
#   uci_match.sh <talvora binary> <source directory> [games] [time control]
# Exit status 77 (skipped) when xboard, polyglot, Xvfb or fairymax is not installed.
set -u
binary=$(readlink -f "$1")
source_dir=$(readlink -f "$2")
games=${3:-2}
time_control=${4:-0:20}
source "$source_dir/tests/game/xboard_host.sh"
host_setup uci_match xboard polyglot Xvfb fairymax
engine_files

# The adapter: the program as its UCI engine, a log of both sides of the exchange, the engine's
# own book (OwnBook) and a table size set through the Hash option.
cat >"$work/polyglot.ini" <<EOF
[PolyGlot]
EngineDir = $work/engine
EngineCommand = $binary uci
Log = true
LogFile = $work/polyglot.log
Resign = false
[Engine]
Hash = 16
OwnBook = true
EOF

start_xvfb

pgn="$work/games.pgn"
debug="$work/xboard.debug"
(
    cd "$work" &&
    DISPLAY="$display" exec xboard -noGUI \
        -fcp "polyglot $work/polyglot.ini" -fd "$work" -scp fairymax \
        -matchGames "$games" -tc "$time_control" -inc 0 -autoCallFlag true \
        -saveGameFile "$pgn" -debug -nameOfDebugFile "$debug"
) >"$work/xboard.out" 2>&1 &
xboard_pid=$!

wait_for_results "$pgn" "$games" "${MATCH_TIMEOUT:-150}"

status=0
finished=$(results "$pgn")
echo "uci_match: $finished of $games games finished"
if [ "$finished" -lt "$games" ]; then
    echo "uci_match: FAILED, not every game ended with a result"
    status=1
fi
touch "$debug" "$work/polyglot.log"
check_games "$pgn" || status=1
# The adapter speaks XBoard to the host for the program: no error or illegal-move reply.
if grep -E ' <first : ' "$debug" | grep -iE '<first : (Illegal move|Error|tellusererror)'; then
    echo "uci_match: FAILED, the host was told of an error"
    status=1
fi
check_game_ends "$debug" || status=1
# What the program wrote, as the adapter logged it ("Engine->Adapter: ..."): protocol lines only,
# and at least one bestmove with thinking before it.
engine_lines="$work/engine.lines"
sed -nE 's/^.*Engine->Adapter: ?//p' "$work/polyglot.log" >"$engine_lines"
if grep -vE '^(id |option |uciok$|readyok$|info |bestmove |$)' "$engine_lines" | head -n 5 | grep .; then
    echo "uci_match: FAILED, the program wrote lines that are not UCI"
    status=1
fi
if grep -E '^info string' "$engine_lines" | head -n 5 | grep .; then
    echo "uci_match: FAILED, the program reported a problem"
    status=1
fi
if ! grep -qE '^bestmove [a-h][1-8][a-h][1-8][qrbn]?( |$)' "$engine_lines" ||
    ! grep -qE '^info depth [0-9]+ seldepth [0-9]+ score (cp|mate) -?[0-9]+ nodes' "$engine_lines"; then
    echo "uci_match: FAILED, no bestmove or no thinking in the adapter's log"
    status=1
fi
if grep -iE 'illegal|error' "$work/polyglot.log" | grep -v 'Engine->Adapter: info ' | head -n 5 | grep .; then
    echo "uci_match: FAILED, the adapter logged an error"
    status=1
fi
grep -E '^\[(White|Black|Result|Termination) ' "$pgn"
grep -E '^\{|\}$' "$pgn" | grep -vE '^\[' | tail -n "$games"
exit $status
