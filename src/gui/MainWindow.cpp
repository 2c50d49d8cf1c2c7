/*
 * Builds the main window: the board view and the game's record column side by side, under one of
 * four menu bars (play, board editor, watching, analysing) held in a stacked widget, so that only
 * the current mode's bar shows. Menu entries are made through addItem, which reports any exception
 * a choice throws. The checked items are mirrored in menuSelections_, which is passed along when a
 * game is saved and restored when one is loaded. The controller's signals drive the record column,
 * the busy cursor and the review's progress; most menu choices call the controller, then turn the
 * board for the player and let the computer move if it is its turn. Questions and boxes go through
 * dialogs_ while the clocks are paused, and the appearance choices are kept as five bytes in a
 * small file read at start-up.
 */
#include "gui/MainWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScreen>
#include <QStackedWidget>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <exception>
#include <string_view>
#include <tuple>

#include "game/GameLogic.h"
#include "game/LevelSettings.h"
#include "gui/ChessBoarPanel.h"
#include "gui/ComputerLevelDialog.h"
#include "gui/GameController.h"
#include "gui/GameRecordPanel.h"
#include "gui/ReviewPanels.h"
#include "main/Files.h"
#include "main/Main.h"

namespace talvora {

// Starting time in milliseconds of each human clock menu item. Item 0 is the clock switched off,
// items 1 to 7 are the countdowns of kClockLabels (item 1 is 300000 ms, five minutes), and item 8
// is the stopwatch, which starts from zero.
const int MainWindow::clockMilliseconds[9] = {0,       300000,  600000,  900000, 1200000,
                                              1800000, 2700000, 3600000, 0};
// Direction each item's clock runs, passed to the controller together with the time: -1 counts
// down, +1 (the stopwatch) counts up, and 0 belongs to the clock that is off.
const int MainWindow::clockDirection[9] = {0, -1, -1, -1, -1, -1, -1, -1, 1};

namespace {

// Labels of the nine items of each human clock submenu, in the same index order as
// clockMilliseconds and clockDirection.
const char* const kClockLabels[9] = {"clock off",  "5 minutes",  "10 minutes",
                                     "15 minutes", "20 minutes", "30 minutes",
                                     "45 minutes", "60 minutes", "Stoper"};
// Level menu labels indexed by LevelItem: seven depth levels, then seven timed levels starting at
// LEVEL_TIME_1 (ordinal 7), then the custom level.
const char* const kLevelLabels[LEVEL_ITEM_COUNT] = {"It's my first game",
                                                    "Beginner",
                                                    "Novice",
                                                    "Average",
                                                    "Experienced",
                                                    "Skilled",
                                                    "Adept",
                                                    "Master, 1s on Computer Clock",
                                                    "Master, 5s on Computer Clock",
                                                    "Master, 15s on Computer Clock",
                                                    "Master, 1m on Computer Clock",
                                                    "Master, 5m on Computer Clock",
                                                    "Master, 15m on Computer Clock",
                                                    "Master, 60m on Computer Clock",
                                                    "Custom Level"};
// How strong each fixed level plays, on the scale of Stockfish held to a rating: from games against
// it and between the levels (tools/ladder.py; the matches and their commands are in README.md).
// The long clocks take too long to play out: their figures extend the gain of a doubled clock
// measured between the shorter ones.
const char* const kLevelStrength[LEVEL_ITEM_COUNT] = {
    "About 390 Elo (measured, 95 % range 180 to 550)",
    "About 980 Elo (measured, 95 % range 840 to 1090)",
    "About 1240 Elo (measured, 95 % range 1120 to 1350)",
    "About 1220 Elo (measured, 95 % range 1140 to 1300)",
    "About 1470 Elo (measured, 95 % range 1400 to 1530)",
    "About 1700 Elo (measured, 95 % range 1640 to 1760)",
    "About 1860 Elo (measured, 95 % range 1800 to 1920)",
    "About 1680 Elo (measured, 95 % range 1600 to 1760)",
    "About 1900 Elo (measured, 95 % range 1810 to 1980)",
    "About 1980 Elo (measured, 95 % range 1850 to 2080)",
    "About 2050 Elo (measured, 95 % range 1940 to 2160)",
    "About 2150 Elo (estimated from the shorter clocks)",
    "About 2200 Elo (estimated from the shorter clocks)",
    "About 2300 Elo (estimated from the shorter clocks)",
    nullptr};
// Labels of the Appearance items indexed by AppearanceItem; the menu splits them into groups by
// kAppearanceGroupStart and kAppearanceGroupSize.
const char* const kAppearanceLabels[APPEARANCE_ITEM_COUNT] = {"Stone Board",
                                                              "Wooden Board 1",
                                                              "Wooden Board 2",
                                                              "Classic Pieces",
                                                              "Chess Alpha 2 Pieces",
                                                              "Small Textured Pieces",
                                                              "Medium Textured Pieces",
                                                              "Big Textured Pieces",
                                                              "8bit images",
                                                              "32bit images",
                                                              "Nearest Neighbor Filtering",
                                                              "Bilinear Filtering",
                                                              "Antialiasing off",
                                                              "Antialiasing on"};

// The increments a human clock can get per move.
const char* const kIncrementLabels[5] = {"No Increment", "2 seconds", "5 seconds", "10 seconds",
                                         "30 seconds"};
// Milliseconds added per move for the kIncrementLabels entry at the same index.
const int kIncrementMilliseconds[5] = {0, 2000, 5000, 10000, 30000};

// The board view and the record column side by side. The column takes its preferred width where
// the board keeps the size the window's height allows; in a narrow window the column gives up
// width, down to its narrowest, before the board does.
class BoardWithRecord final : public QWidget {
  public:
    // Both children are reparented here, so this widget owns them; it places them by hand in
    // resizeEvent.
    BoardWithRecord(QWidget* board, GameRecordPanel* record, QWidget* parent)
        : QWidget(parent), board_(board), record_(record) {
        board_->setParent(this);
        record_->setParent(this);
    }
    // Preferred size: the two preferred widths side by side, at the board's preferred height.
    QSize sizeHint() const override {
        return {board_->sizeHint().width() + record_->sizeHint().width(),
                board_->sizeHint().height()};
    }
    // Smallest size: the board's minimum plus the narrowest column that resizeEvent gives the
    // record.
    QSize minimumSizeHint() const override {
        return {board_->minimumSizeHint().width() + GameRecordPanel::NARROWEST,
                board_->minimumSizeHint().height()};
    }

  protected:
    void resizeEvent(QResizeEvent*) override {
        const int w = width(), h = height();
        const int boardWanted = h * 34 / 37;  // the width of the board's area at this height
        // Example at 1000 by 740 with a column hint of 250: the board wants 740 * 34 / 37 = 680,
        // the 320 left over is clamped down to 250, and the board gets 750. At 800 wide the 120
        // left over is raised to 150 and the board gets 650.
        const int column =
            std::clamp(w - boardWanted, GameRecordPanel::NARROWEST, record_->sizeHint().width());
        // The board takes whatever the column leaves, and never a negative width when the window
        // is narrower than the column.
        board_->setGeometry(0, 0, std::max(0, w - column), h);
        record_->setGeometry(std::max(0, w - column), 0, column, h);
    }

