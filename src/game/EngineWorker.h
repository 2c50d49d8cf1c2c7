#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/search/SearchDriver.h"

namespace talvora {

class GameLogic;

// Runs engine jobs of any kind (the computer's move, a hint, an analysis, a match) one at a time
// on a thread of its own, and cancels them: a cancelled job that has not started never runs, and
// a running one is stopped through the engines' stop flags. While a job runs, the engines are
// its own; nothing else touches them until the worker is idle again.
//
// A search clears the stop flags when it starts, so a job cancelled just before its search began
// would run on: the worker listens to every completed iteration of the engines' searches and
// raises the flags again there while the running job is cancelled.
class EngineWorker final {
  public:
    // What a running job knows of its own control.
    class Job final {
      public:
        std::uint64_t id() const { return id_; }
        bool cancelled() const { return cancelled_->load(); }
        // The flag a long job (a match) polls between its steps.
        const std::atomic<bool>& cancelFlag() const { return *cancelled_; }
        // Every completed iteration of a search this job runs (on the worker thread).
        void onIteration(IterationListener listener) { iterations_ = std::move(listener); }

      private:
        friend class EngineWorker;
        std::uint64_t id_ = 0;
        std::shared_ptr<std::atomic<bool>> cancelled_;
        IterationListener iterations_;
    };
    using Work = std::function<void(Job&)>;
    // A job that left with a failure: its number and the failure's text (worker thread).
    using FailureHandler = std::function<void(std::uint64_t, const std::string&)>;

    // The engines whose stop flags a cancellation raises (the game's, and a match's second).
    explicit EngineWorker(std::vector<GameLogic*> engines);
    ~EngineWorker();
    EngineWorker(const EngineWorker&) = delete;
    EngineWorker& operator=(const EngineWorker&) = delete;

    void setFailureHandler(FailureHandler handler);
    // Starts the thread; until then jobs wait in the queue. `shutdown` cancels everything and
    // joins the thread (the destructor does too).
    void start();
    void shutdown();
    bool started() const { return thread_.joinable(); }

    // Queues a job after those before it; returns its number (counting from 1).
    std::uint64_t submit(Work work);
    // Cancels every job: queued ones are dropped, the running one is stopped.
    void cancel();
    // Cancels every job and returns once the worker is idle (the stopped search has ended).
    void cancelAndWait();
    // No job queued or running.
    bool idle() const;
    // Waits until the worker is idle (tests).
    void waitIdle();

  private:
    struct Entry {
        Work work;
        std::shared_ptr<Job> job;
    };

    void run();
    void raiseStopFlags();
    void iterationDone(const IterationReport& report);

    std::vector<GameLogic*> engines_;
    FailureHandler failure_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Entry> queue_;
    std::shared_ptr<Job> running_;  // guarded by mutex_
    Job* current_ = nullptr;        // the running job, read by the worker thread only
    std::uint64_t nextId_ = 1;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace talvora
