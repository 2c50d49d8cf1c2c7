#include "engine/search/SearchReports.h"

#include <array>

#include "chess/model/Board.h"
#include "engine/eval/Evaluator.h"
#include "engine/search/ScoreText.h"
#include "engine/search/SearchDriver.h"
#include "engine/search/SearchShared.h"
#include "engine/search/SearchTypes.h"
#include "main/Main.h"

namespace talvora {

namespace {

void logLine(const std::string& text) {
    Main::log(text, true, false);
}

// Depth-only level, this depth and no book for its lifetime; the previous settings come back
// however the walk ends.
class DepthLevelForLine final {
  public:
    DepthLevelForLine(SearchShared& shared, int plies)
        : shared_(shared),
          savedMode_(shared.level.levelMode),
          savedDepth_(shared.level.depthLimit),
          savedBook_(shared.settings.openingBook) {
        shared.level.levelMode = LevelMode::DEPTH;
        shared.level.depthLimit = plies;
        shared.settings.openingBook = false;
    }
    ~DepthLevelForLine() {
        shared_.level.levelMode = savedMode_;
        shared_.level.depthLimit = savedDepth_;
        shared_.settings.openingBook = savedBook_;
    }
    DepthLevelForLine(const DepthLevelForLine&) = delete;
    DepthLevelForLine& operator=(const DepthLevelForLine&) = delete;

  private:
    SearchShared& shared_;
    LevelMode savedMode_;
    int savedDepth_;
    bool savedBook_;
};

}  // namespace

SearchReports::SearchReports(SearchShared& shared, SearchDriver& driver, Board& board0,
                             Evaluator& evaluator0)
    : shared_(shared), driver_(driver), board0_(board0), evaluator0_(evaluator0) {}

std::string SearchReports::formatScore(int value) const {
    return scoreText(shownScore(value), evaluator0_.getPawnScore());
}

int SearchReports::analysePosition(bool fixedDepth, int depth) {
    driver_.logMoveNumber();
    shared_.searchStart = shared_.now();
    ThinkingFlag thinking(shared_.thinking);
    shared_.firstIteration.store(true, std::memory_order_relaxed);
    int value = driver_.searchRoot(1);
    shared_.firstIteration.store(false, std::memory_order_relaxed);
    if (isMatedScore(value)) return value;
    driver_.saveRootLists();
    if (!fixedDepth) shared_.timeChecksEnabled.store(true, std::memory_order_relaxed);
    shared_.level.oneSecondMode = true;
    int d = 1;
    if (!((fixedDepth && depth <= 1) || isShortestMate(value, d))) {
        while (true) {
            logLine("Depth " + std::to_string(d) + " done  Time passed " +
                    std::to_string(shared_.elapsed()) + "ms");
            d += 1;
            const int v = driver_.searchRoot(d);
            if (isMatedScore(v)) {
                logLine("Depth " + std::to_string(d) + " found his checkmate");
                d -= 1;
                driver_.restoreRootLists();
                break;
            }
            if (shared_.isStopRequested()) {
                logLine("Depth " + std::to_string(d) + " aborted");
                d -= 1;
                driver_.restoreRootLists();
                break;
            }
            driver_.saveRootLists();
            value = v;
            if ((fixedDepth && depth <= d) || isShortestMate(v, d)) break;
        }
    }
    shared_.thinking.store(false, std::memory_order_release);
    shared_.timeChecksEnabled.store(true, std::memory_order_relaxed);
    shared_.level.oneSecondMode = false;
    analysedDepth_ = d;
    logLine("depth = " + std::to_string(d) + " time(ms) = " + std::to_string(shared_.elapsed()));
    logLine("bestMoveValue = " + formatScore(value));
    return value;
}

std::string SearchReports::quickScoreText() {
    driver_.prepareSearch();
    const int value = analysePosition(false, 0);
    return "Current position after " + std::to_string(analysedDepth_) +
           " move(s) score: " + formatScore(value);
}

std::optional<std::string> SearchReports::hintText(const std::optional<Move>& userMove,
                                                   bool fullReport) {
    driver_.prepareSearch();
    const int value = analysePosition(false, 0);
    const int d = analysedDepth_;
    const RootLists kept = shared_.root;

    std::string bestList;
    for (int i = 0; i < kept.moves.size(); ++i) {
        if (kept.values[static_cast<std::size_t>(i)] != value) continue;
        if (userMove && kept.moves[i].sameAs(*userMove)) return std::nullopt;
        if (!bestList.empty()) bestList += ", ";
        bestList += kept.moves[i].toString();
    }

    std::string text;
    if (fullReport) {
        text = "Current position score: " + formatScore(evaluator0_.evaluateFull()) +
               "\nCurrent position after " + std::to_string(d) +
               " move(s) score: " + formatScore(value);
        if (userMove) {
            board0_.makeMove(*userMove);
            driver_.prepareSearch();
            const int userValue = analysePosition(true, d - 1);
            board0_.unmakeMove();
            text +=
                "\nYour move " + userMove->toString() + " (score: " + formatScore(-userValue) + ")";
        }
        text += "\n\nBest move(s) are:\n";
    }
    text += bestList;
    if (fullReport) {
        text += " (score: " + formatScore(value) + ")";
        text += "\n\nGame path(s) could be:\n";
        for (int i = 0; i < kept.moves.size(); ++i) {
            if (kept.values[static_cast<std::size_t>(i)] != value) continue;
            text += principalLine(kept.moves[i], d) + "\n";
        }
        text += "\nQuick analyse depth = " + std::to_string(d);
    }
    return text;
}

std::string SearchReports::principalLine(const std::optional<Move>& firstMove, int plies) {
    DepthLevelForLine depthLevel(shared_, plies);
    SearchLevel& level = shared_.level;
    std::string text;
    int made = 0;
    try {
        while (level.depthLimit > 0) {
            std::optional<Move> move;
            if (level.depthLimit == plies && firstMove)
                move = firstMove;
            else
                move = driver_.think();
            if (!move) break;  // the side to move is mated: the line ends here
            text += move->toString() + " ";
            board0_.makeMove(*move);
            ++made;
            level.depthLimit -= 1;
        }
    } catch (...) {
        for (; made > 0; --made) board0_.unmakeMove();
        throw;
    }
    for (; made > 0; --made) board0_.unmakeMove();
    return text;
}

bool SearchReports::isAheadByPawn() {
    return evaluator0_.evaluateFull() >= evaluator0_.getPawnScore();
}

}  // namespace talvora
