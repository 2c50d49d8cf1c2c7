#pragma once

#include <atomic>
#include <functional>
#include <string>

namespace talvora {

class GameLogic;
class Move;

// A match between two engines (two configurations): the first engine has White in the first half
// of the games and Black in the second. Each game starts from the initial position with fresh
// clocks and tables; every move is made on both engines' boards and logged as "move " + text.
// A game ends with mate, stalemate, a draw by the rules, or a side that finds no move (it loses).
class EngineMatch final {
  public:
    static constexpr int GAMES = 100;

    struct Result {
        int firstWins = 0, secondWins = 0, draws = 0;
        double seconds = 0;
        // "W first wins, L second wins, D draws\nresult: a : b\ntime (s): t"
        std::string text() const;
    };

    // What the match tells whoever watches it; every call comes from the thread running the
    // match, with the engines idle unless said otherwise.
    struct Watcher {
        // Both boards stand at the initial position of a new game.
        std::function<void()> gameStarted;
        // Engine 0 (first) or 1 (second) starts or has ended a search whose clock has
        // availableMs left.
        std::function<void(int engine, bool searching, int availableMs)> searching;
        // A move was made on both boards.
        std::function<void(const Move& move)> moveMade;
    };

    EngineMatch(GameLogic& first, GameLogic& second, int games = GAMES);

    // Plays the games (stop cuts the match short between moves; a running search is stopped
    // through the engines' stop flags by whoever sets it). The result is logged, not echoed.
    // Throws std::runtime_error when the engines disagree about a move.
    Result run(const Watcher& watcher, const std::atomic<bool>& stop);

  private:
    // +1 the first engine won, -1 the second, 0 a draw.
    int playGame(int firstColour, const Watcher& watcher, const std::atomic<bool>& stop);

    GameLogic* logics_[2];
    int games_;
};

}  // namespace talvora
