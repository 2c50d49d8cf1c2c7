// The window's game review (marks, graph, better move, summary, cancel), its live analysis
// lines, and the clock times in a game's PGN export: real widgets, offscreen, with the engine
// on its worker thread. Searches are bounded by depth, never by time.

#include <QApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest/QTest>
#include <algorithm>
#include <set>

#include "engine/search/SearchAlgorithm.h"
#include "game/GameLogic.h"
#include "gui/GameRecordPanel.h"
#include "gui/ReviewPanels.h"
#include "gui/WindowTest.h"

namespace talvora::test {
namespace {

class ReviewAnalysisTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        window->playerItem(TWO_HUMANS)->trigger();
        AnalysisLimits quick;
        quick.depth = 4;
        controller.setReviewLimits(quick);
    }

    void play(const std::vector<std::string>& moves) {
        for (const std::string& move : moves) ASSERT_TRUE(controller.playMove(move)) << move;
        QCoreApplication::processEvents();
    }

    GameRecordPanel* record() const { return window->recordPanel(); }
    MoveListView* list() const { return record()->moveList(); }

    // The game as Export PGN writes it, on one line.
    std::string exported() {
        controller.exportPgn(path("game.pgn").toStdString());
        std::string text = fileText("game.pgn");
        std::replace(text.begin(), text.end(), '\n', ' ');
        return text;
    }

    // The scholar's mate: Black's 3... Nf6 lets the queen mate on f7.
    const std::vector<std::string> scholarsMate{"e2e4", "e7e5", "f1c4", "b8c6",
                                                "d1h5", "g8f6", "h5f7"};
};

