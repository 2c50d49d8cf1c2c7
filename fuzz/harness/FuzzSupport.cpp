/*
 * Gives every fuzz harness one shared process setup and one lazily built set of engines.
 * prepareProcess moves the process into a fresh temporary directory, turns the log file into a
 * directory, writes a fixture book and silences stdout. buildEngines then makes one GameLogic per
 * board structure, each with a sped-up clock. Where a GameLogic's board class repeats, it builds a
 * stand-alone board set with its own search instead. freshEngine and freshLogic reset a game and
 * its search before each input, and the remaining helpers write files, vet exception texts, check
 * make/unmake in a tree walk and split lines.
 */
#include "FuzzSupport.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <typeinfo>

#include "chess/model/Board.h"
#include "chess/model/MoveGenerator.h"
#include "chess/model/MoveList.h"
#include "engine/EngineFactory.h"
#include "engine/eval/Evaluator.h"
#include "engine/search/SearchAlgorithm.h"
#include "engine/search/SearchTestAccess.h"
#include "engine/search/TimeControl.h"
#include "game/GameLogic.h"
#include "main/ConfigFile.h"
#include "main/Main.h"

#ifndef TALVORA_SOURCE_DIR
#error "TALVORA_SOURCE_DIR must name the source tree (for the shipped configuration)"
#endif

