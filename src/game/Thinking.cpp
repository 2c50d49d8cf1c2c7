#include "game/Thinking.h"

#include "chess/model/Board.h"
#include "chess/model/MoveGenerator.h"
#include "chess/model/MoveList.h"
#include "engine/search/SearchTypes.h"

namespace talvora {

namespace {

constexpr int HOST_MATE = 100000;

}  // namespace

std::optional<int> pliesToMate(Board& board, MoveGenerator& generator,
                               const std::vector<Move>& line) {
    if (line.empty()) return std::nullopt;
    LineWalk walk(board);
    for (const Move& move : line) walk.make(move);
    if (!board.isInCheck()) return std::nullopt;
    MoveList replies;
    generator.generateMoves(replies, false, false, false);
    if (!replies.empty()) return std::nullopt;
    return static_cast<int>(line.size());
}

int hostScore(const IterationReport& report, int pawnScore, Board& board,
              MoveGenerator& generator) {
    const int value = report.value;
    if (isMateScore(value)) {
        const std::optional<int> plies = pliesToMate(board, generator, report.principalVariation);
        // The side to move gives mate with the last move of an odd line and gets mated at the end
        // of an even one.
        if (plies && (*plies % 2 == 1) == (value > 0)) {
            const int moves = (*plies + 1) / 2;
            return value > 0 ? HOST_MATE + moves : -HOST_MATE - moves;
        }
    }
    if (pawnScore <= 0) return value;
    const long long scaled = 100LL * value;
    const long long half = pawnScore / 2;
    return static_cast<int>((scaled + (scaled >= 0 ? half : -half)) / pawnScore);
}

std::string thinkingLine(const IterationReport& report, int pawnScore, Board& board,
                         MoveGenerator& generator) {
    std::string text = std::to_string(report.depth) + " " +
                       std::to_string(hostScore(report, pawnScore, board, generator)) + " " +
                       std::to_string(report.elapsedMs / 10) + " " + std::to_string(report.nodes);
    for (const Move& move : report.principalVariation) {
        text += ' ';
        text += move.toString();
    }
    return text;
}

}  // namespace talvora
