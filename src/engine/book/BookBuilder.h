#pragma once

#include <string>
#include <vector>

namespace talvora {

class OpeningBook;

// The book-building commands: a book made from a file of games (each game replayed on a private
// bit board to turn its standard notation into coordinate moves), and the product of the book
// file with another book file. "Talvora.book" is always replaced whole: the new text goes to a
// temporary file first, which then takes the book's name.
class BookBuilder final {
  public:
    static constexpr const char* BOOK_FILE = "Talvora.book";

    // Builds a new book from the games of `gameFile` into `book` and "Talvora.book". Without
    // `full` only games of at least two moves that do not end in mate and whose final position is
    // balanced are taken. A move that cannot be read stops the build with "Parsing book FAILED at
    // word ..." and leaves the book and its file as they were. Returns whether the book was built.
    static bool build(OpeningBook& book, const std::string& gameFile, bool full);

    // Keeps in "Talvora.book" only the lines with which some line of `fileName` (sorted) begins.
    static bool product(const std::string& fileName);

    // Index of a line of the sorted `lines` in [low, high] that begins with `text`, or -1.
    static int findPrefixLine(const std::vector<std::string>& lines, const std::string& text,
                              int low, int high);

    // Writes lines to a file whole or not at all (a failure leaves the old file and throws
    // FileError).
    static void replaceFile(const std::string& fileName, const std::vector<std::string>& lines);
};

}  // namespace talvora