  private:
    QWidget* board_;
    GameRecordPanel* record_;
};

// First item of each appearance group and the number of values it holds, in file order.
const int kAppearanceGroupStart[5] = {STONE_BOARD, CLASSIC1_PIECES, LOW_DETAIL_IMAGES, NN_FILTERING,
                                      AA_OFF};
// These counts match the enumerators: three boards, five piece sets, and two values each for image
// detail, filtering and antialiasing. loadGuiState also uses them as the upper bound of each saved
// byte.
const int kAppearanceGroupSize[5] = {3, 5, 2, 2, 2};

}  // namespace

// Text of the About box: the program title, fixed paragraphs, and the contact constants spliced
// in. The Help menu's About item shows it through inform.
QString MainWindow::aboutText() {
    return QString::fromStdString(Main::title()) +
           "\n\n"
           "A chess program for the desktop: play against the computer at fixed or custom "
           "levels, play two humans at one board with clocks, set up positions, and watch or "
           "analyse saved games.\n\n"
           "Written by Oskenwald.\n"
           "E-mail: " +
           CONTACT_MAIL + "\nWeb: " + CONTACT_WEB +
           "\n\n"
           "The pieces of all five sets, the stone and wooden board textures and the replay "
           "buttons are this program's own drawings, made by its image generator; no font and "
           "no photograph went into them.\n\n"
           "Many thanks to everyone who tested the program, played it at every level and "
           "reported what went wrong.\n\n"
           "For more, see the README file that comes with the program.";
}

// Without a dialogs object the window makes its own, parented to itself; an object passed in takes
// over every question, box and file chooser the window shows.
MainWindow::MainWindow(GameController& controller, std::unique_ptr<WindowDialogs> dialogs)
    : gameController_(controller), dialogs_(std::move(dialogs)) {
    // The window's questions, boxes and choosers belong to it.
    if (!dialogs_) dialogs_ = std::make_unique<QtWindowDialogs>(this);
    // Quitting goes through exitHandler_. By default it ends the application's event loop with the
    // given status.
    exitHandler_ = [](int status) { QCoreApplication::exit(status); };
    // Menu choices at their defaults until the saved appearance says otherwise.
    menuSelections_ = {0, 0, 0, 0};
    // The level dialog is given the window itself; openCustomLevel shows it.
    levelDialog_ = std::make_unique<ComputerLevelDialog>(*this);
    setWindowTitle(QString::fromStdString(Main::title()));
    // The board view takes the room the window has; the game's record stands beside it.
    boardPanel_ = new ChessBoarPanel(controller);
    recordPanel_ = new GameRecordPanel();
    setCentralWidget(new BoardWithRecord(boardPanel_, recordPanel_, this));
    // The connections need both panels, so this call comes after they exist and before the menus
    // are built.
    listenToController();
    menuHolder_ = new QStackedWidget(this);
    gameMenuBar_ = new QMenuBar(menuHolder_);
    editMenuBar_ = new QMenuBar(menuHolder_);
    watchMenuBar_ = new QMenuBar(menuHolder_);
    analyseMenuBar_ = new QMenuBar(menuHolder_);
    // With setNativeMenuBar(false) each bar stays an ordinary widget inside the stack, so
    // switching the stack's page switches the bar; a native bar would go to the platform's own
    // menu instead.
    for (QMenuBar* bar : {gameMenuBar_, editMenuBar_, watchMenuBar_, analyseMenuBar_}) {
        bar->setNativeMenuBar(false);
        menuHolder_->addWidget(bar);
    }
    setMenuWidget(menuHolder_);
    // One menu bar per mode; the game's bar shows first.
    buildGameMenus();
    // Must run after buildGameMenus and before buildReviewAndEditMenus. The latter adds the
    // Appearance and Help menus made here to all four bars, and reuses the game bar's Analysis
    // item.
    buildAppearanceAndHelp();
    buildReviewAndEditMenus();
    // Runs only once every bar is built, because it sets keys on items of all of them, the Help
    // item included.
    assignShortcuts();
    installMenuBar(gameMenuBar_);
    // Comes after the menus because it checks the saved appearance items, which must exist by
    // then.
    loadGuiState();
    // Taken from the panel's style, so the record column matches the board whether or not a saved
    // appearance was read.
    recordPanel_->setBoardStyle(boardPanel_->boardStyle());
    recordPanel_->refresh(gameController_);
    // The board has the keys from the start: the cursor and typed moves.
    boardPanel_->setFocus();
    // As large as the screen allows: the board scales with the window from there.
    adjustSize();
    QScreen* screen = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        QRect available = screen->availableGeometry();
        // The window's size hint less the board view's hint is the room taken beside the board
        // (the record column, the menu bar). That room is kept whatever size the board gets.
        resize(startupSize(available, sizeHint() - boardPanel_->sizeHint()));
        // Centred across the available width, frame included, and placed at the top; a window
        // wider than the room starts at its left edge.
        move(available.left() + std::max(0, (available.width() - width() - FRAME_WIDTH) / 2),
             available.top());
    }
}

QSize MainWindow::startupSize(const QRect& available, const QSize& besideView) {
    // The board view draws in an area 34 wide and 37 high (eight squares and two quarter squares
    // wide; eight squares, the strip above and a quarter square below high).
    int height = available.height() - FRAME_HEIGHT - besideView.height();
    int width = available.width() - FRAME_WIDTH - besideView.width();
    // Example: with 1000 pixels of height and 1600 of width left for the board, height = min(1000,
    // 1600 * 37 / 34 = 1741) = 1000 and width = 1000 * 34 / 37 = 918. With only 600 of width,
    // height becomes 652 and width 599. The height never drops below 370, so the width is at least
    // 340, even on a screen with less room.
    height = std::max(370, std::min(height, width * 37 / 34));
    width = height * 34 / 37;
    return QSize(width, height) + besideView;
}

// Undoes the override cursor if a waited-for task was still running when the window went away, so
// the application is not left with the busy cursor.
MainWindow::~MainWindow() {
    if (busyCursor_) QApplication::restoreOverrideCursor();
}

void MainWindow::listenToController() {
    // The record column follows the game; the controller's news arrive after its operations,
    // and a burst of them is shown once.
    auto refresh = [this] {
        // All signals within one pass of the event loop queue a single refresh. The flag is set
        // when a refresh is queued and cleared when it runs, so the panel reads the controller's
        // state once, after all of them.
        if (recordRefreshPending_) return;
        recordRefreshPending_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before the refresh, so a signal sent during the refresh queues another
                // one.
                recordRefreshPending_ = false;
                recordPanel_->refresh(gameController_);
            },
            Qt::QueuedConnection);
    };
    for (auto signal : {&GameController::positionChanged, &GameController::statusChanged})
        connect(&gameController_, signal, this, refresh);
    connect(&gameController_, &GameController::moveMade, this, refresh);
    connect(&gameController_, &GameController::moveTakenBack, this, refresh);
    connect(&gameController_, &GameController::thinkingStarted, this, refresh);
    connect(&gameController_, &GameController::thinkingEnded, this, refresh);
    connect(&gameController_, &GameController::modeChanged, this, refresh);
    // A result the player waits for (a hint, the game information, a comment) shows the busy
    // cursor; the computer's own move does not hold the player up.
    connect(&gameController_, &GameController::thinkingStarted, this, [this](int task) {
        const bool waits = task == static_cast<int>(EngineTask::HINT) ||
                           task == static_cast<int>(EngineTask::GAME_INFO) ||
                           task == static_cast<int>(EngineTask::COMMENT);
        // The flag keeps the override cursor set only once: Qt stacks override cursors, and each
        // set needs its own restore.
        if (waits && !busyCursor_) {
            QApplication::setOverrideCursor(Qt::BusyCursor);
            busyCursor_ = true;
        }
    });
    // The end of any task restores the cursor; without the flag, the end of a computer move would
    // pop a cursor that was never pushed.
    connect(&gameController_, &GameController::thinkingEnded, this, [this](int) {
        if (!busyCursor_) return;
        QApplication::restoreOverrideCursor();
        busyCursor_ = false;
    });
    // A clock tick redraws only the clocks, not the whole column.
    connect(&gameController_, &GameController::clocksChanged, this,
            [this] { recordPanel_->refreshClocks(gameController_); });
    connect(
        &gameController_, &GameController::menuSelectionsLoaded, this,
        [this](const QList<int>& selections) {
            // Queued, so restoring runs after the loading operation. A list of any length other
            // than MENU_GROUP_COUNT is ignored, because restoreMenuSelections reads exactly that
            // many entries.
            if (selections.size() == MENU_GROUP_COUNT) restoreMenuSelections(selections.data());
        },
        Qt::QueuedConnection);
    // Turning the board swaps which clock stands at the top, so the clocks are redrawn at once.
    connect(boardPanel_, &ChessBoarPanel::boardTurned, this, [this](bool turned) {
        recordPanel_->setBoardTurned(turned);
        recordPanel_->refreshClocks(gameController_);
    });
    // Every move in words on the status line, where a screen reader hears it; and what the keys
    // on the board did.
    GameRecordPanel* record = recordPanel_;
    connect(&gameController_, &GameController::moveMade, this, [record](const SessionMove& move) {
        record->showMessage(GameRecordPanel::moveInWords(move));
    });
    connect(&gameController_, &GameController::moveTakenBack, this,
            [record](const SessionMove& move) {
                record->showMessage(GameRecordPanel::moveInWords(move, true));
            });
    // A new position clears the line until the next move or board message fills it again.
    connect(&gameController_, &GameController::positionChanged, this,
            [record] { record->showMessage(QString()); });
    connect(boardPanel_, &ChessBoarPanel::message, record, &GameRecordPanel::showMessage);
    // A click in the move list shows the position after that many moves: browsing in play,
    // replaying in a review.
    connect(recordPanel_->moveList(), &MoveListView::moveChosen, this,
            [this](int moves) { showMovesUpTo(moves); });
    // Arrows and Home/End step through the game: browsing it in play, replaying it in a review.
    const std::pair<QKeySequence, std::function<void()>> keys[] = {
        {QKeySequence(Qt::Key_Left), [this] { stepThroughGame(-1); }},
        {QKeySequence(Qt::Key_Right), [this] { stepThroughGame(+1); }},
        {QKeySequence(Qt::Key_Home), [this] { stepThroughGame(-1000000); }},
        {QKeySequence(Qt::Key_End), [this] { stepThroughGame(+1000000); }},
    };
    // Each key is a window-wide action, so it works whichever child has the focus. The steps of
    // Home and End are only there to be clamped, or to pick the end buttons, in stepThroughGame.
    for (const auto& [key, step] : keys) {
        auto* shortcut = new QAction(this);
        shortcut->setShortcut(key);
        shortcut->setShortcutContext(Qt::WindowShortcut);
        connect(shortcut, &QAction::triggered, this, step);
        addAction(shortcut);
    }
    listenToReviewAndAnalysis();
}

