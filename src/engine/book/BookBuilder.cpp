/*
 * Builds the opening book from a file of games and trims the book against another file of lines.
 * build reads the game file one paragraph at a time, skipping tag and comment lines, and hands
 * each game's move text to a GameCollector. The collector replays the game on a private bit board
 * through sanToCoordinate, filters it and keeps its coordinate moves as a BookLine. The lines are
 * then stably sorted, written to the book file and given to the book. product keeps only the book
 * lines that begin some line of a second sorted file, found by findPrefixLine's binary search.
 */
#include "engine/book/BookBuilder.h"

#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>

#include "chess/model/San.h"
#include "engine/EngineFactory.h"
#include "engine/book/OpeningBook.h"
#include "main/Files.h"
#include "main/Main.h"
#include "main/Text.h"

namespace talvora {

namespace {

std::vector<std::string> readAllLines(const std::string& fileName) {
    std::istringstream in(readFileText(fileName, FileKind::BOOK_FILE));
    std::vector<std::string> lines;
    std::string line;
    while (readLine(in, line)) lines.push_back(line);
    return lines;
}

// The private engine on which the games are replayed: always a bit board, whatever the
// configured representation, and one that does not log its new games.
class ReplayEngine final {
  public:
    explicit ReplayEngine(const ConfigFile& config) : set_(makeBitBoardSet(config, false)) {}
    BitBoard& board() { return *set_.board; }
    BitBoardMoveGenerator& generator() { return *set_.generator; }
    BitBoardEvaluator& evaluator() { return *set_.evaluator; }

  private:
    BitBoardSet set_;
};

// A move word that cannot be turned into a legal move of the game.
struct ParseFailure {
    // The token that could not be read, and the whole joined move text of its game, both shown in
    // the log.
    std::string word;
    std::string text;
};

class GameCollector final {
  public:
    GameCollector(ReplayEngine& engine, bool full) : engine_(engine), full_(full) {}

    // Adds one game's move text; a ParseFailure is thrown for a move that cannot be read.
    void addGame(const std::string& text) {
        std::vector<std::string> tokens = splitAtSpaces(text);
        // Fewer than two tokens hold no move after a number, so such text is dropped without being
        // counted as skipped.
        if (tokens.size() <= 1) return;
        const std::string& last = tokens.back();
        if (last == "1-0" || last == "0-1" || last == "1/2-1/2") tokens.pop_back();
        // A last move ending in '#' is a mate: without full the game is skipped, with full the
        // mark is cut off, since the coordinate reader drops only a trailing '+'.
        if (!tokens.back().empty() && tokens.back().back() == '#') {
            if (!full_) {
                ++skipped_;
                return;
            }
            tokens.back().pop_back();
        }
        // Tokens come in threes (number, White move, Black move), so each full three holds two
        // moves and a remainder of two adds a White move: the 5 tokens of 1. e4 e5 2. Nf3 give 2*1
        // + 1 = 3.
        const std::size_t count = 2 * (tokens.size() / 3) + (tokens.size() % 3 == 2 ? 1 : 0);
        if (!full_ && count < 2) {
            ++skipped_;
            return;
        }

        Board& board = engine_.board();
        // The replay board starts each game from the initial position, and sanToCoordinate with
        // play makes every move on it, so after the loop it holds the final position that balanced
        // judges.
        board.newGame(false);
        std::vector<std::string> moves;
        moves.reserve(count);
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            if (i % 3 == 0) continue;  // move number
            std::optional<std::string> coordinate;
            // A std::invalid_argument from the reader and a word that fits no legal move both end
            // the build as a ParseFailure for this word.
            try {
                coordinate = sanToCoordinate(board, engine_.generator(), tokens[i], true);
            } catch (const std::exception&) {
                coordinate.reset();
            }
            if (!coordinate) throw ParseFailure{tokens[i], text};
            moves.push_back(*coordinate);
        }

        if (!full_ && !balanced()) {
            ++skipped_;
            return;
        }
        lines_.emplace_back(std::move(moves));
        if (lines_.size() % 100 == 0) Main::writeLine(std::to_string(lines_.size()));
    }

    std::vector<BookLine>& lines() { return lines_; }
    int skipped() const { return skipped_; }

  private:
    // Is the final position near level? Within half a pawn always; up to a pawn only with equal
    // material on both sides.
    bool balanced() {
        // The window is wide and the test is symmetric, so the side the score favours does not
        // matter. With a pawn of 100: 40 is level, 80 passes only with equal material, and 150
        // fails.
        const int score = engine_.evaluator().evaluate(-30000, 30000);
        const int pawn = engine_.evaluator().getPawnScore();
        if (score < -pawn || score > pawn) return false;
        if (score >= -(pawn / 2) && score <= pawn / 2) return true;
        return engine_.board().getMaterial(WHITE) == engine_.board().getMaterial(BLACK);
    }

