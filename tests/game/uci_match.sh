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
export PATH="$PATH:/usr/games"

for tool in xboard polyglot Xvfb fairymax; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "uci_match: $tool is not installed, skipping"
        exit 77
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/talvora-uci.XXXXXX")
xvfb_pid=""
xboard_pid=""
cleanup() {
    [ -n "$xboard_pid" ] && kill "$xboard_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    if [ "${KEEP_WORK:-0}" = 1 ]; then echo "uci_match: files kept in $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

mkdir -p "$work/engine"
cp "$source_dir/data/Talvora.config" "$work/engine/"
[ -f "$source_dir/data/Talvora.book" ] && cp "$source_dir/data/Talvora.book" "$work/engine/"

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

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 1 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || { echo "uci_match: Xvfb did not start"; exit 1; }

pgn="$work/games.pgn"
debug="$work/xboard.debug"
(
    cd "$work" &&
    DISPLAY=":$(head -n1 "$work/display")" exec xboard -noGUI \
        -fcp "polyglot $work/polyglot.ini" -fd "$work" -scp fairymax \
        -matchGames "$games" -tc "$time_control" -inc 0 -autoCallFlag true \
        -saveGameFile "$pgn" -debug -nameOfDebugFile "$debug"
) >"$work/xboard.out" 2>&1 &
xboard_pid=$!

# Wait until every game carries its result in the file (xboard does not always exit by itself).
results() {
    if [ -f "$pgn" ]; then grep -cE '^\[Result "(1-0|0-1|1/2-1/2)"\]' "$pgn" || true; else echo 0; fi
}
deadline=$((SECONDS + ${MATCH_TIMEOUT:-150}))
while [ "$(results)" -lt "$games" ] && [ $SECONDS -lt $deadline ]; do
    kill -0 "$xboard_pid" 2>/dev/null || break
    sleep 1
done
sleep 1

status=0
finished=$(results)
echo "uci_match: $finished of $games games finished"
if [ "$finished" -lt "$games" ]; then
    echo "uci_match: FAILED, not every game ended with a result"
    status=1
fi
touch "$pgn" "$debug" "$work/polyglot.log"
if grep -inE 'illegal|forfeit|time ?out|disconnect|abandon|crash|false .*claim|\{.*error' "$pgn"; then
    echo "uci_match: FAILED, the saved games show an irregular end"
    status=1
fi
if awk '
    /^\[White "/ { white = $0 }
    /^\[Black "/ { black = $0 }
    /White wins on time/ && black ~ /Talvora/ { print; bad = 1 }
    /Black wins on time/ && white ~ /Talvora/ { print; bad = 1 }
    END { exit bad ? 0 : 1 }' "$pgn"; then
    echo "uci_match: FAILED, the program lost on time"
    status=1
fi
# The adapter speaks XBoard to the host for the program: no error or illegal-move reply.
if grep -E ' <first : ' "$debug" | grep -iE '<first : (Illegal move|Error|tellusererror)'; then
    echo "uci_match: FAILED, the host was told of an error"
    status=1
fi
if grep -E '^GameEnds' "$debug" | grep -iE 'illegal|forfeit|time ?out|disconnect|crash|error'; then
    echo "uci_match: FAILED, the host ended a game irregularly"
    status=1
fi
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
