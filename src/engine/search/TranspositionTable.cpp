#include "engine/search/TranspositionTable.h"

#include <unistd.h>

#include <fstream>
#include <new>
#include <string>
#include <thread>

#include "main/ConfigFile.h"

namespace talvora {

namespace {

[[noreturn]] void memoryNotSetProperly() {
    throw FatalConfigError(
        "Error in config file. Value TranspositionTableMemory(MB) not set properly.");
}

inline void cpuRelax() noexcept {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

}  // namespace

void TableEntry::lock() noexcept {
    int spins = 0;
    while (lock_.exchange(1, std::memory_order_acquire) != 0) {
        while (lock_.load(std::memory_order_relaxed) != 0) {
            // The holder keeps a slot for a few dozen instructions; if it was preempted, give up
            // the processor rather than burn it (the machine may have fewer cores than threads).
            if (++spins < 64)
                cpuRelax();
            else
                std::this_thread::yield();
        }
    }
}

void TableEntry::clear() noexcept {
    lock();
    key = 0;
    value = 0;
    depth = 0;
    moveFrom = 0;
    moveTo = 0;
    boundType = 0;
    movePromotion = 0;
    unlock();
}

std::size_t TranspositionTable::availableMemory() noexcept {
    // MemAvailable counts what can be handed out without swapping, page cache included.
    std::ifstream meminfo("/proc/meminfo");
    std::string name;
    std::size_t kiloBytes = 0;
    std::string unit;
    while (meminfo >> name >> kiloBytes >> unit) {
        if (name == "MemAvailable:") return kiloBytes * 1024;
    }
    long pages = sysconf(_SC_AVPHYS_PAGES);
    long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return 0;
    return static_cast<std::size_t>(pages) * static_cast<std::size_t>(pageSize);
}

TranspositionTable::TranspositionTable(std::size_t entries) : size_(entries) {
    if (entries == 0 || (entries & (entries - 1)) != 0) memoryNotSetProperly();
    // With overcommitting kernels an oversized allocation may succeed and the process be killed
    // later while the slots are written; refuse a table that cannot fit in the free memory.
    std::size_t available = availableMemory();
    if (available != 0 && entries > available / sizeof(TableEntry)) memoryNotSetProperly();
    try {
        entries_.reset(new TableEntry[entries]);
    } catch (const std::bad_alloc&) {
        memoryNotSetProperly();
    }
}

ProbeResult TranspositionTable::probe(std::int64_t key, int depth, int ply, int alpha,
                                      int beta) const noexcept {
    ProbeResult result;
    result.alpha = alpha;
    result.beta = beta;
    TableEntry& entry = entries_[indexOf(key)];
    entry.lock();
    const std::int64_t storedKey = entry.key;
    const int value = entry.value;
    const int storedDepth = entry.depth;
    const int bound = entry.boundType;
    const int from = entry.moveFrom;
    const int to = entry.moveTo;
    const int promotion = entry.movePromotion;
    entry.unlock();

    if (storedKey != key) return result;
    if (value <= -MATE_SCORE || value >= MATE_SCORE) return result;
    result.moveFrom = from;
    result.moveTo = to;
    result.movePromotion = promotion;
    if (storedDepth < depth) return result;
    result.exactDepth = storedDepth == depth;
    if (ply < 2) return result;
    switch (bound) {
        case 3:
            result.cutoff = true;
            result.value = value;
            return result;
        case 1:
            if (value > result.alpha) result.alpha = value;
            break;
        case 2:
            if (value < result.beta) result.beta = value;
            break;
        default:
            break;
    }
    if (result.alpha >= result.beta) {
        result.cutoff = true;
        result.value = value;
    }
    return result;
}

void TranspositionTable::store(std::int64_t key, int depth, int value, int boundType, int moveFrom,
                               int moveTo, int movePromotion) noexcept {
    TableEntry& entry = entries_[indexOf(key)];
    entry.lock();
    if (depth >= entry.depth || entry.key != key) {
        entry.boundType = static_cast<std::int8_t>(boundType);
        entry.value = static_cast<std::int16_t>(value);
        entry.key = key;
        entry.depth = static_cast<std::int16_t>(depth);
        entry.moveFrom = static_cast<std::int16_t>(moveFrom);
        entry.moveTo = static_cast<std::int16_t>(moveTo);
        entry.movePromotion = static_cast<std::int8_t>(movePromotion);
    }
    entry.unlock();
}

void TranspositionTable::clear() noexcept {
    for (std::size_t i = 0; i < size_; ++i) entries_[i].clear();
}

TableEntry TranspositionTable::snapshot(std::int64_t key) const noexcept {
    TableEntry& entry = entries_[indexOf(key)];
    entry.lock();
    TableEntry copy(entry);
    entry.unlock();
    return copy;
}

}  // namespace talvora
