/*
 * Keeps a sorted list of move lines and picks a book move by narrowing a range of that list one
 * played move at a time. load reads the words of each line into BookLines and hands them to
 * setLines, which sorts them and keeps maxLength_ as the longest line seen. getMove then calls
 * findFirst and findLast once per move of the history, each search limited to the range the
 * previous move left. Lines that share a prefix sit next to each other in compareTo order, which
 * is why each range stays contiguous.
 */
#include "engine/book/OpeningBook.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <sstream>

#include "main/ConfigFile.h"
#include "main/Files.h"
#include "main/Main.h"
#include "main/Text.h"

namespace talvora {

// Example: "e2e4 e7e5" against "e2e4" compares the single common word as equal, then the shorter
// second line makes this one return 1.
int BookLine::compareTo(const BookLine& other) const noexcept {
    const std::size_t common = std::min(moves.size(), other.moves.size());
    for (std::size_t i = 0; i < common; ++i) {
        const int c = moves[i].compare(other.moves[i]);
        if (c != 0) return c < 0 ? -1 : 1;
    }
    if (moves.size() == other.moves.size()) return 0;
    return moves.size() < other.moves.size() ? -1 : 1;
}

std::string BookLine::toString() const {
    std::string text;
    for (const std::string& word : moves) {
        text += word;
        text += ' ';
    }
    return text;
}

OpeningBook::OpeningBook(const ConfigFile& config)
    : config_(config),
      random_(static_cast<std::uint64_t>(
          std::chrono::high_resolution_clock::now().time_since_epoch().count())) {}

void OpeningBook::load(const std::string& fileName) {
    Main::showMessage("Loading book", false);
    std::string text;
    try {
        text = readFileText(fileName, FileKind::BOOK_FILE);
    } catch (const FileError& failure) {
        Main::log("Loading book FAILED", true, true);
        // A missing book needs no more words; a file refused for what it is does.
        if (failure.error() != ENOENT) Main::log(failure.what(), true, false);
        Main::log("", true, false);
        return;
    }
    std::vector<BookLine> read;
    // Starting from the current maxLength_ means loading a file never lowers the recorded longest
    // line.
    int longest = maxLength_;
    std::istringstream in(std::move(text));
    std::string line;
    // A file written on another system may end its lines with a carriage return.
    while (readLine(in, line)) {
        std::vector<std::string> words = Main::splitWords(line);
        longest = std::max(longest, static_cast<int>(words.size()));
        read.emplace_back(std::move(words));
    }
    Main::showMessage(std::to_string(read.size()) + " entries loaded", false);
    Main::showMessage("", false);
    maxLength_ = longest;
    setLines(std::move(read));
}

void OpeningBook::setLines(std::vector<BookLine> lines) {
    lines_ = std::move(lines);
    // A stable sort keeps equal lines in file order; equal lines are interchangeable anyway.
    std::stable_sort(lines_.begin(), lines_.end());
    for (const BookLine& line : lines_)
        maxLength_ = std::max(maxLength_, static_cast<int>(line.moves.size()));
}

bool OpeningBook::hasWord(int index, int ply, const std::string& text) const noexcept {
    const BookLine& line = lines_[static_cast<std::size_t>(index)];
    return static_cast<int>(line.moves.size()) > ply &&
           line.moves[static_cast<std::size_t>(ply)] == text;
}

int OpeningBook::findFirst(const std::string& text, int ply, int low, int high) const noexcept {
    if (low < 0 || high < low) return -1;
    // Lines that are too short or have a smaller word at `ply` come before the matches, so they
    // move low up. The loop stops once low and high are at most one apart. Example: ply words
    // a,b,b,c in [0,3]: mid 1 holds b, so high becomes 1; then low 0 fails and 1 is returned.
    while (high - low > 1) {
        const int mid = (low + high) / 2;
        const BookLine& line = lines_[static_cast<std::size_t>(mid)];
        if (static_cast<int>(line.moves.size()) <= ply ||
            line.moves[static_cast<std::size_t>(ply)] < text)
            low = mid;
        else
            high = mid;
    }
    if (hasWord(low, ply, text)) return low;
    if (hasWord(high, ply, text)) return high;
    return -1;
}

int OpeningBook::findLast(const std::string& text, int ply, int low, int high) const noexcept {
    if (low < 0 || high < low) return -1;
    while (high - low > 1) {
        const int mid = (low + high) / 2;
        const BookLine& line = lines_[static_cast<std::size_t>(mid)];
        if (static_cast<int>(line.moves.size()) > ply &&
            line.moves[static_cast<std::size_t>(ply)] > text)
            high = mid;
        else
            low = mid;
    }
    // High is checked before low so that the later of the two candidates wins.
    if (hasWord(high, ply, text)) return high;
    if (hasWord(low, ply, text)) return low;
    return -1;
}

std::optional<std::string> OpeningBook::getMove(std::span<const std::string> history) {
    const int n = static_cast<int>(history.size());
    // A history at least as long as the longest line cannot be continued by any line.
    if (maxLength_ <= n || lines_.empty()) return std::nullopt;
    int low = 0;
    int high = static_cast<int>(lines_.size()) - 1;
    for (int i = 0; i < n; ++i) {
        const std::string& text = history[static_cast<std::size_t>(i)];
        const int first = findFirst(text, i, low, high);
        if (first == -1) return std::nullopt;
        // The search starts at `first` because the last match cannot come before the first.
        const int last = findLast(text, i, first, high);
        if (last == -1) return std::nullopt;
        low = first;
        high = last;
    }
    // Each line left in [low, high] is equally likely; with an empty history the whole book is in
    // range.
    std::uniform_int_distribution<int> draw(0, high - low);
    const BookLine& line = lines_[static_cast<std::size_t>(low + draw(random_))];
    // The drawn line may end exactly at the history; then no move is returned even if other lines
    // in the range go on.
    if (static_cast<int>(line.moves.size()) > n) return line.moves[static_cast<std::size_t>(n)];
    return std::nullopt;
}

}  // namespace talvora
