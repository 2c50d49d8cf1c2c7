// The UCI engine mode through the real program: a host's exchanges over pipes, line by line.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "chess/ChessFixture.h"
#include "game/ConsoleSupport.h"
#include "game/UciEngine.h"
#include "main/Main.h"

namespace talvora {
namespace {

using test::Console;
using test::isMoveText;
using test::isNumber;

// Generous bounds for answers that must come; no test waits for them unless something is wrong.
constexpr int ANSWER_MS = 20000;

std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> result;
    std::istringstream in(line);
    std::string word;
    while (in >> word) result.push_back(word);
    return result;
}

bool startsWith(const std::string& line, const std::string& prefix) {
    return line.rfind(prefix, 0) == 0;
}

// The fields of an "info" line with a score: each keyword with its value, the score as "cp X" or
// "mate N", the pv as its moves.
struct Info {
    std::map<std::string, std::string> fields;
    std::string scoreKind;
    std::string scoreValue;
    std::vector<std::string> pv;
};

std::optional<Info> parseInfo(const std::string& line) {
    const std::vector<std::string> w = words(line);
    if (w.empty() || w[0] != "info" || (w.size() > 1 && w[1] == "string")) return std::nullopt;
    Info info;
    for (std::size_t i = 1; i < w.size(); ++i) {
        if (w[i] == "pv") {
            info.pv.assign(w.begin() + static_cast<long>(i) + 1, w.end());
            break;
        }
        if (w[i] == "score" && i + 2 < w.size()) {
            info.scoreKind = w[i + 1];
            info.scoreValue = w[i + 2];
            i += 2;
            continue;
        }
        if (i + 1 < w.size()) info.fields[w[i]] = w[i + 1];
        ++i;
    }
    return info;
}

// A board to check the engine's moves on: the shipped configuration's bitboard.
class Referee {
  public:
    // "startpos" or a FEN, then moves.
    Referee(const std::string& fen, const std::string& moves) {
        if (fen == "startpos")
            set_.board->newGame(false);
        else
            set_.board->setBoardFromFen(fen);
        set_.play(moves);
    }
    bool isLegal(const std::string& move) { return set_.generator->findMove(move).has_value(); }
    // Every move of the line is legal in turn.
    bool isLegalLine(const std::vector<std::string>& line) {
        int made = 0;
        bool legal = true;
        for (const std::string& text : line) {
            const auto move = set_.generator->findMove(text);
            if (!move) {
                legal = false;
                break;
            }
            set_.board->makeMove(*move);
            ++made;
        }
        for (; made > 0; --made) set_.board->unmakeMove();
        return legal;
    }

  private:
    test::BitBoardSet set_;
};

// The program in UCI mode in a quick test configuration.
class Uci {
  public:
    explicit Uci(const Console& console)
        : dir_(console.dir.path()), process_(test::binaryPath(), {"uci"}, console.dir.path()) {}

    void send(const std::string& line) { process_.send(line); }
    // Sends a line and reads up to the first line that starts with `until`.
    std::vector<std::string> ask(const std::string& line, const std::string& until,
                                 int timeoutMs = ANSWER_MS) {
        send(line);
        return readUntil(until, timeoutMs);
    }
    std::vector<std::string> readUntil(const std::string& prefix, int timeoutMs = ANSWER_MS) {
        bool found = false;
        auto read = process_.readUntil([&](const std::string& l) { return startsWith(l, prefix); },
                                       timeoutMs, &found);
        EXPECT_TRUE(found) << "no line \"" << prefix << "...\" came; read:\n" << joined(read);
        return read;
    }
    // Reads up to "readyok": the engine answers it at once, also while it searches.
    std::vector<std::string> sync() { return ask("isready", "readyok"); }
    std::vector<std::string> readFor(int ms) { return process_.readFor(ms); }
    int quit() {
        send("quit");
        return process_.finish(ANSWER_MS);
    }
    int closeInput() { return process_.finish(ANSWER_MS); }
    const std::vector<std::string>& transcript() const { return process_.transcript(); }
    std::string log() const { return test::readFile(dir_ / "Talvora.log"); }

