// The program's own game files: a file cut off anywhere is either refused, naming the line where
// it stops, with the game on the board left as it was, or it is the shorter game it then holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "chess/model/GameFiles.h"
#include "chess/model/ModelSupport.h"
#include "main/Main.h"
#include "support/CapturedOutput.h"
#include "support/Process.h"

namespace talvora::test {
namespace {

// Works in a temporary folder for its lifetime: the files and the log go there.
class InTemporaryFolder final {
  public:
    InTemporaryFolder() : saved_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir.path());
    }
    ~InTemporaryFolder() { std::filesystem::current_path(saved_); }
    InTemporaryFolder(const InTemporaryFolder&) = delete;
    InTemporaryFolder& operator=(const InTemporaryFolder&) = delete;

    TempDir dir;

  private:
    std::filesystem::path saved_;
};

constexpr const char* START = "r3k2r/1pp2ppp/p1n5/3pP3/8/2P2N2/P4PPP/R3KB1R b KQkq - 0 14";
constexpr const char* MOVES = "e8c8 e1c1 c6e5 f3e5 h8e8";  // five: the last line has one move

// The moves of the game file's whole move lines within `text`.
std::string movesOfWholeLines(const std::string& text) {
    std::string moves;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = text.substr(start, end - start);
        if (line.empty() || line[0] == '[' || line[0] == '{') continue;
        std::istringstream in(line);
        std::string number, move;
        in >> number;
        while (in >> move) moves += (moves.empty() ? "" : " ") + move;
    }
    return moves;
}

TEST(GameFiles, ACutOffFileIsRefusedNamingTheLineOrIsTheShorterGame) {
    InTemporaryFolder folder;
    BitBoardSet set;
    Board& board = *set.board;
    board.setBoardFromFen(START);
    playMoves(board, *set.generator, MOVES);
    const std::vector<std::string> comments = {"GameLogic false true false", "HintsUsed 2"};
    ASSERT_TRUE(saveGame(board, "whole.pgn", true, false, &comments));
    const std::string whole = readFile(folder.dir / "whole.pgn");
    ASSERT_EQ(lines(whole).size(), 10u) << whole;

    for (std::size_t length = 0; length <= whole.size(); ++length) {
        const std::string cut = whole.substr(0, length);
        SCOPED_TRACE("the first " + std::to_string(length) + " bytes:\n" + cut);
        folder.dir.write("cut.pgn", cut);
        board.newGame(false);
        playMoves(board, *set.generator, "d2d4 d7d5");
        const std::string fenBefore = board.toFen();

        OutputCapture output;
        const std::vector<std::string> read = loadGame(board, *set.generator, "cut.pgn");

        const std::size_t lineEnds = std::count(cut.begin(), cut.end(), '\n');
        const bool endsWithLine = !cut.empty() && cut.back() == '\n';
        // The header ends with the second empty line, on line 7.
        const bool headerWhole = endsWithLine && lineEnds >= 7;
        if (headerWhole) {
            EXPECT_EQ(output.text(), "");
            EXPECT_EQ(historyText(board), movesOfWholeLines(cut));
            EXPECT_EQ(board.getStartFen(), std::optional<std::string>(START));
            EXPECT_EQ(read, comments);
        } else {
            const std::size_t line = endsWithLine ? lineEnds : lineEnds + 1;
            EXPECT_NE(output.text().find("The game file cut.pgn is cut off at line " +
                                         std::to_string(line) + ": "),
                      std::string::npos)
                << output.text();
            EXPECT_NE(output.text().find("; it is not loaded"), std::string::npos);
            EXPECT_EQ(board.toFen(), fenBefore);
            EXPECT_EQ(historyText(board), "d2d4 d7d5");
            EXPECT_TRUE(read.empty());
        }
    }
}

TEST(GameFiles, AFileThatCannotBeWrittenLeavesTheEarlierOne) {
    InTemporaryFolder folder;
    BitBoardSet set;
    set.play("e2e4 e7e5");
    ASSERT_TRUE(saveGame(*set.board, "game.pgn", false, true, nullptr));
    const std::string earlier = readFile(folder.dir / "game.pgn");
    std::filesystem::create_directory(folder.dir / "LastGame.pgn");
    set.play("g1f3");
    OutputCapture output;
    EXPECT_FALSE(saveGame(*set.board, "LastGame.pgn", false, true, nullptr));
    EXPECT_NE(output.text().find("Can't write the game file LastGame.pgn: it is a folder"),
              std::string::npos)
        << output.text();
    EXPECT_EQ(readFile(folder.dir / "game.pgn"), earlier);
}

}  // namespace
}  // namespace talvora::test
