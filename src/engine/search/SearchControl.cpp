#include "engine/search/SearchControl.h"

namespace talvora {

void SearchControl::stop() noexcept {
    {
        // Under the lock, so that a search about to wait cannot miss it.
        std::lock_guard<std::mutex> lock(mutex_);
        stopped_.store(true, std::memory_order_release);
    }
    changed_.notify_all();
}

void SearchControl::ponderHit() noexcept {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ponderHit_.store(true, std::memory_order_release);
    }
    changed_.notify_all();
}

void SearchControl::waitForStop(bool untilPonderHit) const {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return stopped() || (untilPonderHit && ponderHitReceived()); });
}

}  // namespace talvora