    static std::string joined(const std::vector<std::string>& lines) {
        std::string text;
        for (const auto& l : lines) text += l + "\n";
        return text;
    }

  private:
    std::filesystem::path dir_;
    test::ProcessSession process_;
};

std::vector<std::string> withPrefix(const std::vector<std::string>& lines,
                                    const std::string& prefix) {
    std::vector<std::string> found;
    for (const auto& l : lines)
        if (startsWith(l, prefix)) found.push_back(l);
    return found;
}

std::string bestMoveOf(const std::vector<std::string>& lines) {
    const auto best = withPrefix(lines, "bestmove ");
    if (best.size() != 1) {
        ADD_FAILURE() << best.size() << " bestmove lines in\n" << Uci::joined(lines);
        return "";
    }
    return words(best[0]).at(1);
}

std::vector<Info> infosOf(const std::vector<std::string>& lines) {
    std::vector<Info> infos;
    for (const auto& l : lines)
        if (auto info = parseInfo(l)) infos.push_back(*info);
    return infos;
}

// Everything on standard output is a line of the protocol: no board, no search log line.
void expectOnlyProtocolLines(const std::vector<std::string>& lines) {
    static const char* const KINDS[] = {"id ", "option ", "uciok", "readyok", "info ", "bestmove "};
    for (const auto& l : lines) {
        const bool known = std::any_of(std::begin(KINDS), std::end(KINDS),
                                       [&](const char* kind) { return startsWith(l, kind); });
        EXPECT_TRUE(known) << "not a UCI line: \"" << l << "\"";
    }
}

// An info line after a completed iteration, checked against the position searched.
void expectWellFormed(const Info& info, Referee& referee) {
    for (const char* field : {"depth", "seldepth", "nodes", "nps", "time"}) {
        ASSERT_TRUE(info.fields.count(field)) << "no " << field;
        EXPECT_TRUE(isNumber(info.fields.at(field))) << field << " " << info.fields.at(field);
    }
    EXPECT_GE(std::stoi(info.fields.at("seldepth")), std::stoi(info.fields.at("depth")));
    ASSERT_TRUE(info.scoreKind == "cp" || info.scoreKind == "mate") << info.scoreKind;
    const std::string value =
        info.scoreValue.starts_with("-") ? info.scoreValue.substr(1) : info.scoreValue;
    EXPECT_TRUE(isNumber(value)) << info.scoreValue;
    ASSERT_FALSE(info.pv.empty());
    for (const auto& move : info.pv) EXPECT_TRUE(isMoveText(move)) << move;
    EXPECT_TRUE(referee.isLegalLine(info.pv));
}

TEST(UciSession, HandshakeNamesTheEngineAndItsOptions) {
    Console console;
    Uci uci(console);
    const auto hello = uci.ask("uci", "uciok");
    ASSERT_GE(hello.size(), 3u);
    EXPECT_EQ(hello.back(), "uciok");
    const std::string title = Main::title();
    const auto name = withPrefix(hello, "id name ");
    const auto author = withPrefix(hello, "id author ");
    ASSERT_EQ(name.size(), 1u);
    ASSERT_EQ(author.size(), 1u);
    EXPECT_GT(name[0].size(), 8u);
    EXPECT_EQ(name[0].find(" by "), std::string::npos);
    EXPECT_TRUE(title.starts_with(name[0].substr(8)));
    EXPECT_TRUE(title.ends_with(author[0].substr(10)));
    // The quick test configuration: one thread, a small table, the book on.
    for (const char* option : {"option name Hash type spin default 2 min 1 max 65536",
                               "option name Clear Hash type button",
                               "option name Threads type spin default 1 min 1 max 1",
                               "option name OwnBook type check default true",
                               "option name Ponder type check default false",
                               "option name Depth type spin default 0 min 0 max 64"})
        EXPECT_TRUE(test::hasLine(hello, option)) << option << " missing in\n"
                                                  << Uci::joined(hello);
    EXPECT_EQ(uci.sync(), std::vector<std::string>{"readyok"});

    // The table takes the size the host asks for; the options say so when asked again.
    uci.send("setoption name Hash value 8");
    uci.send("setoption name Depth value 5");
    const auto again = uci.ask("uci", "uciok");
    EXPECT_TRUE(test::hasLine(again, "option name Hash type spin default 8 min 1 max 65536"));
    EXPECT_TRUE(test::hasLine(again, "option name Depth type spin default 5 min 0 max 64"));
    EXPECT_EQ(uci.quit(), 0);
    expectOnlyProtocolLines(uci.transcript());
}

TEST(UciSession, DepthSearchReportsEveryIterationAndOneLegalMove) {
    Console console;
    Uci uci(console);
    uci.ask("uci", "uciok");
    uci.send("ucinewgame");
    uci.send("position startpos moves e2e4 e7e5 g1f3");
    const auto search = uci.ask("go depth 4", "bestmove ");
    Referee referee("startpos", "e2e4 e7e5 g1f3");
    const auto infos = infosOf(search);
    // One line per iteration; the last again, with the move played first, when that move was
    // chosen among equally good ones and was not the first of its line.
    ASSERT_GE(infos.size(), 4u) << Uci::joined(search);
    ASSERT_LE(infos.size(), 5u) << Uci::joined(search);
    for (std::size_t i = 0; i < infos.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(infos[i].fields.at("depth"), std::to_string(std::min<std::size_t>(i + 1, 4)));
        expectWellFormed(infos[i], referee);
        EXPECT_EQ(infos[i].scoreKind, "cp");
    }
    const std::string best = bestMoveOf(search);
    EXPECT_TRUE(referee.isLegal(best)) << best;
    EXPECT_EQ(infos.back().pv.front(), best);
    // A Black move, and nothing more follows: one bestmove per go.
    EXPECT_TRUE(best[1] == '7' || best[1] == '8') << best;
    EXPECT_EQ(uci.sync(), std::vector<std::string>{"readyok"});
    EXPECT_EQ(uci.quit(), 0);
    expectOnlyProtocolLines(uci.transcript());
    // The search's own lines went to the log file only.
    EXPECT_NE(uci.log().find("Depth 3 done"), std::string::npos);
    EXPECT_NE(uci.log().find("bestmove " + best), std::string::npos);
}

// Past the fifty-move count every move draws: all root moves score the same and the engine draws
// its move among them. The last "info ... pv" line still starts with the move it plays, search
// after search.
TEST(UciSession, BestMoveIsTheFirstMoveOfTheLastLineAmongEqualMoves) {
    Console console;
    Uci uci(console);
    uci.ask("uci", "uciok");
    std::set<std::string> played;
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        uci.send("position fen 8/8/4k3/8/8/4K3/8/R7 w - - 120 100");
        const auto search = uci.ask("go depth 3", "bestmove ");
        const auto infos = infosOf(search);
        ASSERT_FALSE(infos.empty()) << Uci::joined(search);
        EXPECT_EQ(infos.back().scoreKind + " " + infos.back().scoreValue, "cp 0");
        ASSERT_FALSE(infos.back().pv.empty());
        const std::string best = bestMoveOf(search);
        EXPECT_EQ(infos.back().pv.front(), best) << Uci::joined(search);
        played.insert(best);
    }
    // The engine did choose among several moves.
    EXPECT_GT(played.size(), 1u);
    EXPECT_EQ(uci.quit(), 0);
}

