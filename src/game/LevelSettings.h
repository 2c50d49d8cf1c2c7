#pragma once

#include <string>
#include <vector>

namespace talvora {

// A whole number of the game file's settings lines; anything else throws with the word quoted.
int settingsNumber(const std::string& word);

class GameLogic;

// The playing level of an engine: the search settings and the evaluation switches that the level
// menu, the level window and saved games change, read from and written to a GameLogic.
struct LevelSettings {
    int levelMode = 1;             // 1 time, 2 depth, 3 both (LevelMode)
    int timeLimitMs = 300000;      // period of the search's clock
    int availableTimeMs = 300000;  // what is left of it
    int depthLimit = 4;
    bool quiescence = true;
    bool pawnsAnalyse = true;
    bool hasAdvanceTerms = false;  // the evaluators know the advance strategy terms
    bool advanceAnalyse = false;
    bool openingBook = true;
    bool nullMove = true;
    bool lateMoveReduction = true;
    bool seePruning = true;
    bool lazyEval = true;
    int mistakesPercent = 0;
    int maxRandomValue = 0;
    int threadCount = 1;

    // The settings as the engine has them now (evaluation switches from evaluator 0).
    static LevelSettings read(GameLogic& logic);
    // Writes every setting: the search's, each evaluator's, and the advance terms where the
    // evaluators have them. The clock gets one period of timeLimitMs for the whole game, which
    // restarts it.
    void apply(GameLogic& logic) const;

    // The settings line a saved game carries: "ComputerLevel " followed by mode, time left (ms),
    // depth, quiescence, pawns analyse, advance analyse, opening book, null move, late move
    // reduction, SEE pruning, lazy evaluation, mistakes percent, random value, threads.
    std::string saveLine() const;
    // Applies the values of such a line (the words after "ComputerLevel") in their order, each to
    // the engine at once; missing trailing values leave the rest as they are. Older files lack
    // the SEE value (13 values). A word that should be a number and is not throws
    // std::runtime_error, after the values before it were applied.
    static void applySaveLine(GameLogic& logic, const std::vector<std::string>& values);
};

// The fixed levels of the level menu: seven depth levels and seven clocks for the whole game.
struct LevelPresets {
    static constexpr int COUNT = 7;
    static const int depth[COUNT];
    static const bool quiescence[COUNT];
    static const int mistakes[COUNT];
    static const int random[COUNT];
    static const int timedSeconds[COUNT];

    // Depth level i (0 .. 6): depth, quiescence, mistakes and random value of the tables, pawn
    // and advance analysis on, lazy evaluation and the pruning off, the book only from level 4
    // on, every thread. The time control is left as it was.
    static void applyDepthLevel(GameLogic& logic, int index);
    // Timed level i (0 .. 6): a clock of timedSeconds[i] for the whole game, full strength
    // otherwise (quiescence, book, pruning, lazy evaluation, pawn and advance analysis, every
    // thread, no mistakes or randomness). The depth limit is left as it was.
    static void applyTimedLevel(GameLogic& logic, int index);
};

}  // namespace talvora
