#include "game/Thinking.h"

#include "engine/search/SearchTypes.h"

namespace talvora {

namespace {

constexpr int HOST_MATE = 100000;

}  // namespace

int hostScore(const IterationReport& report, int pawnScore) {
    const int value = report.value;
    if (isMateScore(value)) {
        const int moves = mateMoves(value);
        return moves > 0 ? HOST_MATE + moves : -HOST_MATE + moves;
    }
    if (pawnScore <= 0) return value;
    const long long scaled = 100LL * value;
    const long long half = pawnScore / 2;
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

}  // namespace talvora