// With MultiPV the host gets the best lines of every iteration, numbered from 1: each a legal
// line, their first moves distinct, their scores from best to worst; the move played is the first
// of the best line.
TEST(UciSession, MultiPvReportsTheBestLinesOfEveryIteration) {
    Console console;
    Uci uci(console);
    const auto options = uci.ask("uci", "uciok");
    EXPECT_TRUE(test::hasLine(options, "option name MultiPV type spin default 1 min 1 max 256"));
    uci.send("setoption name MultiPV value 3");
    uci.send("setoption name MultiPV value 0");
    EXPECT_EQ(uci.sync(), (std::vector<std::string>{
                              "info string MultiPV: Number too small for its field: \"0\" (at "
                              "least 1); the option keeps its value",
                              "readyok"}));
    uci.send("position startpos moves e2e4");
    const auto search = uci.ask("go depth 4", "bestmove ");
    Referee referee("startpos", "e2e4");
    const auto infos = infosOf(search);
    // Three lines an iteration; the last three again when the move played was chosen among
    // equally good ones and was not the first.
    ASSERT_TRUE(infos.size() == 12 || infos.size() == 15) << Uci::joined(search);
    for (std::size_t i = 0; i < infos.size(); i += 3) {
        SCOPED_TRACE(Uci::joined(search));
        std::set<std::string> firstMoves;
        for (std::size_t k = 0; k < 3; ++k) {
            const Info& info = infos[i + k];
            expectWellFormed(info, referee);
            EXPECT_EQ(info.fields.at("multipv"), std::to_string(k + 1));
            EXPECT_EQ(info.fields.at("depth"), std::to_string(std::min<std::size_t>(i / 3 + 1, 4)));
            EXPECT_EQ(info.scoreKind, "cp");
            firstMoves.insert(info.pv.front());
            if (k > 0) {
                EXPECT_GE(std::stoi(infos[i + k - 1].scoreValue), std::stoi(info.scoreValue));
            }
        }
        EXPECT_EQ(firstMoves.size(), 3u);
    }
    EXPECT_EQ(bestMoveOf(search), infos[infos.size() - 3].pv.front());
    // One line again: no line numbers.
    uci.send("setoption name MultiPV value 1");
    const auto single = infosOf(uci.ask("go depth 2", "bestmove "));
    ASSERT_FALSE(single.empty());
    for (const Info& info : single) EXPECT_EQ(info.fields.count("multipv"), 0u);
    EXPECT_EQ(uci.quit(), 0);
    expectOnlyProtocolLines(uci.transcript());
}

