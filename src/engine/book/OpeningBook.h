#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace talvora {

class ConfigFile;

// One sequence of moves from the initial position, in coordinate notation.
class BookLine final {
  public:
    BookLine() = default;
    explicit BookLine(std::vector<std::string> words) : moves(std::move(words)) {}

    // Word by word, by character codes; a line that is a prefix of another sorts first.
    int compareTo(const BookLine& other) const noexcept;
    bool operator<(const BookLine& other) const noexcept { return compareTo(other) < 0; }
    // Every word followed by one space.
    std::string toString() const;

    std::vector<std::string> moves;
};

// The opening book: sorted lines, looked up by the moves played so far. A continuation found in
// k of the lines that match the game is chosen with a probability proportional to k.
class OpeningBook final {
  public:
    explicit OpeningBook(const ConfigFile& config);

    // Reads a book file; on failure the book stays as it was and the failure is reported.
    void load(const std::string& fileName);

    // The next book move for a game whose moves (coordinate texts) are `history`, or none.
    std::optional<std::string> getMove(std::span<const std::string> history);

    // First / last index in [low, high] whose line has `text` as word `ply`, or -1. The lines of
    // the range must share their first `ply` words.
    int findFirst(const std::string& text, int ply, int low, int high) const noexcept;
    int findLast(const std::string& text, int ply, int low, int high) const noexcept;

    const std::vector<BookLine>& getLines() const noexcept { return lines_; }
    void setLines(std::vector<BookLine> lines);
    int getMaxLength() const noexcept { return maxLength_; }
    const ConfigFile& getConfig() const noexcept { return config_; }

    // Makes the draws repeatable (tests).
    void seed(std::uint64_t value) { random_.seed(value); }

  private:
    bool hasWord(int index, int ply, const std::string& text) const noexcept;

    std::vector<BookLine> lines_;
    int maxLength_ = 0;
    const ConfigFile& config_;
    std::mt19937_64 random_;
};

}  // namespace talvora