// Wires the review: Escape and the progress row's Cancel both cancel it. The progress row, the
// summary and the Escape key react only to the start and end of the REVIEW task.
void MainWindow::listenToReviewAndAnalysis() {
    GameRecordPanel* record = recordPanel_;
    ReviewProgressRow* progress = record->reviewProgress();
    // Escape stops a review, as its Cancel button does; otherwise the key is the board's.
    cancelReviewKey_ = new QAction(this);
    cancelReviewKey_->setShortcut(QKeySequence(Qt::Key_Escape));
    cancelReviewKey_->setShortcutContext(Qt::WindowShortcut);
    // Off until a review starts, so Escape otherwise reaches the board.
    cancelReviewKey_->setEnabled(false);
    addAction(cancelReviewKey_);
    auto cancel = [this] { gameController_.cancelReview(); };
    connect(cancelReviewKey_, &QAction::triggered, this, cancel);
    connect(progress, &ReviewProgressRow::cancelRequested, this, cancel);
    const int review = static_cast<int>(EngineTask::REVIEW);
    connect(&gameController_, &GameController::thinkingStarted, this,
            [this, record, progress, review](int task) {
                if (task != review) return;
                // A new review clears the previous summary before its progress row shows.
                record->setReviewSummary(QString());
                progress->show();
                cancelReviewKey_->setEnabled(true);
                record->showMessage("Reviewing the game");
            });
    connect(&gameController_, &GameController::thinkingEnded, this,
            [this, progress, review](int task) {
                if (task != review) return;
                progress->hide();
                cancelReviewKey_->setEnabled(false);
            });
    connect(&gameController_, &GameController::reviewProgress, progress,
            &ReviewProgressRow::setProgress);
    connect(&gameController_, &GameController::reviewFinished, this,
            [record](const QString& summary) {
                record->setReviewSummary(summary);
                // Each line break of the summary becomes a full stop and a space, so the single
                // message line can hold and speak it.
                record->showMessage("Review finished. " + QString(summary).replace('\n', ". "));
            });
    // Both the column and the board read the controller's state, so a change in the review redraws
    // both.
    connect(&gameController_, &GameController::reviewChanged, this, [this] {
        recordPanel_->refresh(gameController_);
        boardPanel_->update();
    });
    connect(record->evaluationGraph(), &EvaluationGraph::positionChosen, this,
            [this](int moves) { showMovesUpTo(moves); });
    // Analysis lines go straight from the controller to the panel; the Analysis item decides
    // whether the panel is visible.
    connect(&gameController_, &GameController::analysisChanged, record->analysisPanel(),
            &AnalysisPanel::setLines);
}

// In play a chosen move browses the history. When watching or analysing, auto-play is stopped
// first so the replay does not move on by itself, then it replays to that point. In the board
// editor nothing happens.
void MainWindow::showMovesUpTo(int moves) {
    if (gameController_.getMode() == ControllerMode::GAME) {
        gameController_.browseTo(moves);
    } else if (gameController_.getMode() != ControllerMode::EDIT_BOARD) {
        boardPanel_->setAutoPlay(false);
        gameController_.replayTo(moves);
    }
}

// Example in play with ten moves made and no browsing: Left browses to 9, Home clamps -999990 to
// 0, End clamps to 10. In a review the size of the step picks the button: below -1 is BEGIN, -1 is
// PREV, above 1 is END, and 1 is NEXT.
void MainWindow::stepThroughGame(int steps) {
    const ControllerMode mode = gameController_.getMode();
    if (mode == ControllerMode::GAME) {
        // Browsing starts from the ply shown, otherwise from after the last move.
        const int at = gameController_.isBrowsing() ? gameController_.session().browsePly()
                                                    : gameController_.historySize();
        gameController_.browseTo(std::clamp(at + steps, 0, gameController_.historySize()));
        return;
    }
    if (mode == ControllerMode::EDIT_BOARD) return;
    // In a review the keys press the replay buttons.
    enum { BEGIN, PREV, STOP, PLAY, NEXT, END };
    boardPanel_->pressReplayButton(steps < -1 ? BEGIN : steps < 0 ? PREV : steps > 1 ? END : NEXT);
}

// Pauses the controller's clocks when the hold is taken; release resumes them.
MainWindow::ClocksHeld::ClocksHeld(GameController& controller) : controller_(&controller) {
    controller.pauseClocks();
}

// Resumes at most once: the pointer is cleared, so a second release does nothing.
void MainWindow::ClocksHeld::release() {
    if (controller_ != nullptr) controller_->resumeClocks();
    controller_ = nullptr;
}

// Adds a menu entry that runs action when triggered. With a group, the entry is checkable and
// exclusive within it, so the group keeps a single checked entry.
QAction* MainWindow::addItem(QMenu* menu, const QString& label, std::function<void()> action,
                             QActionGroup* group) {
    QAction* item = menu->addAction(label);
    if (group != nullptr) {
        item->setCheckable(true);
        group->addAction(item);
    }
    // A failure of the action is reported, and the window goes on.
    connect(item, &QAction::triggered, this, [action = std::move(action)] {
        // Any std::exception from the choice is reported through Main and stops here, instead of
        // leaving the slot.
        try {
            action();
        } catch (const std::exception& failure) {
            Main::reportException(failure);
        }
    });
    return item;
}