TEST(UciSession, PositionsFromFenWithMovesMatesAndForcedMoves) {
    struct Case {
        const char* fen;
        const char* moves;
        const char* best;   // the only sound answer; "0000" when there is no legal move
        const char* score;  // the last info line's score, or "" for none expected
    };
    const Case cases[] = {
        // Mate in one with the rook.
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "", "a1a8", "mate 1"},
        // Moves after the FEN: the rook went to a2 first, and the king stepped aside.
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "a1a2 g8h8", "a2a8", "mate 1"},
        // Check by the queen: taking it is the only legal move.
        {"7k/8/8/8/8/8/6q1/7K w - - 0 1", "", "h1g2", ""},
        // Stalemate and mate: no legal move at all.
        {"k7/8/1Q6/8/8/8/8/7K b - - 0 1", "", "0000", ""},
        {"R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", "", "0000", ""},
        // Castling and a promotion in the moves of the position.
        {"r3k3/7P/8/8/8/8/8/R3K2R w KQq - 0 1", "e1g1 e8c8 h7h8q", "", ""},
    };
    Console console;
    Uci uci(console);
    uci.ask("uci", "uciok");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " moves " + c.moves);
        std::string line = std::string("position fen ") + c.fen;
        if (*c.moves) line += std::string(" moves ") + c.moves;
        uci.send(line);
        const auto search = uci.ask("go depth 3", "bestmove ");
        EXPECT_TRUE(withPrefix(search, "info string").empty()) << Uci::joined(search);
        const std::string best = bestMoveOf(search);
        if (*c.best) {
            EXPECT_EQ(best, c.best);
        } else {
            Referee referee(c.fen, c.moves);
            EXPECT_TRUE(referee.isLegal(best)) << best;
            // After castling both ways and the promotion it is Black's turn.
            EXPECT_TRUE(best[1] == '8' || best[1] == '7') << best;
        }
        const auto infos = infosOf(search);
        if (*c.score) {
            ASSERT_FALSE(infos.empty());
            EXPECT_EQ(infos.back().scoreKind + " " + infos.back().scoreValue, c.score);
        }
        if (std::string(c.best) == "0000") {
            EXPECT_TRUE(infos.empty());
        }
    }
    EXPECT_EQ(uci.quit(), 0);
    expectOnlyProtocolLines(uci.transcript());
}