namespace talvora::fuzz {

namespace {

namespace fs = std::filesystem;

// Reads the file as binary in one go; an unreadable file stops the fuzzer through fault rather
// than returning empty text.
std::string readWholeFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fault("cannot read " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A small book so that book lookups have something to find.
constexpr const char* FIXTURE_BOOK =
    "e2e4 e7e5 g1f3 b8c6 f1b5 \n"
    "e2e4 c7c5 g1f3 d7d6 \n"
    "d2d4 d7d5 c2c4 e7e6 \n"
    "d2d4 g8f6 c2c4 \n";

// Multiplier on the real clock: with 100, one second of engine time passes in ten real
// milliseconds.
constexpr std::int64_t FAST_CLOCK = 100;

// Owns everything the Engine entries point into; board sets and searches sit behind unique_ptr so
// their addresses stay fixed while the vectors grow.
struct EngineSet {
    std::vector<std::unique_ptr<ConfigFile>> configs;
    std::vector<std::unique_ptr<GameLogic>> logics;
    std::vector<GameLogic*> distinctLogics;
    std::unique_ptr<ClassicBoardSet> classic;
    std::unique_ptr<ExtendedBoardSet> extended;
    std::vector<std::unique_ptr<SearchAlgorithm>> searches;
    std::vector<Engine> engines;
};

// Function-local static, so the engines live until process exit and are built at most once.
EngineSet& engineSet() {
    static EngineSet set;
    return set;
}

// Time runs fast for the engines under test: a one-second analysis ("hint") or a move on a
// tournament clock takes a few milliseconds, whatever clock the input sets.
void fastClock(SearchAlgorithm& search) {
    SearchTestAccess(search).setMillisecondClock([] { return steadyMilliseconds() * FAST_CLOCK; });
}

// The thread factory captures parts by reference, so parts must outlive the search; the callers
// pass objects owned by EngineSet. The returned Engine has no GameLogic.
template <typename Set>
Engine standAlone(EngineSet& set, const char* structure, const ConfigFile& config, Set& parts) {
    set.searches.push_back(std::make_unique<SearchAlgorithm>(
        config, std::vector<Evaluator*>{parts.evaluator.get()},
        std::vector<MoveGenerator*>{parts.generator.get()}, std::vector<Board*>{parts.board.get()},
        [&parts](SearchShared& shared, int t) { return makeThreadSearch(shared, t, parts); }));
    fastClock(*set.searches.back());
    return Engine{structure,
                  parts.board.get(),
                  parts.generator.get(),
                  parts.evaluator.get(),
                  set.searches.back().get(),
                  nullptr};
}

// BitBoard comes first, so its GameLogic always counts as distinct; only a later structure can
// fall into the stand-alone branches.
void buildEngines(EngineSet& set) {
    prepareProcess();
    std::set<std::string> kinds;
    for (const char* structure : {"BitBoard", "ClassicBoard", "ExtendedBoard"}) {
        set.configs.push_back(
            std::make_unique<ConfigFile>(ConfigFile::fromText(configText(structure))));
        const ConfigFile& config = *set.configs.back();
        set.logics.push_back(std::make_unique<GameLogic>(config));
        GameLogic* logic = set.logics.back().get();
        fastClock(logic->search());
        // insert(...).second is true only when this board type name is new. A GameLogic whose
        // board class was already seen is kept alive in logics but not exposed.
        if (kinds.insert(typeid(logic->mainBoard(0)).name()).second) {
            set.distinctLogics.push_back(logic);
            set.engines.push_back(Engine{structure, &logic->mainBoard(0), &logic->mainGenerator(0),
                                         &logic->evaluator(0), &logic->search(), logic});
        } else if (std::string(structure) == "ClassicBoard") {
            set.classic = std::make_unique<ClassicBoardSet>(makeClassicBoardSet(config, false));
            set.engines.push_back(standAlone(set, structure, config, *set.classic));
        } else {
            set.extended = std::make_unique<ExtendedBoardSet>(makeExtendedBoardSet(config, false));
            set.engines.push_back(standAlone(set, structure, config, *set.extended));
        }
    }
}

}  // namespace

// Flushes before abort, which runs no atexit handlers, so the working directory survives a fault.
void fault(const std::string& message) {
    std::fprintf(stderr, "FUZZ FAULT: %s\n", message.c_str());
    std::fflush(stderr);
    std::abort();
}

// Empty until prepareProcess fills it through a const_cast.
const std::string& workDir() {
    static std::string dir;
    return dir;
}

void prepareProcess() {
    // Second and later calls return at once, so each harness may call this freely.
    static bool done = false;
    if (done) return;
    done = true;

    // mkdtemp overwrites the XXXXXX in place, so pattern then holds the created path.
    char pattern[] = "/tmp/talvora-fuzz.XXXXXX";
    if (mkdtemp(pattern) == nullptr) fault("cannot create a temporary directory");
    const_cast<std::string&>(workDir()) = pattern;
    fs::current_path(workDir());
    // The folder goes with the process (a run that aborts on a fault keeps it for a look).
    std::atexit([] {
        std::error_code ignored;
        fs::remove_all(workDir(), ignored);
    });
    // The log goes nowhere: a directory cannot be opened for appending.
    fs::create_directory(Main::LOG_FILE);
    // Written after the chdir, so it lands in the working directory.
    writeFile("Talvora.book", FIXTURE_BOOK);

    const char* verbose = std::getenv("TALVORA_FUZZ_VERBOSE");
    if (verbose == nullptr || std::string(verbose) != "1") {
        // Flushing first sends output already buffered to the real stdout before it is redirected.
        std::fflush(stdout);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, STDOUT_FILENO);
            close(null);
        }
    }
    Main::interfaceMode = static_cast<int>(InterfaceMode::TEXT);
    Main::setOutput(std::make_shared<StandardOutput>(true));
}

// The structure name is pasted into the text unchecked.
std::string configText(const std::string& structure) {
    std::string text = readWholeFile(fs::path(TALVORA_SOURCE_DIR) / "data" / "Talvora.config");
    text +=
        "\nLogicalProcessorsCount = 1\n"
        "BoardStructure = " +
        structure +
        "\n"
        "TranspositionTableMemory(MB) = 1\n"
        "<OptionalValue>Algorithm.Level.Mode.Default = Depth\n"
        "<OptionalValue>Algorithm.Level.Depth.Default = 1\n"
        "Evaluator.MaxRandomValue = 0\n"
        "Algorithm.RandomMistakesPercent = 0\n";
    return text;
}

const std::vector<Engine>& engines() {
    EngineSet& set = engineSet();
    // Builds on first use; buildEngines calls prepareProcess, so every entry point gets the
    // process setup first.
    if (set.engines.empty()) buildEngines(set);
    return set.engines;
}

const std::vector<GameLogic*>& logicEngines() {
    // Called only to make sure the engines exist.
    engines();
    return engineSet().distinctLogics;
}