void MainWindow::buildGameMenus() {
    QMenu* file = gameMenuBar_->addMenu("&File");
    fileItems_[NEW_GAME] = addItem(file, "New Game", [this] { newGame(); });
    fileItems_[LOAD_GAME] = addItem(file, "Load Game", [this] { openDialog(LOAD_GAME); });
    fileItems_[LOAD_REPLAY] = addItem(file, "Watch Game", [this] { openDialog(LOAD_REPLAY); });
    fileItems_[ANALYSE_GAME] =
        addItem(file, "Analyse Saved Game", [this] { openDialog(ANALYSE_GAME); });
    fileItems_[SAVE_GAME] = addItem(file, "Save Game", [this] { saveDialog(); });
    fileItems_[EDIT_BOARD] = addItem(file, "Edit Board", [this] { enterEditMode(); });
    fileItems_[EXIT_GAME] = addItem(file, "Exit Game", [this] { quitProgram(); });
    // Beyond the program's own game files: standard PGN, as other chess programs write it.
    file->addSeparator();
    exportPgnItem_ = addItem(file, "Export PGN…", [this] { exportPgn(); });
    importPgnItem_ = addItem(file, "Import PGN…", [this] { importPgn(); });

    buildClipboardMenu();

    QMenu* players = gameMenuBar_->addMenu("&Players");
    auto* playerGroup = new QActionGroup(this);
    playerItems_[COMPUTER_PLAYS_WHITE] = addItem(
        players, "Computer Plays White", [this] { computerPlaysWhite(); }, playerGroup);
    playerItems_[COMPUTER_PLAYS_BLACK] = addItem(
        players, "Computer Plays Black", [this] { computerPlaysBlack(); }, playerGroup);
    playerItems_[TWO_HUMANS] = addItem(
        players, "Two Humans", [this] { twoHumans(); }, playerGroup);
    playerItems_[REVERSE_BOARD] =
        addItem(players, "Rotate Board", [this] { boardPanel_->rotateBoard(); });
    // Two humans at one board may want it kept still instead of turned after every move.
    keepBoardStillItem_ = addItem(players, "Keep Board Still", [this] {
        // A checkable action has already toggled when triggered fires, so this reads the new
        // choice.
        boardPanel_->setKeepBoardStill(keepBoardStillItem_->isChecked());
    });
    // Checkable with no group, so it toggles on its own. It is made checkable after addItem, which
    // does that only for grouped entries.
    keepBoardStillItem_->setCheckable(true);
    players->addSeparator();
    // Two submenus of nine items each, with one exclusive group per clock; clockItems_[clock][i]
    // maps to clockMilliseconds[i] and clockDirection[i].
    for (int clock = 0; clock < 2; ++clock) {
        QMenu* sub = players->addMenu(clock == 0 ? "Human Clock 1" : "Human Clock 2");
        playerItems_[HUMAN_1_CLOCK + clock] = sub->menuAction();
        auto* group = new QActionGroup(this);
        for (int i = 0; i < 9; ++i)
            clockItems_[clock][i] = addItem(
                sub, kClockLabels[i], [this, clock, i] { setHumanClock(clock, i); }, group);
    }
    QMenu* increments = players->addMenu("Clock Increment");
    auto* incrementGroup = new QActionGroup(this);
    for (int i = 0; i < 5; ++i)
        incrementItems_[i] = addItem(
            increments, kIncrementLabels[i],
            [this, i] { gameController_.setClockIncrement(kIncrementMilliseconds[i]); },
            incrementGroup);
    // Defaults are checked without triggering their actions: no increment, computer plays Black,
    // both clocks at item 1 (five minutes). menuSelections_ and playerMode_ are set to agree with
    // the checks; the controller is not told here.
    incrementItems_[0]->setChecked(true);
    playerItems_[COMPUTER_PLAYS_BLACK]->setChecked(true);
    menuSelections_[PLAYER_ITEMS] = 1;
    playerMode_ = COMPUTER_PLAYS_BLACK;
    clockItems_[0][1]->setChecked(true);
    clockItems_[1][1]->setChecked(true);
    menuSelections_[CLOCK1_ITEMS] = 1;
    menuSelections_[CLOCK2_ITEMS] = 1;

    QMenu* level = gameMenuBar_->addMenu("&Level");
    auto* levelGroup = new QActionGroup(this);
    // Depth levels pass 0 to 6 to applyDepthLevel; the timed levels below pass their ordinal less
    // LEVEL_TIME_1, also 0 to 6, to applyTimedLevel.
    for (int i = LEVEL_1; i <= LEVEL_7; ++i)
        levelItems_[i] = addItem(
            level, kLevelLabels[i], [this, i] { applyLevelPreset(i - LEVEL_1); }, levelGroup);
    level->addSeparator();
    for (int i = LEVEL_TIME_1; i <= LEVEL_TIME_7; ++i)
        levelItems_[i] = addItem(
            level, kLevelLabels[i], [this, i] { applyTimedPreset(i - LEVEL_TIME_1); }, levelGroup);
    level->addSeparator();
    levelItems_[CUSTOM_LEVEL] = addItem(
        level, kLevelLabels[CUSTOM_LEVEL], [this] { openCustomLevel(); }, levelGroup);
    // The strength of a fixed level shows where the player chooses it: as the entry's tip when
    // the pointer rests on it, and as its status tip for a status line or an assistive tool.
    for (int i = LEVEL_1; i <= LEVEL_TIME_7; ++i) {
        // The custom level is left out of this loop, because its strength entry is null.
        levelItems_[i]->setStatusTip(kLevelStrength[i]);
        levelItems_[i]->setToolTip(kLevelStrength[i]);
    }
    // A menu shows no tooltips unless this is turned on.
    level->setToolTipsVisible(true);
    // Needs the level items made above; it checks the one that matches the controller's current
    // level.
    selectInitialLevelItem();

    QMenu* action = gameMenuBar_->addMenu("&Action");
    actionItems_[TAKE_BACK] = addItem(action, "Take Back", [this] {
        // After a take-back the selection and drawing are reset, and the computer moves if the
        // take-back left it to move.
        gameController_.takeBack();
        boardPanel_->clearSelection();
        boardPanel_->update();
        gameController_.startComputerIfItsTurn();
    });
    actionItems_[HINT] = addItem(action, "Quick Hint", [this] { gameController_.showHint(); });
    actionItems_[MOVES_AVALIBLE] =
        addItem(action, "Avalible moves list", [this] { gameController_.showAvailableMoves(); });
    actionItems_[GAME_INFO] =
        addItem(action, "Game Info", [this] { gameController_.showGameInfo(); });
    action->addSeparator();
    actionItems_[REVIEW_GAME] =
        addItem(action, "&Review Game", [this] { gameController_.reviewGame(); });
    QAction* analysis = addItem(action, "A&nalysis", [this] {
        // Triggered after the toggle, so this is the new state. Old lines are cleared before the
        // panel is shown or hidden, and the controller is told last.
        const bool on = actionItems_[ANALYSIS]->isChecked();
        recordPanel_->analysisPanel()->setLines({});
        recordPanel_->analysisPanel()->setVisible(on);
        gameController_.setAnalysis(on);
    });
    analysis->setCheckable(true);
    // The same QAction is also added to the analysing bar, so its checked state is shared between
    // play and analysis.
    actionItems_[ANALYSIS] = analysis;
}

void MainWindow::buildClipboardMenu() {
    // The board editor has an "Edit" menu of its own, on its own bar: the two never show
    // together.
    QMenu* edit = gameMenuBar_->addMenu("&Edit");
    // Copy FEN and Copy PGN put the controller's current text on the system clipboard; Paste hands
    // the clipboard's text to pasteText.
    clipboardItems_[COPY_FEN] = addItem(edit, "Copy FEN", [this] {
        QGuiApplication::clipboard()->setText(QString::fromStdString(gameController_.fen()));
    });
    clipboardItems_[COPY_PGN] = addItem(edit, "Copy PGN", [this] {
        QGuiApplication::clipboard()->setText(QString::fromStdString(gameController_.pgnText()));
    });
    clipboardItems_[PASTE] =
        addItem(edit, "Paste", [this] { pasteText(QGuiApplication::clipboard()->text()); });
}

