/*
 * Plays a series of games between two engines and counts the results. run plays the games one
 * after another, swapping colours halfway, and times the whole match with a steady clock. playGame
 * resets both engines. It then loops: the engine whose colour is to move searches, and the move is
 * made on both engines' boards, so the two positions stay in step. The watcher's callbacks report
 * each stage, and the shared stop flag is checked between games and between moves.
 */
#include "game/EngineMatch.h"

#include <chrono>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "chess/model/Board.h"
#include "chess/model/Move.h"
#include "chess/model/MoveGenerator.h"
#include "chess/model/MoveList.h"
#include "engine/search/SearchAlgorithm.h"
#include "game/GameLogic.h"
#include "main/Main.h"

namespace talvora {

// Each draw gives half a point to each side, so 3 wins, 1 loss and 2 draws read "result: 4 : 2".
std::string EngineMatch::Result::text() const {
    std::ostringstream text;
    text << firstWins << " first wins, " << secondWins << " second wins, " << draws << " draws\n"
         << "result: " << (firstWins + draws / 2.0) << " : " << (secondWins + draws / 2.0) << "\n"
         << "time (s): " << seconds;
    return text.str();
}

EngineMatch::EngineMatch(GameLogic& first, GameLogic& second, int games)
    : logics_{&first, &second}, games_(games) {}

EngineMatch::Result EngineMatch::run(const Watcher& watcher, const std::atomic<bool>& stop) {
    Result result;
    const auto started = std::chrono::steady_clock::now();
    // A set stop flag ends the match before the next game starts, and the tally keeps the games
    // already played.
    for (int game = 0; game < games_ && !stop; ++game) {
        // The first engine plays colour 0 in the first games_/2 games. With 5 games that is games
        // 0 and 1, and in games 2 to 4 it plays colour 1.
        const int outcome = playGame(game < games_ / 2 ? 0 : 1, watcher, stop);
        if (outcome > 0)
            ++result.firstWins;
        else if (outcome < 0)
            ++result.secondWins;
        else
            ++result.draws;
    }
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    Main::log(result.text(), false, false);
    return result;
}

int EngineMatch::playGame(int firstColour, const Watcher& watcher, const std::atomic<bool>& stop) {
    // Both engines are reset before each game, so no clock time or table entry carries over from
    // the last one.
    for (GameLogic* logic : logics_) {
        logic->mainBoard().newGame(true);
        logic->search().resetClock();
        logic->search().clearTranspositionTable();
    }
    if (watcher.gameStarted) watcher.gameStarted();
    while (!stop) {
        // The side to move is read from engine 0's board only, which works because every move is
        // made on both boards.
        const int side = logics_[0]->mainBoard().getSideToMove();
        const int engine = side == firstColour ? 0 : 1;
        GameLogic& mover = *logics_[engine];
        if (mover.checkGameEnd(true, false)) {
            MoveList moves;
            // Listing the legal moves tells a mate apart from the other endings.
            mover.mainGenerator().generateMoves(moves, false, false, false);
            // Only a mate has a winner: the side to move lost.
            if (moves.empty() && mover.mainBoard().isInCheck()) return engine == 0 ? -1 : 1;
            return 0;
        }
        SearchAlgorithm& search = mover.search();
        if (watcher.searching) watcher.searching(engine, true, search.getAvailableTime());
        const std::optional<Move> move = search.think();
        if (watcher.searching) watcher.searching(engine, false, search.getAvailableTime());
        if (!move) return engine == 0 ? -1 : 1;  // no move found: that engine gives up
        const std::string text = move->toString();
        Main::log("move " + text, true, false);
        bool drawn = false;
        for (GameLogic* logic : logics_) {
            // The engine that did not search looks the move up from its text. If that engine finds
            // no such move, the match throws.
            const std::optional<Move> same =
                logic == &mover ? move : logic->mainGenerator().findMove(text);
            if (!same) throw std::runtime_error("The engines disagree about move " + text);
            logic->mainBoard().makeMove(*same);
            // A draw found on either board ends the game, but only after both boards have the move
            // and the watcher has been told.
            if (logic->mainBoard().isDrawDetected()) drawn = true;
        }
        if (watcher.moveMade) watcher.moveMade(*move);
        if (drawn) return 0;
    }
    // This is reached only when the stop flag is set. run counts the game as a draw.
    return 0;
}

}  // namespace talvora
