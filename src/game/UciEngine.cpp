#include "game/UciEngine.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "chess/model/Board.h"
#include "chess/model/MoveGenerator.h"
#include "chess/model/MoveList.h"
#include "engine/eval/Evaluator.h"
#include "engine/search/SearchAlgorithm.h"
#include "game/GameLogic.h"
#include "game/Thinking.h"
#include "main/ConfigFile.h"
#include "main/Main.h"
#include "main/Text.h"

namespace talvora {

namespace {

// Times beyond this many milliseconds (eleven days) are as good as unlimited, and keep the
// clock's arithmetic far from overflowing.
constexpr std::int64_t LONGEST_TIME = TimeControl::LONGEST_TIME;
static_assert(UciEngine::MAX_DEPTH == SearchLimits::MAX_DEPTH);

// Commands of the protocol; a line is read from the first of them on.
const char* const COMMANDS[] = {"uci",      "debug",      "isready",  "setoption",
                                "register", "ucinewgame", "position", "go",
                                "stop",     "ponderhit",  "quit"};

std::vector<std::string> tokens(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string word;
    while (in >> word) words.push_back(word);
    return words;
}

std::string lowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::int64_t clampTime(long long ms) {
    return std::min<long long>(ms, LONGEST_TIME);
}

void send(const std::string& line) {
    Main::writeLine(line);
}

// A note for the host (shown by most hosts, ignored by the rest) that also goes to the log.
void note(const std::string& text) {
    Main::log(text, false, false);
    send("info string " + text);
}

bool contains(const std::vector<Move>& moves, const Move& move) {
    return std::any_of(moves.begin(), moves.end(), [&](const Move& m) {
        return m.from == move.from && m.to == move.to && m.promotion == move.promotion;
    });
}

// The program's title is its name followed by " by " and the author.
std::pair<std::string, std::string> nameAndAuthor() {
    const std::string title = Main::title();
    const std::size_t by = title.find(" by ");
    if (by == std::string::npos) return {title, title};
    auto trim = [](std::string text) {
        const std::size_t first = text.find_first_not_of(' ');
        const std::size_t last = text.find_last_not_of(' ');
        return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    };
    return {trim(title.substr(0, by)), trim(title.substr(by + 4))};
}

}  // namespace

UciEngine::UciEngine(GameLogic& logic)
    : logic_(logic),
      board_(logic.mainBoard(0)),
      generator_(logic.mainGenerator(0)),
      search_(logic.search()),
      pawnScore_(std::max(1, logic.evaluator(0).getPawnScore())),
      hashOption_(SearchAlgorithm::tableMegabytesFor(logic.config())),
      ownBook_(logic.search().isOpeningBook()),
      threads_(logic.search().getThreadCount()) {
    search_.setIterationListener(
        [this](const IterationReport& report) { reportIteration(report); });
}

UciEngine::~UciEngine() {
    stopSearch(false);
    search_.setIterationListener(nullptr);
    search_.setNodeLimit(0);
}

bool UciEngine::isSearching() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return searching_;
}

std::size_t UciEngine::tableEntriesForMegabytes(int megabytes) {
    return TranspositionTable::entriesForMegabytes(
        static_cast<std::size_t>(std::clamp(megabytes, 1, MAX_HASH_MB)));
}

int UciEngine::tableMegabytes() const {
    const std::size_t bytes = search_.getTableSize() * TranspositionTable::BYTES_PER_ENTRY;
    return std::max(1, static_cast<int>(bytes >> 20));
}

bool UciEngine::handle(const std::string& line) {
    std::vector<std::string> words = tokens(line);
    // A line is read from its first command word on; words before it are not understood.
    auto first = std::find_if(words.begin(), words.end(), [](const std::string& word) {
        return std::find(std::begin(COMMANDS), std::end(COMMANDS), word) != std::end(COMMANDS);
    });
    words.erase(words.begin(), first);
    if (words.empty()) return true;
    const std::string& command = words[0];

    if (command == "isready") {
        send("readyok");
        return true;
    }
    if (command == "stop") {
        stopSearch(false);
        return true;
    }
    if (command == "ponderhit") {
        ponderHit();
        return true;
    }
    if (command == "quit") {
        stopSearch(false);
        return false;
    }
    if (command == "uci") {
        identify();
        return true;
    }
    if (command == "debug" || command == "register") return true;

    // What follows changes the engine's state: a search still running ends first (hosts do not
    // send these while the engine thinks, but a search must never see its board change).
    stopSearch(false);
    Main::log(line, false, false);
    if (command == "setoption") setOption(words);
    if (command == "ucinewgame") newGame();
    if (command == "position") setPosition(words);
    if (command == "go") startSearch(parseGo(words));
    return true;
}

