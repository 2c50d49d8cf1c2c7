// Book-building game files: the first byte chooses an opening book or a full book, the rest is
// the game file given to "createopenbook" / "createfullbook". A built book must be sorted and
// its file must hold exactly its lines.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "engine/book/BookBuilder.h"
#include "engine/book/OpeningBook.h"
#include "game/GameLogic.h"

using namespace talvora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    GameLogic& logic = fuzz::freshLogic(0);
    const bool full = (data[0] & 1) != 0;
    fuzz::writeFile("games.pgn", data + 1, size - 1);
    fuzz::writeFile(BookBuilder::BOOK_FILE, "e2e4 \n");
    OpeningBook book(logic.config());
    if (BookBuilder::build(book, "games.pgn", full)) {
        const std::vector<BookLine>& lines = book.getLines();
        if (!std::is_sorted(lines.begin(), lines.end())) fuzz::fault("built book is not sorted");
        std::ifstream file(BookBuilder::BOOK_FILE);
        std::string line;
        std::size_t count = 0;
        while (std::getline(file, line)) {
            if (count >= lines.size() || line != lines[count].toString())
                fuzz::fault("book file line " + std::to_string(count) + " differs from the book");
            ++count;
        }
        if (count != lines.size()) fuzz::fault("book file is shorter than the book");
    }
    return 0;
}
