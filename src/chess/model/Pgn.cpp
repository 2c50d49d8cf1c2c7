#include "chess/model/Pgn.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <istream>
#include <sstream>

#include "chess/model/Board.h"
#include "chess/model/MoveGenerator.h"
#include "chess/model/MoveList.h"
#include "chess/model/San.h"
#include "main/Files.h"
#include "main/Text.h"

namespace talvora {

namespace {

constexpr const char* INITIAL_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
constexpr std::size_t LINE_LIMIT = 79;

bool isResultToken(std::string_view word) {
    return word == "1-0" || word == "0-1" || word == "1/2-1/2" || word == "*";
}

// Marks that comment on a move or position without being one, with the numeric annotation glyph
// each stands for (0: none, as for check and en-passant remarks).
struct AnnotationMark {
    std::string_view text;
    int glyph;
};
constexpr std::array<AnnotationMark, 24> ANNOTATION_MARKS = {{
    {"!", 1},      {"?", 2},    {"!!", 3},   {"??", 4},      {"!?", 5},   {"?!", 6},
    {"\u25a1", 7}, {"=", 10},   {"~", 13},   {"\u221e", 13}, {"+=", 14},  {"+/=", 14},
    {"=+", 15},    {"=/+", 15}, {"+/-", 16}, {"\u00b1", 16}, {"-/+", 17}, {"\u2213", 17},
    {"+-", 18},    {"-+", 19},  {"N", 146},  {"+", 0},       {"#", 0},    {"e.p.", 0},
}};

const AnnotationMark* annotationMark(std::string_view word) {
    for (const AnnotationMark& mark : ANNOTATION_MARKS)
        if (mark.text == word) return &mark;
    return nullptr;
}

// The move marks that may follow a move without a space ("Nf3!?"), longest first.
constexpr std::array<std::string_view, 6> MOVE_SUFFIXES = {"!!", "??", "!?", "?!", "!", "?"};

// Numeric annotation glyphs run from $0 to $255.
constexpr int LAST_GLYPH = 255;

// Comment text as the game keeps it: every run of white space one space, none at either end.
std::string normalisedComment(std::string_view text) {
    std::string result;
    bool space = false;
    for (const char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            space = !result.empty();
            continue;
        }
        if (space) result += ' ';
        space = false;
        result += c;
    }
    return result;
}

std::string escapedTagValue(const std::string& value) {
    std::string escaped;
    for (char c : value) {
        if (c == '\\' || c == '"') escaped += '\\';
        // A tag pair is one line; line breaks in a value become spaces.
        escaped += (c == '\n' || c == '\r') ? ' ' : c;
    }
    return escaped;
}

std::string tagLine(const std::string& name, const std::string& value) {
    return "[" + name + " \"" + escapedTagValue(value) + "\"]\n";
}

// One move of the movetext, with the line of the file it stands on.
struct MoveWord {
    std::string text;
    int line;
};

struct ParsedGame {
    std::vector<std::pair<std::string, std::string>> tags;
    std::vector<MoveWord> moves;
    std::string result;
    // One more than the moves: notes[0] before the first move, notes[i] after move i.
    std::vector<Board::MoveNote> notes = std::vector<Board::MoveNote>(1);

    void addComment(std::string_view text) {
        const std::string comment = normalisedComment(text);
        if (comment.empty()) return;
        std::string& to = notes.back().comment;
        if (!to.empty()) to += ' ';
        to += comment;
    }
    // A glyph belongs to the move before it; one before any move has nothing to annotate.
    void addGlyph(int glyph) {
        if (!moves.empty() && glyph > 0 && glyph <= LAST_GLYPH)
            notes.back().glyphs.push_back(glyph);
    }
};

// Reads the first game of a PGN text character by character, so that only the first game of a
// large collection is read.
class PgnScanner final {
  public:
    explicit PgnScanner(std::istream& in) : in_(in) {}

