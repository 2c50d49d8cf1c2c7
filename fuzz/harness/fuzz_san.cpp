// Standard notation as the book builder and the test suites convert it. The first line is a
// FEN (the initial position when it is empty or unreadable); every further line is one move,
// converted without and then with playing it. A converted move must be a legal move of the
// position, and playing must make exactly that move.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "chess/model/Board.h"
#include "chess/model/MoveGenerator.h"
#include "game/GameLogic.h"

using namespace talvora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> lines =
        fuzz::splitLines(std::string(reinterpret_cast<const char*>(data), size));
    for (std::size_t e = 0; e < fuzz::engines().size(); ++e) {
        fuzz::Engine& engine = fuzz::freshEngine(e);
        Board& board = *engine.board;
        MoveGenerator& generator = *engine.generator;
        if (!lines.empty() && !lines[0].empty()) {
            try {
                board.setBoardFromFen(lines[0]);
            } catch (const PositionError&) {
                board.newGame(false);
            }
        }
        for (std::size_t i = 1; i < lines.size(); ++i) {
            const std::string& san = lines[i];
            try {
                const std::string before = board.toFen();
                const std::optional<std::string> looked =
                    GameLogic::sanToCoordinate(board, generator, san, false);
                if (board.toFen() != before) fuzz::fault("conversion without play moved: " + san);
                if (looked && !generator.findMove(*looked) && san.rfind("O-O", 0) != 0)
                    fuzz::fault("conversion of " + san + " gave the illegal move " + *looked);
                const int history = board.historySize();
                const std::optional<std::string> played =
                    GameLogic::sanToCoordinate(board, generator, san, true);
                if (played != looked)
                    fuzz::fault("conversion of " + san + " depends on play: " +
                                looked.value_or("none") + " / " + played.value_or("none"));
                if (played) {
                    if (board.historySize() != history + 1 ||
                        board.getLastMove()->toString() != *played)
                        fuzz::fault("playing " + san + " did not make " + *played);
                }
            } catch (const std::exception& failure) {
                fuzz::checkFailure(failure, "sanToCoordinate");
            }
        }
    }
    return 0;
}
