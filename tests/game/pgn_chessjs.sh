#!/usr/bin/env bash
# Games exported by the program as standard PGN are read back by chess.js (npm), a chess library
# independent of this program, in its strict mode: every game must reach the position of the
# moves the program played, with the same number of moves. chess.js also re-reads the PGN files of
# other programs in tests/data/pgn, whose final positions the reader's unit test compares with.
#   pgn_chessjs.sh <talvora binary> <source directory> <directory for chess.js>
# chess.js is installed from the npm registry into the given directory on the first run.
# Exit status 77 (skipped) when node or npm is missing or the registry cannot be reached.
set -u
binary=$(readlink -f "$1")
source_dir=$(readlink -f "$2")
chess_dir=$3

for tool in node npm; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "pgn_chessjs: $tool is not installed, skipping"
        exit 77
    fi
done
if [ ! -f "$chess_dir/node_modules/chess.js/package.json" ]; then
    mkdir -p "$chess_dir"
    if ! timeout 180 npm install --prefix "$chess_dir" --no-audit --no-fund --no-save \
        --fetch-retries=1 --fetch-timeout=30000 chess.js@1 >"$chess_dir/npm.log" 2>&1; then
        echo "pgn_chessjs: chess.js could not be installed from the npm registry, skipping"
        tail -n 5 "$chess_dir/npm.log"
        exit 77
    fi
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/talvora-pgn.XXXXXX")
trap 'rm -rf "$work"' EXIT
source "$source_dir/tests/game/pgn_games.sh"
export_games || exit 1

status=0
checker="$source_dir/tests/support/chessjs_pgn.js"
for n in $(seq 1 "$GAME_COUNT"); do
    echo "game $n: $(head -c 300 "$work/g$n.export.pgn" | grep -E '^\[(FEN|Result) ' | tr '\n' ' ')"
    node "$checker" "$chess_dir" readback "$work/g$n.pgn" "$work/g$n.export.pgn" || status=1
done
# The long game fills more than one line of movetext.
if [ "$(grep -cvE '^(\[.*\])?$' "$work/g4.export.pgn")" -lt 2 ]; then
    echo "FAILED: the engine's game is shorter than expected"
    status=1
fi
for fens in "$source_dir"/tests/data/pgn/*.fens; do
    pgn=${fens%.fens}.pgn
    if ! node "$checker" "$chess_dir" fens "$pgn" | cmp -s - "$fens"; then
        echo "FAILED: chess.js reads $(basename "$pgn") otherwise than $(basename "$fens") says"
        status=1
    fi
done
# Games of other programs, imported and exported again, keep their tags, results and moves: the
# first game of each file of tests/data/pgn, and a game won by resignation.
cat >"$work/resigned.pgn" <<'END'
[Event "Club championship"]
[Site "Here"]
[Date "2024.05.06"]
[Round "3"]
[White "Ann"]
[Black "Bob"]
[Result "1-0"]
[WhiteElo "1850"]
[TimeControl "40/5400"]

1. d4 d5 2. c4 e6 3. Nc3 Nf6 4. Bg5 Be7 1-0
END
for original in "$source_dir"/tests/data/pgn/*.pgn "$work/resigned.pgn"; do
    name=$(basename "$original")
    rm -f "$work/engine/roundtrip.pgn"
    (cd "$work/engine" && printf 'importpgn %s\nexportpgn roundtrip.pgn\nquit\n' "$original" |
        timeout 60 "$binary" xboard >"$work/roundtrip.out" 2>&1)
    if grep -E '^(Exception|Unknown command)' "$work/roundtrip.out" ||
        [ ! -f "$work/engine/roundtrip.pgn" ]; then
        echo "FAILED: the program did not import and export $name"
        status=1
        continue
    fi
    report=$(node "$checker" "$chess_dir" roundtrip "$original" "$work/engine/roundtrip.pgn") ||
        status=1
    echo "$name: $report"
done
# A reviewed game: a blunder that allows a mate in two, then the mate. The export carries the
# evaluation after every move and the blunder's glyph; chess.js reads the evaluations where the
# program wrote them, and the program reads its own export back to the same text.
(cd "$work/engine" && printf '%s\n' force "setboard 3r2k1/5ppp/8/8/8/8/5PPP/R5K1 b - - 0 1" \
    d8d2 a1a8 d2d8 a8d8 review "exportpgn reviewed.pgn" "importpgn reviewed.pgn" \
    "exportpgn reread.pgn" quit | timeout 120 "$binary" xboard >"$work/review.out" 2>&1)
if ! grep -q '^1\.\.\. Rd2 .*#2 *?? best ' "$work/review.out"; then
    echo "FAILED: the review did not mark the blunder:"
    cat "$work/review.out"
    status=1
elif ! grep -q '1\.\.\. Rd2 \$4 {\[%eval #2\]} 2\. Ra8+ {\[%eval #1\]}' "$work/engine/reviewed.pgn"; then
    echo "FAILED: the reviewed game was exported without its evaluations:"
    cat "$work/engine/reviewed.pgn"
    status=1
else
    node "$checker" "$chess_dir" comments "$work/engine/reviewed.pgn" >"$work/comments" || status=1
    printf '%s\t%s\n' "6k1/5ppp/8/8/8/8/3r1PPP/R5K1 w - - 1 2" "[%eval #2]" \
        "R5k1/5ppp/8/8/8/8/3r1PPP/6K1 b - - 2 2" "[%eval #1]" \
        "R2r2k1/5ppp/8/8/8/8/5PPP/6K1 w - - 3 3" "[%eval #1]" \
        "3R2k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 3" "[%eval #0]" >"$work/comments.expected"
    if ! cmp -s "$work/comments" "$work/comments.expected"; then
        echo "FAILED: chess.js reads other evaluations than the review wrote:"
        diff "$work/comments.expected" "$work/comments"
        status=1
    fi
    if ! cmp -s "$work/engine/reviewed.pgn" "$work/engine/reread.pgn"; then
        echo "FAILED: the reviewed game changed when read back:"
        diff "$work/engine/reviewed.pgn" "$work/engine/reread.pgn"
        status=1
    fi
    echo "reviewed game: evaluations and the blunder's glyph read back"
fi
[ $status -eq 0 ] && echo "pgn_chessjs: all games read back alike"
exit $status