    ParsedGame parse() {
        skipByteOrderMark();
        ParsedGame game;
        bool movetext = false;
        int depth = 0;
        int variationLine = 0;
        while (true) {
            const int c = in_.peek();
            if (c == EOF) break;
            if (!std::isspace(c)) lastLine_ = line_;
            if (c == '%' && column_ == 0) {
                skipLine();
            } else if (std::isspace(c)) {
                get();
            } else if (c == ';') {
                get();
                const std::string comment = readLine();
                // Comments of variations go with them.
                if (depth == 0) game.addComment(comment);
            } else if (c == '{') {
                const std::string comment = readComment();
                if (depth == 0) game.addComment(comment);
            } else if (c == '[') {
                if (depth > 0)
                    throw PgnError("Line " + std::to_string(line_) +
                                   ": a tag pair inside a variation");
                if (movetext) {
                    // The next game begins; this one was written without its result.
                    game.result.assign(1, '*');
                    return game;
                }
                game.tags.push_back(readTag());
            } else if (c == '(') {
                if (depth == 0) variationLine = line_;
                ++depth;
                movetext = true;
                get();
            } else if (c == ')') {
                if (depth == 0)
                    throw PgnError("Line " + std::to_string(line_) + ": \")\" closes no variation");
                --depth;
                get();
            } else if (c == '$') {
                get();  // a numeric annotation glyph
                std::string digits;
                while (std::isdigit(in_.peek())) digits += static_cast<char>(get());
                // Too many digits: no glyph.
                if (depth == 0 && !digits.empty() && digits.size() <= 3)
                    game.addGlyph(std::stoi(digits));
            } else if (c == ']' || c == '}') {
                throw PgnError("Line " + std::to_string(line_) + ": " +
                               (c == ']' ? "\"]\" closes no tag pair" : "\"}\" closes no comment"));
            } else {
                const int line = line_;
                const std::string word = readWord();
                // Every character that ends a word has a branch of its own above, so a word is
                // never empty here; should one be, the text would be read no further.
                if (word.empty())
                    throw PgnError("Line " + std::to_string(line) + ": unexpected " +
                                   quotedText(std::string(1, static_cast<char>(c))));
                movetext = true;
                if (depth > 0) continue;  // moves of a variation are not played
                if (isResultToken(word)) {
                    game.result = word;
                    return game;
                }
                addWord(game, word, line);
            }
        }
        if (in_.bad()) throw PgnError("The text could not be read to its end");
        if (depth > 0)
            throw PgnError("The variation opened on line " + std::to_string(variationLine) +
                           " is not closed: the text ends inside it");
        if (!movetext && game.tags.empty()) throw PgnError("The text holds no game");
        // A game ends with its result; one written without it is unfinished ("*"). But a text
        // that stops in the middle of a line, or after the tag pairs, was cut off there.
        if (!movetext)
            throw PgnError(
                "The game ends after its tag pairs, before its moves: the text is cut "
                "off after line " +
                std::to_string(lastLine_));
        if (lastCharacter_ != '\n')
            throw PgnError(
                "The game has no result (1-0, 0-1, 1/2-1/2 or *) and its last line no "
                "line end: the text is cut off in line " +
                std::to_string(lastLine_));
        game.result.assign(1, '*');
        return game;
    }

  private:
    int get() {
        const int c = in_.get();
        if (c != EOF) lastCharacter_ = c;
        if (c == '\n') {
            ++line_;
            column_ = 0;
        } else if (c != EOF) {
            ++column_;
        }
        return c;
    }

    void skipByteOrderMark() {
        if (in_.peek() != 0xEF) return;
        const std::streampos start = in_.tellg();
        char mark[3] = {};
        in_.read(mark, 3);
        if (in_.gcount() == 3 && static_cast<unsigned char>(mark[1]) == 0xBB &&
            static_cast<unsigned char>(mark[2]) == 0xBF)
            return;
        in_.clear();
        in_.seekg(start);
    }

    void skipLine() {
        while (in_.peek() != EOF && in_.peek() != '\n') get();
    }

    // The text of a comment in braces, which the next character opens.
    std::string readComment() {
        const int opened = line_;
        get();
        std::string text;
        while (true) {
            const int c = get();
            if (c == EOF)
                throw PgnError("The comment opened on line " + std::to_string(opened) +
                               " is not closed: the text ends inside it");
            if (c == '}') return text;
            text += static_cast<char>(c);
        }
    }

