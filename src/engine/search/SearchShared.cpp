/*
 * Supplies the root move ranking, builds each thread's state with its own seed, and scans every
 * thread's atomics for node counts and stop flags.
 */
#include "engine/search/SearchShared.h"

#include <algorithm>
#include <functional>

namespace talvora {

int RootLists::nthBestValue(int n) const noexcept {
    const int count = moves.size();
    if (n < 1 || n > count) return -INFINITE_SCORE;
    // The method works on a copy, so the root values keep their search order; for example, values
    // 30, 50, 10 with n = 2 give 30.
    std::array<int, MoveList::CAPACITY> sorted;
    std::copy(values.begin(), values.begin() + count, sorted.begin());
    std::nth_element(sorted.begin(), sorted.begin() + (n - 1), sorted.begin() + count,
                     std::greater<int>());
    return sorted[static_cast<std::size_t>(n - 1)];
}

SearchShared::SearchShared(int threadCount, std::size_t tableEntries, std::uint64_t seed)
    : now(steadyMilliseconds), table(tableEntries), activeThreads(threadCount) {
    // One generator hands each thread its own seed, so a fixed seed repeats every thread's random
    // stream.
    std::mt19937_64 seeds(seed);
    for (int t = 0; t < threadCount; ++t) {
        threads.push_back(std::make_unique<ThreadState>());
        threads.back()->random.seed(seeds());
    }
}

std::int64_t SearchShared::nodeCount() const noexcept {
    std::int64_t sum = 0;
    for (const auto& state : threads)
        sum += state->abNodes.load(std::memory_order_relaxed) +
               state->qNodes.load(std::memory_order_relaxed);
    return sum;
}

void SearchShared::setStopFlags(bool stop) noexcept {
    for (auto& state : threads) state->stop.store(stop, std::memory_order_relaxed);
}

bool SearchShared::isStopRequested() const noexcept {
    for (const auto& state : threads)
        if (state->stop.load(std::memory_order_relaxed)) return true;
    return false;
}

}  // namespace talvora
