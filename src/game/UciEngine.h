#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "chess/model/Move.h"
#include "engine/search/LineAnalysis.h"
#include "engine/search/SearchLimits.h"
#include "engine/search/SearchSettings.h"
#include "game/GameLogic.h"

namespace talvora {

class Board;
class MoveGenerator;
class SearchAlgorithm;
struct IterationReport;

// The Universal Chess Interface: the engine as UCI hosts drive it, one line of the host at a
// time, replies through Main::writeLine. A search runs on a thread of its own, so that "isready",
// "stop" and "ponderhit" are answered while it thinks. Every "go" gets exactly one "bestmove", a
// legal move of the position it was asked about ("0000" only when there is none). Unknown
// commands and malformed lines change nothing and get no answer; a position that cannot be set
// up leaves the previous one and is named in an "info string" line.
class UciEngine final {
  public:
    explicit UciEngine(GameLogic& logic);
    // Stops a running search (its bestmove goes out) before the engine goes away.
    ~UciEngine();
    UciEngine(const UciEngine&) = delete;
    UciEngine& operator=(const UciEngine&) = delete;

    // Handles one line from the host; false after "quit".
    bool handle(const std::string& line);
    // Waits until the running search, if any, has sent its bestmove; a search that would wait for
    // "stop" (infinite, ponder) is stopped.
    void finishSearch();
    bool isSearching() const;

    // Deepest iteration the host can ask for; analyses without a limit end there too.
    static constexpr int MAX_DEPTH = GameLogic::MAX_DEPTH;
    // Largest table the Hash option offers, in MB.
    static constexpr int MAX_HASH_MB = MAX_TABLE_MEGABYTES;
    // Most lines the MultiPV option offers.
    static constexpr int MAX_MULTI_PV = AnalysisLimits::MAX_LINES;

    // What a "go" asks for (times in milliseconds, -1 where the host gave none) and what of it
    // was refused.
    struct Limits : SearchLimits {
        // Parameters left out, each with why its number was refused ("depth: Number too large
        // for its field: ...").
        std::vector<std::string> refused;
    };
    // The words of a "go" line; a parameter whose number makes no sense is left out and named in
    // `refused`.
    static Limits parseGo(const std::vector<std::string>& words);

    // Table slots for a Hash option of `megabytes` (16 bytes a slot, a power of two, at most that
    // much memory).
    static std::size_t tableEntriesForMegabytes(int megabytes);

  private:
    void identify();
    void setOption(const std::vector<std::string>& words);
    void setPosition(const std::vector<std::string>& words);
    void newGame();
    void startSearch(const Limits& limits);
    void configureSearch(const Limits& limits);
    void runSearch(std::vector<Move> legal);
    void reportIteration(const IterationReport& report);
    // Raises the stop flags of the running search and waits for it; with `silent` its bestmove is
    // not sent (a pondering search that "ponderhit" replaces by a timed one).
    void stopSearch(bool silent);
    void ponderHit();
    void joinSearch();
    int tableMegabytes() const;

    GameLogic& logic_;
    Board& board_;
    MoveGenerator& generator_;
    SearchAlgorithm& search_;
    const int pawnScore_;
    // The options as the host set them; the search reads its own copies only while no search
    // runs.
    int depthOption_ = 0;  // a depth limit for every search, 0 none
    // The table memory the host asked for, at first the configured one (the table itself has a
    // power of two slots, which may take a little less).
    int hashOption_;
    bool ownBook_;
    int threads_;
    bool ponderOption_ = false;
    int multiPv_ = 1;  // lines reported per iteration

    std::thread searcher_;
    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool searching_ = false;      // a search thread was started and not yet joined
    bool stopRequested_ = false;  // "stop" (or "ponderhit") for the search under way
    bool waitsForStop_ = false;   // infinite or pondering: the bestmove waits for a stop
    bool silent_ = false;         // the search under way sends no bestmove
    Limits pondering_;            // the limits of a pondering search, for its ponderhit
    // The principal variation of the last completed iteration; the search thread's own.
    std::vector<Move> lastLine_;
};

}  // namespace talvora
