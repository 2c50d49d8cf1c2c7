// The engine worker: one job at a time in the order given, cancellation of the running search and
// of the jobs still waiting, a search that starts just after being cancelled, and failures.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "chess/model/Board.h"
#include "engine/search/SearchAlgorithm.h"
#include "engine/search/SearchFixture.h"
#include "game/EngineWorker.h"
#include "game/GameLogic.h"
#include "main/ConfigFile.h"

namespace talvora {
namespace {

// A latch a job waits on until the test opens it.
class Gate final {
  public:
    void open() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            open_ = true;
        }
        wake_.notify_all();
    }
    void wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [this] { return open_; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool open_ = false;
};

class EngineWorkerTest : public ::testing::Test {
  protected:
    EngineWorkerTest()
        : config_(test::configWith([] {
              auto keys = test::quietSearchKeys();
              keys.emplace("LogicalProcessorsCount", "2");
              return keys;
          }())),
          engine_(config_) {
        // A search that would run for an hour unless it is stopped.
        engine_.search().setLevelMode(LevelMode::TIME);
        engine_.search().setTimeControl(SearchLimits::bothSides(0, 3600000, 0));
        SearchLimits hour;
        hour.moveTime = 3600000;
        engine_.search().setTimeControl(hour);
        engine_.search().setDepthLimit(60);
    }

    test::LogWatch log_;
    ConfigFile config_;
    GameLogic engine_;
};

TEST_F(EngineWorkerTest, jobsRunOneAfterAnotherInTheirOrder) {
    EngineWorker worker({&engine_});
    std::mutex guard;
    std::vector<int> order;
    std::atomic<int> running{0}, most{0};
    for (int i = 0; i < 5; ++i)
        worker.submit([&, i](EngineWorker::Job&) {
            most = std::max(most.load(), ++running);
            {
                std::lock_guard<std::mutex> lock(guard);
                order.push_back(i);
            }
            --running;
        });
    EXPECT_FALSE(worker.idle());  // queued: the thread is not started yet
    worker.start();
    worker.waitIdle();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(most.load(), 1);
    EXPECT_TRUE(worker.idle());
}

TEST_F(EngineWorkerTest, cancellingStopsTheRunningSearchAndDropsTheWaitingJobs) {
    EngineWorker worker({&engine_});
    worker.start();
    Gate searching;
    std::optional<Move> found;
    std::atomic<bool> laterRan{false};
    worker.submit([&](EngineWorker::Job& job) {
        // The first iteration reports, then the search goes on until it is stopped.
        job.onIteration([&](const IterationReport&) { searching.open(); });
        found = engine_.search().think();
    });
    worker.submit([&](EngineWorker::Job&) { laterRan = true; });
    searching.wait();
    worker.cancelAndWait();
    EXPECT_TRUE(worker.idle());
    EXPECT_TRUE(found.has_value());  // a stopped search still answers with its best move
    EXPECT_FALSE(laterRan.load());
    // The worker goes on with new jobs.
    std::atomic<bool> next{false};
    worker.submit([&](EngineWorker::Job&) { next = true; });
    worker.waitIdle();
    EXPECT_TRUE(next.load());
}

TEST_F(EngineWorkerTest, aSearchStartedJustAfterTheCancelStopsAtItsFirstIteration) {
    // A search clears the stop flags when it starts: cancelled before that, it must still stop.
    EngineWorker worker({&engine_});
    worker.start();
    Gate started, cancelled;
    std::atomic<bool> sawCancel{false};
    std::atomic<int> iterations{0};
    std::optional<Move> found;
    worker.submit([&](EngineWorker::Job& job) {
        job.onIteration([&](const IterationReport&) { ++iterations; });
        started.open();
        cancelled.wait();
        sawCancel = job.cancelled();
        found = engine_.search().think();
    });
    started.wait();
    worker.cancel();
    cancelled.open();
    worker.waitIdle();  // returns only because the search was stopped
    EXPECT_TRUE(sawCancel.load());
    EXPECT_TRUE(found.has_value());
    EXPECT_EQ(iterations.load(), 0);  // the cancelled job hears of no iteration
}

TEST_F(EngineWorkerTest, aFailingJobIsReportedAndTheNextOneRuns) {
    EngineWorker worker({&engine_});
    std::mutex guard;
    std::vector<std::string> failures;
    worker.setFailureHandler([&](std::uint64_t, const std::string& text) {
        std::lock_guard<std::mutex> lock(guard);
        failures.push_back(text);
    });
    worker.start();
    const std::uint64_t first = worker.submit([&](EngineWorker::Job&) {
        // A position without kings cannot be searched.
        engine_.mainBoard().clearBoard(false);
        engine_.search().think();
    });
    std::atomic<bool> ran{false};
    const std::uint64_t second = worker.submit([&](EngineWorker::Job&) { ran = true; });
    worker.waitIdle();
    EXPECT_GT(second, first);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("king"), std::string::npos) << failures[0];
    EXPECT_TRUE(ran.load());
}

}  // namespace
}  // namespace talvora
