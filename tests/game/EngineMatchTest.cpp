// The match between two engines, without a window: colours by halves, both boards in step, every
// move logged, the summary, and stopping.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "chess/model/Board.h"
#include "chess/model/Move.h"
#include "engine/search/SearchAlgorithm.h"
#include "engine/search/SearchFixture.h"
#include "game/EngineMatch.h"
#include "game/GameLogic.h"

namespace talvora {
namespace {

class EngineMatchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (int i = 0; i < 2; ++i) {
            std::map<std::string, std::string> keys = test::quietSearchKeys();
            keys.emplace("LogicalProcessorsCount", "1");
            configs_.push_back(std::make_unique<ConfigFile>(test::configWith(keys)));
            engines_.push_back(std::make_unique<GameLogic>(*configs_.back()));
            // Quick games: one ply and the captures after it.
            engines_.back()->search().setLevelMode(LevelMode::DEPTH);
            engines_.back()->search().setDepthLimit(1);
        }
    }
    GameLogic& first() { return *engines_[0]; }
    GameLogic& second() { return *engines_[1]; }

    test::LogWatch log;  // the match logs its moves in a directory of its own

  private:
    std::vector<std::unique_ptr<ConfigFile>> configs_;
    std::vector<std::unique_ptr<GameLogic>> engines_;
};

TEST_F(EngineMatchTest, eachEngineHasWhiteInOneHalfAndBothBoardsFollowEveryMove) {
    std::vector<int> firstMover;  // per game, the engine that made the first move
    int moves = 0, games = 0;
    EngineMatch::Watcher watcher;
    watcher.gameStarted = [&] {
        ++games;
        firstMover.push_back(-1);
        EXPECT_EQ(first().mainBoard().historySize(), 0);
        EXPECT_EQ(second().mainBoard().historySize(), 0);
    };
    watcher.searching = [&](int engine, bool searching, int) {
        if (searching && firstMover.back() < 0) firstMover.back() = engine;
    };
    watcher.moveMade = [&](const Move& move) {
        ++moves;
        ASSERT_TRUE(first().mainBoard().getLastMove());
        EXPECT_EQ(first().mainBoard().getLastMove()->toString(), move.toString());
        EXPECT_EQ(second().mainBoard().getLastMove()->toString(), move.toString());
    };
    std::atomic<bool> stop{false};
    const EngineMatch::Result result = EngineMatch(first(), second(), 4).run(watcher, stop);
    EXPECT_EQ(games, 4);
    EXPECT_EQ(firstMover, std::vector<int>({0, 0, 1, 1}));
    EXPECT_EQ(result.firstWins + result.secondWins + result.draws, 4);
    EXPECT_GT(moves, 8);
    // Every move is logged; the summary closes the log.
    const std::string text = log.text();
    int logged = 0;
    for (std::size_t at = text.find("move "); at != std::string::npos;
         at = text.find("move ", at + 1))
        logged += at == 0 || text[at - 1] == '\n' ? 1 : 0;
    EXPECT_EQ(logged, moves);
    EXPECT_NE(text.find(result.text()), std::string::npos);
}

TEST_F(EngineMatchTest, theSummaryAndAStopBetweenMoves) {
    EngineMatch::Result r;
    r.firstWins = 3;
    r.secondWins = 1;
    r.draws = 2;
    r.seconds = 1.5;
    EXPECT_EQ(r.text(), "3 first wins, 1 second wins, 2 draws\nresult: 4 : 2\ntime (s): 1.5");

    std::atomic<bool> stop{false};
    int moves = 0;
    EngineMatch::Watcher watcher;
    watcher.moveMade = [&](const Move&) {
        if (++moves == 5) stop = true;
    };
    const EngineMatch::Result result = EngineMatch(first(), second()).run(watcher, stop);
    EXPECT_EQ(moves, 5);
    EXPECT_EQ(result.firstWins + result.secondWins + result.draws, 1);  // the game cut short
    EXPECT_EQ(first().mainBoard().historySize(), 5);
}

}  // namespace
}  // namespace talvora