void UciEngine::identify() {
    const auto [name, author] = nameAndAuthor();
    send("id name " + name);
    send("id author " + author);
    send("option name Hash type spin default " + std::to_string(hashOption_) + " min 1 max " +
         std::to_string(MAX_HASH_MB));
    send("option name Clear Hash type button");
    send("option name Threads type spin default " + std::to_string(threads_) + " min 1 max " +
         std::to_string(logic_.threadCount()));
    send(std::string("option name OwnBook type check default ") + boolText(ownBook_));
    send(std::string("option name Ponder type check default ") + boolText(ponderOption_));
    send("option name Depth type spin default " + std::to_string(depthOption_) + " min 0 max " +
         std::to_string(MAX_DEPTH));
    send("option name MultiPV type spin default " + std::to_string(multiPv_) + " min 1 max " +
         std::to_string(MAX_MULTI_PV));
    send("uciok");
}

void UciEngine::setOption(const std::vector<std::string>& words) {
    // setoption name <id, may have spaces> [value <x>]
    if (words.size() < 3 || words[1] != "name") return;
    std::string name;
    std::string value;
    std::size_t i = 2;
    for (; i < words.size() && words[i] != "value"; ++i)
        name += (name.empty() ? "" : " ") + words[i];
    for (++i; i < words.size(); ++i) value += (value.empty() ? "" : " ") + words[i];
    name = lowerCase(name);
    const std::string flag = lowerCase(value);
    // The number of a spin option within its range; a value that is none is named for the host
    // and the option keeps its value.
    auto spin = [&](const char* option, long long low, long long high) -> std::optional<int> {
        try {
            return static_cast<int>(numberArgument(value, low, high));
        } catch (const NumberError& refused) {
            note(std::string(option) + ": " + refused.what() + "; the option keeps its value");
            return std::nullopt;
        }
    };

    if (name == "hash") {
        const std::optional<int> megabytes = spin("Hash", 1, MAX_HASH_MB);
        if (!megabytes) return;
        const std::size_t entries = tableEntriesForMegabytes(*megabytes);
        try {
            if (entries != search_.getTableSize()) search_.resizeTranspositionTable(entries);
            hashOption_ = *megabytes;
        } catch (const FatalConfigError&) {
            note("Hash " + std::to_string(*megabytes) +
                 " MB is more memory than is free; the table keeps " +
                 std::to_string(tableMegabytes()) + " MB");
        }
    } else if (name == "clear hash") {
        search_.clearTranspositionTable();
    } else if (name == "threads") {
        const std::optional<int> threads = spin("Threads", 1, logic_.threadCount());
        if (!threads) return;
        threads_ = *threads;
        search_.setThreadCount(threads_);
    } else if (name == "ownbook" && (flag == "true" || flag == "false")) {
        ownBook_ = flag == "true";
    } else if (name == "ponder" && (flag == "true" || flag == "false")) {
        ponderOption_ = flag == "true";
    } else if (name == "depth") {
        depthOption_ = spin("Depth", 0, MAX_DEPTH).value_or(depthOption_);
    } else if (name == "multipv") {
        multiPv_ = spin("MultiPV", 1, MAX_MULTI_PV).value_or(multiPv_);
    }
}

void UciEngine::newGame() {
    board_.newGame(false);
    search_.clearTranspositionTable();
    search_.resetClock();
}

void UciEngine::setPosition(const std::vector<std::string>& words) {
    if (words.size() < 2) return;
    std::size_t i = 1;
    std::vector<std::string> fen;
    if (words[1] == "startpos") {
        i = 2;
    } else if (words[1] == "fen") {
        for (i = 2; i < words.size() && words[i] != "moves"; ++i) fen.push_back(words[i]);
        if (fen.empty()) {
            note("position fen without a position: the position stays as it was");
            return;
        }
    } else {
        return;
    }
    if (i < words.size() && words[i] != "moves") {
        note("position: \"" + words[i] +
             "\" where moves were expected; the position stays as it was");
        return;
    }

    const Board::GameSnapshot before = board_.takeSnapshot();
    try {
        if (fen.empty()) {
            board_.newGame(false);
        } else {
            std::string text;
            for (const std::string& field : fen) text += field + " ";
            board_.setBoardFromFen(text);
        }
        for (++i; i < words.size(); ++i) {
            const std::optional<Move> move = generator_.findMove(words[i]);
            if (!move) throw PositionError("Illegal move: " + words[i]);
            board_.makeMove(*move);
        }
    } catch (const std::exception& failure) {
        board_.restoreSnapshot(before);
        note(std::string(failure.what()) + "; the position stays as it was");
    }
}