void MainWindow::assignShortcuts() {
    // The desktop's own keys where it has them (all of its keys for the item, the first shown);
    // where a platform has none, the common one.
    const std::tuple<QAction*, QKeySequence::StandardKey, QKeySequence> standard[] = {
        {fileItems_[NEW_GAME], QKeySequence::New, QKeySequence(Qt::CTRL | Qt::Key_N)},
        {fileItems_[LOAD_GAME], QKeySequence::Open, QKeySequence(Qt::CTRL | Qt::Key_O)},
        {fileItems_[SAVE_GAME], QKeySequence::Save, QKeySequence(Qt::CTRL | Qt::Key_S)},
        {fileItems_[EXIT_GAME], QKeySequence::Quit, QKeySequence(Qt::CTRL | Qt::Key_Q)},
        {clipboardItems_[COPY_PGN], QKeySequence::Copy, QKeySequence(Qt::CTRL | Qt::Key_C)},
        {clipboardItems_[PASTE], QKeySequence::Paste, QKeySequence(Qt::CTRL | Qt::Key_V)},
        {actionItems_[TAKE_BACK], QKeySequence::Undo, QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {helpItems_[ABOUT], QKeySequence::HelpContents, QKeySequence(Qt::Key_F1)},
        {watchItems_[WatchItem::SAVE_TO_THIS_POINT], QKeySequence::Save,
         QKeySequence(Qt::CTRL | Qt::Key_S)},
        {analyseItems_[AnalyseItem::SAVE_TO_THIS_POINT], QKeySequence::Save,
         QKeySequence(Qt::CTRL | Qt::Key_S)},
        {editItems_[EditItem::SAVE_GAME], QKeySequence::Save, QKeySequence(Qt::CTRL | Qt::Key_S)},
    };
    // Example: where the platform's Quit bindings lack Ctrl+Q, Ctrl+Q is put first and shown.
    // Where they already hold it, the platform's list is used as it is, and its first key is
    // shown.
    for (const auto& [item, key, common] : standard) {
        QList<QKeySequence> keys = QKeySequence::keyBindings(key);
        if (!keys.contains(common)) keys.prepend(common);
        item->setShortcuts(keys);
    }
    // Keys of this program's own items. Leaving the board editor or a review is Ctrl+W, as a
    // document is closed.
    const QKeySequence close(Qt::CTRL | Qt::Key_W);
    const QKeySequence info(Qt::CTRL | Qt::Key_I), rotate(Qt::CTRL | Qt::Key_R),
        hint(Qt::CTRL | Qt::Key_H), moves(Qt::CTRL | Qt::Key_L);
    const std::pair<QAction*, QKeySequence> own[] = {
        {fileItems_[EDIT_BOARD], QKeySequence(Qt::CTRL | Qt::Key_E)},
        {importPgnItem_, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)},
        {exportPgnItem_, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
        {clipboardItems_[COPY_FEN], QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)},
        {playerItems_[REVERSE_BOARD], rotate},
        {actionItems_[HINT], hint},
        {actionItems_[MOVES_AVALIBLE], moves},
        {actionItems_[GAME_INFO], info},
        {actionItems_[REVIEW_GAME], QKeySequence(Qt::CTRL | Qt::Key_G)},
        {actionItems_[ANALYSIS], QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A)},
        {watchItems_[WatchItem::GAME_INFO], info},
        {watchItems_[WatchItem::REVERSE_BOARD], rotate},
        {watchItems_[WatchItem::HINT], hint},
        {watchItems_[WatchItem::EXIT], close},
        {analyseItems_[AnalyseItem::GAME_INFO], info},
        {analyseItems_[AnalyseItem::REVERSE_BOARD], rotate},
        {analyseItems_[AnalyseItem::EXIT], close},
        {editItems_[EditItem::MOVES_AVALIBLE], moves},
        {editItems_[EditItem::GAME_INFO], info},
        {editItems_[EditItem::REVERSE_BOARD], rotate},
        {editItems_[EditItem::EXIT_EDITING], close},
    };
    // Only the items of the bar shown take their keys: the other bars are hidden.
    for (const auto& [item, key] : own) item->setShortcut(key);
    // F10 opens the first menu of the bar shown; the arrows go on from there.
    auto* menuKey = new QAction(this);
    menuKey->setShortcut(QKeySequence(Qt::Key_F10));
    menuKey->setShortcutContext(Qt::WindowShortcut);
    // Uses the bar shown when the key is pressed, not the one at start-up; a bar with no menus
    // gets no focus.
    connect(menuKey, &QAction::triggered, this, [this] {
        QMenuBar* bar = installedMenuBar();
        if (bar != nullptr && !bar->actions().isEmpty()) {
            bar->setFocus(Qt::ShortcutFocusReason);
            bar->setActiveAction(bar->actions().first());
        }
    });
    addAction(menuKey);
}

// Puts a pasted position or game into play. A FEN-shaped text is checked by the controller before
// anything changes; any other text must look like PGN, or it is refused.
void MainWindow::pasteText(const QString& clipboard) {
    const std::string text = clipboard.trimmed().toStdString();
    if (text.empty()) {
        inform("The clipboard holds no text.");
        return;
    }
    // Pasting is refused in the board editor and in reviews.
    if (gameController_.getMode() != ControllerMode::GAME) {
        inform("A position or a game can be pasted in play only.");
        return;
    }
    // A FEN record is one line of six fields (four at least), the first of them eight ranks.
    const QStringList fields = clipboard.trimmed().split(' ', Qt::SkipEmptyParts);
    // Example: the start position's FEN, one line of six space-separated fields whose first field
    // has seven slashes, is FEN-shaped; a text with a line break never is.
    const bool fenShaped = !clipboard.trimmed().contains('\n') && fields.size() >= 4 &&
                           fields.size() <= 6 && fields[0].count('/') == 7;
    if (fenShaped) {
        // When the position cannot be set up, the controller's reason is shown and nothing
        // changes.
        if (const std::optional<std::string> problem = gameController_.fenProblem(text)) {
            inform("The position on the clipboard cannot be set up: " +
                   QString::fromStdString(*problem));
            return;
        }
        // A position replaces the history, so the player is asked only when there is history to
        // lose.
        if (gameController_.historySize() > 0 &&
            !confirm("Are you sure you want enter to edit mode and loose current game history?"))
            return;
        gameController_.setPosition(text);
        // As after a set-up: the player plays the side to move.
        if (!gameController_.isTwoHumans()) humanPlaysSideToMove();
    } else {
        // A game: tags, or numbered moves.
        static const QRegularExpression pgnShape(R"((^|\s)\[\w+\s+"|(^|\s)1\.\s*\S)");
        // The shape is either a tag opening (a bracket, a word, spaces and a quote mark) or the
        // move number "1." followed by a move. Each must stand at the start or after white space.
        if (!clipboard.contains(pgnShape)) {
            inform("The clipboard holds neither a position (FEN) nor a game (PGN).");
            return;
        }
        // A game replaces the one in progress, so the player is asked first when there are moves
        // to lose.
        if (!mayDropGame()) return;
        try {
            gameController_.importPgnText(text);
        } catch (const std::exception& failure) {
            inform("The game on the clipboard cannot be read: " + QString(failure.what()));
            return;
        }
    }
    // A pasted game has no file, so the choosers start from the current folder again.
    lastLoadFile_.clear();
    lastSaveFile_.clear();
    boardPanel_->clearSelection();
    // As after a load: the board is turned for the player, then the computer moves if it is its
    // turn.
    orientBoard();
    gameController_.startComputerIfItsTurn();
    boardPanel_->update();
}

// Checks the Level item that matches the controller's settings. For levelMode 2 the depth presets
// are scanned from 0, or from 3 when quiescence is set, up to the first whose depth reaches
// depthLimit or to the last one. For any other mode it picks the last timed preset in order whose
// seconds do not exceed the time limit, or the first when none fits.
void MainWindow::selectInitialLevelItem() {
    int i = 0;
    const LevelSettings level = gameController_.levelSettings();
    if (level.levelMode != 2) {
        long long t = level.timeLimitMs / 1000;
        for (int k = 0; k < LevelPresets::COUNT; ++k)
            if (LevelPresets::timedSeconds[k] <= t) i = k;
        levelItems_[LEVEL_TIME_1 + i]->setChecked(true);
        // Timed presets come after the seven depth levels, so the saved selection is the preset
        // index plus 7 (LEVEL_TIME_1).
        menuSelections_[LEVEL_ITEMS] = i + 7;
    } else {
        i = level.quiescence ? 3 : 0;
        while (LevelPresets::depth[i] < level.depthLimit && i < LevelPresets::COUNT - 1) ++i;
        levelItems_[LEVEL_1 + i]->setChecked(true);
        menuSelections_[LEVEL_ITEMS] = i;
    }
}

// Each of the five groups is exclusive: one board, one piece set, one image detail, one filtering,
// one antialiasing setting.
void MainWindow::buildAppearanceAndHelp() {
    appearanceMenu_ = new QMenu("Appea&rance", this);
    for (int g = 0; g < 5; ++g) {
        if (g > 0) appearanceMenu_->addSeparator();
        auto* group = new QActionGroup(this);
        for (int i = kAppearanceGroupStart[g];
             i < kAppearanceGroupStart[g] + kAppearanceGroupSize[g]; ++i)
            appearanceItems_[i] = addItem(
                appearanceMenu_, kAppearanceLabels[i], [this, i] { applyAppearance(i); }, group);
    }
    // Defaults are checked here without being applied; loadGuiState moves the checks to the saved
    // values afterwards. The board's check follows the panel's current style.
    appearanceItems_[boardPanel_->boardStyle() + STONE_BOARD]->setChecked(true);
    appearanceItems_[MEDIUM_PIECES]->setChecked(true);
    appearanceItems_[HIGH_DETAIL_IMAGES]->setChecked(true);
    appearanceItems_[BILINEAR_FILTERING]->setChecked(true);
    appearanceItems_[AA_ON]->setChecked(true);
    // Appearance and Help are standalone menus parented to the window; buildReviewAndEditMenus
    // adds them to all four bars.
    helpMenu_ = new QMenu("&Help", this);
    helpItems_[ABOUT] = addItem(helpMenu_, "About", [this] { inform(aboutText()); });
}