TEST(UciSession, BadPositionsKeepThePreviousOne) {
    Console console;
    Uci uci(console);
    uci.ask("uci", "uciok");
    uci.send("position startpos moves e2e4 e7e5");
    const char* const bad[] = {
        "position startpos moves e2e4 e7e6 e1e3",           // illegal third move
        "position startpos moves e2e4 e7e5 e9e8",           // no move at all
        "position fen 8/8/8/8/8/8/8/8 w - - 0 1",           // no kings
        "position fen 4k3/8/8/8/8/8/8/4K3 x - - 0 1",       // side to move
        "position fen 4k3/8/8/8/8/8/8/4K3 w KZ - 0 1",      // castling rights
        "position fen 4k3/8/8/8/8/8/8/4K3 w - e9 0 1",      // en-passant square
        "position fen 4k3/8/8/8/8/8/8/K3R3 w - - 0 1",      // Black in check, White to move
        "position fen P3k3/8/8/8/8/8/8/4K3 w - - 0 1",      // a pawn on the last rank
        "position fen 4k3/8/8/8/8/8/8/4K3 w - - zero 1",    // a counter that is no number
        "position fen rnbqkbnr/pppppppp/8/8 w KQkq - 0 1",  // four ranks
        "position fen",
        "position startpos e2e4",
        "position",
        "position somewhere",
    };
    for (const char* line : bad) uci.send(line);
    const auto answers = uci.sync();
    // Each is named in a note for the host, and nothing else is said.
    for (std::size_t i = 0; i + 1 < answers.size(); ++i)
        EXPECT_TRUE(startsWith(answers[i], "info string ")) << answers[i];
    EXPECT_GE(answers.size(), 10u) << Uci::joined(answers);
    EXPECT_TRUE(
        test::hasLine(answers, "info string Illegal move: e1e3; the position stays as it was"))
        << Uci::joined(answers);

    // The position is still the one after e2e4 e7e5, with White to move.
    const auto search = uci.ask("go depth 2", "bestmove ");
    Referee referee("startpos", "e2e4 e7e5");
    const std::string best = bestMoveOf(search);
    EXPECT_TRUE(referee.isLegal(best)) << best;
    EXPECT_TRUE(best[1] == '1' || best[1] == '2') << best;
    for (const Info& info : infosOf(search)) expectWellFormed(info, referee);
    EXPECT_EQ(uci.quit(), 0);
}

TEST(UciSession, UnknownCommandsAndMalformedLinesAreIgnored) {
    Console console;
    Uci uci(console);
    uci.ask("uci", "uciok");
    for (const char* line : {"", "   ", "\t", "hello world", "xboard", "protover 2", "new", "e2e4",
                             "setoption", "setoption name", "setoption name OwnBook value maybe",
                             "setoption name Nonsense value 3", "setoption Hash value 8",
                             "debug on", "register later", "stop", "ponderhit", "ucinewgame"})
        uci.send(line);
    EXPECT_EQ(uci.sync(), std::vector<std::string>{"readyok"});
    // Words before a command are passed over, as the protocol asks.
    EXPECT_EQ(uci.ask("joho isready", "readyok"), std::vector<std::string>{"readyok"});
    // The table kept its size through the unreadable Hash values.
    const auto options = uci.ask("uci", "uciok");
    EXPECT_TRUE(test::hasLine(options, "option name Hash type spin default 2 min 1 max 65536"));
    EXPECT_EQ(uci.quit(), 0);
    expectOnlyProtocolLines(uci.transcript());
}

