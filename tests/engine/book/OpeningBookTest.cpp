/*
 * Tests an opening book loaded from a text file in which each line is a sequence of coordinate
 * moves, each followed by a space. After loading, the lines are kept sorted and can be searched by
 * the move at a given position within a range of lines. getMove returns a next move for a history
 * of moves: each line that starts with that history counts once, and a line ending exactly at the
 * history counts as no move. The choice is random but weighted by these counts, and a fixed seed
 * makes the draws repeat between runs.
 */
#include <gtest/gtest.h>

#include <map>

#include "engine/book/OpeningBook.h"
#include "engine/search/SearchFixture.h"
#include "main/ConfigFile.h"
#include "main/Main.h"
#include "support/Process.h"

namespace talvora {
namespace {

using test::TempDir;

// Each test writes its book into a fresh temporary directory and loads it through the real file
// path.
class OpeningBookTest : public ::testing::Test {
  protected:
    // Loads a book written as a real file.
    OpeningBook& loadText(const std::string& text) {
        dir.write("Talvora.book", text);
        book.load((dir / "Talvora.book").string());
        // A fixed seed makes the draw counts the same on every run, so the tolerances below hold
        // deterministically.
        book.seed(12345);
        return book;
    }
    std::optional<std::string> after(std::vector<std::string> history) {
        return book.getMove(history);
    }
    // How often each answer comes for one history ("" stands for no book move).
    std::map<std::string, int> draws(const std::vector<std::string>& history, int count) {
        std::map<std::string, int> seen;
        // value_or("") counts "no book move" under the empty key.
        for (int i = 0; i < count; ++i) seen[book.getMove(history).value_or("")] += 1;
        return seen;
    }