void resetSearch(SearchAlgorithm& search) {
    SearchLevel level;
    level.levelMode = LevelMode::DEPTH;
    level.depthLimit = 1;
    search.setLevel(level);
    search.setQuiescence(true);
    search.setOpeningBook(true);
    search.setTimeControl(SearchLimits::bothSides(40, 300000, 0));
    search.resetClock();
    search.clearTranspositionTable();
    // Restores text mode, since a previous input may have switched the interface.
    Main::interfaceMode = static_cast<int>(InterfaceMode::TEXT);
}

// The index is not bounds-checked.
Engine& freshEngine(std::size_t index) {
    engines();
    Engine& engine = engineSet().engines[index];
    engine.board->newGame(false);
    resetSearch(*engine.search);
    return engine;
}

GameLogic& freshLogic(std::size_t index) {
    GameLogic& logic = *logicEngines()[index];
    logic.mainBoard(0).newGame(false);
    resetSearch(logic.search());
    return logic;
}

void writeFile(const std::string& name, const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(name.c_str(), "wb");
    if (file == nullptr) fault("cannot write " + name);
    // Skipping fwrite for size zero still leaves an empty, truncated file.
    if (size > 0) std::fwrite(data, 1, size, file);
    std::fclose(file);
}

void writeFile(const std::string& name, const std::string& text) {
    writeFile(name, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

void removeFilesExcept(const std::vector<std::string>& keep) {
    std::error_code error;
    // Errors are swallowed through the error_code, and directories go too through remove_all.
    for (const fs::directory_entry& entry : fs::directory_iterator(".", error)) {
        const std::string name = entry.path().filename().string();
        if (name == Main::LOG_FILE) continue;
        bool kept = false;
        for (const std::string& k : keep) kept = kept || k == name;
        if (!kept) fs::remove_all(entry.path(), error);
    }
}

// rfind(x, 0) == 0 is a prefix test: "stoi" flags the message "stoi", but not "bad number: stoi",
// which could quote input.
void checkFailure(const std::exception& failure, const char* where) {
    const std::string text = failure.what();
    // Library routines name themselves at the start of their messages; the program's own
    // messages may quote the input, which may hold anything.
    static const char* const LIBRARY_TEXTS[] = {
        "basic_string", "stoi",      "stol",   "stoul", "stoll",
        "stof",         "stod",      "vector", "_M_",   "map::at",
        "bitset",       "array::at", "deque",  "std::", "bad optional access"};
    if (text.empty()) fault(std::string(where) + ": failure without a description");
    for (const char* library : LIBRARY_TEXTS)
        if (text.rfind(library, 0) == 0)
            fault(std::string(where) + ": failure with a library message: " + text);
}

// Depth zero or below does nothing. The key, FEN and history size are taken once, and every unmake
// must restore the key and history size, even for moves rejected as illegal or drawn.
void walkTree(Board& board, MoveGenerator& generator, int depth) {
    if (depth <= 0) return;
    const std::optional<Move> last = board.getLastMove();
    // Computed once for the position before any move, then passed to the legality check of each
    // move.
    const bool inCheck = board.isCheckAfter(last ? &*last : nullptr);
    MoveList moves;
    generator.generateMoves(moves, false, true, false);
    const std::uint64_t key = board.getHashKey();
    const std::string fen = board.toFen();
    const int history = board.historySize();
    for (const Move& move : moves) {
        board.makeMove(move);
        if (!board.leavesKingAttacked(move, inCheck) && !board.isDrawDetected())
            walkTree(board, generator, depth - 1);
        board.unmakeMove();
        if (board.getHashKey() != key || board.historySize() != history)
            fault("move " + move.toString() + " taken back does not restore " + fen);
    }
    // The FEN comparison catches board state that the hash key and history size do not cover.
    if (board.toFen() != fen) fault("the tree walk changed the position " + fen);
}

// "a\r\n\nb\n" gives "a", "" and "b". A final line feed adds no empty last line, and empty text
// gives no lines.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        pos = end + 1;
    }
    return lines;
}

}  // namespace talvora::fuzz
