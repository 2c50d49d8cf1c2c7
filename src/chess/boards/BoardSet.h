#pragma once

#include <memory>

namespace talvora {

class ConfigFile;

// One search thread's evaluator, board and generator of one representation, bound together: the
// generator refers to the board and the board to the evaluator, so they are built, kept and
// moved together.
template <class E, class B, class G>
struct BoardSet {
    using EvaluatorType = E;
    using BoardType = B;
    using GeneratorType = G;
    std::unique_ptr<EvaluatorType> evaluator;
    std::unique_ptr<BoardType> board;
    std::unique_ptr<GeneratorType> generator;

    // Builds the evaluator from the configuration, the board on it (new game; `log` writes the
    // "newgame" lines, set for the game board only) and the generator on the board.
    static BoardSet make(const ConfigFile& config, bool log) {
        BoardSet set;
        set.evaluator = std::make_unique<EvaluatorType>(config);
        set.board = std::make_unique<BoardType>(*set.evaluator, config, log);
        set.evaluator->setBoard(*set.board);
        set.generator = std::make_unique<GeneratorType>(*set.board);
        return set;
    }
};

}  // namespace talvora