TEST_F(ReviewAnalysisTest, aReviewMarksTheBlunderDrawsTheGraphAndBrowsesFromIt) {
    play(scholarsMate);
    window->actionItem(REVIEW_GAME)->trigger();
    EXPECT_TRUE(record()->reviewProgress()->isVisible());
    ASSERT_TRUE(waitFor([&] { return controller.review() != nullptr && controller.isIdle(); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(record()->reviewProgress()->isVisible());

    // The blunder carries its mark in the list; the mate that follows it none.
    EXPECT_EQ(list()->rowText(2, 2), "Nf6??");
    EXPECT_EQ(list()->rowText(3, 1), "Qxf7#");
    EXPECT_EQ(controller.reviewMark(6), "");

    // One point per position, the mate at the top.
    EvaluationGraph* graph = record()->evaluationGraph();
    ASSERT_TRUE(graph->isVisible());
    ASSERT_EQ(graph->pointCount(), 8);
    EXPECT_EQ(graph->pointValue(7), EvaluationGraph::CLAMP_PAWNS);
    EXPECT_EQ(graph->pointValue(6), EvaluationGraph::CLAMP_PAWNS);  // mate in one for White

    // A click on a point shows that position; the blunder's position shows the better move.
    const QPoint afterBlunder = graph->pointPosition(6);
    press(graph, afterBlunder.x(), graph->height() / 2);
    EXPECT_TRUE(controller.isBrowsing());
    EXPECT_EQ(controller.session().browsePly(), 6);
    const std::optional<SessionMove> better = panel()->reviewArrow();
    ASSERT_TRUE(better.has_value());
    EXPECT_NE(better->text(), "g8f6");
    const QPoint start = graph->pointPosition(0);
    press(graph, start.x(), start.y());
    EXPECT_EQ(controller.session().browsePly(), 0);
    EXPECT_FALSE(panel()->reviewArrow().has_value());

    // The summary closes the review, readable as a named label.
    QLabel* summary = record()->reviewSummary();
    EXPECT_TRUE(summary->isVisible());
    EXPECT_FALSE(summary->accessibleName().isEmpty());
    // (How the quiet moves fare depends on the search; the blunder is plain.)
    const QStringList sides = summary->text().split('\n');
    ASSERT_EQ(sides.size(), 2) << summary->text().toStdString();
    EXPECT_TRUE(sides[0].startsWith("White: ") && sides[0].contains(" 0 blunders, accuracy "))
        << sides[0].toStdString();
    EXPECT_TRUE(sides[1].startsWith("Black: ") && sides[1].contains(" 1 blunder, accuracy "))
        << sides[1].toStdString();

    // The export carries the evaluations and the blunder's glyph.
    const std::string pgn = exported();
    EXPECT_NE(pgn.find("Nf6 $4 {[%eval #1]"), std::string::npos) << pgn;
    EXPECT_NE(pgn.find("Qxf7# {[%eval #0]"), std::string::npos) << pgn;

    // Taking the mate back keeps the marks of the moves still played; a new game forgets them.
    window->actionItem(TAKE_BACK)->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(controller.reviewedMoves(), 6);
    EXPECT_EQ(list()->rowText(2, 2), "Nf6??");
    controller.newGame();
    QCoreApplication::processEvents();
    EXPECT_EQ(controller.review(), nullptr);
    EXPECT_FALSE(graph->isVisible());
}

TEST_F(ReviewAnalysisTest, cancellingOrMovingStopsTheReviewAndLeavesTheGame) {
    play(scholarsMate);
    controller.takeBack();  // a game to go on with afterwards: 3... Nf6 to move for White
    ASSERT_EQ(controller.historySize(), 6);
    const std::string before = exported();
    // Searches without an end of their own: only the cancellation stops them.
    controller.setReviewLimits(AnalysisLimits{});
    struct Case {
        const char* name;
        std::function<void()> stop;
    } cases[] = {
        {"Cancel button", [&] { record()->reviewProgress()->cancelButton()->click(); }},
        {"Escape",
         [&] {
             QApplication::setActiveWindow(window.get());
             QTest::keyClick(panel(), Qt::Key_Escape);
         }},
    };
    for (const Case& c : cases) {
        window->actionItem(REVIEW_GAME)->trigger();
        ASSERT_TRUE(controller.reviewRunning()) << c.name;
        ASSERT_TRUE(record()->reviewProgress()->isVisible()) << c.name;
        // The window goes on meanwhile: browsing works.
        controller.browseTo(2);
        EXPECT_EQ(controller.session().browsePly(), 2) << c.name;
        controller.stopBrowsing();
        c.stop();
        EXPECT_FALSE(controller.reviewRunning()) << c.name;
        ASSERT_TRUE(idle()) << c.name;
        QCoreApplication::processEvents();
        EXPECT_FALSE(record()->reviewProgress()->isVisible()) << c.name;
        EXPECT_EQ(controller.review(), nullptr) << c.name;
        EXPECT_EQ(exported(), before) << c.name;
        EXPECT_EQ(list()->rowText(2, 2), "Nf6") << c.name;
    }
    // A move cancels it too, and the game goes on from the move.
    window->actionItem(REVIEW_GAME)->trigger();
    ASSERT_TRUE(controller.reviewRunning());
    play({"h5f7"});
    EXPECT_FALSE(controller.reviewRunning());
    ASSERT_TRUE(idle());
    EXPECT_EQ(controller.historySize(), 7);
    EXPECT_EQ(controller.review(), nullptr);
}

// The first move of an analysis line ("0.35 · depth 5 · 12. Nf3 Nc6 13. Bb5"), as typed.
std::string firstMove(const QString& line) {
    const QStringList parts = line.split(" · ");
    if (parts.size() != 3) return "";
    const QStringList words = parts[2].split(' ', Qt::SkipEmptyParts);
    return words.size() >= 2 ? words[1].toStdString() : "";
}

TEST_F(ReviewAnalysisTest, analysisShowsThreeDistinctLegalLinesAndStopsWithItsSwitch) {
    QAction* item = window->actionItem(ANALYSIS);
    AnalysisPanel* lines = record()->analysisPanel();
    EXPECT_FALSE(lines->isVisible());
    item->trigger();
    ASSERT_TRUE(item->isChecked());
    EXPECT_TRUE(lines->isVisible());
    // Three lines of the position shown, their first moves legal there and all different.
    auto threeLinesFor = [&](const std::string& fenStart) {
        return waitFor([&] {
            const QStringList& text = controller.analysisText();
            if (text.size() != 3 || controller.fen().rfind(fenStart, 0) != 0) return false;
            std::set<std::string> first;
            for (const QString& line : text) {
                try {
                    first.insert(controller.session().typedMove(firstMove(line)));
                } catch (const std::exception&) {
                    return false;
                }
            }
            return first.size() == 3;
        });
    };
    ASSERT_TRUE(threeLinesFor("rnbqkbnr/pppppppp"));
    EXPECT_TRUE(controller.analysisRunning());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(lines->lineText(i), controller.analysisText()[i]);
        EXPECT_FALSE(lines->lineLabel(i)->accessibleName().isEmpty());
    }
    // A move: the analysis goes to the new position, and Black's lines follow.
    play({"e2e4"});
    ASSERT_TRUE(threeLinesFor("rnbqkbnr/pppppppp/8/8/4P3"));
    EXPECT_TRUE(controller.analysisText()[0].contains(" 1... "));
    // Switched off, no search runs any more and the lines go.
    item->trigger();
    EXPECT_FALSE(item->isChecked());
    EXPECT_FALSE(controller.analysisRunning());
    EXPECT_TRUE(controller.isIdle());
    EXPECT_TRUE(controller.analysisText().isEmpty());
    QCoreApplication::processEvents();
    EXPECT_FALSE(lines->isVisible());
}

TEST_F(ReviewAnalysisTest, analysisWaitsWhileTheComputerThinksAndFollowsBrowsing) {
    controller.gameLogic().search().setLevelMode(LevelMode::DEPTH);
    window->actionItem(ANALYSIS)->trigger();
    play({"e2e4", "e7e5"});
    ASSERT_TRUE(waitFor([&] { return controller.analysisText().size() == 3; }));
    // Browsing to the start: the lines are White's first moves again.
    controller.browseTo(0);
    ASSERT_TRUE(waitFor([&] {
        return controller.analysisText().size() == 3 &&
               controller.analysisText()[0].contains("· 1. ") && controller.analysisRunning();
    }));
    controller.stopBrowsing();
    // The computer to move: its search has the engine, the analysis none.
    window->playerItem(COMPUTER_PLAYS_WHITE)->trigger();
    ASSERT_TRUE(controller.isComputerThinking() || controller.historySize() == 3);
    EXPECT_FALSE(controller.analysisRunning() && controller.isComputerThinking());
    ASSERT_TRUE(waitFor([&] { return controller.historySize() == 3; }));
    // After its move the analysis comes back, for Black.
    ASSERT_TRUE(waitFor([&] {
        return controller.analysisRunning() && controller.analysisText().size() == 3 &&
               controller.analysisText()[0].contains(" 2... ");
    }));
    window->actionItem(ANALYSIS)->trigger();
    EXPECT_TRUE(controller.isIdle());
}

TEST_F(ReviewAnalysisTest, movesMadeWithARunningClockCarryTheTimeLeftInTheExport) {
    // White's clock counts down from five minutes, Black's is off.
    window->clockItem(0, 1)->trigger();
    window->clockItem(1, 0)->trigger();
    play({"e2e4"});
    passTime(12000);
    play({"e7e5"});
    passTime(1000);
    play({"g1f3"});
    passTime(65000);
    play({"b8c6"});
    passTime(3000);
    play({"f1b5"});
    // The first move starts the clocks; White's second took one second of its own, its third
    // three. Black's moves, made without a clock, have no time.
    const std::string pgn = exported();
    for (const char* text : {"e4 {[%clk 0:05:00]} 1... e5 2.", "Nf3 {[%clk 0:04:59]} 2... Nc6 3.",
                             "Bb5 {[%clk 0:04:56]}"})
        EXPECT_NE(pgn.find(text), std::string::npos) << text << "\n" << pgn;
    // Read back, the times are kept.
    controller.importPgn(path("game.pgn").toStdString());
    const std::string again = exported();
    EXPECT_NE(again.find("Bb5 {[%clk 0:04:56]}"), std::string::npos) << again;
}

}  // namespace
}  // namespace talvora::test
