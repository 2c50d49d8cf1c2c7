// Game files as "loadgame" reads them. Whatever the reader makes of the text (the game up to a
// failing line), writing that game and reading it back must give the same position and moves.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "chess/model/Board.h"
#include "chess/model/GameFiles.h"
#include "chess/model/MoveGenerator.h"
#include "game/GameLogic.h"

using namespace talvora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::prepareProcess();
    fuzz::writeFile("fuzz.pgn", data, size);
    for (std::size_t e = 0; e < fuzz::engines().size(); ++e) {
        fuzz::Engine& engine = fuzz::freshEngine(e);
        Board& board = *engine.board;
        MoveGenerator& generator = *engine.generator;
        loadGame(board, generator, "fuzz.pgn");

        const std::string fen = board.toFen();
        const std::vector<Move> moves = board.copyHistory();
        saveGame(board, "again.pgn", true, false, nullptr);
        board.newGame(false);
        loadGame(board, generator, "again.pgn");
        if (board.toFen() != fen || board.historySize() != static_cast<int>(moves.size()))
            fuzz::fault("the game read as " + fen + " after " + std::to_string(moves.size()) +
                        " moves reads back as " + board.toFen() + " after " +
                        std::to_string(board.historySize()) + " moves");
        for (std::size_t i = 0; i < moves.size(); ++i)
            if (!board.getHistory()[i].sameAs(moves[i]))
                fuzz::fault("move " + std::to_string(i) + " of the game read back differs");
    }
    return 0;
}
