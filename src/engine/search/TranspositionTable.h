#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/search/SearchTypes.h"

namespace talvora {

// One stored search result, as a probe or a report sees it: the position's key, its score with
// the bound kind, the depth searched and the best move found.
class TableEntry final {
  public:
    std::int64_t key = 0;
    std::int16_t value = 0;
    std::int16_t depth = 0;
    std::int16_t moveFrom = 0;
    std::int16_t moveTo = 0;
    Bound boundType = Bound::NONE;
    std::int8_t movePromotion = 0;
};

// What a probe found for a node.
struct ProbeResult {
    bool cutoff = false;  // the node ends with `value`
    int value = 0;
    int alpha = 0;  // the window, possibly narrowed
    int beta = 0;
    int moveFrom = -1;  // -1: no table move
    int moveTo = 0;
    int movePromotion = 0;
    bool exactDepth = false;
};

// The table of search results shared by all search threads, indexed by the low bits of the
// position key. All slots are allocated up front and reused in place, so probing and storing never
// allocate.
//
// A slot is two 64-bit words: the packed result and the key xor-ed with it. Threads read and
// write the words without locks; a slot that two threads wrote at once holds words that no longer
// agree, and a probe reads it as a miss. A result is therefore always read as it was stored, key,
// score, depth, bound and move together, without a locked instruction on the way.
class TranspositionTable final {
  public:
    // Allocates `entries` slots (a power of two). Throws FatalConfigError naming the memory key
    // when the machine cannot provide that much memory.
    explicit TranspositionTable(std::size_t entries);

    // Memory of one slot.
    static constexpr std::size_t BYTES_PER_ENTRY = 16;
    // The most slots that fit in `megabytes` (at least one), a power of two: a table of that
    // many megabytes, or a little less when the memory is no power of two.
    static std::size_t entriesForMegabytes(std::size_t megabytes) noexcept {
        std::size_t entries = 1;
        while ((entries * 2) * BYTES_PER_ENTRY <= (megabytes << 20)) entries *= 2;
        return entries;
    }

    std::size_t size() const noexcept { return size_; }

    // Probe at a node with remaining depth `depth` at distance `ply` from the root. Results at
    // the root and its children never end the node; mate scores are never used.
    ProbeResult probe(std::uint64_t key, int depth, int ply, int alpha, int beta) const noexcept;

    // Keeps the result unless the slot holds a deeper result of the same position.
    void store(std::uint64_t key, int depth, int value, Bound bound, int moveFrom, int moveTo,
               int movePromotion) noexcept;

    // Starts loading the slot of a key into the cache; called as soon as a child's key is known,
    // so that the probe on entering the child finds it there.
    void prefetch(std::uint64_t key) const noexcept { __builtin_prefetch(&slots_[indexOf(key)]); }

    // Empties every slot.
    void clear() noexcept;

    // Slots holding a stored search result.
    std::size_t countUsed() const noexcept;

    // The result stored for the key, or an empty entry (key 0) when its slot holds no result of
    // that position; for reports and tests.
    TableEntry snapshot(std::uint64_t key) const noexcept;

    std::size_t indexOf(std::uint64_t key) const noexcept {
        return static_cast<std::uint32_t>(key) & (size_ - 1);
    }

    // Bytes of memory the machine can still hand out (0 when unknown).
    static std::size_t availableMemory() noexcept;

  private:
    struct Slot {
        std::atomic<std::uint64_t> keyXorData{0};
        std::atomic<std::uint64_t> data{0};
    };
    static_assert(sizeof(Slot) == BYTES_PER_ENTRY,
                  "four slots share a cache line, none straddles two");

    struct SlotArrayDeleter {
        void operator()(Slot* slots) const noexcept;
    };

    std::size_t size_;
    std::unique_ptr<Slot[], SlotArrayDeleter> slots_;
};

}  // namespace talvora
