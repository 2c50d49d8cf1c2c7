#!/usr/bin/env bash
# A real XBoard host plays games between the program and another engine (Fairy-Max unless told
# otherwise), without a window, on a virtual X server, calling the flag as soon as one falls.
# Passes when every game ends with a result, neither the saved games nor the host's debug log show
# an illegal move, a loss on time of the program or a protocol error, and the host received and
# kept the engine's thinking. Ends with the program's score.
#   xboard_match.sh <talvora binary> <source directory> [games] [time control] [moves per session]
#                   [opponent]
# The opponent is fairymax (the default), gnuchess (GNU Chess with the opening book of Debian's
# gnuchess-book), phalanx, or any other XBoard engine's command line. The time control is minutes
# (or minutes:seconds) per session; without moves per session it is the whole game.
# Exit status 77 (skipped) when xboard, Xvfb or the opponent (for GNU Chess: its book) is not
# installed.
set -u
binary=$(readlink -f "$1")
source_dir=$(readlink -f "$2")
games=${3:-2}
time_control=${4:-0:30}
moves_per_session=${5:-}
opponent=${6:-fairymax}
source "$source_dir/tests/game/xboard_host.sh"
opponent_command=$opponent
host_setup xboard_match xboard Xvfb "${opponent%% *}"
engine_files
mkdir -p "$work/opponent"
if [ "$opponent" = gnuchess ]; then
    # Debian's GNU Chess reads gnuchess.ini from the directory it starts in and, without one, its
    # own, which leaves the book off. This one turns the book of gnuchess-book on.
    gnuchess_book=/usr/share/games/gnuchess/book.bin
    if [ ! -f "$gnuchess_book" ]; then
        echo "xboard_match: $gnuchess_book (package gnuchess-book) is not installed, skipping"
        exit 77
    fi
    printf '[Adapter]\nBook = true\nBookFile = %s\nResign = true\nResignMoves = 1\n[Engine]\nHash = 256\nOwnBook = false\n' \
        "$gnuchess_book" >"$work/opponent/gnuchess.ini"
    # GNU Chess answers "protover" only after the next command, so xboard gives up waiting for its
    # features (sigint=0 among them) and interrupts it with SIGINT before sending a move, which
    # ends GNU Chess. Started with the signal blocked, it never sees one.
    opponent_command="$work/opponent/gnuchess-xboard"
    printf '%s\n' '#!/usr/bin/env python3' 'import os' 'import signal' \
        'signal.pthread_sigmask(signal.SIG_BLOCK, [signal.SIGINT])' \
        'os.execvp("gnuchess", ["gnuchess", "-x"])' >"$opponent_command"
    chmod +x "$opponent_command"
fi
start_xvfb

pgn="$work/games.pgn"
debug="$work/xboard.debug"
# A period of moves (-mps) and an increment (-inc) exclude each other: xboard lets -inc win.
if [ -n "$moves_per_session" ]; then
    tc_args=(-tc "$time_control" -mps "$moves_per_session")
else
    tc_args=(-tc "$time_control" -inc 0)
fi
(
    cd "$work" &&
    DISPLAY="$display" exec xboard -noGUI -fcp "$binary xboard" -fd "$work/engine" \
        -scp "$opponent_command" -sd "$work/opponent" -matchGames "$games" "${tc_args[@]}" -autoCallFlag true \
        -saveGameFile "$pgn" -debug -nameOfDebugFile "$debug"
) >"$work/xboard.out" 2>&1 &
xboard_pid=$!

# Each game can take at most twice the time control plus start-up.
wait_for_results "$pgn" "$games" "${MATCH_TIMEOUT:-330}"

status=0
finished=$(results "$pgn")
echo "xboard_match: $finished of $games games finished"
if [ "$finished" -lt "$games" ]; then
    echo "xboard_match: FAILED, not every game ended with a result"
    status=1
fi
touch "$debug"
check_games "$pgn" || status=1
# Our engine's own replies ("<first"): an error or illegal-move reply to the host's legal moves, or
# "Unknown command" to anything the host sends (the features ask it to leave out what the engine
# does not take).
if awk '
    / >first : / { last = $0; sub(/^[0-9]+ >first : /, "", last) }
    / <first : / {
        reply = $0; sub(/^[0-9]+ <first : /, "", reply)
        if (reply ~ /^(Illegal move|Error)/) { print; bad = 1 }
        if (reply == "Unknown command") { print "refused: " last; bad = 1 }
    }
    END { exit bad ? 0 : 1 }' "$debug"; then
    echo "xboard_match: FAILED, the engine answered with a protocol error"
    status=1
fi
# The engine's thinking reaches the host: "ply score time nodes line" after "post", which the host
# keeps as the score and depth of each move the program searched ({+0.35/8 0.5} after the move).
if ! grep -qE '<first : [0-9]+ -?[0-9]+ [0-9]+ [0-9]+' "$debug"; then
    echo "xboard_match: FAILED, no thinking line from the engine"
    status=1
fi
# A void game (a flag fallen before the first move) may hold only a book move: it is left out.
if ! awk -v void="$(void_games "$pgn") " '
    function check(   text, before, comment, toks, n, i, moves, side, count) {
        if (game == 0 || index(void, " " game " ")) return
        text = movetext
        count = 0
        while (match(text, /\{[^}]*\}/)) {
            before = substr(text, 1, RSTART - 1)
            comment = substr(text, RSTART, RLENGTH)
            text = before " " substr(text, RSTART + RLENGTH)
            # The side of the move before the comment: count the moves after the last move number.
            n = split(before, toks, " ")
            moves = 0
            side = ""
            for (i = n; i >= 1; i--) {
                if (toks[i] ~ /^[0-9]+\.\.\.$/) { side = "Black"; break }
                if (toks[i] ~ /^[0-9]+\.$/) { side = moves == 1 ? "White" : "Black"; break }
                moves++
            }
            if (side == ours && comment ~ /^\{[-+]?[0-9]+\.[0-9]+\/[0-9]+/) count++
        }
        if (count == 0) { print "game " game ": no score of the program reached the host"; bad = 1 }
    }
    /^\[Event / { check(); game++; movetext = ""; ours = ""; next }
    /^\[White ".*Talvora/ { ours = "White" }
    /^\[Black ".*Talvora/ { ours = "Black" }
    /^\[/ { next }
    { movetext = movetext " " $0 }
    END { check(); exit bad ? 1 : 0 }' "$pgn"; then
    echo "xboard_match: FAILED, the host did not show the engine's thinking"
    status=1
fi
check_game_ends "$debug" || status=1
grep -E '^\[(White|Black|Result|Termination) ' "$pgn"
grep -E '^\{|\}$' "$pgn" | grep -vE '^\[' | tail -n "$games"
match_score "$pgn"
exit $status