// The watching, analysing and editing bars reuse the behaviour of the lambdas below but get their
// own QAction objects; only the Analysis item is the same object as in play.
void MainWindow::buildReviewAndEditMenus() {
    auto gameInfo = [this] { gameController_.showGameInfo(); };
    auto rotate = [this] { boardPanel_->rotateBoard(); };
    auto save = [this] { saveDialog(); };
    auto leave = [this] { leaveReview(); };

    QMenu* watch = watchMenuBar_->addMenu("&Watch Game");
    watchItems_[WatchItem::GAME_INFO] = addItem(watch, "Game Info", gameInfo);
    watchItems_[WatchItem::REVERSE_BOARD] = addItem(watch, "Rotate Board", rotate);
    watchItems_[WatchItem::HINT] = addItem(watch, "Hint", [this] { gameController_.showHint(); });
    watchItems_[WatchItem::SAVE_TO_THIS_POINT] = addItem(watch, "Save Game to This Point", save);
    watchItems_[WatchItem::EXIT] = addItem(watch, "Exit from Watch Game", leave);

    QMenu* analyse = analyseMenuBar_->addMenu("&Analyse Game");
    analyseItems_[AnalyseItem::GAME_INFO] = addItem(analyse, "Game Info", gameInfo);
    analyseItems_[AnalyseItem::REVERSE_BOARD] = addItem(analyse, "Rotate Board", rotate);
    analyseItems_[AnalyseItem::SAVE_TO_THIS_POINT] =
        addItem(analyse, "Save Game to This Point", save);
    analyseItems_[AnalyseItem::EXIT] = addItem(analyse, "Exit from Analyse", leave);
    // The lines follow the replay: the same switch as in play.
    analyse->addSeparator();
    analyse->addAction(actionItems_[ANALYSIS]);

    QMenu* edit = editMenuBar_->addMenu("&Edit");
    auto* sideGroup = new QActionGroup(this);
    // Side to move as the controller takes it: 0 for White, 1 for Black.
    editItems_[EditItem::WHITE_PLAYER_TO_MOVE] = addItem(
        edit, "White on Move", [this] { gameController_.setSideToMove(0); }, sideGroup);
    editItems_[EditItem::BLACK_PLAYER_TO_MOVE] = addItem(
        edit, "Black on Move", [this] { gameController_.setSideToMove(1); }, sideGroup);
    editItems_[EditItem::WHITE_PLAYER_TO_MOVE]->setChecked(true);
    QMenu* castling = edit->addMenu("Castling Flags");
    editItems_[EditItem::CASTLING_FLAGS] = castling->menuAction();
    const char* castlingLabels[CASTLING_ITEM_COUNT] = {
        "Short white castling", "Long white castling", "Short black castling",
        "Long black castling"};
    // Checkboxes with no group; every change recomputes all four rights in castlingChanged.
    for (int i = 0; i < CASTLING_ITEM_COUNT; ++i) {
        castlingBoxes_[i] = addItem(castling, castlingLabels[i], [this] { castlingChanged(); });
        castlingBoxes_[i]->setCheckable(true);
    }
    QMenu* enPassant = edit->addMenu("En Passant Capture Possibility");
    editItems_[EditItem::EN_PASSANT] = enPassant->menuAction();
    auto* enPassantGroup = new QActionGroup(this);
    // Item 0 is None and items 1 to 8 are the files A to H; enPassantChanged and enterEditMode
    // convert between item and file.
    for (int k = 0; k < 9; ++k)
        enPassantItems_[k] = addItem(
            enPassant, k == 0 ? QString("None") : QString(QChar('A' + k - 1)),
            [this] { enPassantChanged(); }, enPassantGroup);
    enPassantItems_[0]->setChecked(true);
    edit->addSeparator();
    editItems_[EditItem::CLEAR_BOARD] = addItem(edit, "Clear Board", [this] { clearBoard(); });
    editItems_[EditItem::START_POSITION] =
        addItem(edit, "Start Position", [this] { setStartPosition(); });
    edit->addSeparator();
    editItems_[EditItem::MOVES_AVALIBLE] =
        addItem(edit, "Avalible moves list", [this] { gameController_.showAvailableMoves(); });
    editItems_[EditItem::GAME_INFO] = addItem(edit, "Game Info", gameInfo);
    editItems_[EditItem::REVERSE_BOARD] = addItem(edit, "Rotate Board", rotate);
    edit->addSeparator();
    editItems_[EditItem::SAVE_GAME] = addItem(edit, "Save Game", save);
    editItems_[EditItem::EXIT_EDITING] = addItem(edit, "Exit Editing", [this] { leaveEditMode(); });

    // The shared menus close every bar.
    for (QMenuBar* bar : {gameMenuBar_, editMenuBar_, watchMenuBar_, analyseMenuBar_}) {
        bar->addMenu(appearanceMenu_);
        bar->addMenu(helpMenu_);
    }
}

// The stack holds only the four bars added in the constructor; the cast would give null for any
// other page.
QMenuBar* MainWindow::installedMenuBar() const {
    return qobject_cast<QMenuBar*>(menuHolder_->currentWidget());
}

void MainWindow::installMenuBar(QMenuBar* bar) {
    // All bars share one slot of the frame, so switching them never changes the window size;
    // the size is restored anyway in case a style gives the bars different heights.
    QSize remembered = size();
    menuHolder_->setCurrentWidget(bar);
    if (isVisible()) resize(remembered);
}

// A yes/no question asked with the clocks paused; any answer other than YES counts as no.
bool MainWindow::confirm(const QString& text) {
    ClocksHeld held(gameController_);
    return dialogs_->confirm(QString::fromStdString(Main::title()), text) ==
           WindowDialogs::Answer::YES;
}

// A message box shown under a clock hold taken first.
void MainWindow::inform(const QString& text) {
    ClocksHeld held(gameController_);
    dialogs_->information(QString::fromStdString(Main::title()), text);
}

// Starts at the last file loaded, or at the current folder when there is none; callers treat an
// empty result as no choice.
QString MainWindow::chooseOpenFile() {
    ClocksHeld held(gameController_);
    return dialogs_->chooseOpenFile(lastLoadFile_.isEmpty() ? "." : lastLoadFile_);
}

// True when there are no moves to lose, otherwise the player's answer.
bool MainWindow::mayDropGame() {
    return gameController_.historySize() == 0 ||
           confirm("Are you sure you want to open a saved game and lose the game in progress?");
}

// A new game forgets both file names, so the choosers start from the current folder again.
void MainWindow::newGame() {
    lastLoadFile_.clear();
    lastSaveFile_.clear();
    gameController_.newGame();
    orientBoard();
    boardPanel_->clearSelection();
    boardPanel_->update();
    // The computer opens the game when it plays White.
    gameController_.startComputerIfItsTurn();
}

void MainWindow::twoHumans() {
    // Choosing the item that is already selected does nothing.
    if (playerMode_ == TWO_HUMANS) return;
    menuSelections_[PLAYER_ITEMS] = 2;
    gameController_.setTwoHumans(true);
    playerMode_ = TWO_HUMANS;
}

void MainWindow::setHumanClock(int clock, int item) {
    // The menu item indexes the time and direction tables, and the saved selection records the
    // item for this clock.
    gameController_.setHumanClock(clock, clockMilliseconds[item], clockDirection[item]);
    menuSelections_[clock == 0 ? CLOCK1_ITEMS : CLOCK2_ITEMS] = item;
    boardPanel_->update();
}

void MainWindow::openCustomLevel() {
    // Recorded as CUSTOM_LEVEL before the dialog shows, whatever the dialog's outcome.
    menuSelections_[LEVEL_ITEMS] = CUSTOM_LEVEL;
    // The dialog is modal over this window: nothing here takes input until it closes, and the
    // clocks wait for it.
    levelDialogClocks_ = std::make_unique<ClocksHeld>(gameController_);
    levelDialog_->showDialog();
}

void MainWindow::castlingChanged() {
    // Starts from the controller's rights and sets or clears only bits 0 to 3, one per box in
    // CastlingItem order. Example: with only the two white boxes checked and no higher bits set,
    // the rights become 3.
    int rights = gameController_.getCastlingRights();
    for (int k = 0; k < CASTLING_ITEM_COUNT; ++k) {
        int bit = 1 << k;
        rights = castlingBoxes_[k]->isChecked() ? (rights | bit) : (rights & ~bit);
    }
    gameController_.setCastlingRights(rights);
}

void MainWindow::enPassantChanged() {
    // None (item 0) leaves -1; item k from 1 to 8 gives file k - 1, so C gives 2.
    int file = -1;
    for (int k = 1; k <= 8; ++k)
        if (enPassantItems_[k]->isChecked()) file = k - 1;
    gameController_.setEnPassantFile(file);
}