    TempDir dir;
    // The book is built from a configuration, so one is supplied.
    ConfigFile config = ConfigFile::fromText("Key = 1\n");
    OpeningBook book{config};
};

TEST_F(OpeningBookTest, SingleLineIsFollowedToItsEnd) {
    loadText("e2e4 e7e5 g1f3 \n");
    EXPECT_EQ(book.getLines().size(), 1u);
    EXPECT_EQ(book.getMaxLength(), 3);
    EXPECT_EQ(after({}), "e2e4");
    EXPECT_EQ(after({"e2e4"}), "e7e5");
    EXPECT_EQ(after({"e2e4", "e7e5"}), "g1f3");
    EXPECT_EQ(after({"e2e4", "e7e5", "g1f3"}), std::nullopt);
    EXPECT_EQ(after({"d2d4"}), std::nullopt);
    EXPECT_EQ(after({"e2e4", "c7c5"}), std::nullopt);
}

TEST_F(OpeningBookTest, LineEndingAtTheHistoryGivesNoMoveHalfTheTime) {
    // The first line ends at the history e2e4, so one of the two matching lines offers no move.
    loadText("e2e4 \ne2e4 e7e5 \n");
    auto seen = draws({"e2e4"}, 4000);
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_NEAR(seen["e7e5"], 2000, 200);
    EXPECT_NEAR(seen[""], 2000, 200);
}

TEST_F(OpeningBookTest, DuplicateLinesCountSeparately) {
    loadText("d2d4 d7d5 \nd2d4 d7d5 \nd2d4 g8f6 \n");
    EXPECT_EQ(book.getLines().size(), 3u);
    auto seen = draws({"d2d4"}, 6000);
    EXPECT_NEAR(seen["d7d5"], 4000, 250);
    EXPECT_NEAR(seen["g8f6"], 2000, 250);
}

TEST_F(OpeningBookTest, FrequentContinuationsAreChosenMoreOften) {
    // Three of the four lines begin with d2d4, including the one that stops there, so d2d4 is
    // expected 6000 times out of 8000.
    loadText("d2d4 d7d5 \nd2d4 g8f6 c2c4 \nd2d4 \ne2e4 e7e5 \n");
    auto seen = draws({}, 8000);
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_NEAR(seen["d2d4"], 6000, 250);
    EXPECT_NEAR(seen["e2e4"], 2000, 250);
}

TEST_F(OpeningBookTest, FileOrderDoesNotMatter) {
    const std::vector<std::vector<std::string>> histories = {
        {}, {"e2e4"}, {"e2e4", "c7c5"}, {"d2d4"}, {"d2d4", "g8f6"}, {"c2c4"}, {"e2e4", "e7e5"}};
    const std::string sorted = "c2c4 e7e5 \nd2d4 d7d5 \nd2d4 g8f6 c2c4 \ne2e4 c7c5 \ne2e4 e7e5 \n";
    const std::string shuffled =
        "e2e4 e7e5 \nd2d4 g8f6 c2c4 \nc2c4 e7e5 \ne2e4 c7c5 \nd2d4 d7d5 \n";
    std::vector<std::map<std::string, int>> results;
    for (const std::string& text : {sorted, shuffled}) {
        TempDir other;
        other.write("Talvora.book", text);
        OpeningBook b(config);
        b.load((other / "Talvora.book").string());
        b.seed(99);
        std::map<std::string, int> seen;
        for (const auto& history : histories)
            for (int i = 0; i < 200; ++i)
                seen[b.getMove(history).value_or("-") + "|" + std::to_string(history.size())] += 1;
        results.push_back(seen);
        // After loading, the lines are in compareTo order whatever the file order was.
        for (std::size_t i = 1; i < b.getLines().size(); ++i)
            EXPECT_LE(b.getLines()[i - 1].compareTo(b.getLines()[i]), 0);
    }
    EXPECT_EQ(results[0], results[1]);
}

TEST_F(OpeningBookTest, EmptyFileLoadsNothing) {
    loadText("");
    EXPECT_TRUE(book.getLines().empty());
    EXPECT_EQ(book.getMaxLength(), 0);
    EXPECT_EQ(after({}), std::nullopt);
    EXPECT_EQ(after({"e2e4"}), std::nullopt);
}

TEST_F(OpeningBookTest, MissingFileLeavesTheBookEmptyAndIsLogged) {
    const test::LogWatch log;
    book.load((dir / "NoSuch.book").string());
    EXPECT_TRUE(book.getLines().empty());
    EXPECT_EQ(after({}), std::nullopt);
    // A missing file is not an exception; it logs a failure line and leaves the book empty.
    EXPECT_EQ(log.text(), "Loading book FAILED\n\n");
}

TEST_F(OpeningBookTest, WindowsLineEndsAndDoubleSpaces) {
    loadText("e2e4 e7e5\r\ne2e4  c7c5\n");
    // The carriage return is not part of the last move; two spaces make an empty word, which the
    // search then matches with no legal move.
    auto seen = draws({"e2e4"}, 400);
    EXPECT_GT(seen["e7e5"], 0);
    EXPECT_GT(seen[""], 0);
    EXPECT_EQ(seen.count("c7c5"), 0u);
    EXPECT_EQ(after({"e2e4", "e7e5"}), std::nullopt);
}

TEST(BookLine, OrderAndText) {
    const BookLine a({"e2e4"});
    const BookLine b({"e2e4", "e7e5"});
    const BookLine c({"d2d4", "e7e5"});
    EXPECT_LT(a.compareTo(b), 0);
    EXPECT_GT(b.compareTo(a), 0);
    EXPECT_GT(a.compareTo(c), 0);
    EXPECT_EQ(b.compareTo(BookLine({"e2e4", "e7e5"})), 0);
    // Uppercase letters have lower character codes than lowercase ones, so "E2E4" sorts first.
    EXPECT_LT(BookLine({"E2E4"}).compareTo(a), 0);  // case-sensitive character codes
    EXPECT_EQ(b.toString(), "e2e4 e7e5 ");
    EXPECT_EQ(BookLine().toString(), "");
}

TEST_F(OpeningBookTest, RangeSearchFindsTheBlockOfAWord) {
    loadText("a \nb \nb \nb c \nc \n");
    EXPECT_EQ(book.findFirst("b", 0, 0, 4), 1);
    EXPECT_EQ(book.findLast("b", 0, 0, 4), 3);
    EXPECT_EQ(book.findFirst("a", 0, 0, 4), 0);
    EXPECT_EQ(book.findLast("c", 0, 0, 4), 4);
    EXPECT_EQ(book.findFirst("z", 0, 0, 4), -1);
    EXPECT_EQ(book.findFirst("c", 1, 1, 3), 3);  // the short lines count as smaller
    EXPECT_EQ(book.findLast("c", 1, 1, 3), 3);
}

}  // namespace
}  // namespace talvora
