/*
 * Translates an engine's playing level between a live GameLogic and three other forms: the plain
 * LevelSettings struct, the "ComputerLevel" line of a saved game, and the fixed menu presets. read
 * and saveLine take values out of the engine. apply, applySaveLine and the two preset functions
 * write them back into the search and the evaluators. Search settings go to the single
 * SearchAlgorithm. Evaluation switches go either through GameLogic::setEvaluationTerms or to each
 * evaluator in turn.
 */
#include "game/LevelSettings.h"

#include <sstream>
#include <stdexcept>

#include "engine/eval/Evaluator.h"
#include "engine/search/SearchAlgorithm.h"
#include "engine/search/TimeControl.h"
#include "game/GameLogic.h"
#include "main/ConfigFile.h"
#include "main/Text.h"

namespace talvora {

// Uses ConfigFile::parseInt, so what counts as a number is that parser's rule; the message quotes
// the word so the user can find it in the file.
int settingsNumber(const std::string& word) {
    int value = 0;
    if (!ConfigFile::parseInt(word, value))
        throw std::runtime_error("Bad number \"" + word + "\" in the game file's settings.");
    return value;
}

namespace {

int number(const std::string& word) {
    return settingsNumber(word);
}

// Walks evaluators 0 to threadCount()-1, so every search thread's evaluator gets the same switch.
// read, by contrast, looks at evaluator 0 only.
template <class Apply>
void eachEvaluator(GameLogic& logic, Apply apply) {
    for (int i = 0; i < logic.threadCount(); ++i) apply(logic.evaluator(i));
}

}  // namespace

LevelSettings LevelSettings::read(GameLogic& logic) {
    SearchAlgorithm& s = logic.search();
    Evaluator& e = logic.evaluator(0);
    LevelSettings l;
    // The search's LevelMode is stored as its menu number (1 time, 2 depth, 3 both), which is what
    // saveLine writes and applySaveLine reads back through levelModeOf.
    l.levelMode = levelModeNumber(s.getLevelMode());
    l.timeLimitMs = s.getTimeLimit();
    l.availableTimeMs = s.getAvailableTime();
    l.depthLimit = s.getDepthLimit();
    l.quiescence = s.isQuiescence();
    l.pawnsAnalyse = e.isPawnsAnalyse();
    l.hasAdvanceTerms = logic.hasAdvanceTerms();
    l.advanceAnalyse = logic.isAdvanceAnalyse();
    l.openingBook = s.isOpeningBook();
    l.nullMove = s.isNullMove();
    l.lateMoveReduction = s.isLateMoveReduction();
    l.seePruning = s.isSeeQuiescencePruning();
    l.lazyEval = e.isLazyEval();
    l.mistakesPercent = s.getRandomMistakesPercent();
    l.maxRandomValue = e.getMaxRandomValue();
    l.threadCount = s.getThreadCount();
    return l;
}

// availableTimeMs and hasAdvanceTerms are not written here: the clock always restarts from a full
// timeLimitMs period, and the advance terms are only switched through setEvaluationTerms.
void LevelSettings::apply(GameLogic& logic) const {
    SearchAlgorithm& s = logic.search();
    s.setLevelMode(levelModeOf(levelMode));
    s.setNullMove(nullMove);
    s.setLateMoveReduction(lateMoveReduction);
    s.setSeeQuiescencePruning(seePruning);
    s.setDepthLimit(depthLimit);
    s.setTimeControl(SearchLimits::bothSides(0, timeLimitMs, 0));
    s.setQuiescence(quiescence);
    s.setOpeningBook(openingBook);
    s.setRandomMistakesPercent(mistakesPercent);
    s.setThreadCount(threadCount);
    logic.setEvaluationTerms(maxRandomValue, pawnsAnalyse, lazyEval, advanceAnalyse);
}

// The second value is availableTimeMs, the time left, not the period. On loading, applySaveLine
// uses it as the new period, so a resumed game continues from the time that remained. Advance
// analysis is written as false when the evaluators have no advance terms.
std::string LevelSettings::saveLine() const {
    std::ostringstream line;
    line << "ComputerLevel " << levelMode << ' ' << availableTimeMs << ' ' << depthLimit << ' '
         << boolText(quiescence) << ' ' << boolText(pawnsAnalyse) << ' '
         << boolText(hasAdvanceTerms && advanceAnalyse) << ' ' << boolText(openingBook) << ' '
         << boolText(nullMove) << ' ' << boolText(lateMoveReduction) << ' ' << boolText(seePruning)
         << ' ' << boolText(lazyEval) << ' ' << mistakesPercent << ' ' << maxRandomValue << ' '
         << threadCount;
    return line.str();
}

void LevelSettings::applySaveLine(GameLogic& logic, const std::vector<std::string>& values) {
    SearchAlgorithm& s = logic.search();
    // A full line has 14 values, so fewer than 14 is read as the older format without the SEE
    // value.
    const bool withSee = values.size() >= 14;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::string& w = values[i];
        // Any word other than exactly "true" switches a boolean off, so "True" or "1" reads as
        // off.
        const bool on = w == "true";
        std::size_t field = i;
        // Example with 13 values: i = 9 maps to field 10 (lazy evaluation) and i = 12 maps to
        // field 13 (threads), so field 9 (SEE pruning) is never touched.
        if (!withSee && i >= 9) field = i + 1;  // no SEE value: lazy evaluation comes ninth
        switch (field) {
            case 0:
                s.setLevelMode(levelModeOf(number(w)));
                break;
            case 1:
                s.setTimeControl(SearchLimits::bothSides(0, number(w), 0));
                break;
            case 2:
                s.setDepthLimit(number(w));
                break;
            case 3:
                s.setQuiescence(on);
                break;
            case 4:
                eachEvaluator(logic, [on](Evaluator& e) { e.setPawnsAnalyse(on); });
                break;
            case 5:
                logic.setAdvanceAnalyse(on);
                break;
            case 6:
                s.setOpeningBook(on);
                break;
            case 7:
                s.setNullMove(on);
                break;
            case 8:
                s.setLateMoveReduction(on);
                break;
            case 9:
                s.setSeeQuiescencePruning(on);
                break;
            case 10:
                eachEvaluator(logic, [on](Evaluator& e) { e.setLazyEval(on); });
                break;
            case 11:
                s.setRandomMistakesPercent(number(w));
                break;
            case 12: {
                const int value = number(w);
                eachEvaluator(logic, [value](Evaluator& e) { e.setMaxRandomValue(value); });
                break;
            }
            case 13:
                s.setThreadCount(number(w));
                break;
            // Values past the fourteenth are ignored.
            default:
                break;
        }
    }
}

