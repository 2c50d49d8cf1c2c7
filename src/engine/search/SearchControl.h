#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace talvora {

// The steering of one search, shared between the thread that searches and those that steer it
// (a host's "stop", the window's cancel, a ponder hit). Thread-safe. A control belongs to one
// search: once stopped it stays stopped, and the search never clears it, so a stop raised before
// the search has even started still ends it. A stopped search ends as soon as it can, at the
// latest after its first iteration (a ply-deep search that takes a moment and gives the answer a
// legal move of the position).
class SearchControl final {
  public:
    SearchControl() = default;
    SearchControl(const SearchControl&) = delete;
    SearchControl& operator=(const SearchControl&) = delete;

    // Ends the search as soon as possible (also before it starts).
    void stop() noexcept;
    bool stopped() const noexcept { return stopped_.load(std::memory_order_acquire); }

    // The move the search pondered on was played: a pondering search becomes a timed one, with
    // the clock its limits give, and goes on with its tree. Changes nothing for a search that
    // does not ponder.
    void ponderHit() noexcept;
    bool ponderHitReceived() const noexcept { return ponderHit_.load(std::memory_order_acquire); }

    // Used by the search: waits until the control is stopped, or with `untilPonderHit` also
    // until a ponder hit.
    void waitForStop(bool untilPonderHit) const;

  private:
    std::atomic<bool> stopped_{false};
    std::atomic<bool> ponderHit_{false};
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
};

}  // namespace talvora
