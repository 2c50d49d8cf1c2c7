/*
 * Turns engine scores into White-relative evaluations, writes them as text and reads them back,
 * and maps them to winning chances. evaluationOf converts a side-to-move score from engine units
 * to centipawns, or to a mate distance. parseEvaluation reads the same text that text() writes.
 */
#include "game/Evaluation.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "chess/model/Board.h"
#include "chess/model/Pieces.h"
#include "engine/search/SearchTypes.h"
#include "game/Thinking.h"

namespace talvora {

namespace {

// Beyond ten pawns the winning chances hardly move; a mate counts as that much.
constexpr int WIN_CHANCE_LIMIT = 1000;
constexpr double WIN_CHANCE_SLOPE = 0.00368208;

}  // namespace

std::string Evaluation::text() const {
    // The mate distance is printed without a sign, so the winner alone decides between "#" and
    // "#-".
    if (mate) return (winner == WHITE ? "#" : "#-") + std::to_string(mateMoves);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", centipawns / 100.0);
    // A small disadvantage rounds to "-0.00" in C; it is 0.00 for the reader.
    const std::string text = buffer;
    return text == "-0.00" ? "0.00" : text;
}

double Evaluation::whiteWinPercent() const {
    // A mate counts as plus or minus the limit. At 0 the result is 50%, and at 1000 it is about
    // 97.5%.
    const int advantage = mate ? (winner == WHITE ? WIN_CHANCE_LIMIT : -WIN_CHANCE_LIMIT)
                               : std::clamp(centipawns, -WIN_CHANCE_LIMIT, WIN_CHANCE_LIMIT);
    return 100.0 / (1.0 + std::exp(-WIN_CHANCE_SLOPE * advantage));
}

double Evaluation::winPercent(int side) const {
    const double white = whiteWinPercent();
    // Black's chance is the complement of White's.
    return side == WHITE ? white : 100.0 - white;
}

Evaluation evaluationOf(int value, const std::vector<Move>& /*line*/, int /*depth*/, int pawnScore,
                        Board& board, MoveGenerator& /*generator*/) {
    const int side = board.getSideToMove();
    // Mate scores carry their distance: the moves to the mate, for whichever side gives it.
    if (isMateScore(value)) {
        // A positive mate score means the side to move mates, so the winner is converted from side
        // to move to an absolute colour.
        const bool wins = value > 0;
        return Evaluation::mateIn(std::abs(mateMoves(value)), wins ? side : 1 - side);
    }
    const long long scaled = 100LL * value;
    // A pawnScore of zero or less is treated as 1, so the division never divides by zero.
    const long long pawn = std::max(1, pawnScore);
    const long long half = pawn / 2;
    // Rounds half away from zero. With value 25 and pawnScore 40, (2500 + 20) / 40 = 63, and value
    // -25 gives -63.
    const int centipawns = static_cast<int>((scaled + (scaled >= 0 ? half : -half)) / pawn);
    return Evaluation::score(side == WHITE ? centipawns : -centipawns);
}

Evaluation terminalEvaluation(Board& board) {
    // With no legal moves, being in check means the opponent has just mated, so the position is
    // mate in 0.
    if (board.isInCheck()) return Evaluation::mateIn(0, board.getOpponent());
    return Evaluation::score(0);
}

std::optional<Evaluation> parseEvaluation(std::string_view text) {
    if (text.empty()) return std::nullopt;
    if (text.front() == '#') {
        text.remove_prefix(1);
        int winner = WHITE;
        // The sign is optional: "#3" and "#+3" are White's mates, and "#-3" is Black's.
        if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
            if (text.front() == '-') winner = BLACK;
            text.remove_prefix(1);
        }
        int moves = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), moves);
        // Anything after the number, or no number at all ("#", "#-"), makes the text no
        // evaluation.
        if (error != std::errc() || end != text.data() + text.size() || text.empty())
            return std::nullopt;
        return Evaluation::mateIn(moves, winner);
    }
    // A leading '+' is removed here, because from_chars does not accept one.
    if (text.front() == '+') text.remove_prefix(1);
    double pawns = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), pawns, std::chars_format::fixed);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(pawns) ||
        std::abs(pawns) > 1000.0)
        return std::nullopt;
    // Pawns are rounded to whole centipawns, so "-1.2" becomes -120.
    return Evaluation::score(static_cast<int>(std::lround(pawns * 100.0)));
}

}  // namespace talvora