// Each table is indexed by level 0 to 6. For example, depth level 2 searches 4 plies without
// quiescence, with 3% mistakes and a random value of 200.
const int LevelPresets::depth[COUNT] = {1, 2, 4, 1, 2, 3, 4};
const bool LevelPresets::quiescence[COUNT] = {false, false, false, true, true, true, true};
const int LevelPresets::mistakes[COUNT] = {0, 0, 3, 0, 0, 0, 0};
const int LevelPresets::random[COUNT] = {0, 0, 200, 0, 0, 0, 0};
const int LevelPresets::timedSeconds[COUNT] = {1, 5, 15, 60, 300, 900, 3600};

void LevelPresets::applyDepthLevel(GameLogic& logic, int index) {
    if (index < 0 || index >= COUNT)
        throw std::out_of_range("No depth level " + std::to_string(index));
    SearchAlgorithm& s = logic.search();
    s.setLevelMode(LevelMode::DEPTH);
    s.setDepthLimit(depth[index]);
    s.setQuiescence(quiescence[index]);
    s.setRandomMistakesPercent(mistakes[index]);
    // The arguments follow apply's order (random value, pawns, lazy, advance): pawn and advance
    // analysis on, lazy evaluation off.
    logic.setEvaluationTerms(random[index], true, false, true);
    // Only the three strongest depth levels open from the book.
    s.setOpeningBook(index > 3);
    s.setNullMove(false);
    s.setLateMoveReduction(false);
    s.setSeeQuiescencePruning(false);
    s.setThreadCount(logic.threadCount());
}

void LevelPresets::applyTimedLevel(GameLogic& logic, int index) {
    if (index < 0 || index >= COUNT)
        throw std::out_of_range("No timed level " + std::to_string(index));
    SearchAlgorithm& s = logic.search();
    s.setLevelMode(LevelMode::TIME);
    // Seconds become milliseconds for a single period for the whole game. Level 4, for example,
    // gives 300 s, which is 300000 ms.
    s.setTimeControl(SearchLimits::bothSides(0, timedSeconds[index] * 1000, 0));
    s.setRandomMistakesPercent(0);
    s.setQuiescence(true);
    logic.setEvaluationTerms(0, true, true, true);
    s.setOpeningBook(true);
    s.setNullMove(true);
    s.setLateMoveReduction(true);
    s.setSeeQuiescencePruning(true);
    s.setThreadCount(logic.threadCount());
}

}  // namespace talvora
