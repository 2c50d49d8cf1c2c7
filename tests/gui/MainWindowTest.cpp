/*
 * Drives the main window through its menus against a real GameController whose clock reads a time
 * the test moves by hand. The checks cover each menu item reaching the controller, the search
 * settings and the board view, and the menu bars, radio groups and window sizes following. Each
 * test gets a window from makeWindow with a ScriptedDialogs: the test fills its shared queues
 * (save and open paths, answers) before triggering an item, then reads its logs (questions,
 * informations, chooser starts). The controller's thread starts in SetUp, and waitFor polls until
 * the controller is idle wherever a search or analysis runs on that thread. The exit handler only
 * records a status, so quitting never ends the test process.
 */
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <fstream>

#include "engine/eval/BitBoardEvaluator.h"
#include "engine/eval/Evaluator.h"
#include "engine/search/SearchAlgorithm.h"
#include "game/GameLogic.h"
#include "gui/ChessBoarPanel.h"
#include "gui/ComputerLevelDialog.h"
#include "gui/GameController.h"
#include "gui/GameRecordPanel.h"
#include "gui/GuiTestSupport.h"
#include "gui/MainWindow.h"
#include "main/Main.h"

namespace talvora::test {
namespace {

using Answer = WindowDialogs::Answer;

// Holds the controller, the window and its scripted dialogs. Members are initialised in
// declaration order, so `now` holds its starting value before the controller that reads it through
// the clock function is built.
class MainWindowTest : public GuiTest {
  protected:
    // The base set-up runs first, then the window is built, and only then does the controller's
    // thread start. Tests that call waitFor depend on that thread running.
    void SetUp() override {
        GuiTest::SetUp();
        makeWindow();
        controller.startThread();
    }

    void makeWindow() {
        // The old window is destroyed before the new one is built, so two windows never hang off
        // the same controller at once.
        window.reset();
        // A fresh shared block each time, so paths or answers queued for an earlier window never
        // reach the new one.
        dialogs = std::make_shared<ScriptedDialogs::Shared>();
        window =
            std::make_unique<MainWindow>(controller, std::make_unique<ScriptedDialogs>(dialogs));
        // Quitting only stores the status here. exitStatus stays at its starting -100 until an
        // exit really happens.
        window->setExitHandler([this](int status) { exitStatus = status; });
        window->show();
    }

    // Plays moves through the controller as the board view would.
    void play(std::initializer_list<const char*> moves) {
        // An ASSERT inside this void helper returns only from the helper: a move that is not found
        // stops the remaining moves, and the calling test goes on and fails later on its own
        // checks.
        for (const char* text : moves) {
            // An empty result means the text matched no move the controller accepts in the current
            // position.
            auto move = controller.findMove(text);
            ASSERT_TRUE(move) << text;
            controller.makeMove(*move);
        }
    }

    // A menu's title as the user reads it: the mark of its Alt+letter key left out.
    static QString titleOf(const QAction* menu) { return QString(menu->text()).remove('&'); }

    // Titles in bar order, so comparing whole lists checks both the names and their order.
    static QStringList menuTitles(QMenuBar* bar) {
        QStringList titles;
        for (QAction* a : bar->actions()) titles << titleOf(a);
        return titles;
    }

    // Separators become "-" so the expected lists can mark where they fall. Labels keep any '&'
    // marks, which is why "&Review Game" and "A&nalysis" are written that way in the expectations.
    static QStringList itemLabels(QMenu* menu) {
        QStringList labels;
        for (QAction* a : menu->actions()) labels << (a->isSeparator() ? "-" : a->text());
        return labels;
    }

    // Returns the first top-level menu with that title, or nullptr when the bar has none; callers
    // assert on the null.
    static QMenu* menuOf(QMenuBar* bar, const QString& title) {
        for (QAction* a : bar->actions())
            if (titleOf(a) == title) return a->menu();
        return nullptr;
    }

    // The clock of the human clocks, moved by hand.
    void passTime(long long ms) {
        // The controller's clock function reads `now` on each call. Adding ms and then asking for
        // a clock update makes the human clocks see exactly that much time: passTime(3000) takes a
        // running 300000 ms clock to 297000.
        now += ms;
        controller.updateClocks();
    }