    // The rest of the line, without its end. A closing brace cannot stand in a comment in braces,
    // which is how the game keeps it: such braces are left out.
    std::string readLine() {
        std::string text;
        while (in_.peek() != EOF && in_.peek() != '\n') {
            const char c = static_cast<char>(get());
            if (c != '}') text += c;
        }
        return text;
    }

    void skipBlanks() {
        while (in_.peek() == ' ' || in_.peek() == '\t') get();
    }

    std::pair<std::string, std::string> readTag() {
        const int line = line_;
        const std::string where = "Line " + std::to_string(line) + ": ";
        // A text that ends inside the tag pair was cut off there.
        auto notAtTheEnd = [&] {
            if (in_.peek() == EOF)
                throw PgnError(where + "the tag pair is not closed: the text ends inside it");
        };
        get();  // '['
        skipBlanks();
        notAtTheEnd();
        std::string name;
        while (std::isalnum(in_.peek()) || in_.peek() == '_') name += static_cast<char>(get());
        if (name.empty()) throw PgnError(where + "a tag pair without a tag name");
        skipBlanks();
        notAtTheEnd();
        if (in_.peek() != '"')
            throw PgnError(where + "the tag " + name + " has no value in double quotes");
        get();
        std::string value;
        while (true) {
            int c = get();
            if (c == EOF || c == '\n')
                throw PgnError(where + "the value of the tag " + name + " is not closed");
            if (c == '"') break;
            if (c == '\\') {
                c = get();
                if (c == EOF || c == '\n')
                    throw PgnError(where + "the value of the tag " + name + " is not closed");
            }
            value += static_cast<char>(c);
        }
        skipBlanks();
        notAtTheEnd();
        if (in_.peek() != ']')
            throw PgnError(where + "the tag pair " + name + " is not closed with \"]\"");
        get();
        return {name, value};
    }

    std::string readWord() {
        std::string word;
        while (true) {
            const int c = in_.peek();
            if (c == EOF || std::isspace(c) ||
                std::string_view("{}()[];$").find(static_cast<char>(c)) != std::string_view::npos)
                break;
            word += static_cast<char>(get());
        }
        return word;
    }

    // A word of the movetext: a move, possibly glued to its move number ("1.e4"), or a move
    // number indication, an annotation mark or an en-passant remark standing alone.
    static void addWord(ParsedGame& game, std::string_view word, int line) {
        std::size_t digits = 0;
        while (digits < word.size() && std::isdigit(static_cast<unsigned char>(word[digits])))
            ++digits;
        if (digits == word.size()) return;  // a move number without its dot
        if (digits > 0 && word[digits] == '.') {
            while (digits < word.size() && word[digits] == '.') ++digits;
            word.remove_prefix(digits);
        }
        if (word.empty() || word.find_first_not_of('.') == std::string_view::npos) return;
        if (const AnnotationMark* mark = annotationMark(word)) {
            game.addGlyph(mark->glyph);
            return;
        }
        int suffixGlyph = 0;
        for (const std::string_view suffix : MOVE_SUFFIXES) {
            if (word.size() > suffix.size() && word.ends_with(suffix)) {
                suffixGlyph = annotationMark(suffix)->glyph;
                word.remove_suffix(suffix.size());
                break;
            }
        }
        game.moves.push_back({std::string(word), line});
        game.notes.emplace_back();
        game.addGlyph(suffixGlyph);
    }