UciEngine::Limits UciEngine::parseGo(const std::vector<std::string>& words) {
    // The parameters that take a number, with the numbers that make sense for them. Times beyond
    // LONGEST_TIME are taken as that long.
    struct Parameter {
        std::string_view name;
        long long low;
        long long high;
    };
    constexpr long long ANY = std::numeric_limits<long long>::max();
    static constexpr Parameter NUMBERS[] = {
        {"wtime", 0, ANY},
        {"btime", 0, ANY},
        {"winc", 0, ANY},
        {"binc", 0, ANY},
        {"movestogo", 1, ANY},
        {"depth", 1, MAX_DEPTH},
        {"mate", 1, (MAX_DEPTH + 1) / 2},  // a mate in n moves lies within 2n - 1 plies
        {"nodes", 1, ANY},
        {"movetime", 0, ANY},
    };
    Limits limits;
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word == "infinite") {
            limits.infinite = true;
            continue;
        }
        if (word == "ponder") {
            limits.ponder = true;
            continue;
        }
        const auto parameter = std::find_if(std::begin(NUMBERS), std::end(NUMBERS),
                                            [&](const Parameter& p) { return p.name == word; });
        // Other words ("searchmoves" and its moves) are passed over.
        if (parameter == std::end(NUMBERS)) continue;
        const std::string text = i + 1 < words.size() ? words[++i] : std::string();
        long long value = 0;
        try {
            value = numberArgument(text, parameter->low, parameter->high);
        } catch (const NumberError& refused) {
            limits.refused.push_back(word + ": " + refused.what());
            continue;
        }
        if (word == "wtime") limits.whiteTime = clampTime(value);
        if (word == "btime") limits.blackTime = clampTime(value);
        if (word == "winc") limits.whiteIncrement = clampTime(value);
        if (word == "binc") limits.blackIncrement = clampTime(value);
        // The clock shares the time out the same way over any more moves than these.
        if (word == "movestogo") limits.movesToGo = static_cast<int>(std::min(value, 1000LL));
        if (word == "depth") limits.depth = static_cast<int>(value);
        if (word == "mate") limits.depth = static_cast<int>(2 * value - 1);
        if (word == "nodes") limits.nodes = value;
        if (word == "movetime") limits.moveTime = clampTime(value);
    }
    return limits;
}

void UciEngine::configureSearch(const Limits& limits) {
    search_.setMultiPv(multiPv_);
    // An analysis looks at the position itself, not at the book.
    search_.setOpeningBook(ownBook_ && !limits.infinite);
    // A "go" without limits plays at the configured level; the Depth option caps every search.
    search_.planSearch(limits, depthOption_);
}

void UciEngine::startSearch(const Limits& limits) {
    for (const std::string& refused : limits.refused) note("go " + refused + "; it is left out");
    configureSearch(limits);
    MoveList list;
    generator_.generateMoves(list, false, false, false);
    std::vector<Move> legal(list.begin(), list.end());
    {
        std::lock_guard<std::mutex> lock(mutex_);
        searching_ = true;
        stopRequested_ = false;
        silent_ = false;
        waitsForStop_ = limits.infinite || limits.ponder;
        pondering_ = limits;
    }
    searcher_ = std::thread(&UciEngine::runSearch, this, std::move(legal));
}

void UciEngine::runSearch(std::vector<Move> legal) {
    std::optional<Move> best;
    lastLine_.clear();
    if (!legal.empty()) {
        try {
            best = search_.think();
        } catch (const std::exception& failure) {
            Main::reportException(failure);
        }
        // The search gives none when every move loses at once; the host still gets a move.
        if (!best || !contains(legal, *best)) best = legal.front();
    }
    std::string line = "bestmove " + (best ? best->toString() : std::string("0000"));
    if (best && lastLine_.size() >= 2 && lastLine_[0].toString() == best->toString())
        line += " ponder " + lastLine_[1].toString();

    std::unique_lock<std::mutex> lock(mutex_);
    released_.wait(lock, [this] { return !waitsForStop_ || stopRequested_; });
    if (silent_) return;
    Main::log(line, false, false);
    send(line);
}

void UciEngine::reportIteration(const IterationReport& report) {
    {
        // A stop that came before the search had begun: the search cleared the flags when it
        // started, so they are raised again now that the first iteration has given a move.
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopRequested_) search_.setStopFlags(true);
    }
    lastLine_ = report.principalVariation;
    // One line per line of play, best first; "multipv k" only when the host asked for several.
    for (std::size_t k = 0; k < report.lines.size(); ++k)
        send(uciInfoLine(report, k, pawnScore_, multiPv_ > 1));
}

void UciEngine::stopSearch(bool silent) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!searching_) return;
        stopRequested_ = true;
        if (silent) silent_ = true;
    }
    released_.notify_all();
    search_.setStopFlags(true);
    joinSearch();
}

void UciEngine::finishSearch() {
    bool waits = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!searching_) return;
        waits = waitsForStop_;
    }
    if (waits)
        stopSearch(false);
    else
        joinSearch();
}

void UciEngine::joinSearch() {
    if (searcher_.joinable()) searcher_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    searching_ = false;
}

void UciEngine::ponderHit() {
    Limits limits;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!searching_ || !pondering_.ponder) return;
        limits = pondering_;
    }
    // The host's move was the expected one and the engine's clock runs from now: the pondering
    // search gives way to a search on the clock, which finds the table filled.
    stopSearch(true);
    limits.ponder = false;
    startSearch(limits);
}

}  // namespace talvora
