#include "chess/model/GameFiles.h"

#include <array>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "chess/model/Board.h"
#include "chess/model/MoveGenerator.h"
#include "main/Files.h"
#include "main/Main.h"
#include "main/Text.h"

namespace talvora {

namespace {

std::string quotedTag(const std::string& name, const std::string& value) {
    return "[" + name + " \"" + value + "\"]";
}

void playWord(Board& board, MoveGenerator& generator, const std::string& word,
              const std::string& line, const std::string& where) {
    std::optional<Move> move = generator.findMove(word);
    if (!move)
        throw GameFileError(where + "no legal move " + quotedText(word) + " in the game line " +
                            quotedText(line));
    board.makeMove(*move);
}

// The lines of a game file that ends where its writer ended it. The writer ends every line with
// a line end and always writes the header (tag lines, an empty line, the comment lines, an empty
// line) before the moves. So a file whose last line has no line end, or that ends before the
// second empty line without having reached a move, was cut off: it is refused, naming the line
// where it stops, before the board is touched. (A file cut exactly between two move lines reads
// as the shorter game it then is.)
std::vector<std::string> completeGameLines(const std::string& text, const std::string& fileName) {
    auto cutOff = [&](std::size_t line, const std::string& why) {
        return GameFileError("The game file " + fileName + " is cut off at line " +
                             std::to_string(line) + ": " + why + "; it is not loaded");
    };
    if (text.empty()) throw cutOff(1, "the file is empty");
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (readLine(in, line)) lines.push_back(line);
    if (text.back() != '\n') throw cutOff(lines.size(), "the last line has no line end");
    int emptyLines = 0;
    for (const std::string& each : lines) {
        if (each.empty()) ++emptyLines;
        const bool header = each.empty() || each[0] == '[' || each[0] == '{';
        if (!header || emptyLines >= 2) return lines;
    }
    throw cutOff(lines.size(),
                 "the file ends inside its header, before the empty line that "
                 "comes before the moves");
}

}  // namespace

bool saveGame(const Board& board, const std::string& fileName, bool programPlaysWhite,
              bool programPlaysBlack, const std::vector<std::string>* comments) {
    Main::log("savegame" + fileName, false, false);
    try {
        std::string text;
        text += (programPlaysWhite ? quotedTag("White", Main::title()) : "[]") + '\n';
        text += (programPlaysBlack ? quotedTag("Black", Main::title()) : "[]") + '\n';
        if (!board.isStandardStart())
            text += quotedTag("FEN", board.getStartFen().value_or(board.toFen())) + '\n';
        text += '\n';
        if (comments != nullptr)
            for (const std::string& comment : *comments) text += '{' + comment + "}\n";
        text += '\n';
        const std::vector<Move>& history = board.getHistory();
        for (std::size_t i = 0; i < history.size(); i += 2) {
            std::string line = std::to_string(i / 2 + 1) + ". " + history[i].toString() + " ";
            if (i + 1 < history.size()) line += history[i + 1].toString();
            text += line + '\n';
            Main::log(line, false, false);
        }
        if (!history.empty()) Main::log("", false, false);
        writeFileAtomically(fileName, text, FileKind::GAME_FILE);
        return true;
    } catch (const std::exception& failure) {
        Main::reportException(failure);
        return false;
    }
}

std::vector<std::string> loadGame(Board& board, MoveGenerator& generator,
                                  const std::string& fileName) {
    Main::log("loadgame" + fileName, false, false);
    Main::log("", false, false);
    std::vector<std::string> comments;
    try {
        // A file that cannot be read, or that is cut off, leaves the game on the board as it was.
        std::istringstream in(readFileText(fileName, FileKind::GAME_FILE));
        readGameText(board, generator, in, fileName, comments);
    } catch (const std::exception& failure) {
        Main::reportException(failure);
    }
    return comments;
}

void readGameText(Board& board, MoveGenerator& generator, std::istream& in, const std::string& name,
                  std::vector<std::string>& comments) {
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::vector<std::string> lines = completeGameLines(text, name);
    board.newGame(false);
    int number = 0;
    for (const std::string& line : lines) {
        ++number;
        const std::string where = "Line " + std::to_string(number) + " of " + name + ": ";
        if (line.empty()) continue;
        if (line[0] == '[') {
            const std::string fenTag = "[FEN ";
            if (line.size() < 2 || (line.size() < fenTag.size() && fenTag.starts_with(line)))
                throw GameFileError(where + "broken tag line " + quotedText(line));
            if (line.starts_with(fenTag)) {
                if (line.size() < 8)
                    throw GameFileError(where + "broken FEN line " + quotedText(line));
                board.setBoardFromFen(line.substr(6, line.size() - 8));
            }
            continue;
        }
        if (line[0] == '{') {
            if (line.size() < 2) throw GameFileError(where + "broken comment line");
            comments.push_back(line.substr(1, line.size() - 2));
            continue;
        }
        const std::vector<std::string> words = splitAtSpaces(line);
        if (words.size() < 2)
            throw GameFileError(where +
                                "a move line needs a number and a move: " + quotedText(line));
        playWord(board, generator, words[1], line, where);
        if (words.size() > 2) playWord(board, generator, words[2], line, where);
    }
}

void loadBoard(Board& board, const std::string& fileName, int block) {
    Main::log("loadboard " + fileName, false, false);
    Main::log("", false, false);
    try {
        if (block < 0) throw GameFileError("No position number " + std::to_string(block));
        std::istringstream in(readFileText(fileName, FileKind::POSITION_FILE));
        std::string line;
        const long long skip = 11LL * block + 2;
        for (long long i = 0; i < skip; ++i)
            if (!readLine(in, line))
                throw GameFileError(fileName + " has no position number " + std::to_string(block));
        // The whole block is read and checked before the board changes, so that a block cut off
        // by the end of the file, or a broken one, leaves the position as it was.
        PositionSetup setup;  // White to move, no en-passant file
        for (int rank = 7; rank >= 0; --rank) {
            if (!readLine(in, line))
                throw GameFileError(fileName + " has no complete position number " +
                                    std::to_string(block));
            for (int file = 0; file < 8; ++file) {
                if (static_cast<int>(line.size()) <= 2 * file)
                    throw GameFileError("Rank line too short in " + fileName + ": " +
                                        quotedText(line));
                int colour = WHITE;
                // Any character that is no piece letter is an empty square.
                const char letter = line[static_cast<std::size_t>(2 * file)];
                if (typeOfLetter(letter, colour) != NO_PIECE)
                    setup.letters[static_cast<std::size_t>(rank)][static_cast<std::size_t>(file)] =
                        letter;
            }
        }
        if (!readLine(in, line))
            throw GameFileError(fileName + " has no complete position number " +
                                std::to_string(block));
        for (char c : line) {
            if (c == 'K') setup.castlingRights += WHITE_SHORT;
            if (c == 'Q') setup.castlingRights += WHITE_LONG;
            if (c == 'k') setup.castlingRights += BLACK_SHORT;
            if (c == 'q') setup.castlingRights += BLACK_LONG;
        }
        // Repeated letters add up; the rights are a four-bit set.
        setup.castlingRights &= 15;
        if (const std::optional<std::string> problem = Board::positionProblem(setup))
            throw GameFileError("Position " + std::to_string(block) + " in " + fileName + ": " +
                                *problem);
        board.clearBoard(false);
        for (int rank = 7; rank >= 0; --rank)
            for (int file = 0; file < 8; ++file)
                board.setField(
                    file, rank,
                    setup.letters[static_cast<std::size_t>(rank)][static_cast<std::size_t>(file)],
                    false);
        board.setCastlingRights(setup.castlingRights);
    } catch (const std::exception& failure) {
        Main::reportException(failure);
    }
}

}  // namespace talvora