    std::istream& in_;
    int line_ = 1;
    int column_ = 0;
    int lastLine_ = 1;  // where the last thing that is not white space began
    int lastCharacter_ = EOF;
};

// A piece of the movetext between spaces, where the writer may break the line; not before a
// token that must not begin a line.
struct Token {
    std::string text;
    bool keepOnLine = false;
};

// A comment in braces as tokens: its words, a bracketed command ("[%eval 0.35]") whole. A line
// of a comment must not begin with "%" (an escape line) nor, for readers that look for tag pairs
// line by line, with "[": such words stay on the line before.
void addCommentTokens(std::vector<Token>& tokens, const std::string& comment) {
    if (comment.empty()) return;
    std::vector<std::string> words;
    std::size_t start = 0;
    int brackets = 0;
    for (std::size_t i = 0; i <= comment.size(); ++i) {
        const char c = i < comment.size() ? comment[i] : ' ';
        if (c == '[') ++brackets;
        if (c == ']' && brackets > 0) --brackets;
        if (c == ' ' && (brackets == 0 || i == comment.size())) {
            if (i > start) words.push_back(comment.substr(start, i - start));
            start = i + 1;
        }
    }
    for (std::size_t i = 0; i < words.size(); ++i) {
        Token token{words[i]};
        if (i == 0) token.text.insert(0, 1, '{');
        if (i + 1 == words.size()) token.text += '}';
        token.keepOnLine = i > 0 && (words[i].front() == '%' || words[i].front() == '[');
        tokens.push_back(std::move(token));
    }
}

// "12." before a move of White, "12..." before one of Black.
std::string moveNumber(int fullMove, int side) {
    return std::to_string(fullMove) + (side == WHITE ? "." : "...");
}

// Everything a PgnError about one move says: number, move, line.
std::string moveFailure(const SanError& failure, int fullMove, int side, const MoveWord& word) {
    const std::string move = moveNumber(fullMove, side) + " " + quotedText(word.text);
    const std::string where = " on line " + std::to_string(word.line);
    switch (failure.kind()) {
        case SanError::Kind::UNREADABLE:
            return "Unreadable move " + move + where;
        case SanError::Kind::AMBIGUOUS: {
            const std::string what = failure.what();
            const std::size_t fits = what.find("it fits");
            return "Ambiguous move " + move + where +
                   (fits == std::string::npos ? "" : ": " + what.substr(fits));
        }
        case SanError::Kind::ILLEGAL:
            break;
    }
    return "Illegal move " + move + where;
}

std::string lowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Sets up the parsed game's start and plays its moves; throws on the first that does not fit.
void replay(Board& board, MoveGenerator& generator, const ParsedGame& game) {
    const std::string* fen = nullptr;
    for (const auto& [name, value] : game.tags) {
        if (name == "FEN") fen = &value;
        if (name == "Variant") {
            const std::string variant = lowerCase(value);
            if (variant != "standard" && variant != "normal" && variant != "chess")
                throw PgnError("The game is of the variant " + quotedText(value) +
                               ", not of standard chess");
        }
    }
    if (fen != nullptr) {
        try {
            board.setBoardFromFen(*fen);
        } catch (const PositionError& failure) {
            throw PgnError("The FEN tag " + quotedText(*fen) +
                           " describes no position: " + failure.what());
        }
    } else {
        board.newGame(false);
    }
    // Move numbers count on from the start position's full-move number.
    int fullMove = board.getPlyOffset() / 2 + 1;
    for (const MoveWord& word : game.moves) {
        const int side = board.getSideToMove();
        try {
            board.makeMove(sanToMove(board, generator, word.text));
        } catch (const SanError& failure) {
            throw PgnError(moveFailure(failure, fullMove, side, word));
        } catch (const PositionError& failure) {
            throw PgnError("Move " + moveNumber(fullMove, side) + " " + quotedText(word.text) +
                           " on line " + std::to_string(word.line) + ": " + failure.what());
        }
        if (side == BLACK) ++fullMove;
    }
}

// The tags of the seven tag roster that the writer takes from the header or from the game, with
// the standard's values for what is not known.
constexpr std::pair<const char*, const char*> UNKNOWN_ROSTER[] = {
    {"Event", "?"}, {"Site", "?"},  {"Date", "????.??.??"},
    {"Round", "?"}, {"White", "?"}, {"Black", "?"},
};

// The tags that the writer makes itself from the game, whatever the game was read with.
bool isGeneratedTag(std::string_view name) {
    return name == "SetUp" || name == "FEN" || name == "Result";
}

// The value of a tag the game was read with, or the fallback.
std::string tagValue(const Board& board, std::string_view name, const std::string& fallback) {
    for (const auto& [tag, value] : board.getGameTags().tags)
        if (tag == name) return value;
    return fallback;
}

}  // namespace

