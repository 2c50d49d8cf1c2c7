/*
 * Builds the shared pieces for the search tests: configurations from the shipped file with keys
 * replaced, an engine with one bitboard set per thread, and a helper that moves the process into a
 * temporary directory to read its log. configWith is the common path, and every SearchEngine first
 * merges quietSearchKeys with the caller's overrides and then passes them through it. The engine
 * owns the sets whose evaluators, generators and boards its SearchAlgorithm is given, and it seeds
 * the search's randomness with a fixed number so that runs repeat.
 */
#include "engine/search/SearchFixture.h"

#include <gtest/gtest.h>

#include <sstream>

#include "engine/search/NodeSearch.h"
#include "engine/search/SearchTestAccess.h"
#include "game/GameLogic.h"
#include "main/Main.h"
#include "support/Process.h"

namespace talvora::test {

ConfigFile configWith(const std::map<std::string, std::string>& overrides) {
    const std::string text =
        readFile(std::filesystem::path(TALVORA_SOURCE_DIR) / "data" / "Talvora.config");
    std::istringstream in(text);
    std::string line;
    std::string result;
    std::map<std::string, std::string> pending = overrides;
    // Keys are replaced where they stand, so the file keeps its order.
    while (std::getline(in, line)) {
        const std::size_t eq = line.find(" = ");
        // Lines starting with "/" are kept as they are even when they contain " = ".
        if (eq != std::string::npos && line.rfind("/", 0) != 0) {
            const std::string key = line.substr(0, eq);
            auto it = pending.find(key);
            if (it != pending.end()) {
                // An empty value drops the line, which removes the key.
                if (!it->second.empty()) result += key + " = " + it->second + "\n";
                // Erasing the key marks it as used, so it is not appended again below.
                pending.erase(it);
                continue;
            }
        }
        result += line + "\n";
    }
    // Keys the file does not have are appended at the end, in map order. Empty values add nothing.
    for (const auto& [key, value] : pending)
        if (!value.empty()) result += key + " = " + value + "\n";
    return ConfigFile::fromText(result);
}

std::map<std::string, std::string> quietSearchKeys() {
    return {{"TranspositionTableMemory(MB)", "4"},
            {"<OptionalValue>Algorithm.OpenBook.Default", "false"},
            {"Evaluator.MaxRandomValue", "0"},
            {"Algorithm.RandomMistakesPercent", "0"}};
}

std::map<std::string, std::string> withHorizonPruning(std::map<std::string, std::string> keys,
                                                      const char* value) {
    for (const char* key :
         {"ReverseFutility", "Razoring", "LateMovePruning", "ExchangePruning", "NullMove.Adaptive"})
        keys[std::string("<OptionalValue>Algorithm.") + key] = value;
    return keys;
}

ThreadSearchMaker searchesOver(std::vector<BitBoardSet*> sets) {
    // The lambda copies the vector of pointers. at() throws if a thread index goes past the sets
    // given.
    return [sets](SearchShared& shared, int t) {
        BitBoardSet& set = *sets.at(static_cast<std::size_t>(t));
        return makeThreadSearch(shared, t, set);
    };
}

SearchEngine::SearchEngine(int threads, const std::map<std::string, std::string>& overrides)
    : config([&] {
          std::map<std::string, std::string> keys = quietSearchKeys();
          // The caller's overrides replace the quiet keys, and "" removes a quiet key entirely.
          for (const auto& [key, value] : overrides) keys[key] = value;
          return configWith(keys);
      }()) {
    std::vector<Evaluator*> evaluators;
    std::vector<MoveGenerator*> generators;
    std::vector<Board*> boards;
    for (int t = 0; t < threads; ++t) {
        // sets_ owns each set, so the raw pointers handed to the search stay valid while the
        // engine lives.
        sets_.push_back(std::make_unique<BitBoardSet>(config));
        evaluators.push_back(sets_.back()->evaluator.get());
        generators.push_back(sets_.back()->generator.get());
        boards.push_back(sets_.back()->board.get());
    }
    std::vector<BitBoardSet*> sets;
    for (auto& set : sets_) sets.push_back(set.get());
    search_ = std::make_unique<SearchAlgorithm>(config, evaluators, generators, boards,
                                                searchesOver(sets));
    // A fixed seed makes the search's random choices repeat from run to run.
    SearchTestAccess(*search_).seedRandom(20261212);
}

SearchEngine::~SearchEngine() {
    // Ends the search before the sets it was given are destroyed.
    search_.reset();
}

LogWatch::LogWatch() : saved_(std::filesystem::current_path()), dir_(std::make_unique<TempDir>()) {
    // This changes the working directory of the whole process until the destructor restores it.
    std::filesystem::current_path(dir_->path());
}

LogWatch::~LogWatch() {
    std::filesystem::current_path(saved_);
}

std::string LogWatch::text() const {
    // The log is read from the temporary directory, where it was written while the watch was
    // active.
    return readFile(dir_->path() / Main::LOG_FILE);
}

void SearchEngine::depthLevel(int depth) {
    // The mode is set before the limit, so the limit applies to a depth-only level.
    search_->setLevelMode(LevelMode::DEPTH);
    search_->setDepthLimit(depth);
}

bool SearchEngine::isLegal(const Move& move) {
    MoveList legal;
    set(0).generator->generateMoves(legal, false, false, false);
    for (const Move& m : legal)
        if (m.sameAs(move)) return true;
    return false;
}

}  // namespace talvora::test
