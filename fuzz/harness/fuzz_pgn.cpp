// Standard PGN as "importpgn" reads it, on a board that holds a game already. A text that fails
// must leave that game exactly as it was; a game that is read must write and read back to the
// same position, moves and notes (comments and glyphs), and to the same text when written again.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "chess/model/Board.h"
#include "chess/model/MoveGenerator.h"
#include "chess/model/Pgn.h"

using namespace talvora;

namespace {

std::string historyText(const Board& board) {
    std::string text;
    for (const Move& move : board.getHistory()) text += move.toString() + " ";
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::prepareProcess();
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (std::size_t e = 0; e < fuzz::engines().size(); ++e) {
        fuzz::Engine& engine = fuzz::freshEngine(e);
        Board& board = *engine.board;
        MoveGenerator& generator = *engine.generator;
        for (const char* move : {"e2e4", "c7c5", "g1f3"}) board.makeMove(*generator.findMove(move));
        const std::string fenBefore = board.toFen();
        const std::string movesBefore = historyText(board);
        try {
            readPgnText(board, generator, text);
        } catch (const PgnError&) {
            if (board.toFen() != fenBefore || historyText(board) != movesBefore)
                fuzz::fault("a failed read changed the game to " + board.toFen());
            continue;
        } catch (const std::exception& failure) {
            fuzz::checkFailure(failure, "readPgnText");
            continue;
        }
        const std::string fen = board.toFen();
        const std::string moves = historyText(board);
        const std::vector<Board::MoveNote> notes = board.currentNotes();
        PgnHeader header;
        header.date = "2024.01.02";
        std::string written;
        std::string again;
        try {
            written = writePgn(board, generator, header);
            board.newGame(false);
            readPgnText(board, generator, written);
            again = writePgn(board, generator, header);
        } catch (const std::exception& failure) {
            fuzz::fault(std::string("the game read cannot be written and read back: ") +
                        failure.what());
        }
        if (board.toFen() != fen || historyText(board) != moves)
            fuzz::fault("the game read as " + fen + " reads back as " + board.toFen());
        if (board.currentNotes() != notes)
            fuzz::fault("the notes of the game read differ when written and read back:\n" +
                        written);
        // Tags and result included, what is written is what is read.
        if (again != written)
            fuzz::fault("the game written as\n" + written + "is written as\n" + again);
    }
    return 0;
}