std::string pgnResult(Board& board, MoveGenerator& generator) {
    if (board.getKingSquare(WHITE) < 0 || board.getKingSquare(BLACK) < 0) return "*";
    const Board::DrawFlags flags = board.drawFlags();
    // Drawn material in which a mate is still possible does not end the game (see
    // Board::mateImpossible).
    if (flags.detected && flags.reason != DrawReason::NONE &&
        (flags.reason != DrawReason::INSUFFICIENT_MATERIAL || board.mateImpossible()))
        return "1/2-1/2";
    MoveList moves;
    generator.generateMoves(moves, false, false, false);
    board.restoreDrawFlags(flags);
    if (!moves.empty()) return "*";
    if (!board.isInCheck()) return "1/2-1/2";
    return board.getSideToMove() == WHITE ? "0-1" : "1-0";
}

std::string pgnDate(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    auto twoDigits = [](int value) {
        return std::string(value < 10 ? "0" : "") + std::to_string(value);
    };
    return std::to_string(local.tm_year + 1900) + "." + twoDigits(local.tm_mon + 1) + "." +
           twoDigits(local.tm_mday);
}

std::string writePgn(Board& board, MoveGenerator& generator, const PgnHeader& header) {
    // Take the game back to its first position, then make the moves again, writing each in
    // the position it was played in.
    const std::vector<Move> moves = board.getHistory();
    const std::vector<Board::MoveNote> notes = board.currentNotes();
    const Board::DrawFlags flags = board.drawFlags();
    for (std::size_t i = 0; i < moves.size(); ++i) board.unmakeMove();
    const std::string startFen = board.toFen();
    int fullMove = board.getPlyOffset() / 2 + 1;
    std::vector<Token> tokens;
    addCommentTokens(tokens, notes.front().comment);
    std::size_t made = 0;
    try {
        for (; made < moves.size(); ++made) {
            const int side = board.getSideToMove();
            // A move of Black has its number at the start and after a comment.
            if (side == WHITE || made == 0 || !notes[made].comment.empty())
                tokens.push_back({moveNumber(fullMove, side)});
            tokens.push_back({moveToSan(board, generator, moves[made])});
            const Board::MoveNote& note = notes[made + 1];
            for (const int glyph : note.glyphs) {
                Token token{std::string(1, '$')};
                token.text += std::to_string(glyph);
                tokens.push_back(std::move(token));
            }
            addCommentTokens(tokens, note.comment);
            board.makeMove(moves[made]);
            if (side == BLACK) ++fullMove;
        }
    } catch (...) {
        for (; made < moves.size(); ++made) board.makeMove(moves[made]);
        board.restoreDrawFlags(flags);
        throw;
    }
    board.restoreDrawFlags(flags);

    // The result given, else one declared for the game (read with it, a resignation), else the
    // one the rules see on the board.
    std::string result = header.result;
    if (!isResultToken(result)) result = board.declaredResult();
    if (!isResultToken(result)) result = pgnResult(board, generator);
    // The tags a game was read with stand in for the program's own, and the others follow.
    const std::pair<const char*, std::string> roster[] = {
        {"Event", header.event},
        {"Site", header.site},
        {"Date", header.date.empty() ? pgnDate(std::time(nullptr)) : header.date},
        {"Round", header.round},
        {"White", header.white},
        {"Black", header.black},
    };
    std::string text;
    for (const auto& [name, value] : roster) text += tagLine(name, tagValue(board, name, value));
    text += tagLine("Result", result);
    if (startFen != INITIAL_FEN) {
        text += tagLine("SetUp", "1");
        text += tagLine("FEN", startFen);
    }
    for (const auto& tag : board.getGameTags().tags) {
        const bool inRoster = std::any_of(std::begin(roster), std::end(roster),
                                          [&](const auto& own) { return tag.first == own.first; });
        if (!inRoster && !isGeneratedTag(tag.first)) text += tagLine(tag.first, tag.second);
    }
    text += '\n';
    tokens.push_back({result});
    std::string line;
    for (const Token& token : tokens) {
        if (!line.empty() && !token.keepOnLine &&
            line.size() + 1 + token.text.size() > LINE_LIMIT) {
            text += line + '\n';
            line.clear();
        }
        if (!line.empty()) line += ' ';
        line += token.text;
    }
    text += line + "\n\n";
    return text;
}

