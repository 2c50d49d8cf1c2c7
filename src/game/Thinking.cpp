/*
 * Turns an engine iteration report into the text engine hosts read, with the search's scores
 * scaled to centipawns by pawnScore. hostScore feeds the XBoard thinking line, and uciScore feeds
 * the UCI info line.
 */
#include "game/Thinking.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/search/SearchTypes.h"

namespace talvora {

namespace {

constexpr int HOST_MATE = 100000;

}  // namespace

int hostScore(const IterationReport& report, int pawnScore) {
    const int value = report.value;
    if (isMateScore(value)) {
        const int moves = mateMoves(value);
        // A mate keeps its move count on top of the base: a mate in 3 gives 100003, a mateMoves of
        // -3 gives -100003.
        return moves > 0 ? HOST_MATE + moves : -HOST_MATE + moves;
    }
    if (pawnScore <= 0) return value;
    const long long scaled = 100LL * value;
    const long long half = pawnScore / 2;
    // Adding half the divisor, with the value's sign, before the truncating division rounds halves
    // away from zero. With pawnScore 200, value 3 gives (300 + 100) / 200 = 2 and value -3 gives
    // -2.
    return static_cast<int>((scaled + (scaled >= 0 ? half : -half)) / pawnScore);
}

std::string thinkingLine(const IterationReport& report, int pawnScore) {
    std::string text = std::to_string(report.depth) + " " +
                       std::to_string(hostScore(report, pawnScore)) + " " +
                       std::to_string(report.elapsedMs / 10) + " " + std::to_string(report.nodes);
    for (const Move& move : report.principalVariation) {
        text += ' ';
        text += move.toString();
    }
    return text;
}

std::string uciScore(int value, int pawnScore) {
    if (isMateScore(value)) return "mate " + std::to_string(mateMoves(value));
    // pawnScore below 1 is taken as 1, so the division never fails.
    const long centipawns = std::lround(value * 100.0 / std::max(1, pawnScore));
    return "cp " + std::to_string(centipawns);
}

std::string uciInfoLine(const IterationReport& report, std::size_t k, int pawnScore,
                        bool numbered) {
    const PvLine& pv = report.lines.at(k);
    const std::int64_t time = std::max<std::int64_t>(0, report.elapsedMs);
    // The time is at least 1 in the divisor, so 5000 nodes in 0 ms show as 5000000 nodes per
    // second.
    const std::int64_t nps = report.nodes * 1000 / std::max<std::int64_t>(1, time);
    std::string line = "info depth ";
    line += std::to_string(report.depth);
    line += " seldepth ";
    line += std::to_string(std::max(report.depth, report.selectiveDepth));
    if (numbered) {
        line += " multipv ";
        line += std::to_string(k + 1);
    }
    line += " score ";
    line += uciScore(pv.value, pawnScore);
    line += " nodes ";
    line += std::to_string(report.nodes);
    line += " nps ";
    line += std::to_string(nps);
    line += " time ";
    line += std::to_string(time);
    if (!pv.moves.empty()) {
        line += " pv";
        for (const Move& move : pv.moves) {
            line += ' ';
            line += move.toString();
        }
    }
    return line;
}

}  // namespace talvora