void MainWindow::clearBoard() {
    if (!confirm("Do you really want to clear all board?")) return;
    gameController_.clearBoard();
    // The editor's checks are set to White to move, no castling and no en passant.
    editItems_[EditItem::WHITE_PLAYER_TO_MOVE]->setChecked(true);
    for (QAction* box : castlingBoxes_) box->setChecked(false);
    enPassantItems_[0]->setChecked(true);
    boardPanel_->update();
}

void MainWindow::setStartPosition() {
    if (!confirm("Do you really want to set start board position?")) return;
    gameController_.setStartPosition();
    editItems_[EditItem::WHITE_PLAYER_TO_MOVE]->setChecked(true);
    // All four castling boxes are checked for the start position.
    for (QAction* box : castlingBoxes_) box->setChecked(true);
    enPassantItems_[0]->setChecked(true);
    boardPanel_->update();
}

void MainWindow::computerPlaysWhite() {
    if (playerMode_ == COMPUTER_PLAYS_WHITE) return;
    menuSelections_[PLAYER_ITEMS] = 0;
    // Colour 0 is White, as orientBoard reads it. The board turns, and the computer starts at once
    // if White is to move.
    gameController_.setComputerColor(0);
    gameController_.setTwoHumans(false);
    playerMode_ = COMPUTER_PLAYS_WHITE;
    orientBoard();
    gameController_.startComputerIfItsTurn();
}

void MainWindow::computerPlaysBlack() {
    if (playerMode_ == COMPUTER_PLAYS_BLACK) return;
    menuSelections_[PLAYER_ITEMS] = 1;
    gameController_.setComputerColor(1);
    gameController_.setTwoHumans(false);
    playerMode_ = COMPUTER_PLAYS_BLACK;
    orientBoard();
    gameController_.startComputerIfItsTurn();
}

void MainWindow::orientBoard() {
    // The pieces of the one who moves by hand at the bottom: against the computer the human's
    // colour, with two humans the side to move (the board turns after every move).
    const bool black = gameController_.isTwoHumans() ? gameController_.getSideToMove() == 1
                                                     : gameController_.getComputerColor() == 0;
    // The board is rotated exactly when Black's pieces belong at the bottom, and it turns only
    // when that differs.
    if (boardPanel_->isRotated() != black) boardPanel_->rotateBoard();
}

void MainWindow::applyLevelPreset(int index) {
    // The preset reaches the engine through the controller's changeLevel. Depth levels also switch
    // clock 1 to the stopwatch.
    gameController_.changeLevel(
        [index](GameLogic& logic) { LevelPresets::applyDepthLevel(logic, index); });
    startStopwatchForClock1();
    menuSelections_[LEVEL_ITEMS] = index;
}

void MainWindow::applyTimedPreset(int index) {
    gameController_.changeLevel(
        [index](GameLogic& logic) { LevelPresets::applyTimedLevel(logic, index); });
    menuSelections_[LEVEL_ITEMS] = index + 7;
    boardPanel_->update();
}

void MainWindow::startStopwatchForClock1() {
    // Counts up (+1) from zero, and the clock menu checks item 8, the stopwatch, to match.
    gameController_.setClock1(+1, 0, true);
    clockItems_[0][8]->setChecked(true);
    boardPanel_->update();
}

void MainWindow::restoreMenuSelections(const int* selections) {
    // Values come from a game file; one outside its group selects nothing and is not kept.
    std::array<int, MENU_GROUP_COUNT> kept = menuSelections_;
    auto take = [&](int group, int count) {
        // Example: a saved level of 20 is outside 0 to 14 and keeps the current level. A player
        // value of 3 (Rotate Board) is refused, since only the first three player items form the
        // choice.
        if (selections[group] >= 0 && selections[group] < count) kept[group] = selections[group];
    };
    take(CLOCK1_ITEMS, 9);
    take(CLOCK2_ITEMS, 9);
    take(LEVEL_ITEMS, LEVEL_ITEM_COUNT);
    take(PLAYER_ITEMS, 3);
    // setChecked does not fire triggered, so these checks leave the controller unchanged.
    clockItems_[0][kept[CLOCK1_ITEMS]]->setChecked(true);
    clockItems_[1][kept[CLOCK2_ITEMS]]->setChecked(true);
    levelItems_[kept[LEVEL_ITEMS]]->setChecked(true);
    playerItems_[kept[PLAYER_ITEMS]]->setChecked(true);
    // The player choice follows the item shown, so choosing another player later takes effect.
    playerMode_ = kept[PLAYER_ITEMS];
    menuSelections_ = kept;
}

// Drops the clock hold taken in openCustomLevel, then brings the window back to the front with the
// board repainted.
void MainWindow::reenableWindow() {
    levelDialogClocks_.reset();
    setEnabled(true);
    raise();
    activateWindow();
    boardPanel_->repaint();
}

void MainWindow::quitProgram() {
    // With no moves there is nothing to keep, so there is no question and no autosave.
    if (gameController_.historySize() == 0) {
        gameController_.setExiting();
        exitHandler_(0);
        return;
    }
    if (!confirm("Are you sure you want to quit?")) return;
    try {
        // The game and the menu selections are saved before leaving; a failed save is reported and
        // the program exits anyway.
        gameController_.autosaveAndMarkExiting(menuSelections_.data());
    } catch (const std::exception& failure) {
        Main::reportException(failure);
    }
    exitHandler_(0);
}

bool MainWindow::event(QEvent* event) {
    // A click on this window while the level dialog is open gives the keys back to the dialog
    // (Escape closes it), which stays in front.
    if (event->type() == QEvent::WindowActivate && levelDialog_ && levelDialog_->isVisible())
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Queued so the window's own activation finishes first; the dialog may have closed
                // in the meantime, hence the second check.
                if (!levelDialog_->isVisible()) return;
                levelDialog_->raise();
                levelDialog_->activateWindow();
            },
            Qt::QueuedConnection);
    return QMainWindow::event(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The close itself is refused. quitProgram ends the program through exitHandler_ when the
    // player agrees, and otherwise the window stays open.
    event->ignore();
    quitProgram();
}

// item is LOAD_GAME, LOAD_REPLAY or ANALYSE_GAME: a loaded game goes on in play, and the other two
// open a review of it.
void MainWindow::openDialog(int item) {
    QString path = chooseOpenFile();
    if (path.isEmpty()) return;
    // Remembered before the question, so the chooser next starts at this file even if the load is
    // given up.
    lastLoadFile_ = path;
    // The game in progress is lost only with the player's consent, and only once the chosen
    // game has been read: a file that cannot be read leaves it as it was.
    if (!mayDropGame()) return;
    // A false result from loadGame stops here, and this window changes nothing more.
    if (!gameController_.loadGame(path.toStdString())) return;
    boardPanel_->clearSelection();
    if (item == LOAD_GAME) {
        orientBoard();
        gameController_.startComputerIfItsTurn();
    } else {
        enterReview(item == LOAD_REPLAY ? ControllerMode::REPLAY : ControllerMode::ANALYSE);
    }
    boardPanel_->update();
}

// The replace question uses the name with .pgn added, which is the file actually written; any
// answer other than NO goes on. It calls dialogs_ directly, within the hold already taken.
QString MainWindow::chooseFileToWrite() {
    ClocksHeld held(gameController_);
    QString chosen = dialogs_->chooseSaveFile(lastSaveFile_.isEmpty() ? "." : lastSaveFile_);
    if (chosen.isEmpty()) return {};
    if (QFileInfo::exists(withPgnExtension(chosen)) &&
        dialogs_->confirm(QString::fromStdString(Main::title()),
                          "File already exists. Do you want to replace it?") ==
            WindowDialogs::Answer::NO)
        return {};
    return chosen;
}

// Examples: "game" and "game.txt" get .pgn added, while "game.pgn" stays as it is. The comparison
// is case-sensitive, so "game.PGN" becomes "game.PGN.pgn". Only the file name is searched for the
// dot, so a dot in a folder name does not count.
QString MainWindow::withPgnExtension(const QString& chosen) {
    QString name = QFileInfo(chosen).fileName();
    int dot = name.lastIndexOf('.');
    return dot < 0 || name.mid(dot + 1) != "pgn" ? chosen + ".pgn" : chosen;
}

void MainWindow::saveDialog() {
    QString chosen = chooseFileToWrite();
    if (chosen.isEmpty()) return;
    QString path = withPgnExtension(chosen);
    // lastSaveFile_ keeps the name as chosen, without the added extension.
    gameController_.saveGame(path.toStdString(), false, menuSelections_.data());
    lastSaveFile_ = chosen;
}

