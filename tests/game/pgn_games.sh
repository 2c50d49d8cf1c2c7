# Shared by the PGN tests that let other software read the program's exported games. Source it
# after setting $binary, $source_dir and $work; then `export_games` plays each game below in the
# real program (xboard mode, force mode, or the engine against itself) and writes, for game N,
# $work/gN.pgn (the program's own game file, coordinate moves) and $work/gN.export.pgn (standard
# PGN written by "exportpgn").

# Special moves from the initial position: castling both ways, en passant, an under-promotion
# with capture, checks.
GAME_MOVES[1]="e2e4 d7d5 e4e5 f7f5 e5f6 b8c6 f6g7 d8d6 g7h8n c8g4 g1f3 e8c8 f1e2 d5d4 e1g1 d4d3 c2d3
d6d3 e2d3 g4f3 d1f3 e7e5 f3f7 e5e4 d3e4 g8f6 f7e6 c8b8 d2d4 c6b4 b1c3 f6d5 c3d5 b4d5 e6d5 d8d5
e4d5 c7c5 d4c5 b7b5 c5c6 a7a5 c6c7 b8c7 h8g6 a5a4 c1e3 b5b4 a2a3 b4a3 b2a3 c7d6"
GAME_START[1]=""
# From a position with Black to move: promotions of both sides with check.
GAME_MOVES[2]="f2f1r c1c2 f1f7 b7b8q f7f2 c2c3 f2f3 c3d4 f3f4 d4e5 f4f5 e5f5"
GAME_START[2]="8/1P4k1/8/8/8/8/5p2/2K5 b - - 0 50"
# Castling of both sides from a position with Black to move.
GAME_MOVES[3]="e8c8 e1c1 c6e5 f3e5 h8e8 e5f7 d8d7 f7h6"
GAME_START[3]="r3k2r/1pp2ppp/p1n5/3pP3/8/2P2N2/P4PPP/R3KB1R b KQkq - 0 14"
# The engine against itself: a long game in whatever moves it finds.
GAME_MOVES[4]="go"
GAME_START[4]=""
GAME_COUNT=4

export_games() {
    mkdir -p "$work/engine"
    cp "$source_dir/data/Talvora.config" "$work/engine/"
    cat >>"$work/engine/Talvora.config" <<'EOF'

LogicalProcessorsCount = 1
TranspositionTableMemory(MB) = 2
<OptionalValue>Algorithm.Level.Mode.Default = Depth
<OptionalValue>Algorithm.Level.Depth.Default = 2
EOF
    : >"$work/engine/Talvora.book"
    local n input move
    for n in $(seq 1 "$GAME_COUNT"); do
        input=""
        [ -n "${GAME_START[$n]}" ] && input+="setboard ${GAME_START[$n]}"$'\n'
        if [ "${GAME_MOVES[$n]}" = "go" ]; then
            for _ in $(seq 1 70); do input+="go"$'\n'; done
        else
            input+="force"$'\n'
            for move in ${GAME_MOVES[$n]}; do input+="$move"$'\n'; done
        fi
        input+="savegame g$n"$'\n'"exportpgn g$n.export.pgn"$'\n'"quit"$'\n'
        if ! (cd "$work/engine" && printf '%s' "$input" | timeout 120 "$binary" xboard \
            >"$work/g$n.out" 2>&1); then
            echo "FAILED: the program did not play game $n"
            cat "$work/g$n.out"
            return 1
        fi
        if grep -E '^(Exception|Unknown command)' "$work/g$n.out"; then
            echo "FAILED: the program refused a command of game $n"
            return 1
        fi
        mv "$work/engine/g$n.pgn" "$work/engine/g$n.export.pgn" "$work/"
    done
}

# The coordinate moves of the program's own game file, one per line.
native_moves() {
    grep -E '^[0-9]+\. ' "$1" | while read -r _ first second; do
        echo "$first"
        [ -n "$second" ] && echo "$second"
    done
}