    ReplayEngine& engine_;
    bool full_;
    std::vector<BookLine> lines_;
    int skipped_ = 0;
};

}  // namespace

void BookBuilder::replaceFile(const std::string& fileName, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + '\n';
    writeFileAtomically(fileName, text, FileKind::BOOK_FILE);
}

bool BookBuilder::build(OpeningBook& book, const std::string& gameFile, bool full) {
    Main::showMessage("Loading book", false);
    try {
        std::istringstream in(readFileText(gameFile, FileKind::GAME_COLLECTION));
        ReplayEngine engine(book.getConfig());
        GameCollector collector(engine, full);

        std::string line;
        bool more = readLine(in, line);
        while (more) {
            if (line.empty() || line[0] == '[' || line[0] == '{') {
                more = readLine(in, line);
                continue;
            }
            // A game's move text: this line and the following ones up to an empty line.
            std::string text = line;
            // Lines are joined by one space unless the text already ends in one; afterwards line
            // is the empty line, skipped by the next round, or more is false and reading ends.
            while ((more = readLine(in, line)) && !line.empty()) {
                if (text.empty() || text.back() != ' ') text += ' ';
                text += line;
            }
            try {
                collector.addGame(text);
            } catch (const ParseFailure& failure) {
                // The game text is shown whole as far as a game goes, but a file of junk
                // without empty lines does not flood the terminal.
                constexpr std::size_t WORD_LIMIT = 40;
                constexpr std::size_t TEXT_LIMIT = 2000;
                Main::log("Parsing book FAILED at word " + printableText(failure.word, WORD_LIMIT),
                          true, true);
                Main::log(printableText(failure.text, TEXT_LIMIT), true, true);
                return false;  // the book and its file stay as they were
            }
        }

        Main::showMessage(std::to_string(collector.lines().size()) + " entries loaded and " +
                              std::to_string(collector.skipped()) + " skipped",
                          false);
        Main::showMessage("", false);

        std::vector<BookLine> lines = std::move(collector.lines());
        // Stable, so equal lines keep the order of their games.
        std::stable_sort(lines.begin(), lines.end());
        std::vector<std::string> texts;
        texts.reserve(lines.size());
        for (const BookLine& bookLine : lines) texts.push_back(bookLine.toString());
        // The file is written before the book takes the lines, so if writing throws, the catch
        // returns false with the book's lines unchanged.
        replaceFile(BOOK_FILE, texts);
        book.setLines(std::move(lines));
        return true;
    } catch (const std::exception& failure) {
        std::cerr << failure.what() << std::endl;
        return false;
    }
}

// Binary search of lines, which must be sorted, for a line that begins with text: each line is cut
// to the length of text before comparing, and the search stops with two neighbours left to check.
// With lines a b, a c, b and text b: mid 1 cuts to a, which is less, so low becomes 1; then cut(1)
// is a and cut(2) is b, giving 2. Returns -1 when lines is empty or no line fits.
int BookBuilder::findPrefixLine(const std::vector<std::string>& lines, const std::string& text,
                                int low, int high) {
    const int last = static_cast<int>(lines.size()) - 1;
    if (last < 0) return -1;
    low = std::clamp(low, 0, last);
    high = std::clamp(high, 0, last);
    auto cut = [&](int index) -> std::string_view {
        std::string_view line = lines[static_cast<std::size_t>(index)];
        return line.substr(0, std::min(line.size(), text.size()));
    };
    while (high - low > 1) {
        const int mid = (low + high) / 2;
        const int order = std::string_view(text).compare(cut(mid));
        if (order == 0) return mid;
        if (order > 0)
            low = mid;
        else
            high = mid;
    }
    if (cut(low) == text) return low;
    if (cut(high) == text) return high;
    return -1;
}

bool BookBuilder::product(const std::string& fileName) {
    try {
        const std::vector<std::string> bookLines = readAllLines(BOOK_FILE);
        const std::vector<std::string> otherLines = readAllLines(fileName);
        std::vector<std::string> kept;
        const int total = static_cast<int>(bookLines.size());
        for (int i = 0; i < total; ++i) {
            if (i % 100 == 0) Main::writeLine(std::to_string(i) + "/" + std::to_string(total));
            const std::string& line = bookLines[static_cast<std::size_t>(i)];
            // A book line is kept when some line of the other file begins with it.
            if (findPrefixLine(otherLines, line, 0, static_cast<int>(otherLines.size()) - 1) >= 0)
                kept.push_back(line);
        }
        // Only the book file is rewritten here; no book object is touched.
        replaceFile(BOOK_FILE, kept);
        Main::writeLine("Passed " + std::to_string(kept.size()));
        return true;
    } catch (const std::exception& failure) {
        std::cerr << failure.what() << std::endl;
        return false;
    }
}

}  // namespace talvora
