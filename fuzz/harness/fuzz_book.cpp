// Book files: the text up to the first NUL byte is loaded as a book and asked for moves after
// several histories (none, prefixes of its own lines, and the coordinate words of the rest of the
// input); then the book-product command runs with that text as "Talvora.book" and the rest of the
// input as the other book.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "engine/book/BookBuilder.h"
#include "engine/book/OpeningBook.h"
#include "game/GameLogic.h"

using namespace talvora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string all(reinterpret_cast<const char*>(data), size);
    const std::size_t split = all.find('\0');
    const std::string bookText = all.substr(0, split);
    const std::string other = split == std::string::npos ? std::string() : all.substr(split + 1);
    GameLogic& logic = fuzz::freshLogic(0);

    fuzz::writeFile("fuzz.book", bookText);
    OpeningBook book(logic.config());
    book.seed(size);
    book.load("fuzz.book");
    const std::vector<BookLine>& lines = book.getLines();
    if (!std::is_sorted(lines.begin(), lines.end())) fuzz::fault("book lines are not sorted");

    book.getMove({});
    for (std::size_t i = 0; i < std::min<std::size_t>(lines.size(), 8); ++i) {
        const std::vector<std::string>& moves = lines[i].moves;
        for (std::size_t n = 0; n <= moves.size(); ++n) {
            const std::optional<std::string> move =
                book.getMove(std::span<const std::string>(moves.data(), n));
            // Every line shares the history, so a book move is a word of some line at that ply.
            if (move && n == moves.size() &&
                moves.size() >= static_cast<std::size_t>(book.getMaxLength()))
                fuzz::fault("book move after the longest line");
        }
    }
    std::vector<std::string> history;
    for (const std::string& line : fuzz::splitLines(other)) {
        history.push_back(line);
        book.getMove(history);
    }

    // The product: the book file against the other text.
    fuzz::writeFile(BookBuilder::BOOK_FILE, bookText);
    fuzz::writeFile("other.book", other);
    BookBuilder::product("other.book");
    return 0;
}
