// Position files as "loadboard" reads them: the first three blocks of the text, each then
// printed, written as FEN and read back, walked and, with both kings present, evaluated.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "chess/model/Board.h"
#include "chess/model/GameFiles.h"
#include "chess/model/MoveGenerator.h"
#include "engine/eval/Evaluator.h"
#include "game/GameLogic.h"

using namespace talvora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::prepareProcess();
    fuzz::writeFile("fuzz.bench", data, size);
    for (std::size_t e = 0; e < fuzz::engines().size(); ++e) {
        fuzz::Engine& engine = fuzz::freshEngine(e);
        Board& board = *engine.board;
        for (int block = 0; block < 3; ++block) {
            loadBoard(board, "fuzz.bench", block);
            board.print();
            const std::string fen = board.toFen();
            try {
                board.setBoardFromFen(fen);
                if (board.toFen() != fen)
                    fuzz::fault("loaded position " + fen + " reads back as " + board.toFen());
            } catch (const PositionError& failure) {
                // Not every loadable position is a FEN position (a side without a king).
                fuzz::checkFailure(failure, "FEN of a loaded position");
                loadBoard(board, "fuzz.bench", block);
            }
            try {
                fuzz::walkTree(board, *engine.generator, 2);
                engine.evaluator->evaluateFull();
            } catch (const PositionError& failure) {
                fuzz::checkFailure(failure, "loaded position");
            }
        }
    }
    return 0;
}