// Option values and "go" numbers that make no sense are named for the host in the number
// messages; options keep their values, and a "go" still gets its one bestmove without them.
TEST(UciSession, NumbersThatMakeNoSenseAreNamed) {
    Console console;
    Uci uci(console);
    uci.ask("uci", "uciok");
    for (const char* line : {"setoption name Hash value lots", "setoption name Hash value 0",
                             "setoption name Hash value 70000", "setoption name Threads value -",
                             "setoption name Threads value 0", "setoption name Depth value -1",
                             "setoption name Depth value 65"})
        uci.send(line);
    EXPECT_EQ(uci.sync(),
              (std::vector<std::string>{
                  "info string Hash: Not a whole number: \"lots\"; the option keeps its value",
                  "info string Hash: Number too small for its field: \"0\" (at least 1); the "
                  "option keeps its value",
                  "info string Hash: Number too large for its field: \"70000\" (at most 65536); "
                  "the option keeps its value",
                  "info string Threads: Not a whole number: \"-\"; the option keeps its value",
                  "info string Threads: Number too small for its field: \"0\" (at least 1); the "
                  "option keeps its value",
                  "info string Depth: Number too small for its field: \"-1\" (at least 0); the "
                  "option keeps its value",
                  "info string Depth: Number too large for its field: \"65\" (at most 64); the "
                  "option keeps its value",
                  "readyok"}));
    const auto search = uci.ask("go depth 0 nodes -5 depth 2", "bestmove ");
    EXPECT_TRUE(test::hasLine(search,
                              "info string go depth: Number too small for its field: \"0\" (at "
                              "least 1); it is left out"));
    EXPECT_TRUE(test::hasLine(search,
                              "info string go nodes: Number too small for its field: \"-5\" (at "
                              "least 1); it is left out"));
    EXPECT_EQ(withPrefix(search, "bestmove ").size(), 1u);
    EXPECT_EQ(uci.quit(), 0);
    expectOnlyProtocolLines(uci.transcript());
}

TEST(UciSession, InfiniteSearchAnswersIsReadyAndStopsOnRequest) {
    Console console;
    Uci uci(console);
    uci.ask("uci", "uciok");
    uci.send("position startpos moves d2d4 d7d5 c2c4");
    uci.send("go infinite");
    // The search is under way once it reports its first iteration; it answers meanwhile.
    const auto first = uci.readUntil("info depth 1 ");
    const auto ready = uci.sync();
    EXPECT_TRUE(withPrefix(first, "bestmove").empty());
    EXPECT_TRUE(withPrefix(ready, "bestmove").empty()) << "an infinite search ended by itself";
    // No bestmove comes until the host says stop.
    EXPECT_TRUE(withPrefix(uci.readFor(300), "bestmove").empty());
    const auto stopped = uci.ask("stop", "bestmove ");
    Referee referee("startpos", "d2d4 d7d5 c2c4");
    const std::string best = bestMoveOf(stopped);
    EXPECT_TRUE(referee.isLegal(best)) << best;
    // Exactly one: a second stop and isready bring nothing more.
    uci.send("stop");
    EXPECT_EQ(uci.sync(), std::vector<std::string>{"readyok"});
    EXPECT_EQ(uci.quit(), 0);
    expectOnlyProtocolLines(uci.transcript());
}

