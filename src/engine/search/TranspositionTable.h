#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace talvora {

// One slot of the transposition table. Each slot carries its own one-byte spin lock so that the
// key, score, depth, bound and move are always read and written together; a probe or a store
// holds only the lock of the slot it touches, never two at once.
class TableEntry final {
  public:
    std::int64_t key = 0;
    std::int16_t value = 0;
    std::int16_t depth = 0;
    std::int16_t moveFrom = 0;
    std::int16_t moveTo = 0;
    std::int8_t boundType = 0;  // 1 lower bound, 2 upper bound, 3 exact, 0 fresh
    std::int8_t movePromotion = 0;

    TableEntry() = default;
    // Copies the stored fields (not the lock); the source must be locked or private.
    TableEntry(const TableEntry& other) noexcept
        : key(other.key),
          value(other.value),
          depth(other.depth),
          moveFrom(other.moveFrom),
          moveTo(other.moveTo),
          boundType(other.boundType),
          movePromotion(other.movePromotion) {}
    TableEntry& operator=(const TableEntry&) = delete;

    void lock() noexcept;
    void unlock() noexcept { lock_.store(0, std::memory_order_release); }
    void clear() noexcept;

  private:
    std::atomic<std::uint8_t> lock_{0};
};

// Scores at or beyond these mean a mate; they are stored but never used by a probe.
inline constexpr int MATE_SCORE = 29990;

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

// The shared table of search results, indexed by the low bits of the position key. All slots are
// allocated up front and reused in place, so probing and storing never allocate.
class TranspositionTable final {
  public:
    // Allocates `entries` slots (a power of two). Throws FatalConfigError naming the memory key
    // when the machine cannot provide that much memory.
    explicit TranspositionTable(std::size_t entries);

    std::size_t size() const noexcept { return size_; }

    // Probe at a node with remaining depth `depth` at distance `ply` from the root.
    ProbeResult probe(std::int64_t key, int depth, int ply, int alpha, int beta) const noexcept;

    void store(std::int64_t key, int depth, int value, int boundType, int moveFrom, int moveTo,
               int movePromotion) noexcept;

    // Empties every slot.
    void clear() noexcept;

    // Copy of the slot that a key maps to (taken under its lock); for reports and tests.
    TableEntry snapshot(std::int64_t key) const noexcept;

    std::size_t indexOf(std::int64_t key) const noexcept {
        return static_cast<std::uint32_t>(static_cast<std::uint64_t>(key)) & (size_ - 1);
    }

    // Bytes of memory the machine can still hand out (0 when unknown).
    static std::size_t availableMemory() noexcept;

  private:
    std::size_t size_;
    std::unique_ptr<TableEntry[]> entries_;
};

}  // namespace talvora
