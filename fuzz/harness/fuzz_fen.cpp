// FEN text as the console's "setboard", game files and test suites hand it to the board: read it,
// write it back, read that again, walk the move tree, evaluate and search the position.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "chess/model/Board.h"
#include "chess/model/MoveGenerator.h"
#include "chess/model/MoveList.h"
#include "engine/eval/Evaluator.h"
#include "engine/search/SearchAlgorithm.h"
#include "game/GameLogic.h"

using namespace talvora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (std::size_t e = 0; e < fuzz::engines().size(); ++e) {
        fuzz::Engine& engine = fuzz::freshEngine(e);
        Board& board = *engine.board;
        MoveGenerator& generator = *engine.generator;
        try {
            board.setBoardFromFen(text);
        } catch (const std::exception& failure) {
            fuzz::checkFailure(failure, "setBoardFromFen");
            continue;
        }
        // What the board writes it must read back to the same position.
        const std::string fen = board.toFen();
        try {
            board.setBoardFromFen(fen);
        } catch (const std::exception& failure) {
            fuzz::fault("the board's own FEN " + fen +
                        " of the input is refused: " + failure.what());
        }
        if (board.toFen() != fen) fuzz::fault("FEN " + fen + " reads back as " + board.toFen());

        try {
            board.print();
            fuzz::walkTree(board, generator, 2);
            MoveList moves;
            generator.generateMoves(moves, true, false, true);
            generator.generateMoves(moves, false, false, true);
            engine.evaluator->evaluateFull();
            engine.search->think();
        } catch (const PositionError& failure) {
            // A position the engine refuses to work on (a side without its king).
            fuzz::checkFailure(failure, "position");
        }
    }
    return 0;
}
