/*
 * Runs engine jobs one at a time on a single thread. submit adds work to a queue guarded by mutex_
 * and signals wake_. run takes the front entry, runs it with the lock released and signals idle_
 * when it is done. cancel marks each job's shared flag and raises the engines' stop flags.
 * iterationDone raises those flags again if a search starts after a cancellation.
 */
#include "game/EngineWorker.h"

#include <chrono>
#include <exception>

#include "engine/search/SearchAlgorithm.h"
#include "game/GameLogic.h"

namespace talvora {

EngineWorker::EngineWorker(std::vector<GameLogic*> engines) : engines_(std::move(engines)) {
    // The listener captures this worker, so the destructor has to remove it from each engine
    // before the worker goes away.
    for (GameLogic* engine : engines_)
        engine->search().setIterationListener(
            [this](const IterationReport& report) { iterationDone(report); });
}

EngineWorker::~EngineWorker() {
    // The thread is joined first, so no iteration callback can run while the listeners are being
    // removed.
    shutdown();
    for (GameLogic* engine : engines_) engine->search().setIterationListener(nullptr);
}

void EngineWorker::setFailureHandler(FailureHandler handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    failure_ = std::move(handler);
}

void EngineWorker::start() {
    // Calling start again while the thread runs does nothing.
    if (thread_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // stop_ is cleared so that a worker started again after shutdown does not leave at once.
        stop_ = false;
    }
    thread_ = std::thread([this] { run(); });
}

void EngineWorker::shutdown() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    // Cancelling before the join stops a search that is running, so join does not wait for it to
    // finish.
    cancel();
    wake_.notify_all();
    thread_.join();
}

std::uint64_t EngineWorker::submit(Work work) {
    auto job = std::make_shared<Job>();
    job->cancelled_ = std::make_shared<std::atomic<bool>>(false);
    std::uint64_t id = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Ids are handed out under the lock, so concurrent submits each get a different number.
        id = job->id_ = nextId_++;
        queue_.push_back({std::move(work), std::move(job)});
    }
    wake_.notify_all();
    return id;
}

void EngineWorker::cancel() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (Entry& entry : queue_) entry.job->cancelled_->store(true);
        queue_.clear();
        // The running job keeps its entry, so its flag is what the worker thread and iterationDone
        // see.
        if (running_) running_->cancelled_->store(true);
    }
    idle_.notify_all();
    raiseStopFlags();
}

void EngineWorker::cancelAndWait() {
    cancel();
    std::unique_lock<std::mutex> lock(mutex_);
    // A search that starts after the flags were raised clears them: raise them again until the
    // job has ended.
    while (!(queue_.empty() && !running_)) {
        if (!thread_.joinable()) break;  // no thread: nothing runs
        idle_.wait_for(lock, std::chrono::milliseconds(5));
        lock.unlock();
        raiseStopFlags();
        lock.lock();
    }
}

bool EngineWorker::idle() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.empty() && !running_;
}

void EngineWorker::waitIdle() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return queue_.empty() && !running_; });
}

void EngineWorker::raiseStopFlags() {
    for (GameLogic* engine : engines_) engine->search().setStopFlags(true);
}

void EngineWorker::iterationDone(const IterationReport& report) {
    // On the thread that runs the search: the worker's, inside a job.
    if (current_ == nullptr) return;
    if (current_->cancelled()) {
        raiseStopFlags();
        return;
    }
    if (current_->iterations_) current_->iterations_(report);
}

void EngineWorker::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        // stop_ is checked before the queue, so jobs still queued at shutdown never run.
        if (stop_) break;
        Entry entry = std::move(queue_.front());
        queue_.pop_front();
        // running_ is set before the lock is released, so idle() reports the job as busy from the
        // moment it leaves the queue.
        running_ = entry.job;
        // The handler is copied under the lock, so setFailureHandler can replace it while a job
        // runs.
        FailureHandler failure = failure_;
        lock.unlock();
        current_ = entry.job.get();
        // A job cancelled after it left the queue but before it started is skipped.
        if (!entry.job->cancelled()) {
            try {
                entry.work(*entry.job);
            } catch (const std::exception& error) {
                // A failure is reported through the handler, and the thread goes on with the next
                // job.
                if (failure) failure(entry.job->id(), error.what());
            } catch (...) {
                if (failure) failure(entry.job->id(), "The engine failed.");
            }
        }
        current_ = nullptr;
        lock.lock();
        // running_ is cleared under the lock before waiters are woken, so their idle check sees
        // the job as finished.
        running_.reset();
        idle_.notify_all();
    }
    running_.reset();
    idle_.notify_all();
}

}  // namespace talvora
