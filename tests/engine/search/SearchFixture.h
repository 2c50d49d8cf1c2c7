#pragma once

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "chess/ChessFixture.h"
#include "engine/search/SearchAlgorithm.h"
#include "main/ConfigFile.h"
#include "support/Process.h"

namespace talvora::test {

// The shipped configuration with some keys replaced (a value of "" removes the key).
ConfigFile configWith(const std::map<std::string, std::string>& overrides);

// Settings for a quiet, repeatable search engine in tests: small table, no book, no randomness.
std::map<std::string, std::string> quietSearchKeys();

// The keys with the pruning rules near the horizon all set to value ("true" or "false").
std::map<std::string, std::string> withHorizonPruning(std::map<std::string, std::string> keys,
                                                      const char* value);

// The node searches over the sets, one per thread.
ThreadSearchMaker searchesOver(std::vector<BitBoardSet*> sets);

// A search over one bitboard set per thread, as the game state builds it.
class SearchEngine final {
  public:
    explicit SearchEngine(int threads = 1,
                          const std::map<std::string, std::string>& overrides = {});
    ~SearchEngine();

    SearchAlgorithm& search() { return *search_; }
    Board& board() { return *sets_[0]->board; }
    BitBoardSet& set(int t = 0) { return *sets_[static_cast<std::size_t>(t)]; }
    void setFen(const std::string& fen) { board().setBoardFromFen(fen); }
    // Depth-only level with this limit.
    void depthLevel(int depth);
    // True when the move is legal in board 0's position.
    bool isLegal(const Move& move);

    ConfigFile config;

  private:
    std::vector<std::unique_ptr<BitBoardSet>> sets_;
    std::unique_ptr<SearchAlgorithm> search_;
};

// Moves the process into a fresh temporary directory for its lifetime, so that the log file the
// test reads holds only its own lines (other test processes may run at the same time).
class LogWatch final {
  public:
    LogWatch();
    ~LogWatch();
    LogWatch(const LogWatch&) = delete;
    LogWatch& operator=(const LogWatch&) = delete;
    // Everything logged since the watch began.
    std::string text() const;

  private:
    std::filesystem::path saved_;
    std::unique_ptr<TempDir> dir_;
};

// A clock the test moves by hand; safe to read from several threads.
class ManualClock final {
  public:
    std::int64_t read() {
        const std::int64_t n = reads.fetch_add(1);
        return now.load() + step.load() * n;
    }
    MillisecondClock function() {
        return [this] { return read(); };
    }
    std::atomic<std::int64_t> now{1000000};
    std::atomic<std::int64_t> step{0};  // added per reading after the first
    std::atomic<std::int64_t> reads{0};
};

}  // namespace talvora::test
