/*
 * Writes and reads the settings comment lines of the program's game files, and tells its own
 * coordinate-move files from standard PGN. settingsLines builds the lines in a fixed order.
 * applySettingsLine takes one line at a time and chooses by its first word: it sets
 * SessionSettings directly and hands the level and the menu choices to the hooks. Lines are
 * independent of each other, and unknown keys change nothing.
 */
#include "game/SessionFile.h"

#include <cctype>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "chess/model/Pieces.h"
#include "game/LevelSettings.h"
#include "main/ConfigFile.h"
#include "main/Files.h"
#include "main/Text.h"

namespace talvora {

namespace {

int number(const std::string& word) {
    return settingsNumber(word);
}

long long longNumber(const std::string& word) {
    // Clock times are milliseconds; a saved value beyond an int is as bad as a word.
    return number(word);
}

// The four game-termination markers of PGN; any of them counts as a word of standard PGN in
// looksLikeStandardPgn.
bool isResult(const std::string& word) {
    return word == "1-0" || word == "0-1" || word == "1/2-1/2" || word == "*";
}

// A move of the program's own game files: coordinates, such as e2e4 or e7e8q.
bool isCoordinateMove(const std::string& word) {
    auto file = [](char c) { return c >= 'a' && c <= 'h'; };
    auto rank = [](char c) { return c >= '1' && c <= '8'; };
    if (word.size() != 4 && word.size() != 5) return false;
    if (!file(word[0]) || !rank(word[1]) || !file(word[2]) || !rank(word[3])) return false;
    // A fifth character must be a promotion letter of either case, so e7e8q and e7e8Q pass while
    // e7e8k and e2e4+ do not.
    return word.size() == 4 || std::string("qrbnQRBN").find(word[4]) != std::string::npos;
}

void applyGameLogicLine(const std::vector<std::string>& v, SessionSettings& s) {
    // Values are taken by position: a short line leaves the later fields untouched, and words past
    // the tenth are ignored.
    for (std::size_t i = 0; i < v.size() && i < 10; ++i) {
        switch (i) {
            case 0:
                s.twoHumans = v[i] == "true";
                break;
            case 1:
                s.clocks[0].running = v[i] == "true";
                break;
            case 2:
                s.clocks[1].running = v[i] == "true";
                break;
            case 3:
                s.clocks[0].direction = number(v[i]);
                break;
            case 4:
                s.clocks[1].direction = number(v[i]);
                break;
            case 5:
                s.clocks[0].timeMs = longNumber(v[i]);
                break;
            case 6:
                s.clocks[1].timeMs = longNumber(v[i]);
                break;
            case 7:
                s.clocks[0].initialMs = longNumber(v[i]);
                break;
            case 8:
                s.clocks[1].initialMs = longNumber(v[i]);
                break;
            default:
                // Any number other than WHITE makes the computer play black.
                s.computerColor = number(v[i]) == WHITE ? WHITE : BLACK;
                break;
        }
    }
}

}  // namespace

std::vector<std::string> settingsLines(const SessionSettings& s, bool gameOver,
                                       const std::array<int, 4>* menuSelections,
                                       const std::string& levelLine) {
    std::vector<std::string> lines;
    std::ostringstream gameLine;
    // The field order must match the case indices of applyGameLogicLine; moving a field here
    // without moving it there shifts every later value.
    gameLine << "GameLogic " << boolText(s.twoHumans) << ' '
             << boolText(s.clocks[0].running && !gameOver) << ' '
             << boolText(s.clocks[1].running && !gameOver) << ' ' << s.clocks[0].direction << ' '
             << s.clocks[1].direction << ' ' << s.clocks[0].timeMs << ' ' << s.clocks[1].timeMs
             << ' ' << s.clocks[0].initialMs << ' ' << s.clocks[1].initialMs << ' '
             << s.computerColor;
    lines.push_back(gameLine.str());
    std::string window = "WindowData ";
    if (menuSelections == nullptr) {
        window += "null";
    } else {
        // Each choice is followed by a space, so the line ends in one; the reader drops empty
        // words, and "WindowData 1 2 3 4 " reads back as four numbers.
        for (int value : *menuSelections) window += std::to_string(value) + " ";
    }
    lines.push_back(window);
    lines.push_back(levelLine);
    lines.push_back("TakeBacksUsed " + std::to_string(s.takeBacksUsed));
    lines.push_back("HintsUsed " + std::to_string(s.hintsUsed));
    if (s.incrementMs > 0) lines.push_back("ClockIncrement " + std::to_string(s.incrementMs));
    return lines;
}

void applySettingsLine(const std::string& comment, SessionSettings& s, const GameFileHooks& hooks) {
    const std::size_t space = comment.find(' ');
    const std::string key = comment.substr(0, space);
    // With no space the whole comment is the key and rest is empty.
    const std::string rest = space == std::string::npos ? "" : comment.substr(space + 1);
    std::vector<std::string> values;
    for (const std::string& word : splitAtSpaces(rest))
        if (!word.empty()) values.push_back(word);
    if (key == "GameLogic") {
        applyGameLogicLine(values, s);
    } else if (key == "ComputerLevel") {
        if (hooks.computerLevel) hooks.computerLevel(values);
    } else if (key == "WindowData") {
        if (values.size() == 1 && values[0] == "null") return;  // saved without menu choices
        std::array<int, 4> selections{};
        if (values.size() < selections.size())
            throw std::runtime_error("Incomplete menu choices in the game file.");
        // All four numbers are converted before the hook is called, so a bad one throws before any
        // choice is applied; words past the fourth are ignored.
        for (std::size_t i = 0; i < selections.size(); ++i) selections[i] = number(values[i]);
        if (hooks.menuSelections) hooks.menuSelections(selections);
    } else if (key == "TakeBacksUsed") {
        // The whole rest of the line goes to number, not just its first word.
        s.takeBacksUsed = number(rest);
    } else if (key == "HintsUsed") {
        s.hintsUsed = number(rest);
    } else if (key == "ClockIncrement") {
        // A negative increment is stored as zero, which settingsLines then leaves out of the file.
        s.incrementMs = std::max(0LL, longNumber(rest));
    }
}

bool looksLikeStandardPgn(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    int braces = 0;
    while (readLine(in, line)) {
        // Tag pairs and escape lines are skipped only outside a brace comment, since a comment can
        // span lines and a line inside it may start with '[' or '%'.
        if (braces == 0 && !line.empty() && (line[0] == '%' || line[0] == '[')) continue;
        std::string word;
        auto judge = [&](const std::string& token) -> int {
            std::string t = token;
            // Move numbers ("12.", "12...") and a number stuck to its move ("1.e4").
            std::size_t digits = 0;
            while (digits < t.size() && std::isdigit(static_cast<unsigned char>(t[digits])))
                ++digits;
            // Strips a move number with its dots: "1.e4" gives "e4", "12..." gives an empty word
            // and so no verdict; "1-0" keeps its digit because no dot follows it.
            if (digits > 0 && digits < t.size() && t[digits] == '.') {
                while (digits < t.size() && t[digits] == '.') ++digits;
                t = t.substr(digits);
            }
            if (t.empty()) return 0;
            if (isResult(t)) return 1;
            // Any other word decides for standard PGN; only a coordinate move decides for the
            // program's own files.
            return isCoordinateMove(t) ? -1 : 1;
        };
        // Runs one past the end with a space as sentinel, so the line's last word is judged like
        // the others.
        for (std::size_t i = 0; i <= line.size(); ++i) {
            const char c = i < line.size() ? line[i] : ' ';
            if (braces > 0) {
                // Brace comments are counted, so nested ones close only at the matching brace;
                // everything inside, ';' included, is passed over.
                if (c == '}') --braces;
                continue;
            }
            if (c == '{') {
                ++braces;
            } else if (c == ';') {
                i = line.size();  // the rest of the line is a comment
            }
            if (c == '{' || c == ';' || std::isspace(static_cast<unsigned char>(c))) {
                // The first word with a verdict ends the whole scan, so only the first move or
                // result decides.
                if (const int verdict = judge(word); verdict != 0) return verdict > 0;
                word.clear();
                continue;
            }
            word += c;
        }
        if (const int verdict = judge(word); verdict != 0) return verdict > 0;
    }
    return false;  // no move at all: an empty game of the program's own
}

std::string readGameFileText(const std::string& path) {
    // Bounded like every game file: no folder, device or pipe, nothing larger than a game file
    // gets.
    return readFileText(path, FileKind::GAME_FILE);
}

}  // namespace talvora