void writePgnFile(Board& board, MoveGenerator& generator, const PgnHeader& header,
                  const std::string& fileName) {
    const std::string text = writePgn(board, generator, header);
    if (fileName.empty()) throw PgnError("No file name to write the game to");
    try {
        writeFileAtomically(fileName, text, FileKind::PGN_FILE);
    } catch (const FileError& failure) {
        throw PgnError(failure.what());
    }
}

PgnGameInfo readPgn(Board& board, MoveGenerator& generator, std::istream& in) {
    // Everything is read before the board is touched; the moves are then checked by playing
    // them, and the game the board had is put back when one does not fit.
    const ParsedGame game = PgnScanner(in).parse();
    const Board::GameSnapshot before = board.takeSnapshot();
    try {
        replay(board, generator, game);
    } catch (...) {
        board.restoreSnapshot(before);
        throw;
    }
    // The game keeps what it was read with: its tags, and a result that ended it.
    std::vector<std::pair<std::string, std::string>> tags;
    for (const auto& tag : game.tags)
        if (!isGeneratedTag(tag.first)) tags.push_back(tag);
    // What the game did not say stays unknown; it is not the program's game, nor today's.
    for (const auto& known : UNKNOWN_ROSTER) {
        const std::string_view name = known.first;
        if (std::none_of(tags.begin(), tags.end(),
                         [&](const auto& tag) { return tag.first == name; }))
            tags.emplace_back(known.first, known.second);
    }
    board.setTags(std::move(tags));
    if (game.result != "*") board.declareResult(game.result);
    board.setNotes(game.notes);
    PgnGameInfo info;
    info.tags = game.tags;
    info.result = game.result;
    info.moveCount = static_cast<int>(game.moves.size());
    return info;
}

PgnGameInfo readPgnText(Board& board, MoveGenerator& generator, std::string_view text) {
    std::istringstream in{std::string(text)};
    return readPgn(board, generator, in);
}

PgnGameInfo readPgnFile(Board& board, MoveGenerator& generator, const std::string& fileName) {
    std::string text;
    try {
        text = readFileText(fileName, FileKind::PGN_FILE);
    } catch (const FileError& failure) {
        throw PgnError(failure.what());
    }
    std::istringstream in(std::move(text));
    try {
        return readPgn(board, generator, in);
    } catch (const PgnError& failure) {
        throw PgnError(fileName + ": " + failure.what());
    }
}

namespace {

// Where the command of that name begins ("[%name" followed by white space or "]") and ends (one
// past its "]"); none when the comment has none or it is not closed.
std::optional<std::pair<std::size_t, std::size_t>> findCommand(std::string_view comment,
                                                               std::string_view name) {
    const std::string opening = "[%" + std::string(name);
    for (std::size_t at = comment.find(opening); at != std::string_view::npos;
         at = comment.find(opening, at + 1)) {
        const std::size_t after = at + opening.size();
        if (after >= comment.size()) return std::nullopt;
        if (comment[after] != ']' && !std::isspace(static_cast<unsigned char>(comment[after])))
            continue;
        const std::size_t close = comment.find(']', after);
        if (close == std::string_view::npos) return std::nullopt;
        return std::make_pair(at, close + 1);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> commentCommand(std::string_view comment, std::string_view name) {
    const auto found = findCommand(comment, name);
    if (!found) return std::nullopt;
    const std::size_t from = found->first + 2 + name.size();
    return normalisedComment(comment.substr(from, found->second - 1 - from));
}

std::string withCommentCommand(std::string_view comment, std::string_view name,
                               std::string_view value) {
    const std::string command = "[%" + std::string(name) + " " + std::string(value) + "]";
    const auto found = findCommand(comment, name);
    if (found)
        return std::string(comment.substr(0, found->first)) + command +
               std::string(comment.substr(found->second));
    return comment.empty() ? command : command + " " + std::string(comment);
}

}  // namespace talvora
