/*
 * Builds the console and window analysis texts by planning searches for SearchDriver::run and
 * wording what they return. Every search goes through analyse, which turns the book and random
 * choice off and either searches to a fixed depth or deepens for one second up to MAX_DEPTH.
 * quickScoreText and hintText store the depth they reached in analysedDepth_, which analysedDepth
 * reads later. hintText may run a second, fixed-depth search of the user's move alone, at the
 * depth the first search reached.
 */
#include "engine/search/SearchReports.h"

#include "chess/model/Board.h"
#include "engine/eval/Evaluator.h"
#include "engine/search/ScoreText.h"
#include "engine/search/SearchControl.h"
#include "engine/search/SearchShared.h"
#include "engine/search/SearchTypes.h"

namespace talvora {

namespace {

// Each move is followed by a space, so a non-empty line ends in " " and no moves give "".
std::string lineText(const std::vector<Move>& moves) {
    std::string text;
    for (const Move& move : moves) text += move.toString() + " ";
    return text;
}

}  // namespace

SearchReports::SearchReports(SearchShared& shared, SearchDriver& driver, Board& board0,
                             Evaluator& evaluator0)
    : shared_(shared), driver_(driver), board0_(board0), evaluator0_(evaluator0) {}

std::string SearchReports::formatScore(int value) const {
    return scoreText(shownScore(value), evaluator0_.getPawnScore());
}

SearchResult SearchReports::analyse(bool fixedDepth, int depth, SearchControl& control,
                                    const std::vector<Move>& searchMoves) {
    SearchPlan plan;
    if (fixedDepth) {
        plan.level.levelMode = LevelMode::DEPTH;
        // A depth of 0 or less becomes 1, so a fixed-depth search always searches at least one
        // ply.
        plan.level.depthLimit = std::max(1, depth);
    } else {
        plan.level.levelMode = LevelMode::TIME;
        plan.level.oneSecondMode = true;
        // The one-second switch ends this search; MAX_DEPTH only caps how deep it may go in that
        // second.
        plan.level.depthLimit = SearchLimits::MAX_DEPTH;
    }
    plan.book = false;
    // Without chance, the first of the equally best moves in the search's order is taken.
    plan.randomChoice = false;
    plan.searchMoves = searchMoves;
    // Empty callbacks, so no iteration is reported to a listener while analysing.
    return driver_.run(plan, {}, control);
}

int SearchReports::analysePosition(bool fixedDepth, int depth, SearchControl& control) {
    const SearchResult result = analyse(fixedDepth, depth, control);
    analysedDepth_ = result.depth;
    return result.value;
}

std::string SearchReports::quickScoreText(SearchControl& control) {
    const int value = analysePosition(false, 0, control);
    return "Current position after " + std::to_string(analysedDepth_) +
           " move(s) score: " + formatScore(value);
}

std::optional<std::string> SearchReports::hintText(const std::optional<Move>& userMove,
                                                   bool fullReport, SearchControl& control) {
    const SearchResult result = analyse(false, 0, control);
    const int value = result.value;
    const int d = result.depth;
    analysedDepth_ = d;

    std::string bestList;
    for (const Move& move : result.bestMoves) {
        // Returns as soon as the user's move is among the best, before any text is built.
        if (userMove && move.sameAs(*userMove)) return std::nullopt;
        if (!bestList.empty()) bestList += ", ";
        bestList += move.toString();
    }

    std::string text;
    if (fullReport) {
        text = "Current position score: " + formatScore(result.staticValue) +
               "\nCurrent position after " + std::to_string(d) +
               " move(s) score: " + formatScore(value);
        if (userMove) {
            // The user's move alone, as deep as the best moves were searched.
            const SearchResult judged = analyse(true, d, control, {*userMove});
            text += "\nYour move " + userMove->toString() +
                    " (score: " + formatScore(judged.value) + ")";
        }
        text += "\n\nBest move(s) are:\n";
    }
    text += bestList;
    if (fullReport) {
        text += " (score: " + formatScore(value) + ")";
        text += "\n\nGame path(s) could be:\n";
        // Lines are printed in the order of the best moves, and a best move whose first move
        // starts no line adds nothing.
        for (const Move& move : result.bestMoves)
            for (const PvLine& line : result.lines)
                if (!line.moves.empty() && line.moves.front().sameAs(move))
                    text += lineText(line.moves) + "\n";
        text += "\nQuick analyse depth = " + std::to_string(d);
    }
    return text;
}

std::string SearchReports::principalLine(const std::optional<Move>& firstMove, int plies,
                                         SearchControl& control) {
    // Fewer than one ply gives an empty string without searching.
    if (plies < 1) return "";
    std::vector<Move> first;
    if (firstMove) first.push_back(*firstMove);
    // With firstMove the search may choose only that root move, so its first line starts with it
    // when the move is legal.
    const SearchResult result = analyse(true, plies, control, first);
    if (result.lines.empty()) return "";
    std::vector<Move> moves = result.lines.front().moves;
    // Cuts the line to `plies` moves: with plies 3, a line of 5 keeps its first 3.
    if (static_cast<int>(moves.size()) > plies) moves.resize(static_cast<std::size_t>(plies));
    return lineText(moves);
}

bool SearchReports::isAheadByPawn() {
    // A static evaluation with no search; a value exactly one pawn's score counts as ahead.
    return evaluator0_.evaluateFull() >= evaluator0_.getPawnScore();
}

}  // namespace talvora
