#include "chess/model/GameFiles.h"

#include <array>
#include <fstream>
#include <optional>
#include <stdexcept>

#include "chess/model/Board.h"
#include "chess/model/MoveGenerator.h"
#include "main/Main.h"
#include "main/Text.h"

namespace talvora {

namespace {

class GameFileError final : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

std::string quotedTag(const std::string& name, const std::string& value) {
    return "[" + name + " \"" + value + "\"]";
}

void playWord(Board& board, MoveGenerator& generator, const std::string& word,
              const std::string& line) {
    std::optional<Move> move = generator.findMove(word);
    if (!move)
        throw GameFileError("No legal move " + quotedText(word) + " in the game line " +
                            quotedText(line));
    board.makeMove(*move);
}

}  // namespace

void saveGame(const Board& board, const std::string& fileName, bool programPlaysWhite,
              bool programPlaysBlack, const std::vector<std::string>* comments) {
    Main::log("savegame" + fileName, false, false);
    try {
        std::ofstream out(fileName, std::ios::trunc);
        if (!out) throw GameFileError("Can't write the game file " + fileName);
        out << (programPlaysWhite ? quotedTag("White", Main::title()) : "[]") << '\n';
        out << (programPlaysBlack ? quotedTag("Black", Main::title()) : "[]") << '\n';
        if (!board.isStandardStart())
            out << quotedTag("FEN", board.getStartFen().value_or(board.toFen())) << '\n';
        out << '\n';
        if (comments != nullptr)
            for (const std::string& comment : *comments) out << '{' << comment << "}\n";
        out << '\n';
        const std::vector<Move>& history = board.getHistory();
        for (std::size_t i = 0; i < history.size(); i += 2) {
            std::string line = std::to_string(i / 2 + 1) + ". " + history[i].toString() + " ";
            if (i + 1 < history.size()) line += history[i + 1].toString();
            out << line << '\n';
            Main::log(line, false, false);
        }
        if (!history.empty()) Main::log("", false, false);
        out.close();
        if (!out) throw GameFileError("Can't write the game file " + fileName);
    } catch (const std::exception& failure) {
        Main::reportException(failure);
    }
}

std::vector<std::string> loadGame(Board& board, MoveGenerator& generator,
                                  const std::string& fileName) {
    Main::log("loadgame" + fileName, false, false);
    Main::log("", false, false);
    std::vector<std::string> comments;
    try {
        // A file that cannot be opened leaves the game on the board as it was.
        std::ifstream in(fileName);
        if (!in) throw GameFileError("Can't read the game file " + fileName);
        board.newGame(false);
        std::string line;
        while (readLine(in, line)) {
            if (line.empty()) continue;
            if (line[0] == '[') {
                const std::string fenTag = "[FEN ";
                if (line.size() < 2 || (line.size() < fenTag.size() && fenTag.starts_with(line)))
                    throw GameFileError("Broken tag line in " + fileName + ": " + quotedText(line));
                if (line.starts_with(fenTag)) {
                    if (line.size() < 8)
                        throw GameFileError("Broken FEN line in " + fileName + ": " +
                                            quotedText(line));
                    board.setBoardFromFen(line.substr(6, line.size() - 8));
                }
                continue;
            }
            if (line[0] == '{') {
                if (line.size() < 2) throw GameFileError("Broken comment line in " + fileName);
                comments.push_back(line.substr(1, line.size() - 2));
                continue;
            }
            const std::vector<std::string> words = splitAtSpaces(line);
            if (words.size() < 2)
                throw GameFileError("A move line needs a number and a move: " + quotedText(line));
            playWord(board, generator, words[1], line);
            if (words.size() > 2) playWord(board, generator, words[2], line);
        }
    } catch (const std::exception& failure) {
        Main::reportException(failure);
    }
    return comments;
}

void loadBoard(Board& board, const std::string& fileName, int block) {
    Main::log("loadboard " + fileName, false, false);
    Main::log("", false, false);
    try {
        if (block < 0) throw GameFileError("No position number " + std::to_string(block));
        std::ifstream in(fileName);
        if (!in) throw GameFileError("Can't read the position file " + fileName);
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
