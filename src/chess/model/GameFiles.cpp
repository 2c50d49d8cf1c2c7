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
        readGameText(board, generator, in, fileName, comments);
    } catch (const std::exception& failure) {
        Main::reportException(failure);
    }
    return comments;
}

void readGameText(Board& board, MoveGenerator& generator, std::istream& in, const std::string& name,
                  std::vector<std::string>& comments) {
    board.newGame(false);
    std::string line;
    while (readLine(in, line)) {
        if (line.empty()) continue;
        if (line[0] == '[') {
            const std::string fenTag = "[FEN ";
            if (line.size() < 2 || (line.size() < fenTag.size() && fenTag.starts_with(line)))
                throw GameFileError("Broken tag line in " + name + ": " + quotedText(line));
            if (line.starts_with(fenTag)) {
                if (line.size() < 8)
                    throw GameFileError("Broken FEN line in " + name + ": " + quotedText(line));
                board.setBoardFromFen(line.substr(6, line.size() - 8));
            }
            continue;
        }
        if (line[0] == '{') {
            if (line.size() < 2) throw GameFileError("Broken comment line in " + name);
            comments.push_back(line.substr(1, line.size() - 2));
            continue;
        }
        const std::vector<std::string> words = splitAtSpaces(line);
        if (words.size() < 2)
            throw GameFileError("A move line needs a number and a move: " + quotedText(line));
        playWord(board, generator, words[1], line);
        if (words.size() > 2) playWord(board, generator, words[2], line);
    }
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
        std::array<std::array<char, 8>, 8> letters{};  // [rank][file]
        int kings[2] = {0, 0};
        for (int rank = 7; rank >= 0; --rank) {
            if (!readLine(in, line))
                throw GameFileError(fileName + " has no complete position number " +
                                    std::to_string(block));
            for (int file = 0; file < 8; ++file) {
                if (static_cast<int>(line.size()) <= 2 * file)
                    throw GameFileError("Rank line too short in " + fileName + ": " +
                                        quotedText(line));
                const char letter = line[2 * file];
                // Check, mate and the legality test all rest on one king per side.
                if ((letter == 'K' && ++kings[WHITE] > 1) || (letter == 'k' && ++kings[BLACK] > 1))
                    throw GameFileError("Position " + std::to_string(block) + " in " + fileName +
                                        " has more than one " +
                                        (letter == 'K' ? "white" : "black") + " king");
                letters[static_cast<std::size_t>(rank)][static_cast<std::size_t>(file)] = letter;
            }
        }
        if (!readLine(in, line))
            throw GameFileError(fileName + " has no complete position number " +
                                std::to_string(block));
        int rights = 0;
        for (char c : line) {
            if (c == 'K') rights += WHITE_SHORT;
            if (c == 'Q') rights += WHITE_LONG;
            if (c == 'k') rights += BLACK_SHORT;
            if (c == 'q') rights += BLACK_LONG;
        }
        board.clearBoard(false);
        for (int rank = 7; rank >= 0; --rank)
            for (int file = 0; file < 8; ++file)
                board.setField(
                    file, rank,
                    letters[static_cast<std::size_t>(rank)][static_cast<std::size_t>(file)], false);
        // Repeated letters add up; the rights are a four-bit set.
        board.setCastlingRights(rights & 15);
    } catch (const std::exception& failure) {
        Main::reportException(failure);
    }
}

}  // namespace talvora
