#include "engine/search/TranspositionTable.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <new>
#include <string>

#include "main/ConfigFile.h"

namespace talvora {

namespace {

[[noreturn]] void memoryNotSetProperly() {
    throw FatalConfigError(
        "Error in config file. Value TranspositionTableMemory(MB) not set properly.");
}

// A table this large is read at random places; on 4 KiB pages nearly every probe would also miss
// the address translation cache. On 2 MiB pages it does not.
constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;

// The packed result word: value and static score 16 bits each, depth, from- and to-square 8 bits
// each (the largest square numbering has 192 squares), promotion code 6 bits (the largest code is
// 37) and bound 2 bits.
constexpr std::uint64_t pack(int value, int staticScore, int depth, int from, int to, int promotion,
                             Bound bound) {
    return static_cast<std::uint64_t>(static_cast<std::uint16_t>(value)) |
           static_cast<std::uint64_t>(static_cast<std::uint16_t>(staticScore)) << 16 |
           static_cast<std::uint64_t>(static_cast<std::uint8_t>(depth)) << 32 |
           static_cast<std::uint64_t>(static_cast<std::uint8_t>(from)) << 40 |
           static_cast<std::uint64_t>(static_cast<std::uint8_t>(to)) << 48 |
           static_cast<std::uint64_t>(static_cast<std::uint8_t>(promotion) & 0x3F) << 56 |
           static_cast<std::uint64_t>(static_cast<std::uint8_t>(bound) & 0x3) << 62;
}
constexpr int valueOf(std::uint64_t data) {
    return static_cast<std::int16_t>(data & 0xFFFF);
}
constexpr int staticScoreOf(std::uint64_t data) {
    return static_cast<std::int16_t>((data >> 16) & 0xFFFF);
}
constexpr int depthOf(std::uint64_t data) {
    return static_cast<std::int8_t>((data >> 32) & 0xFF);
}
constexpr int fromOf(std::uint64_t data) {
    return static_cast<int>((data >> 40) & 0xFF);
}
constexpr int toOf(std::uint64_t data) {
    return static_cast<int>((data >> 48) & 0xFF);
}
constexpr int promotionOf(std::uint64_t data) {
    return static_cast<int>((data >> 56) & 0x3F);
}
constexpr Bound boundOf(std::uint64_t data) {
    return static_cast<Bound>((data >> 62) & 0x3);
}

}  // namespace

void TranspositionTable::SlotArrayDeleter::operator()(Slot* slots) const noexcept {
    ::operator delete[](slots, std::align_val_t{HUGE_PAGE});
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
    const std::size_t available = availableMemory();
    if (available != 0 && entries > available / sizeof(Slot)) memoryNotSetProperly();
    try {
        // Aligned to a huge page (and so to a cache line: a slot never straddles two lines).
        const std::size_t bytes = entries * sizeof(Slot);
        void* memory = ::operator new[](bytes, std::align_val_t{HUGE_PAGE});
#ifdef MADV_HUGEPAGE
        if (bytes >= HUGE_PAGE) madvise(memory, bytes, MADV_HUGEPAGE);
#endif
        Slot* slots = static_cast<Slot*>(memory);
        std::uninitialized_value_construct_n(slots, entries);
        slots_.reset(slots);
    } catch (const std::bad_alloc&) {
        memoryNotSetProperly();
    }
}

ProbeResult TranspositionTable::probe(std::uint64_t key, int depth, int ply, int alpha,
                                      int beta) const noexcept {
    ProbeResult result;
    result.alpha = alpha;
    result.beta = beta;
    const Slot& slot = slots_[indexOf(key)];
    const std::uint64_t data = slot.data.load(std::memory_order_relaxed);
    const std::uint64_t check = slot.keyXorData.load(std::memory_order_relaxed);
    if ((check ^ data) != key) return result;
    const int value = scoreFromTable(valueOf(data), ply);
    result.staticScore = staticScoreOf(data);
    result.moveFrom = fromOf(data);
    result.moveTo = toOf(data);
    result.movePromotion = promotionOf(data);
    const int storedDepth = depthOf(data);
    if (storedDepth < depth) return result;
    result.exactDepth = storedDepth == depth;
    // The root and its children never cut on the table.
    if (ply < 2) return result;
    switch (boundOf(data)) {
        case Bound::EXACT:
            result.cutoff = true;
            result.value = value;
            return result;
        case Bound::LOWER:
            if (value > result.alpha) result.alpha = value;
            break;
        case Bound::UPPER:
            if (value < result.beta) result.beta = value;
            break;
        case Bound::NONE:
            break;
    }
    if (result.alpha >= result.beta) {
        result.cutoff = true;
        result.value = value;
    }
    return result;
}

void TranspositionTable::store(std::uint64_t key, int depth, int value, Bound bound, int moveFrom,
                               int moveTo, int movePromotion, int ply, int staticScore) noexcept {
    Slot& slot = slots_[indexOf(key)];
    const std::uint64_t old = slot.data.load(std::memory_order_relaxed);
    const std::uint64_t oldKey = slot.keyXorData.load(std::memory_order_relaxed) ^ old;
    depth = std::min(depth, MAX_DEPTH);
    // A shallower result of the same position never replaces a deeper one; another position
    // always replaces.
    if (oldKey == key && depth < depthOf(old)) return;
    const std::uint64_t data =
        pack(scoreToTable(value, ply), staticScore, depth, moveFrom, moveTo, movePromotion, bound);
    slot.data.store(data, std::memory_order_relaxed);
    slot.keyXorData.store(key ^ data, std::memory_order_relaxed);
}

void TranspositionTable::clear() noexcept {
    for (std::size_t i = 0; i < size_; ++i) {
        slots_[i].data.store(0, std::memory_order_relaxed);
        slots_[i].keyXorData.store(0, std::memory_order_relaxed);
    }
}

std::size_t TranspositionTable::countUsed() const noexcept {
    std::size_t used = 0;
    for (std::size_t i = 0; i < size_; ++i)
        if (boundOf(slots_[i].data.load(std::memory_order_relaxed)) != Bound::NONE) ++used;
    return used;
}

TableEntry TranspositionTable::snapshot(std::uint64_t key) const noexcept {
    const Slot& slot = slots_[indexOf(key)];
    const std::uint64_t data = slot.data.load(std::memory_order_relaxed);
    TableEntry entry;
    if ((slot.keyXorData.load(std::memory_order_relaxed) ^ data) != key) return entry;
    entry.key = static_cast<std::int64_t>(key);
    entry.value = static_cast<std::int16_t>(valueOf(data));
    entry.depth = static_cast<std::int16_t>(depthOf(data));
    entry.moveFrom = static_cast<std::int16_t>(fromOf(data));
    entry.moveTo = static_cast<std::int16_t>(toOf(data));
    entry.movePromotion = static_cast<std::int8_t>(promotionOf(data));
    entry.boundType = boundOf(data);
    entry.staticScore = static_cast<std::int16_t>(staticScoreOf(data));
    return entry;
}

}  // namespace talvora
