# Shared by the tests that run Debian's xboard as a real host on a virtual X server. Source it,
# then:
#   host_setup NAME TOOL...  skips (exit 77) when a tool is missing; makes $work, removed at exit
#                            (kept with KEEP_WORK=1) together with Xvfb and xboard
#   engine_files             copies the shipped configuration and book into $work/engine
#   start_xvfb               starts the X server and sets $display (":N")
#   wait_for_results FILE GAMES SECONDS
#                            waits until the saved-games file holds GAMES results, xboard ends
#                            or the time is up
#   results FILE             the number of results in the saved-games file
#   check_games FILE         fails (status 1 with a message) on an irregular end in the saved
#                            games or a loss on time of the program
#   check_game_ends DEBUG    the same for the host's own "GameEnds" lines in its debug log
#   match_score FILE         prints the program's wins, draws and losses in the saved games, its
#                            score with a 95 % margin, and the games it leaves out as void
# xboard_pid is the host's process, for cleanup.

export PATH="$PATH:/usr/games"
source "$(dirname "${BASH_SOURCE[0]}")/../support/x_display.sh"
xvfb_pid=""
xboard_pid=""
host_name=""

host_cleanup() {
    [ -n "$xboard_pid" ] && kill "$xboard_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    if [ "${KEEP_WORK:-0}" = 1 ]; then echo "$host_name: files kept in $work"; else rm -rf "$work"; fi
}

host_setup() {
    host_name=$1
    shift
    local tool
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "$host_name: $tool is not installed, skipping"
            exit 77
        fi
    done
    work=$(mktemp -d "${TMPDIR:-/tmp}/talvora-$host_name.XXXXXX")
    trap host_cleanup EXIT
}

engine_files() {
    mkdir -p "$work/engine"
    cp "$source_dir/data/Talvora.config" "$work/engine/"
    if [ -f "$source_dir/data/Talvora.book" ]; then cp "$source_dir/data/Talvora.book" "$work/engine/"; fi
}

start_xvfb() {
    start_private_xvfb "$host_name" 1024x768 "$work" || {
        echo "$host_name: Xvfb did not start"
        cat "$work/xvfb.log"
        exit 1
    }
    display=$private_display
}

results() {
    if [ -f "$1" ]; then grep -cE '^\[Result "(1-0|0-1|1/2-1/2)"\]' "$1" || true; else echo 0; fi
}

# xboard does not always exit by itself after the last game.
wait_for_results() {
    local deadline=$((SECONDS + $3))
    while [ "$(results "$1")" -lt "$2" ] && [ $SECONDS -lt $deadline ]; do
        kill -0 "$xboard_pid" 2>/dev/null || break
        sleep 1
    done
    sleep 1
}

# Reads the saved games; for each prints "<result> <plies> <side that lost on time or -> <side the
# program played>" (sides as White/Black).
game_lines() {
    awk '
        function flush(   text, n, toks, i, plies) {
            if (!game) return
            text = movetext
            flagged = "-"
            if (text ~ /White wins on time/) flagged = "Black"
            if (text ~ /Black wins on time/) flagged = "White"
            gsub(/\{[^}]*\}/, " ", text)
            gsub(/\([^)]*\)/, " ", text)
            n = split(text, toks, " ")
            plies = 0
            for (i = 1; i <= n; i++)
                if (toks[i] !~ /^[0-9]+\.+$/ && toks[i] !~ /^(1-0|0-1|1\/2-1\/2|\*)$/) plies++
            print result, plies, flagged, ours
        }
        /^\[Event / { flush(); game = 1; movetext = ""; ours = "-"; result = "*"; next }
        /^\[White ".*Talvora/ { ours = "White" }
        /^\[Black ".*Talvora/ { ours = "Black" }
        /^\[Result "/ { result = $2; gsub(/[]"]/, "", result) }
        /^\[/ { next }
        { movetext = movetext " " $0 }
        END { flush() }' "$1"
}

# The numbers (from 1) of the void games of the saved games, separated by spaces.
void_games() {
    game_lines "$1" | awk '$3 == "White" && $2 == 0 || $3 == "Black" && $2 <= 1 { printf " %d", NR }'
}

# A side that loses on time before its first move has met a start-up hiccup of the host, not the
# clock: the game is void.
match_score() {
    touch "$1"
    game_lines "$1" | awk '
        {
            result = $1; plies = $2; flagged = $3; ours = $4
            if (flagged == "White" && plies == 0 || flagged == "Black" && plies <= 1) { void++; next }
            if (result == "1/2-1/2") draws++
            else if (result == "1-0" && ours == "White" || result == "0-1" && ours == "Black") wins++
            else if (result == "1-0" || result == "0-1") losses++
            else unfinished++
        }
        END {
            n = wins + draws + losses
            if (n == 0) { print "Talvora: no scored game"; exit }
            mean = (wins + draws / 2) / n
            var = (wins * (1 - mean) ^ 2 + draws * (0.5 - mean) ^ 2 + losses * mean ^ 2) / n
            margin = 196 * sqrt(var / n)
            printf "Talvora: +%d =%d -%d of %d games: %.1f %% +- %.1f %%", wins, draws, losses, n, 100 * mean, margin
            if (void) printf " (%d void: a side lost on time before its first move)", void
            if (unfinished) printf " (%d without result)", unfinished
            printf "\n"
        }'
}

check_games() {
    local pgn=$1 bad=0
    touch "$pgn"
    if grep -inE 'illegal|forfeit|time ?out|disconnect|abandon|crash|false .*claim|\{.*error' "$pgn"; then
        echo "$host_name: FAILED, the saved games show an irregular end"
        bad=1
    fi
    # The host calls the flag (-autoCallFlag): "{White wins on time}" when Black's flag fell. Only
    # the program's own flag counts (the opponent running out of time is not our fault), and not
    # before its first move (the game is void).
    if game_lines "$pgn" | awk '
        $3 != "-" && $3 == $4 && !($3 == "White" && $2 == 0 || $3 == "Black" && $2 <= 1) {
            print "game " NR ": the program lost on time"; bad = 1
        }
        END { exit bad ? 0 : 1 }'; then
        echo "$host_name: FAILED, the program lost on time"
        bad=1
    fi
    return $bad
}

check_game_ends() {
    touch "$1"
    if grep -E '^GameEnds' "$1" | grep -iE 'illegal|forfeit|time ?out|disconnect|crash|error'; then
        echo "$host_name: FAILED, the host ended a game irregularly"
        return 1
    fi
    return 0
}