    // Any starting value works, since only differences between readings matter to the clocks.
    long long now = 1000000;
    GameController controller{&freshLogic(), nullptr, [this] { return now; }};
    std::shared_ptr<ScriptedDialogs::Shared> dialogs;
    std::unique_ptr<MainWindow> window;
    // -100 means the exit handler was never called. The quit test checks this value to tell "asked
    // and refused" apart from "exited".
    int exitStatus = -100;
};

// Each mode has its own bar, and the game bar is the one installed at start.
TEST_F(MainWindowTest, everyBarHasItsMenusFollowedByAppearanceAndHelp) {
    EXPECT_EQ(menuTitles(window->gameMenuBar()),
              QStringList({"File", "Edit", "Players", "Level", "Action", "Appearance", "Help"}));
    EXPECT_EQ(menuTitles(window->editMenuBar()), QStringList({"Edit", "Appearance", "Help"}));
    EXPECT_EQ(menuTitles(window->watchMenuBar()),
              QStringList({"Watch Game", "Appearance", "Help"}));
    EXPECT_EQ(menuTitles(window->analyseMenuBar()),
              QStringList({"Analyse Game", "Appearance", "Help"}));
    EXPECT_EQ(window->installedMenuBar(), window->gameMenuBar());
    EXPECT_EQ(window->windowTitle().toStdString(), Main::title());
}

// The window opens as large as the screen's free area allows (a 1366 x 768 laptop screen gets a
// board of about 600 pixels), with the frame of the window manager, the menu bar and the board
// view's strip and margins counted; the board keeps its proportions on any screen.
TEST_F(MainWindowTest, startsWithTheLargestBoardTheScreenHolds) {
    // A 25-pixel menu strip stands for everything in the window outside the board view.
    const QSize menu(0, 25);
    // A screen's free area and the accepted range for the board's side in pixels.
    struct Case {
        QRect screen;
        int minBoard, maxBoard;
    } cases[] = {{{0, 0, 1366, 768}, 600, 620},      {{0, 28, 1366, 740}, 575, 595},
                 {{0, 0, 1920, 1080}, 870, 885},     {{0, 0, 800, 1280}, 730, 740},
                 {{100, 0, 2560, 1440}, 1180, 1195}, {{0, 0, 320, 240}, 300, 330}};
    for (const Case& c : cases) {
        // The returned size includes the menu strip, so the view is what is left after taking it
        // away.
        QSize size = MainWindow::startupSize(c.screen, menu);
        SCOPED_TRACE(std::to_string(c.screen.width()) + "x" + std::to_string(c.screen.height()));
        QSize view = size - menu;
        // The view keeps a 34:37 width to height. A 646-pixel-wide view must be 703 high, since
        // 646*37 = 23902 = 703*34. The tolerance of 37 allows about one pixel of rounding in the
        // height.
        EXPECT_LE(std::abs(view.width() * 37 - view.height() * 34), 37);  // the 34:37 area
        // The board fills 16/17 of the view's width. A 646-wide view gives 16*646/17 = 608, inside
        // the 600 to 620 range for the 1366 x 768 screen.
        int board = 16 * view.width() / 17;
        EXPECT_GE(board, c.minBoard);
        EXPECT_LE(board, c.maxBoard);
        // The 320 x 240 case is left out here, since a window that small cannot fit its frame.
        if (c.screen.width() >= 800) {  // fits, with the frame, unless the screen is tiny
            EXPECT_LE(size.width() + MainWindow::FRAME_WIDTH, c.screen.width());
            EXPECT_LE(size.height() + MainWindow::FRAME_HEIGHT, c.screen.height());
        }
    }
    // The window built here did the same on the test's screen, and its view shows that board.
    QRect available = window->screen()->availableGeometry();
    ChessBoarPanel* panel = window->getBoardPanel();
    // Everything in the window beside the board panel, that is the menu bar and the record column,
    // passed to startupSize in place of the fixed strip used above.
    QSize beside = window->size() - panel->size();
    EXPECT_EQ(window->size(), MainWindow::startupSize(available, beside));
    EXPECT_LE(window->height() + MainWindow::FRAME_HEIGHT, available.height());
    // Minus 2 leaves room for rounding between the panel's width and the board it draws.
    EXPECT_GE(panel->boardPixels(), 16 * panel->width() / 17 - 2);
    // The view is as high as the free height allows, or as wide as the free width beside the
    // move list allows.
    const int high = available.height() - MainWindow::FRAME_HEIGHT - beside.height();
    // The free width after the frame and the column, turned into a view height through the 37/34
    // ratio, so both limits can be compared as heights.
    const int wide = (available.width() - MainWindow::FRAME_WIDTH - beside.width()) * 37 / 34;
    // The board is 16/17 of the view's width, and the width is 34/37 of the height, so the board
    // is 32/37 of the view's height. Minus 3 allows for the chained integer rounding.
    EXPECT_GE(panel->boardPixels(), std::min(high, wide) * 32 / 37 - 3);
    EXPECT_GT(panel->boardPixels(), 400);
    // The move list stands beside the board at its full height.
    EXPECT_EQ(window->recordPanel()->height(), panel->height());
    // The column starts at or after the panel's right edge.
    EXPECT_GE(window->recordPanel()->x(), panel->x() + panel->width());
}

// The column gives up width first, then the board shrinks only once the column is at its
// narrowest.
TEST_F(MainWindowTest, aNarrowWindowNarrowsTheRecordColumnBeforeTheBoard) {
    GameRecordPanel* record = window->recordPanel();
    ChessBoarPanel* board = window->getBoardPanel();
    // 1200 pixels is wide enough for both the full board and the column's preferred width.
    window->resize(1200, 600);
    // Layout changes are applied through the event loop, so pending events are handled before
    // widths are read.
    QCoreApplication::processEvents();
    const int preferred = record->width();
    EXPECT_GE(preferred, GameRecordPanel::PREFERRED_WIDTH);
    const int fullBoard = board->boardPixels();
    // Narrower: the column gives up its width first, the board keeps its size.
    window->resize(fullBoard * 17 / 16 + GameRecordPanel::NARROWEST + 4, 600);
    QCoreApplication::processEvents();
    EXPECT_LT(record->width(), preferred);
    // The board keeps its size within 2 pixels of rounding.
    EXPECT_GE(board->boardPixels(), fullBoard - 2);
    // Narrower still: the column at its narrowest, the board takes all the rest.
    window->resize(480, 600);
    QCoreApplication::processEvents();
    EXPECT_EQ(record->width(), GameRecordPanel::NARROWEST);
    EXPECT_EQ(board->width(), window->centralWidget()->width() - GameRecordPanel::NARROWEST);
    EXPECT_GE(board->boardPixels(), 16 * board->width() / 17 - 2);
    EXPECT_GE(record->x(), board->x() + board->width());
}

// Each case names a bar, one of its top-level menus and the exact labels of its items, with "-"
// for separators.
TEST_F(MainWindowTest, menusHoldTheirItemsInOrderWithSeparators) {
    struct Case {
        QMenuBar* bar;
        QString menu;
        QStringList items;
    } cases[] = {
        {window->gameMenuBar(),
         "File",
         // The program's seven items in their places; standard PGN comes after them.
         {"New Game", "Load Game", "Watch Game", "Analyse Saved Game", "Save Game", "Edit Board",
          "Exit Game", "-", "Export PGN…", "Import PGN…"}},
        {window->gameMenuBar(),
         "Players",
         {"Computer Plays White", "Computer Plays Black", "Two Humans", "Rotate Board",
          "Keep Board Still", "-", "Human Clock 1", "Human Clock 2", "Clock Increment"}},
        {window->gameMenuBar(),
         "Level",
         {"It's my first game", "Beginner", "Novice", "Average", "Experienced", "Skilled", "Adept",
          "-", "Master, 1s on Computer Clock", "Master, 5s on Computer Clock",
          "Master, 15s on Computer Clock", "Master, 1m on Computer Clock",
          "Master, 5m on Computer Clock", "Master, 15m on Computer Clock",
          "Master, 60m on Computer Clock", "-", "Custom Level"}},
        {window->gameMenuBar(), "Edit", {"Copy FEN", "Copy PGN", "Paste"}},
        {window->gameMenuBar(),
         "Action",
         {"Take Back", "Quick Hint", "Avalible moves list", "Game Info", "-", "&Review Game",
          "A&nalysis"}},
        {window->gameMenuBar(),
         "Appearance",
         {"Stone Board", "Wooden Board 1", "Wooden Board 2", "-", "Classic Pieces",
          "Chess Alpha 2 Pieces", "Small Textured Pieces", "Medium Textured Pieces",
          "Big Textured Pieces", "-", "8bit images", "32bit images", "-",
          "Nearest Neighbor Filtering", "Bilinear Filtering", "-", "Antialiasing off",
          "Antialiasing on"}},
        {window->gameMenuBar(), "Help", {"About"}},
        {window->watchMenuBar(),
         "Watch Game",
         {"Game Info", "Rotate Board", "Hint", "Save Game to This Point", "Exit from Watch Game"}},
        {window->analyseMenuBar(),
         "Analyse Game",
         {"Game Info", "Rotate Board", "Save Game to This Point", "Exit from Analyse", "-",
          "A&nalysis"}},
        {window->editMenuBar(),
         "Edit",
         {"White on Move", "Black on Move", "Castling Flags", "En Passant Capture Possibility", "-",
          "Clear Board", "Start Position", "-", "Avalible moves list", "Game Info", "Rotate Board",
          "-", "Save Game", "Exit Editing"}},
    };
    // ASSERT_NE stops the whole test at the first menu that is missing, since itemLabels would
    // follow a null pointer.
    for (const Case& c : cases) {
        QMenu* menu = menuOf(c.bar, c.menu);
        ASSERT_NE(menu, nullptr) << c.menu.toStdString();
        EXPECT_EQ(itemLabels(menu), c.items) << c.menu.toStdString();
    }
    // Both human clocks share one list. Index 0 turns the clock off, 1 to 7 are the minutes, and 8
    // is the item that makes the clock count up from zero.
    QStringList clockLabels = {"clock off",  "5 minutes",  "10 minutes", "15 minutes", "20 minutes",
                               "30 minutes", "45 minutes", "60 minutes", "Stoper"};
    // The second clock's item is taken as the one right after HUMAN_1_CLOCK.
    for (int clock = 0; clock < 2; ++clock)
        EXPECT_EQ(itemLabels(window->playerItem(HUMAN_1_CLOCK + clock)->menu()), clockLabels);
    // The increment submenu is found by its label in the Players menu.
    QMenu* increments = nullptr;
    for (QAction* a : menuOf(window->gameMenuBar(), "Players")->actions())
        if (a->text() == "Clock Increment") increments = a->menu();
    ASSERT_NE(increments, nullptr);
    EXPECT_EQ(itemLabels(increments),
              QStringList({"No Increment", "2 seconds", "5 seconds", "10 seconds", "30 seconds"}));
    // The first increment item ("No Increment") is the one checked at start.
    EXPECT_TRUE(window->incrementItem(0)->isChecked());
    // "Keep Board Still" is a switch of the board view.
    window->keepBoardStillItem()->trigger();
    EXPECT_TRUE(window->getBoardPanel()->keepBoardStill());
    window->keepBoardStillItem()->trigger();
    EXPECT_FALSE(window->getBoardPanel()->keepBoardStill());
    // The order of the castling items matches castlingBox(k) in the edit tests, where box k stands
    // for rights bit 1 << k.
    EXPECT_EQ(itemLabels(window->editItem(EditItem::CASTLING_FLAGS)->menu()),
              QStringList({"Short white castling", "Long white castling", "Short black castling",
                           "Long black castling"}));
    // Index 0 is "None" and files a to h are 1 to 8, so a board file f is item f + 1.
    EXPECT_EQ(itemLabels(window->editItem(EditItem::EN_PASSANT)->menu()),
              QStringList({"None", "A", "B", "C", "D", "E", "F", "G", "H"}));
}

// The strength text is shown both in the status bar and as a tooltip on the level menu.
TEST_F(MainWindowTest, everyFixedLevelShowsItsStrengthWhereItIsChosen) {
    QMenu* level = menuOf(window->gameMenuBar(), "Level");
    ASSERT_NE(level, nullptr);
    EXPECT_TRUE(level->toolTipsVisible());
    // "About", a three- or four-digit number, "Elo", then a bracket that opens with "measured" or
    // "estimated".
    const QRegularExpression strength("^About \\d{3,4} Elo \\((measured|estimated)[^)]*\\)$");
    // The loop covers every depth and time level; the custom level is checked separately below.
    for (int i = LEVEL_1; i <= LEVEL_TIME_7; ++i) {
        const QAction* item = window->levelItem(i);
        SCOPED_TRACE(item->text().toStdString());
        EXPECT_TRUE(strength.match(item->statusTip()).hasMatch())
            << item->statusTip().toStdString();
        EXPECT_EQ(item->toolTip(), item->statusTip());
    }
    // The weakest depth level and the shortest clock are the weakest of their groups.
    auto elo = [&](int i) { return window->levelItem(i)->statusTip().section(' ', 1, 1).toInt(); };
    EXPECT_LT(elo(LEVEL_1), elo(LEVEL_7));
    EXPECT_LT(elo(LEVEL_TIME_1), elo(LEVEL_TIME_7));
    // The custom level has no fixed strength, so it has no tip.
    EXPECT_TRUE(window->levelItem(CUSTOM_LEVEL)->statusTip().isEmpty());
}

TEST_F(MainWindowTest, startsWithTheDefaultRadioChoices) {
    EXPECT_TRUE(window->playerItem(COMPUTER_PLAYS_BLACK)->isChecked());
    // Item 1 of each human clock is five minutes.
    EXPECT_TRUE(window->clockItem(0, 1)->isChecked());
    EXPECT_TRUE(window->clockItem(1, 1)->isChecked());
    // The controller's search starts with a five-minute time level.
    EXPECT_TRUE(window->levelItem(LEVEL_TIME_5)->isChecked());
    EXPECT_EQ(window->menuSelection(CLOCK1_ITEMS), 1);
    EXPECT_EQ(window->menuSelection(CLOCK2_ITEMS), 1);
    EXPECT_EQ(window->menuSelection(LEVEL_ITEMS), LEVEL_TIME_5);
    // Selection 1 is "Computer Plays Black", the second radio item of the Players menu.
    EXPECT_EQ(window->menuSelection(PLAYER_ITEMS), 1);
    for (int item : {MEDIUM_PIECES, HIGH_DETAIL_IMAGES, BILINEAR_FILTERING, AA_ON})
        EXPECT_TRUE(window->appearanceItem(item)->isChecked()) << item;
    // The starting board style may be either of the two checked here.
    int board = window->getBoardPanel()->boardStyle();
    EXPECT_TRUE(board == BOARD_STONE || board == BOARD_WOODEN1);
    // The board items follow STONE_BOARD in style order, so the checked item sits at the style's
    // offset.
    EXPECT_TRUE(window->appearanceItem(STONE_BOARD + board)->isChecked());
    EXPECT_TRUE(window->editItem(EditItem::WHITE_PLAYER_TO_MOVE)->isChecked());
    EXPECT_TRUE(window->enPassantItem(0)->isChecked());
}

// The window picks its checked level item from the search's settings when it is built, so each
// case sets the search first and then rebuilds the window.
TEST_F(MainWindowTest, initialLevelItemFollowsTheSearchSettings) {
    struct Case {
        int mode;
        long long timeMs;
        int depth;
        bool quiescence;
        int item;
    } cases[] = {
        {1, 420000, 4, true, LEVEL_TIME_5},   // seven minutes shows the five-minute level
        {1, 500, 4, true, LEVEL_TIME_1},      // under a second shows the fastest
        {3, 3600000, 4, true, LEVEL_TIME_7},  // time and depth counts as a time level
        {2, 300000, 3, true, LEVEL_6},        // depth 3 with quiescence
        {2, 300000, 1, false, LEVEL_1},
        {2, 300000, 3, false, LEVEL_3},  // the first depth not below 3 without quiescence is 4
        {2, 300000, 9, false, LEVEL_7},  // deeper than every preset stops at the last
    };
    for (const Case& c : cases) {
        SearchAlgorithm& search = controller.gameLogic().search();
        search.setLevelMode(levelModeOf(c.mode));
        search.setTimeControl(SearchLimits::bothSides(0, static_cast<int>(c.timeMs), 0));
        search.setDepthLimit(c.depth);
        search.setQuiescence(c.quiescence);
        // makeWindow replaces the window, and the new one reads the settings just set.
        makeWindow();
        EXPECT_TRUE(window->levelItem(c.item)->isChecked()) << c.item;
        EXPECT_EQ(window->menuSelection(LEVEL_ITEMS), c.item);
    }
}

// Each radio group ends with exactly one checked item, whichever member it is reached through.
TEST_F(MainWindowTest, radioGroupsKeepExactlyOneChoice) {
    // Counts the checked items in the member's whole group, so any member of the group can be
    // passed in.
    auto checkedCount = [](QAction* member) {
        int n = 0;
        for (QAction* a : member->actionGroup()->actions()) n += a->isChecked() ? 1 : 0;
        return n;
    };
    // A depth level first, then a time level: only the last one stays checked.
    window->levelItem(LEVEL_2)->trigger();
    window->levelItem(LEVEL_TIME_3)->trigger();
    EXPECT_TRUE(window->levelItem(LEVEL_TIME_3)->isChecked());
    EXPECT_EQ(checkedCount(window->levelItem(LEVEL_1)), 1);
    // A board and a piece choice each replace the earlier choice in their own group, while the
    // other appearance groups keep their one item.
    window->appearanceItem(WOODEN_BOARD2)->trigger();
    window->appearanceItem(CLASSIC2_PIECES)->trigger();
    for (int item : {STONE_BOARD, CLASSIC1_PIECES, LOW_DETAIL_IMAGES, NN_FILTERING, AA_OFF})
        EXPECT_EQ(checkedCount(window->appearanceItem(item)), 1) << item;
    EXPECT_TRUE(window->appearanceItem(WOODEN_BOARD2)->isChecked());
    EXPECT_TRUE(window->appearanceItem(MEDIUM_PIECES)->isChecked() == false);
    window->playerItem(TWO_HUMANS)->trigger();
    EXPECT_EQ(checkedCount(window->playerItem(COMPUTER_PLAYS_WHITE)), 1);
    // Item 8 sets clock 2 to count up.
    window->clockItem(1, 8)->trigger();
    EXPECT_EQ(checkedCount(window->clockItem(1, 0)), 1);
    // Clock 1 shows item 8 as well, but from the depth level triggered above, which turns clock
    // one into a stopwatch. The time level after it leaves the clocks as they are.
    EXPECT_TRUE(window->clockItem(0, 8)->isChecked());  // the other clock's group is separate
    EXPECT_EQ(checkedCount(window->clockItem(0, 0)), 1);
}

TEST_F(MainWindowTest, playerChoicesSetTheControllerAndWakeItOnlyWhenItsTurn) {
    // Depth 1 keeps the computer's replies short.
    window->levelItem(LEVEL_1)->trigger();  // quick answers
    // "Computer Plays Black" while already chosen does nothing.
    window->playerItem(COMPUTER_PLAYS_BLACK)->trigger();
    EXPECT_TRUE(controller.isIdle());
    // White to move: choosing "Computer Plays White" starts the computer.
    window->playerItem(COMPUTER_PLAYS_WHITE)->trigger();
    // Colour 0 is white and 1 is black.
    EXPECT_EQ(controller.getComputerColor(), 0);
    EXPECT_TRUE(controller.isComputerThinking());
    EXPECT_EQ(window->menuSelection(PLAYER_ITEMS), 0);
    // The computer's move runs on the controller's thread; once it is idle, white's move is in the
    // history.
    ASSERT_TRUE(waitFor([this] { return controller.isIdle(); }));
    EXPECT_EQ(controller.historySize(), 1);
    // "Two Humans" keeps the computer colour; choosing it twice changes nothing more.
    window->playerItem(TWO_HUMANS)->trigger();
    EXPECT_TRUE(controller.isTwoHumans());
    EXPECT_EQ(controller.getComputerColor(), 0);
    EXPECT_EQ(window->menuSelection(PLAYER_ITEMS), 2);
    window->playerItem(TWO_HUMANS)->trigger();
    EXPECT_EQ(window->playerMode(), TWO_HUMANS);
    EXPECT_TRUE(controller.isTwoHumans());
    // The computer as black with black to move: it moves at once.
    window->playerItem(COMPUTER_PLAYS_BLACK)->trigger();
    EXPECT_FALSE(controller.isTwoHumans());
    EXPECT_EQ(controller.getComputerColor(), 1);
    EXPECT_TRUE(controller.isComputerThinking());
    ASSERT_TRUE(waitFor([this] { return controller.isIdle(); }));
    EXPECT_EQ(controller.historySize(), 2);
    // As black again after two humans, now with white to move: no wake-up.
    window->playerItem(TWO_HUMANS)->trigger();
    window->playerItem(COMPUTER_PLAYS_BLACK)->trigger();
    EXPECT_TRUE(controller.isIdle());
    EXPECT_EQ(controller.historySize(), 2);
    // Rotate Board turns the view.
    const bool rotated = window->getBoardPanel()->isRotated();
    window->playerItem(REVERSE_BOARD)->trigger();
    EXPECT_NE(window->getBoardPanel()->isRotated(), rotated);
}

// Each case gives a clock item, the time it sets and its direction. Items 1 to 7 count down from
// their minutes: item 5 is 30 minutes, or 1800000 ms. Item 0 gives 0 and direction 0, and item 8
// counts up from 0.
TEST_F(MainWindowTest, clockItemsSetTheHumanClocks) {
    struct Case {
        int index;
        long long ms;
        int direction;
    } cases[] = {{0, 0, 0},        {1, 300000, -1},  {2, 600000, -1},
                 {3, 900000, -1},  {4, 1200000, -1}, {5, 1800000, -1},
                 {6, 2700000, -1}, {7, 3600000, -1}, {8, 0, 1}};
    // The same cases run for both clocks, and each item changes only its own clock.
    for (int clock = 0; clock < 2; ++clock)
        for (const Case& c : cases) {
            window->clockItem(clock, c.index)->trigger();
            EXPECT_EQ(clock == 0 ? controller.clock1Time() : controller.clock2Time(), c.ms);
            EXPECT_EQ(clock == 0 ? controller.clock1Direction() : controller.clock2Direction(),
                      c.direction);
            EXPECT_EQ(window->menuSelection(clock == 0 ? CLOCK1_ITEMS : CLOCK2_ITEMS), c.index);
        }
}

// The seven depth levels run first, then the seven time levels, each checked against the settings
// the controller reports.
TEST_F(MainWindowTest, fixedLevelsApplyPresetsAndTurnClockOneIntoAStopwatch) {
    // The depth levels: depth, quiescence, mistakes, random value, book; all in depth mode with
    // the pruning and lazy evaluation off, pawn and advance analysis on, every thread.
    struct Preset {
        int depth;
        bool quiescence;
        int mistakes;
        int random;
        bool book;
    } presets[7] = {{1, false, 0, 0, false}, {2, false, 0, 0, false}, {4, false, 3, 200, false},
                    {1, true, 0, 0, false},  {2, true, 0, 0, true},   {3, true, 0, 0, true},
                    {4, true, 0, 0, true}};
    GameLogic& logic = controller.gameLogic();
    SearchAlgorithm& search = logic.search();
    // Seven minutes on both sides, set before the levels so the test can see the depth levels
    // leave it in place.
    search.setTimeControl(SearchLimits::bothSides(0, 420000, 0));
    for (int i = 0; i < 7; ++i) {
        // Clock 1 is set to ten minutes before each depth level, so the test can see the level
        // turn the clock into a stopwatch while the menu still shows the chosen item.
        window->clockItem(0, 2)->trigger();
        window->levelItem(LEVEL_1 + i)->trigger();
        const LevelSettings l = controller.levelSettings();
        EXPECT_EQ(l.levelMode, 2) << i;
        EXPECT_EQ(l.depthLimit, presets[i].depth) << i;
        EXPECT_EQ(l.quiescence, presets[i].quiescence) << i;
        EXPECT_EQ(l.mistakesPercent, presets[i].mistakes) << i;
        EXPECT_EQ(l.openingBook, presets[i].book) << i;
        EXPECT_EQ(l.timeLimitMs, 420000) << i;  // the time control stays
        EXPECT_FALSE(l.nullMove || l.lateMoveReduction || l.seePruning) << i;
        // Every thread has its own evaluator, and each must carry the level's random value and
        // analysis switches.
        for (int t = 0; t < logic.threadCount(); ++t) {
            Evaluator& e = logic.evaluator(t);
            EXPECT_EQ(e.getMaxRandomValue(), presets[i].random) << i;
            EXPECT_TRUE(e.isPawnsAnalyse());
            EXPECT_FALSE(e.isLazyEval());
            // Casting a reference throws std::bad_cast if an evaluator is of another kind, and
            // gtest reports that as a failure.
            EXPECT_TRUE(dynamic_cast<BitBoardEvaluator&>(e).isAdvanceAnalyse());
        }
        EXPECT_EQ(l.threadCount, logic.threadCount());
        EXPECT_EQ(window->menuSelection(LEVEL_ITEMS), i);
        // Direction 1 counts up from zero, as with clock item 8.
        EXPECT_EQ(controller.clock1Direction(), 1);
        EXPECT_EQ(controller.clock1Time(), 0);
        EXPECT_TRUE(controller.clock1Running());
        EXPECT_TRUE(window->clockItem(0, 8)->isChecked());
        EXPECT_EQ(window->menuSelection(CLOCK1_ITEMS), 2);  // the remembered choice stays
        EXPECT_EQ(controller.clockText(1), "--:--");        // depth levels have no clock
    }
    // The time levels' seconds in menu order, from one second to sixty minutes.
    const int seconds[7] = {1, 5, 15, 60, 300, 900, 3600};
    // A depth of 5 and one thread are set before the time levels, to show that a time level keeps
    // the depth.
    search.setDepthLimit(5);
    search.setThreadCount(1);
    for (int i = 0; i < 7; ++i) {
        // Fifteen minutes on clock 1 before each time level, to show time levels leave the human
        // clocks alone.
        window->clockItem(0, 3)->trigger();
        window->levelItem(LEVEL_TIME_1 + i)->trigger();
        const LevelSettings l = controller.levelSettings();
        EXPECT_EQ(l.levelMode, 1) << i;
        // A time level puts its seconds into both the time limit and the time available.
        EXPECT_EQ(l.timeLimitMs, seconds[i] * 1000) << i;
        EXPECT_EQ(l.availableTimeMs, seconds[i] * 1000) << i;
        EXPECT_EQ(l.depthLimit, 5) << i;  // the depth stays
        EXPECT_TRUE(l.quiescence && l.openingBook && l.nullMove && l.lateMoveReduction &&
                    l.seePruning && l.lazyEval && l.pawnsAnalyse && l.advanceAnalyse)
            << i;
        EXPECT_EQ(l.mistakesPercent, 0);
        EXPECT_EQ(l.maxRandomValue, 0);
        EXPECT_EQ(l.threadCount, logic.threadCount());
        // The time levels come after the seven depth levels in the selection numbering, hence i +
        // 7.
        EXPECT_EQ(window->menuSelection(LEVEL_ITEMS), i + 7);
        EXPECT_TRUE(window->clockItem(0, 3)->isChecked());  // clocks left alone
        EXPECT_EQ(controller.clock1Direction(), -1);
        // clockText(1) shows the level's time in formatClock's form, where the depth levels above
        // showed "--:--".
        EXPECT_EQ(controller.clockText(1), GameController::formatClock(seconds[i] * 1000LL, true));
    }
}

// Opening the custom dialog checks its item at once, before the dialog is answered.
TEST_F(MainWindowTest, customLevelBlocksTheWindowUntilTheDialogCloses) {
    window->levelItem(CUSTOM_LEVEL)->trigger();
    EXPECT_EQ(window->menuSelection(LEVEL_ITEMS), CUSTOM_LEVEL);
    // The dialog belongs to the window and is modal over it: the window takes no input (and
    // cannot cover it), yet is not greyed out.
    ComputerLevelDialog* dialog = window->levelDialog();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), "Computer Level Settings");
    EXPECT_EQ(dialog->parentWidget(), window.get());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(QApplication::activeModalWidget(), dialog);
    EXPECT_TRUE(window->isEnabled());
    // The clocks wait for it.
    window->playerItem(TWO_HUMANS)->trigger();
    controller.makeMove(*controller.findMove("e2e4"));
    passTime(3000);
    // Three seconds later it still shows the full 300000 ms: the clocks do not run while the
    // dialog is open.
    EXPECT_EQ(controller.clock2Time(), 300000);
    // Escape closes it as Cancel does.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent delivers the key at once, so the dialog is closed by the next line.
    QCoreApplication::sendEvent(dialog, &escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    passTime(3000);
    // With the dialog closed, the next three seconds are counted: 300000 - 3000 = 297000.
    EXPECT_EQ(controller.clock2Time(), 297000);
    window->levelItem(CUSTOM_LEVEL)->trigger();
    // Cancel closes the dialog as Escape did, and the custom item stays the selected one.
    window->levelDialog()->cancelButton()->click();
    EXPECT_TRUE(window->isEnabled());
    EXPECT_FALSE(window->levelDialog()->isVisible());
    EXPECT_TRUE(window->levelItem(CUSTOM_LEVEL)->isChecked());
    EXPECT_EQ(window->menuSelection(LEVEL_ITEMS), CUSTOM_LEVEL);
}

TEST_F(MainWindowTest, actionItemsCallTheController) {
    // A depth-2 level keeps the hint's search short.
    window->levelItem(LEVEL_2)->trigger();
    play({"e2e4", "e7e5"});
    // One take back undoes both plies, taking the history from 2 to 0, and it is counted.
    window->actionItem(TAKE_BACK)->trigger();
    EXPECT_EQ(controller.historySize(), 0);
    EXPECT_EQ(controller.takeBacksUsed(), 1);
    window->actionItem(HINT)->trigger();
    // The hint is searched on the controller's thread, and its answer arrives as a message box.
    ASSERT_TRUE(waitFor([this] { return controller.isIdle(); }));
    EXPECT_EQ(controller.hintsUsed(), 1);
    ASSERT_FALSE(messages().empty());
    EXPECT_NE(messages().back().find("Best move(s) are:"), std::string::npos);
    window->actionItem(MOVES_AVALIBLE)->trigger();
    // rfind with position 0 checks that the message starts with this text; the start position has
    // 20 moves.
    EXPECT_EQ(messages().back().rfind("20 moves avalible.", 0), 0u);
    window->actionItem(GAME_INFO)->trigger();
    // Game Info also passes through the controller's thread before its box appears.
    ASSERT_TRUE(waitFor([this] { return controller.isIdle(); }));
    EXPECT_NE(messages().back().find("Move number: 1"), std::string::npos);
}

// A new game clears the history and the remembered save file, and sets the board back to its
// unrotated view.
TEST_F(MainWindowTest, newGameForgetsFilesAndTurnsTheBoardBack) {
    play({"e2e4"});
    window->playerItem(REVERSE_BOARD)->trigger();
    window->fileItem(NEW_GAME)->trigger();
    EXPECT_FALSE(window->getBoardPanel()->isRotated());
    EXPECT_EQ(controller.historySize(), 0);
    EXPECT_TRUE(window->lastSaveFile().isEmpty());
}

// Each chosen name is saved with ".pgn" added unless it already ends in exactly lower-case ".pgn".
TEST_F(MainWindowTest, saveDialogAppendsPgnUnlessTheExtensionIsExactlyPgn) {
    struct Case {
        const char* chosen;
        const char* saved;
    } cases[] = {{"first", "first.pgn"},       {"second.pgn", "second.pgn"},
                 {"GAME.PGN", "GAME.PGN.pgn"}, {"game.Pgn", "game.Pgn.pgn"},
                 {"game.txt", "game.txt.pgn"}, {"my.games/round1", "my.games/round1.pgn"}};
    // The folder has a dot in its name, so the extension check must look at the file's own name:
    // "my.games/round1" becomes round1.pgn inside it.
    QDir(dir_.path()).mkpath("my.games");
    play({"e2e4"});
    for (const Case& c : cases) {
        // Each trigger takes the next queued path as the user's choice in the save chooser.
        dialogs->savePaths.push_back(path(c.chosen));
        window->fileItem(SAVE_GAME)->trigger();
        EXPECT_TRUE(QFile::exists(path(c.saved))) << c.saved;
        // The remembered file is the name as chosen, not the one with ".pgn" added.
        EXPECT_EQ(window->lastSaveFile().toStdString(), path(c.chosen).toStdString());
    }
    EXPECT_TRUE(dialogs->questions.empty());  // every file was new
    // The next chooser starts at the last chosen file.
    window->fileItem(SAVE_GAME)->trigger();
    // The chooser opens at the last chosen name.
    EXPECT_EQ(dialogs->chooserStarts.back().toStdString(), path("my.games/round1").toStdString());
}

TEST_F(MainWindowTest, savingOverAnExistingFileAsksAndOnlyNoCancels) {
    play({"e2e4"});
    struct Case {
        Answer answer;
        bool saved;
    } cases[] = {{Answer::NO, false}, {Answer::YES, true}, {Answer::CLOSED, true}};
    for (const Case& c : cases) {
        {
            std::ofstream old(path("old.pgn").toStdString());
            old << "old";
        }
        dialogs->savePaths.push_back(path("old.pgn"));
        dialogs->answers.push_back(c.answer);
        window->fileItem(SAVE_GAME)->trigger();
        EXPECT_EQ(dialogs->questions.back(), "File already exists. Do you want to replace it?");
        QFile file(path("old.pgn"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The file differs from "old" only if the save replaced it.
        EXPECT_EQ(file.readAll() != "old", c.saved);
    }
}

// With no path queued, both choosers end with nothing chosen, so nothing is written.
TEST_F(MainWindowTest, cancelledChoosersDoNothing) {
    window->fileItem(SAVE_GAME)->trigger();
    window->fileItem(LOAD_GAME)->trigger();
    EXPECT_TRUE(QDir(dir_.path()).entryList({"*.pgn"}, QDir::Files).isEmpty());
    // With no earlier file, both choosers start in the current folder.
    EXPECT_EQ(dialogs->chooserStarts, std::vector<QString>({".", "."}));
}

// With no moves played there is nothing to lose, so the exit needs no question and writes no
// LastGame.pgn.
TEST_F(MainWindowTest, quittingBeforeAnyMoveEndsAtOnceWithoutAQuestionOrFile) {
    window->fileItem(EXIT_GAME)->trigger();
    EXPECT_EQ(exitStatus, 0);
    EXPECT_TRUE(dialogs->questions.empty());
    EXPECT_TRUE(controller.isExiting());
    EXPECT_FALSE(QFile::exists(path("LastGame.pgn")));
}

TEST_F(MainWindowTest, quittingAfterMovesAsksAndSavesTheLastGame) {
    play({"e2e4", "e7e5"});
    dialogs->answers.push_back(Answer::NO);
    // close() goes through the same question as the Exit item. The No queued above keeps the
    // window open and the exit handler uncalled.
    window->close();  // the frame's close request
    EXPECT_EQ(dialogs->questions.back(), "Are you sure you want to quit?");
    EXPECT_EQ(exitStatus, -100);
    EXPECT_TRUE(window->isVisible());
    dialogs->answers.push_back(Answer::YES);
    // Yes this time: the window exits with status 0 and saves the game played into LastGame.pgn.
    window->fileItem(EXIT_GAME)->trigger();
    EXPECT_EQ(exitStatus, 0);
    EXPECT_TRUE(controller.isExiting());
    EXPECT_TRUE(QFile::exists(path("LastGame.pgn")));
}

TEST_F(MainWindowTest, editModeAsksWhenMovesWouldBeLostAndShowsTheBoardState) {
    play({"e2e4"});
    window->playerItem(REVERSE_BOARD)->trigger();
    // No answer is queued, and the scripted dialogs take that as No.
    window->fileItem(EDIT_BOARD)->trigger();  // answered No
    EXPECT_EQ(dialogs->questions.back(),
              "Are you sure you want enter to edit mode and loose current game history?");
    EXPECT_EQ(window->installedMenuBar(), window->gameMenuBar());
    // Bits 1 and 8 are set before entering, so the boxes must show the controller's rights.
    controller.setCastlingRights(1 | 8);
    // File 4, that is file e, is set before entering as well.
    controller.setEnPassantFile(4);
    dialogs->answers.push_back(Answer::YES);
    window->fileItem(EDIT_BOARD)->trigger();
    EXPECT_EQ(window->installedMenuBar(), window->editMenuBar());
    EXPECT_EQ(controller.getMode(), ControllerMode::EDIT_BOARD);
    EXPECT_EQ(window->getBoardPanel()->viewMode(), ViewMode::EDIT_BOARD);
    // Entering edit mode undoes the rotation set above.
    EXPECT_FALSE(window->getBoardPanel()->isRotated());
    // After e2e4 black is to move, and the edit menu shows that.
    EXPECT_TRUE(window->editItem(EditItem::BLACK_PLAYER_TO_MOVE)->isChecked());
    // Box k shows bit 1 << k: the rights 1 | 8 tick boxes 0 and 3.
    const bool ticked[4] = {true, false, false, true};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(window->castlingBox(k)->isChecked(), ticked[k]) << k;
    // Item 5, since item 0 is "None" and file e is board file 4.
    EXPECT_TRUE(window->enPassantItem(5)->isChecked());  // file e
}

TEST_F(MainWindowTest, editMenuChangesSideCastlingAndEnPassant) {
    play({"e2e4"});
    // Moves have been played, so entering edit mode asks first; Yes is queued.
    dialogs->answers.push_back(Answer::YES);
    window->fileItem(EDIT_BOARD)->trigger();
    ASSERT_EQ(window->installedMenuBar(), window->editMenuBar());
    window->editItem(EditItem::WHITE_PLAYER_TO_MOVE)->trigger();
    EXPECT_EQ(controller.getSideToMove(), 0);
    EXPECT_EQ(controller.boardSideToMove(), 0);
    window->editItem(EditItem::BLACK_PLAYER_TO_MOVE)->trigger();
    EXPECT_EQ(controller.getSideToMove(), 1);
    EXPECT_EQ(controller.boardSideToMove(), 1);
    // Unticking boxes recomputes all four bits in box order.
    window->castlingBox(WHITE_LONG_CASTLE)->trigger();
    EXPECT_EQ(controller.getCastlingRights(), 1 | 4 | 8);
    // Unticking black short (bit 4) leaves 1 | 8.
    window->castlingBox(BLACK_SHORT_CASTLE)->trigger();
    EXPECT_EQ(controller.getCastlingRights(), 1 | 8);
    // Ticking white long again adds bit 2 back: 1 | 2 | 8.
    window->castlingBox(WHITE_LONG_CASTLE)->trigger();
    EXPECT_EQ(controller.getCastlingRights(), 1 | 2 | 8);
    // Only the file a pawn has just passed can be taken en passant: the board refuses the others
    // with a message and keeps its file.
    window->enPassantItem(5)->trigger();
    EXPECT_EQ(controller.getEnPassantFile(), 4);
    // Every other file is refused with a message, and the file stays at 4.
    for (int k : {1, 2, 3, 4, 6, 7, 8}) {
        clearMessages();
        window->enPassantItem(k)->trigger();
        EXPECT_EQ(controller.getEnPassantFile(), 4) << k;
        EXPECT_FALSE(messages().empty()) << k;
    }
    // "None" clears the en passant file to -1.
    window->enPassantItem(0)->trigger();
    EXPECT_EQ(controller.getEnPassantFile(), -1);
    // Clear Board: No keeps everything, Yes clears and resets the edit items.
    window->editItem(EditItem::CLEAR_BOARD)->trigger();
    EXPECT_EQ(dialogs->questions.back(), "Do you really want to clear all board?");
    EXPECT_EQ(controller.getGuiPiece(4, 0), 'K');
    dialogs->answers.push_back(Answer::YES);
    // Yes clears the board. The edit items go back to white to move with no castling box ticked.
    window->editItem(EditItem::CLEAR_BOARD)->trigger();
    EXPECT_EQ(controller.getGuiPiece(4, 0), '.');
    EXPECT_TRUE(window->editItem(EditItem::WHITE_PLAYER_TO_MOVE)->isChecked());
    for (int k = 0; k < 4; ++k) EXPECT_FALSE(window->castlingBox(k)->isChecked());
    dialogs->answers.push_back(Answer::YES);
    window->editItem(EditItem::START_POSITION)->trigger();
    EXPECT_EQ(dialogs->questions.back(), "Do you really want to set start board position?");
    EXPECT_EQ(controller.getGuiPiece(4, 0), 'K');
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(window->castlingBox(k)->isChecked());
    EXPECT_TRUE(window->enPassantItem(0)->isChecked());
}

// No moves are played, so entering edit mode here asks nothing.
TEST_F(MainWindowTest, leavingEditModeWithBlackToMoveMakesTheComputerPlayWhite) {
    window->fileItem(EDIT_BOARD)->trigger();
    window->editItem(EditItem::BLACK_PLAYER_TO_MOVE)->trigger();
    // A non-zero half-move clock, so the check below can see leaving edit mode set it back to 0.
    controller.session().board().setHalfMoveClock(30);
    // With black to move the computer takes white, the side not to move, so it stays waiting for
    // the human.
    window->editItem(EditItem::EXIT_EDITING)->trigger();
    EXPECT_EQ(window->installedMenuBar(), window->gameMenuBar());
    EXPECT_TRUE(window->playerItem(COMPUTER_PLAYS_WHITE)->isChecked());
    EXPECT_EQ(controller.getComputerColor(), 0);
    EXPECT_EQ(controller.getMode(), ControllerMode::GAME);
    EXPECT_EQ(window->getBoardPanel()->viewMode(), ViewMode::GAME);
    EXPECT_EQ(controller.session().board().getHalfMoveClock(), 0);
}

// A cleared board has no kings, so leaving edit mode is refused with an information box and the
// set-up stays open.
TEST_F(MainWindowTest, exitEditingWithoutKingsSaysWhatIsWrongAndStaysInTheSetUp) {
    dialogs->answers.push_back(Answer::YES);
    window->fileItem(EDIT_BOARD)->trigger();
    window->editItem(EditItem::CLEAR_BOARD)->trigger();
    window->editItem(EditItem::EXIT_EDITING)->trigger();
    ASSERT_FALSE(dialogs->informations.empty());
    EXPECT_TRUE(dialogs->informations.back().startsWith("The position has no white king."))
        << dialogs->informations.back().toStdString();
    EXPECT_EQ(window->installedMenuBar(), window->editMenuBar());
    EXPECT_EQ(controller.getMode(), ControllerMode::EDIT_BOARD);
}

// Each bar switch keeps both the window's size and the board panel's size.
TEST_F(MainWindowTest, switchingMenuBarsNeverResizesTheWindow) {
    window->resize(700, 650);
    QSize before = window->size();
    QSize panel = window->getBoardPanel()->size();
    window->fileItem(EDIT_BOARD)->trigger();
    EXPECT_EQ(window->size(), before);
    EXPECT_EQ(window->getBoardPanel()->size(), panel);
    window->editItem(EditItem::EXIT_EDITING)->trigger();
    play({"e2e4", "e7e5"});
    // The game is saved so the watch mode has a file to load.
    dialogs->savePaths.push_back(path("g.pgn"));
    window->fileItem(SAVE_GAME)->trigger();
    dialogs->openPaths.push_back(path("g.pgn"));
    // Yes lets the game in progress go when the replay is loaded.
    dialogs->answers.push_back(Answer::YES);
    window->fileItem(LOAD_REPLAY)->trigger();
    EXPECT_EQ(window->installedMenuBar(), window->watchMenuBar());
    EXPECT_EQ(window->size(), before);
    window->watchItem(WatchItem::EXIT)->trigger();
    EXPECT_EQ(window->installedMenuBar(), window->gameMenuBar());
    EXPECT_EQ(window->size(), before);
}

// Watching and analysing run the same checks on their own bars, views and exit items.
TEST_F(MainWindowTest, watchingAndAnalysingEnterAndLeaveTheReview) {
    play({"e2e4", "e7e5", "g1f3"});
    dialogs->savePaths.push_back(path("g.pgn"));
    window->fileItem(SAVE_GAME)->trigger();
    struct Case {
        int item;
        QMenuBar* bar;
        ViewMode view;
        ControllerMode mode;
        QAction* exit;
    } cases[] = {{LOAD_REPLAY, window->watchMenuBar(), ViewMode::REPLAY, ControllerMode::REPLAY,
                  window->watchItem(WatchItem::EXIT)},
                 {ANALYSE_GAME, window->analyseMenuBar(), ViewMode::ANALYSE,
                  ControllerMode::ANALYSE, window->analyseItem(AnalyseItem::EXIT)}};
    for (const Case& c : cases) {
        // Rotating before each load shows that entering a review sets the view back to unrotated.
        window->playerItem(REVERSE_BOARD)->trigger();
        dialogs->openPaths.push_back(path("g.pgn"));
        // This is consumed by the question about the game in progress.
        dialogs->answers.push_back(Answer::YES);  // the game in progress may go
        window->fileItem(c.item)->trigger();
        // Analysing comments on the first move (on the controller thread) before showing it.
        EXPECT_TRUE(
            waitFor([this] { return controller.isIdle() && controller.historySize() > 0; }));
        EXPECT_EQ(window->installedMenuBar(), c.bar);
        EXPECT_EQ(window->getBoardPanel()->viewMode(), c.view);
        EXPECT_TRUE(window->getBoardPanel()->autoPlay());
        EXPECT_FALSE(window->getBoardPanel()->isRotated());
        EXPECT_EQ(controller.getMode(), c.mode);
        EXPECT_EQ(controller.historySize(), 1);  // the review starts with the first move
        EXPECT_EQ(window->lastLoadFile().toStdString(), path("g.pgn").toStdString());
        // Each exit item returns to the game bar, game mode and game view, with auto-play off.
        c.exit->trigger();
        EXPECT_EQ(window->installedMenuBar(), window->gameMenuBar());
        EXPECT_EQ(controller.getMode(), ControllerMode::GAME);
        EXPECT_EQ(window->getBoardPanel()->viewMode(), ViewMode::GAME);
        EXPECT_FALSE(window->getBoardPanel()->autoPlay());
    }
}

// Saving stores the menu choices, and loading shows them as checked without carrying out what they
// would do.
TEST_F(MainWindowTest, loadingRestoresTheSavedMenuChoicesWithoutRunningThem) {
    window->clockItem(0, 4)->trigger();
    window->clockItem(1, 8)->trigger();
    window->levelItem(LEVEL_TIME_2)->trigger();
    window->playerItem(TWO_HUMANS)->trigger();
    play({"e2e4"});
    dialogs->savePaths.push_back(path("g.pgn"));
    window->fileItem(SAVE_GAME)->trigger();
    // A new window, so the checked items can only come from the loaded file.
    makeWindow();
    dialogs->openPaths.push_back(path("g.pgn"));
    dialogs->answers.push_back(Answer::YES);
    window->fileItem(LOAD_GAME)->trigger();
    QCoreApplication::processEvents();  // the choices arrive with the controller's news
    EXPECT_TRUE(window->clockItem(0, 4)->isChecked());
    EXPECT_TRUE(window->clockItem(1, 8)->isChecked());
    EXPECT_TRUE(window->levelItem(LEVEL_TIME_2)->isChecked());
    EXPECT_TRUE(window->playerItem(TWO_HUMANS)->isChecked());
    EXPECT_EQ(window->menuSelection(CLOCK1_ITEMS), 4);
    EXPECT_EQ(window->menuSelection(LEVEL_ITEMS), LEVEL_TIME_2);
    // The items are only shown: a game file without the clock line leaves the clocks as they
    // are, even where the restored item would set another clock.
    window->clockItem(0, 8)->trigger();  // clock 1 counts up
    {
        // A file with a menu-selection line and one move but no clock line.
        std::ofstream out(path("menus.pgn").toStdString());
        out << "{WindowData 4 1 8 2 }\n1. e2e4\n";
    }
    dialogs->openPaths.push_back(path("menus.pgn"));
    dialogs->answers.push_back(Answer::YES);
    window->fileItem(LOAD_GAME)->trigger();
    QCoreApplication::processEvents();  // the choices arrive with the controller's news
    // The clock item from the file is shown as checked, yet clock 1 still counts up from zero.
    EXPECT_TRUE(window->clockItem(0, 4)->isChecked());
    EXPECT_EQ(controller.clock1Direction(), 1);
    EXPECT_EQ(controller.clock1Time(), 0);
    // Out-of-range values from a damaged file select nothing.
    const int damaged[4] = {99, -1, 15, 3};
    window->restoreMenuSelections(damaged);
    // The earlier selections read back unchanged.
    EXPECT_EQ(window->menuSelection(CLOCK1_ITEMS), 4);
    EXPECT_EQ(window->menuSelection(LEVEL_ITEMS), LEVEL_TIME_2);
    EXPECT_EQ(window->menuSelection(PLAYER_ITEMS), 2);
}

// The text opens with the program's title and carries the contact lines from MainWindow's
// constants, the image credits, the thanks to testers and the README pointer.
TEST_F(MainWindowTest, aboutBoxNamesTheAuthorWithAddressesCreditsTheImagesAndThanksTheTesters) {
    window->helpItem(ABOUT)->trigger();
    ASSERT_EQ(dialogs->informations.size(), 1u);
    const std::string text = dialogs->informations[0].toStdString();
    EXPECT_EQ(text.find(Main::title()), 0u);
    for (const std::string& part :
         {std::string("Oskenwald"), std::string("E-mail: ") + MainWindow::CONTACT_MAIL,
          std::string(MainWindow::CONTACT_WEB), std::string("own drawings"),
          std::string("thanks to everyone who tested"), std::string("README")})
        EXPECT_NE(text.find(part), std::string::npos) << part;
    // The mail constant has to look like an e-mail address.
    EXPECT_NE(std::string(MainWindow::CONTACT_MAIL).find('@'), std::string::npos);
    // The images are the program's own, and no folder of the sources is named.
    for (const char* part : {"DejaVu", "font)", "tools/", "src/", "imagegen"})
        EXPECT_EQ(text.find(part), std::string::npos) << part;
}

}  // namespace
}  // namespace talvora::test