TEST(UciSession, StopRightAfterGoStillGivesALegalMoveOfThatPosition) {
    Console console;
    Uci uci(console);
    uci.ask("uci", "uciok");
    const char* const positions[] = {
        "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    };
    for (const char* go : {"go infinite", "go wtime 100000 btime 100000", "go depth 30"}) {
        for (const char* fen : positions) {
            SCOPED_TRACE(std::string(go) + " " + fen);
            uci.send(std::string("position fen ") + fen);
            uci.send(go);
            const auto stopped = uci.ask("stop", "bestmove ");
            Referee referee(fen, "");
            const std::string best = bestMoveOf(stopped);
            EXPECT_TRUE(referee.isLegal(best)) << best;
        }
    }
    EXPECT_EQ(uci.sync(), std::vector<std::string>{"readyok"});
    EXPECT_EQ(uci.quit(), 0);
}

TEST(UciSession, ClockNodeAndMoveTimeSearchesEndByThemselves) {
    Console console;
    Uci uci(console);
    uci.ask("uci", "uciok");
    const char* const searches[] = {
        "go movetime 200",
        "go nodes 20000",
        "go wtime 2000 btime 2000 winc 50 binc 50",
        "go wtime 20000 btime 20000 movestogo 40",
        "go btime 3000 wtime 1 binc 0 winc 0",
        "go depth x",  // an unreadable depth: the configured level (depth 3 here)
        "go",
    };
    for (const char* go : searches) {
        SCOPED_TRACE(go);
        uci.send("position startpos moves e2e4 c7c5 g1f3 d7d6");
        const auto search = uci.ask(go, "bestmove ");
        Referee referee("startpos", "e2e4 c7c5 g1f3 d7d6");
        const std::string best = bestMoveOf(search);
        EXPECT_TRUE(referee.isLegal(best)) << best;
        const auto infos = infosOf(search);
        ASSERT_FALSE(infos.empty());
        for (const Info& info : infos) expectWellFormed(info, referee);
        if (std::string(go) == "go nodes 20000") {
            for (const Info& info : infos) EXPECT_LE(std::stoll(info.fields.at("nodes")), 24096);
        }
        if (std::string(go) == "go depth x" || std::string(go) == "go") {
            EXPECT_EQ(infos.back().fields.at("depth"), "3");
        }
    }
    EXPECT_EQ(uci.sync(), std::vector<std::string>{"readyok"});
    EXPECT_EQ(uci.quit(), 0);
    expectOnlyProtocolLines(uci.transcript());
}

TEST(UciSession, PonderHitPlaysOnTheClockAndStopEndsThePondering) {
    Console console;
    Uci uci(console);
    uci.ask("uci", "uciok");
    uci.send("setoption name Ponder value true");
    Referee referee("startpos", "e2e4 e7e5 g1f3 b8c6");
    for (const char* end : {"ponderhit", "stop"}) {
        SCOPED_TRACE(end);
        uci.send("position startpos moves e2e4 e7e5 g1f3 b8c6");
        uci.send("go ponder wtime 1500 btime 1500");
        uci.readUntil("info depth 1 ");
        // Pondering goes on until the host decides.
        EXPECT_TRUE(withPrefix(uci.readFor(300), "bestmove").empty());
        const auto answer = uci.ask(end, "bestmove ");
        const std::string best = bestMoveOf(answer);
        EXPECT_TRUE(referee.isLegal(best)) << best;
        const auto parts = words(withPrefix(answer, "bestmove ").at(0));
        if (parts.size() > 2) {
            ASSERT_EQ(parts.size(), 4u);
            EXPECT_EQ(parts[2], "ponder");
            EXPECT_TRUE(referee.isLegalLine({parts[1], parts[3]}));
        }
        EXPECT_EQ(uci.sync(), std::vector<std::string>{"readyok"});
    }
    EXPECT_EQ(uci.quit(), 0);
    expectOnlyProtocolLines(uci.transcript());
}

TEST(UciSession, OwnBookAnswersFromTheBookButAnalysisSearches) {
    Console console;
    console.dir.write("Talvora.book", "a2a3 \n");
    Uci uci(console);
    uci.ask("uci", "uciok");
    uci.send("position startpos");
    const auto booked = uci.ask("go depth 3", "bestmove ");
    EXPECT_EQ(bestMoveOf(booked), "a2a3");
    EXPECT_TRUE(infosOf(booked).empty());
    uci.send("go infinite");
    uci.readUntil("info depth 2 ");
    const auto analysed = uci.ask("stop", "bestmove ");
    EXPECT_FALSE(bestMoveOf(analysed).empty());
    uci.send("setoption name OwnBook value false");
    const auto searched = uci.ask("go depth 2", "bestmove ");
    // One line a depth, and a repeat of depth 2 when the move played is not the first of its line.
    const auto infos = infosOf(searched);
    ASSERT_GE(infos.size(), 2u);
    EXPECT_LE(infos.size(), 3u);
    EXPECT_EQ(infos.back().fields.at("depth"), "2");
    ASSERT_FALSE(infos.back().pv.empty());
    EXPECT_EQ(infos.back().pv.front(), bestMoveOf(searched));
    EXPECT_EQ(uci.quit(), 0);
}

TEST(UciSession, DepthOptionLimitsEverySearchWithoutADepth) {
    Console console;
    Uci uci(console);
    uci.ask("uci", "uciok");
    uci.send("setoption name Depth value 2");
    uci.send("position startpos moves g1f3");
    for (const char* go : {"go", "go wtime 100000 btime 100000", "go movetime 5000"}) {
        SCOPED_TRACE(go);
        const auto infos = infosOf(uci.ask(go, "bestmove "));
        ASSERT_FALSE(infos.empty());
        EXPECT_EQ(infos.back().fields.at("depth"), "2");
    }
    // A depth given with go is the host's own limit.
    const auto infos = infosOf(uci.ask("go depth 4", "bestmove "));
    ASSERT_FALSE(infos.empty());
    EXPECT_EQ(infos.back().fields.at("depth"), "4");
    EXPECT_EQ(uci.quit(), 0);
}

TEST(UciSession, QuitWhileSearchingAndTheEndOfInput) {
    {
        Console console;
        Uci uci(console);
        uci.send("position startpos");
        uci.send("go infinite");
        uci.readUntil("info depth 1 ");
        EXPECT_EQ(uci.quit(), 0);
        EXPECT_LE(withPrefix(uci.transcript(), "bestmove ").size(), 1u);
    }
    {
        // A host that closes the input after "go" still gets the move it asked for.
        Console console;
        Uci uci(console);
        uci.send("position startpos moves e2e4");
        uci.send("go depth 3");
        EXPECT_EQ(uci.closeInput(), 0);
        const auto infos = infosOf(uci.transcript());
        ASSERT_FALSE(infos.empty());
        EXPECT_EQ(infos.back().fields.at("depth"), "3");
        EXPECT_EQ(withPrefix(uci.transcript(), "bestmove ").size(), 1u);
    }
}

TEST(UciEngine, GoParametersAndTableSizes) {
    using Limits = UciEngine::Limits;
    const Limits timed = UciEngine::parseGo(
        words("go wtime 60000 btime 59000 winc 1000 binc 900 movestogo 12 depth 7 nodes 5000"));
    EXPECT_EQ(timed.whiteTime, 60000);
    EXPECT_EQ(timed.blackTime, 59000);
    EXPECT_EQ(timed.whiteIncrement, 1000);
    EXPECT_EQ(timed.blackIncrement, 900);
    EXPECT_EQ(timed.movesToGo, 12);
    EXPECT_EQ(timed.depth, 7);
    EXPECT_EQ(timed.nodes, 5000);
    EXPECT_FALSE(timed.infinite);

    const Limits flags = UciEngine::parseGo(words("go ponder infinite movetime 300 mate 2"));
    EXPECT_TRUE(flags.ponder);
    EXPECT_TRUE(flags.infinite);
    EXPECT_EQ(flags.moveTime, 300);
    EXPECT_EQ(flags.depth, 3);  // a mate in two lies within three plies

    // Numbers that make no sense are left out and named; a huge time is as good as unlimited.
    const Limits odd =
        UciEngine::parseGo(words("go wtime -50 btime x depth 1000 nodes 0 mate 33 movetime "
                                 "99999999999999 movestogo 0 winc"));
    EXPECT_EQ(odd.whiteTime, -1);
    EXPECT_EQ(odd.blackTime, -1);
    EXPECT_EQ(odd.depth, 0);
    EXPECT_EQ(odd.nodes, 0);
    EXPECT_EQ(odd.moveTime, 1'000'000'000);
    EXPECT_EQ(odd.movesToGo, 0);
    EXPECT_EQ(odd.whiteIncrement, 0);
    EXPECT_EQ(odd.refused, (std::vector<std::string>{
                               "wtime: Number too small for its field: \"-50\" (at least 0)",
                               "btime: Not a whole number: \"x\"",
                               "depth: Number too large for its field: \"1000\" (at most 64)",
                               "nodes: Number too small for its field: \"0\" (at least 1)",
                               "mate: Number too large for its field: \"33\" (at most 32)",
                               "movestogo: Number too small for its field: \"0\" (at least 1)",
                               "winc: Not a whole number: \"\"",
                           }));

    EXPECT_EQ(UciEngine::tableEntriesForMegabytes(1), std::size_t{1} << 16);
    EXPECT_EQ(UciEngine::tableEntriesForMegabytes(3), std::size_t{1} << 17);
    EXPECT_EQ(UciEngine::tableEntriesForMegabytes(1024), std::size_t{1} << 26);
    EXPECT_EQ(UciEngine::tableEntriesForMegabytes(0), std::size_t{1} << 16);
}

}  // namespace
}  // namespace talvora