// The controller's mode is set first, then the board's view, then the review starts. The board is
// turned back to White at the bottom, and the mode's bar is installed.
void MainWindow::enterReview(ControllerMode mode) {
    gameController_.setMode(mode);
    boardPanel_->setViewMode(mode == ControllerMode::REPLAY ? ViewMode::REPLAY : ViewMode::ANALYSE);
    gameController_.startReview();
    if (boardPanel_->isRotated()) boardPanel_->rotateBoard();
    installMenuBar(mode == ControllerMode::REPLAY ? watchMenuBar_ : analyseMenuBar_);
}

void MainWindow::leaveReview() {
    // Auto-play is stopped first; then the review is dropped and play mode is restored on both the
    // controller and the board.
    boardPanel_->setAutoPlay(false);
    gameController_.dropReview();
    gameController_.setMode(ControllerMode::GAME);
    boardPanel_->setViewMode(ViewMode::GAME);
    boardPanel_->clearSelection();
    installMenuBar(gameMenuBar_);
    // Play goes on from the position shown, with the players the Players menu names.
    orientBoard();
    gameController_.startComputerIfItsTurn();
}

void MainWindow::enterEditMode() {
    // Editing drops the history, so the player is asked only when there is some.
    if (gameController_.historySize() > 0 &&
        !confirm("Are you sure you want enter to edit mode and loose current game history?"))
        return;
    // The editor always shows White at the bottom.
    if (boardPanel_->isRotated()) boardPanel_->rotateBoard();
    boardPanel_->setViewMode(ViewMode::EDIT_BOARD);
    gameController_.setMode(ControllerMode::EDIT_BOARD);
    // The editor's items are set from the controller's position: the side to move, castling bits 0
    // to 3, and the en passant file, where any value outside 0 to 7 checks None.
    editItems_[gameController_.getSideToMove() != 0 ? EditItem::BLACK_PLAYER_TO_MOVE
                                                    : EditItem::WHITE_PLAYER_TO_MOVE]
        ->setChecked(true);
    int rights = gameController_.getCastlingRights();
    for (int k = 0; k < CASTLING_ITEM_COUNT; ++k)
        castlingBoxes_[k]->setChecked((rights & (1 << k)) != 0);
    int file = gameController_.getEnPassantFile();
    enPassantItems_[file < 0 || file > 7 ? 0 : file + 1]->setChecked(true);
    installMenuBar(editMenuBar_);
}

void MainWindow::leaveEditMode() {
    // A position that cannot be played keeps the set-up open and says why.
    if (const std::optional<std::string> problem = gameController_.finishEditing()) {
        inform(QString::fromStdString(*problem));
        return;
    }
    // Back in play first, so that the player choice below acts on the game.
    boardPanel_->setViewMode(ViewMode::GAME);
    boardPanel_->clearSelection();
    installMenuBar(gameMenuBar_);
    // The human takes the side to move, then the board turns for them, and the computer moves if
    // it is its turn.
    humanPlaysSideToMove();
    orientBoard();
    gameController_.startComputerIfItsTurn();
}

void MainWindow::humanPlaysSideToMove() {
    // Black to move (non-zero) makes the computer White. The item is checked here because
    // computerPlaysWhite sets only the mode, and returns early when that mode is already chosen.
    if (gameController_.boardSideToMove() != 0) {
        computerPlaysWhite();
        playerItems_[COMPUTER_PLAYS_WHITE]->setChecked(true);
    } else {
        computerPlaysBlack();
        playerItems_[COMPUTER_PLAYS_BLACK]->setChecked(true);
    }
}

void MainWindow::applyAppearance(int item) {
    // Each case turns the item into an index within its group by subtracting the group's first
    // item: WOODEN_BOARD2 gives style 2, and BIG_PIECES gives piece set 4. The default case covers
    // AA_OFF and AA_ON.
    switch (item) {
        case STONE_BOARD:
        case WOODEN_BOARD1:
        case WOODEN_BOARD2:
            boardPanel_->setBoardStyle(item - STONE_BOARD);
            recordPanel_->setBoardStyle(item - STONE_BOARD);
            break;
        case CLASSIC1_PIECES:
        case CLASSIC2_PIECES:
        case SMALL_PIECES:
        case MEDIUM_PIECES:
        case BIG_PIECES:
            boardPanel_->setPieceSet(item - CLASSIC1_PIECES);
            break;
        case LOW_DETAIL_IMAGES:
        case HIGH_DETAIL_IMAGES:
            boardPanel_->setImageDetail(item - LOW_DETAIL_IMAGES);
            break;
        case NN_FILTERING:
        case BILINEAR_FILTERING:
            boardPanel_->setBilinearFiltering(item == BILINEAR_FILTERING);
            break;
        default:
            boardPanel_->setAntialiasing(item == AA_ON);
            break;
    }
    // Every appearance choice rewrites the whole state file.
    saveGuiState();
    boardPanel_->update();
}

void MainWindow::exportPgn() {
    QString chosen = chooseFileToWrite();
    if (chosen.isEmpty()) return;
    QString path = withPgnExtension(chosen);
    try {
        // lastSaveFile_ changes only when the export succeeds; a failure is shown in a box.
        gameController_.exportPgn(path.toStdString());
        lastSaveFile_ = chosen;
    } catch (const std::exception& failure) {
        inform(failure.what());
    }
}

void MainWindow::importPgn() {
    QString path = chooseOpenFile();
    if (path.isEmpty()) return;
    if (!mayDropGame()) return;
    try {
        // A failure leaves the game in progress as it was.
        gameController_.importPgn(path.toStdString());
    } catch (const std::exception& failure) {
        inform(failure.what());
        return;
    }
    // The path is remembered only after a successful import.
    lastLoadFile_ = path;
    boardPanel_->clearSelection();
    orientBoard();
    gameController_.startComputerIfItsTurn();
    boardPanel_->update();
}

void MainWindow::saveGuiState() {
    // Five single bytes, no separators: board style, piece set, image detail, filtering,
    // antialiasing. A failed write is reported and keeps the file as it was; the choice still
    // takes effect, and the next one writes the file again.
    const char bytes[5] = {static_cast<char>(boardPanel_->boardStyle()),
                           static_cast<char>(boardPanel_->pieceSet()),
                           static_cast<char>(boardPanel_->imageDetail()),
                           static_cast<char>(boardPanel_->bilinearFiltering() ? 1 : 0),
                           static_cast<char>(boardPanel_->antialiasing() ? 1 : 0)};
    try {
        writeFileAtomically(GUI_STATE_FILE, std::string_view(bytes, 5), FileKind::APPEARANCE);
    } catch (const FileError& failure) {
        Main::log(failure.what(), true, true);
    }
}

// Applies the saved appearance in file order and checks the matching menu items. A short file
// applies what it holds; the first byte outside its group's range ends the reading, leaving that
// setting and the rest at their defaults. Example: bytes 1, 4, 1, 1, 1 give Wooden Board 1, Big
// Textured Pieces, 32bit images, bilinear filtering and antialiasing on.
void MainWindow::loadGuiState() {
    std::string bytes;
    try {
        bytes = readFileText(GUI_STATE_FILE, FileKind::APPEARANCE);
    } catch (const FileError& failure) {
        // No file yet is the usual first start; anything else in its place is worth a word.
        if (failure.error() != ENOENT) Main::log(failure.what(), true, true);
        return;
    }
    for (std::size_t position = 0; position < 5 && position < bytes.size(); ++position) {
        // Read as unsigned, so a byte of 200 stays 200 and fails the range check instead of
        // turning negative.
        const int value = static_cast<unsigned char>(bytes[position]);
        if (value >= kAppearanceGroupSize[position]) return;  // damaged: stop here
        switch (position) {
            case 0:
                boardPanel_->setBoardStyle(value);
                recordPanel_->setBoardStyle(value);
                break;
            case 1:
                boardPanel_->setPieceSet(value);
                break;
            case 2:
                boardPanel_->setImageDetail(value);
                break;
            case 3:
                boardPanel_->setBilinearFiltering(value == 1);
                break;
            default:
                boardPanel_->setAntialiasing(value == 1);
                break;
        }
        // The group's first item plus the value is the item to check: position 1 with value 2
        // checks SMALL_PIECES.
        appearanceItems_[kAppearanceGroupStart[position] + value]->setChecked(true);
    }
}

}  // namespace talvora
