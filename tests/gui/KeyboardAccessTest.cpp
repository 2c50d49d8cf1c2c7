// The window without the mouse: the keys of the menus, typed moves, the board's cursor, the
// clipboard, and what a screen reader finds (through Qt's accessibility interfaces).
#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QtTest/QTest>
#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "gui/BoardAccessible.h"
#include "gui/ComputerLevelDialog.h"
#include "gui/GameRecordPanel.h"
#include "gui/WindowTest.h"

namespace talvora::test {
namespace {

// Builds on WindowTest's window, controller, scripted dialogs and board panel; every test starts
// with the window active and the board holding the focus, so key events go where a keyboard user's
// keys would.
class KeyboardAccessTest : public WindowTest {
  protected:
    // The base SetUp must run first, as it makes the window used here; events are served after the
    // focus change so it has settled before the first key is sent.
    void SetUp() override {
        WindowTest::SetUp();
        QApplication::setActiveWindow(window.get());
        panel()->setFocus();
        QCoreApplication::processEvents();
    }

    // Keys typed on the board as a keyboard types them (through the window's shortcuts).
    void type(const QString& text) {
        // One click per character, with the target looked up again each time: the first letter
        // opens the typing line, which then takes the focus, so later letters must go to it rather
        // than the board. With nothing focused the keys go to the board.
        for (QChar c : text) {
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : panel();
            QTest::keyClicks(target, QString(c));
        }
    }
    // Serving events after each key lets menus, dialogs and the controller's queued updates finish
    // before the test checks the state.
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : panel();
        QTest::keyClick(target, key, modifiers);
        QCoreApplication::processEvents();
    }

    // Moves go straight to the controller in coordinate text such as "e2e4", not through the
    // window; the assertion stops the test at the first text that matches no legal move, so later
    // moves are never tried from a wrong position.
    void play(const std::vector<std::string>& moves) {
        for (const std::string& text : moves) {
            const std::optional<GuiMove> move = controller.findMove(text);
            ASSERT_TRUE(move) << text;
            controller.makeMove(*move);
        }
        QCoreApplication::processEvents();
    }

    GameRecordPanel* record() const { return window->recordPanel(); }
    // Events are served first so a message posted by a queued update is on the status line before
    // it is read.
    QString message() {
        QCoreApplication::processEvents();
        return record()->message();
    }

    // Every item of a menu and of its submenus.
    static void collect(QMenu* menu, std::vector<QAction*>& items) {
        for (QAction* a : menu->actions()) {
            if (a->isSeparator()) continue;
            items.push_back(a);
            if (a->menu() != nullptr) collect(a->menu(), items);
        }
    }

    QAccessibleInterface* boardInterface() const {
        return QAccessible::queryAccessibleInterface(panel());
    }
};

// Alt letters are compared in lower case, so "&File" and "&find" would clash. The shortcut map is
// rebuilt for each bar: a key may serve one item in each bar (Ctrl+N in the game bar and in the
// editor's bar), but never two items of the same bar, across all its menus and submenus.
TEST_F(KeyboardAccessTest, everyMenuHasItsOwnAltLetterAndNoKeyServesTwoItemsOfABar) {
    for (QMenuBar* bar : {window->gameMenuBar(), window->editMenuBar(), window->watchMenuBar(),
                          window->analyseMenuBar()}) {
        std::set<QChar> letters;
        std::map<QString, QString> keys;
        for (QAction* title : bar->actions()) {
            const QString text = title->text();
            const int mark = text.indexOf('&');
            // Stops this test at a title without a mark, so the letter after the '&' below is only
            // read when there is one.
            ASSERT_GE(mark, 0) << text.toStdString() << " has no Alt+letter";
            EXPECT_TRUE(letters.insert(text[mark + 1].toLower()).second)
                << text.toStdString() << ": its letter serves another menu of the bar too";
            std::vector<QAction*> items;
            collect(title->menu(), items);
            for (QAction* item : items)
                for (const QKeySequence& shortcut : item->shortcuts()) {
                    const QString key = shortcut.toString();
                    // emplace fails when the key is already in the map, and keys[key] then names
                    // the item that took it first.
                    EXPECT_TRUE(keys.emplace(key, item->text()).second)
                        << key.toStdString() << " serves " << item->text().toStdString() << " and "
                        << keys[key].toStdString();
                }
        }
    }
}

TEST_F(KeyboardAccessTest, theItemsOfEveryGameHaveTheirKeys) {
    // contains() is used below, so an item may carry more keys than the one listed here.
    const std::pair<QAction*, QKeySequence> cases[] = {
        {window->fileItem(NEW_GAME), QKeySequence(Qt::CTRL | Qt::Key_N)},
        {window->fileItem(LOAD_GAME), QKeySequence(Qt::CTRL | Qt::Key_O)},
        {window->fileItem(SAVE_GAME), QKeySequence(Qt::CTRL | Qt::Key_S)},
        {window->fileItem(EXIT_GAME), QKeySequence(Qt::CTRL | Qt::Key_Q)},
        {window->actionItem(TAKE_BACK), QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {window->actionItem(HINT), QKeySequence(Qt::CTRL | Qt::Key_H)},
        {window->playerItem(REVERSE_BOARD), QKeySequence(Qt::CTRL | Qt::Key_R)},
        {window->clipboardItem(MainWindow::COPY_PGN), QKeySequence(Qt::CTRL | Qt::Key_C)},
        {window->clipboardItem(MainWindow::PASTE), QKeySequence(Qt::CTRL | Qt::Key_V)},
    };
    for (const auto& [item, wanted] : cases)
        EXPECT_TRUE(item->shortcuts().contains(wanted))
            << item->text().toStdString() << ": " << item->shortcut().toString().toStdString();
}

TEST_F(KeyboardAccessTest, keysReachTheItemsOfTheBarShownOnly) {
    // Two plies, and one Ctrl+Z brings the history back to zero: the key takes back both.
    play({"e2e4", "e7e5"});
    // Ctrl+Z takes the moves back, as the item does.
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(controller.historySize(), 0);
    play({"d2d4"});
    // In the board editor the game bar is hidden: its keys do nothing there.
    dialogs->answers.push_back(WindowDialogs::Answer::YES);
    key(Qt::Key_E, Qt::ControlModifier);
    ASSERT_EQ(controller.getMode(), ControllerMode::EDIT_BOARD);
    key(Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(controller.getMode(), ControllerMode::EDIT_BOARD);
    // The editor's own: Ctrl+W leaves it.
    key(Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(controller.getMode(), ControllerMode::GAME);
}

TEST_F(KeyboardAccessTest, ctrlNStartsANewGame) {
    play({"e2e4", "e7e5"});
    key(Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(controller.historySize(), 0);
}

// The menu may open only after events are served, hence the wait. The two Escapes close the open
// menu and then let go of the bar.
TEST_F(KeyboardAccessTest, f10OpensTheFirstMenuOfTheBarShown) {
    key(Qt::Key_F10);
    QMenu* file = window->gameMenuBar()->actions().first()->menu();
    EXPECT_TRUE(waitFor([&] { return file->isVisible(); }, 5000));
    EXPECT_EQ(window->gameMenuBar()->activeAction(), window->gameMenuBar()->actions().first());
    key(Qt::Key_Escape);
    key(Qt::Key_Escape);
}

TEST_F(KeyboardAccessTest, escapeClosesThePromotionChooserWithoutAMove) {
    // White pawn on b7 with both kings on the e-file: one step up promotes.
    controller.setPosition("4k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
    QCoreApplication::processEvents();
    panel()->setFocus();
    // The cursor to b7, picked up, to b8: the chooser opens.
    panel()->moveCursor(1 - panel()->cursorFile(), 6 - panel()->cursorRank());
    key(Qt::Key_Space);
    key(Qt::Key_Up);
    key(Qt::Key_Return);
    ASSERT_TRUE(panel()->choosingPromotion());
    key(Qt::Key_Escape);
    EXPECT_FALSE(panel()->choosingPromotion());
    EXPECT_EQ(controller.historySize(), 0);
    EXPECT_EQ(message(), "Promotion cancelled");
    // Again, and N picks a knight.
    key(Qt::Key_Down);
    key(Qt::Key_Space);
    key(Qt::Key_Up);
    key(Qt::Key_Return);
    ASSERT_TRUE(panel()->choosingPromotion());
    type("n");
    EXPECT_FALSE(panel()->choosingPromotion());
    ASSERT_EQ(controller.historySize(), 1);
    // b8 is file 1, rank 7; the capital letter is a white knight.
    EXPECT_EQ(controller.getGuiPiece(1, 7), 'N');
}

TEST_F(KeyboardAccessTest, typedMovesInEitherNotationArePlayed) {
    // Two humans, so the computer makes no reply and both sides' moves are typed in turn.
    window->playerItem(TWO_HUMANS)->trigger();
    // Each pair is the typed text and the move it must become. "hxg4" comes twice and means
    // different moves: first White's h3 pawn, then Black's h5 pawn, chosen by the side to move.
    // "gxf2+" shows that a check sign is accepted.
    const std::pair<const char*, const char*> moves[] = {
        {"e4", "e2e4"}, {"e7e5", "e7e5"}, {"Nf3", "g1f3"},   {"Nc6", "b8c6"},  {"Bb5", "f1b5"},
        {"a6", "a7a6"}, {"Bxc6", "b5c6"}, {"dxc6", "d7c6"},  {"O-O", "e1g1"},  {"Bg4", "c8g4"},
        {"h3", "h2h3"}, {"h5", "h7h5"},   {"hxg4", "h3g4"},  {"hxg4", "h5g4"}, {"Nxe5", "f3e5"},
        {"g3", "g4g3"}, {"Nxf7", "e5f7"}, {"gxf2+", "g3f2"}, {"Rxf2", "f1f2"}, {"Qh4", "d8h4"},
    };
    for (const auto& [typed, played] : moves) {
        type(typed);
        EXPECT_TRUE(panel()->typingLine()->isVisible()) << typed;
        EXPECT_EQ(panel()->typingLine()->text().toStdString(), typed);
        key(Qt::Key_Return);
        ASSERT_EQ(controller.getLastMove()->text(), played)
            << typed << ": " << message().toStdString();
        EXPECT_FALSE(panel()->typingLine()->isVisible());
        EXPECT_TRUE(panel()->hasFocus()) << "the keys go back to the board";
    }
}

TEST_F(KeyboardAccessTest, anIllegalOrAmbiguousTypedMoveIsToldAndNothingElseHappens) {
    window->playerItem(TWO_HUMANS)->trigger();
    // Knights on b1 and f3 with the d2 pawn gone: both reach d2.
    play({"g1f3", "a7a6", "d2d4", "a6a5", "b1c3", "a5a4", "c3b1", "b7b6", "d4d5", "b6b5", "e2e4",
          "c7c6"});
    const std::string before = controller.fen();
    const std::pair<const char*, const char*> cases[] = {
        {"Nd2", "ambiguous"},
        {"Ke3", "not a legal move"},
        {"e9", "\"e9\""},
        {"xx", "\"xx\""},
    };
    // Keypad Enter is used here and Return elsewhere, so both keys submit a move. The FEN check
    // shows that a refused text changes nothing.
    for (const auto& [typed, told] : cases) {
        type(typed);
        key(Qt::Key_Enter);
        EXPECT_NE(message().toStdString().find(told), std::string::npos)
            << typed << ": " << message().toStdString();
        EXPECT_EQ(controller.fen(), before) << typed;
        // The text stays for correcting; Escape drops it and gives the keys back to the board.
        EXPECT_EQ(panel()->typingLine()->text().toStdString(), typed);
        key(Qt::Key_Escape);
        EXPECT_FALSE(panel()->typingLine()->isVisible());
        EXPECT_TRUE(panel()->hasFocus());
    }
    // Corrected after the complaint: the text is typed over.
    type("Nd2");
    key(Qt::Key_Return);
    type("Nbd2");
    EXPECT_EQ(panel()->typingLine()->text(), "Nbd2");
    key(Qt::Key_Return);
    EXPECT_EQ(controller.getLastMove()->text(), "b1d2");
    EXPECT_FALSE(panel()->typingLine()->isVisible());
}

TEST_F(KeyboardAccessTest, aTypedMoveWhileAnEarlierPositionIsShownIsToldAndNotPlayed) {
    window->playerItem(TWO_HUMANS)->trigger();
    play({"e2e4", "e7e5"});
    // Shows the starting position while two moves have been played; the typed move must not be
    // played from there.
    controller.browseTo(0);
    type("d4");
    key(Qt::Key_Return);
    EXPECT_EQ(controller.historySize(), 2);
    EXPECT_EQ(message(), "An earlier position is shown: return to the game first.");
}

TEST_F(KeyboardAccessTest, theCursorPicksUpAndPutsDownWithTheTargetsMarked) {
    window->playerItem(TWO_HUMANS)->trigger();
    window->keepBoardStillItem()->trigger();
    // The cursor starts on e2, White at the bottom.
    EXPECT_EQ(panel()->cursorFile(), 4);
    EXPECT_EQ(panel()->cursorRank(), 1);
    key(Qt::Key_Right);
    key(Qt::Key_Right);
    // Two steps right and one down from e2 reach g1 (6, 1 to 6, 0).
    key(Qt::Key_Down);  // g1
    key(Qt::Key_Space);
    std::vector<std::pair<int, int>> targets = panel()->targetSquares();
    // Sorted so the check does not depend on the order the panel gives: f3 is (5, 2) and h3 is (7,
    // 2).
    std::sort(targets.begin(), targets.end());
    EXPECT_EQ(targets, (std::vector<std::pair<int, int>>{{5, 2}, {7, 2}}));
    EXPECT_EQ(message(), "Picked up knight g1; it can go to f3, h3");
    // A square that is no target does nothing but move the cursor.
    key(Qt::Key_Up);
    key(Qt::Key_Up);
    key(Qt::Key_Left);  // f3
    key(Qt::Key_Return);
    EXPECT_EQ(controller.getLastMove()->text(), "g1f3");
    EXPECT_EQ(message(), "White: knight f3");
    // The edges hold the cursor; with the board turned the arrows go as the board is shown.
    for (int i = 0; i < 10; ++i) key(Qt::Key_Up);
    EXPECT_EQ(panel()->cursorRank(), 7);
    // With the board turned, Up moves toward rank 1 (7 to 6) and Right toward file a (5 to 4), as
    // the squares are shown.
    window->playerItem(REVERSE_BOARD)->trigger();
    key(Qt::Key_Up);
    EXPECT_EQ(panel()->cursorRank(), 6);
    key(Qt::Key_Right);
    EXPECT_EQ(panel()->cursorFile(), 4);

    // The cursor is drawn once keys move it, and hides when the mouse plays.
    const auto cursorDrawn = [this] {
        const QRect at =
            panel()->geometry().squareRect(panel()->cursorFile(), panel()->cursorRank());
        const QRgb pixel =
            render(panel()).pixel(at.left() + std::max(2, at.width() / 16), at.center().y());
        return qRed(pixel) > 235 && qGreen(pixel) > 235 && qBlue(pixel) > 225;
    };
    EXPECT_TRUE(panel()->cursorShown());
    EXPECT_TRUE(cursorDrawn());
    // A click near the panel's corner is a mouse action, which must hide the cursor.
    press(panel(), 1, 1);
    release(panel(), 1, 1);
    EXPECT_FALSE(panel()->cursorShown());
    EXPECT_FALSE(cursorDrawn());
}

TEST_F(KeyboardAccessTest, theArrowsStepThroughTheGameFromTheMoveListAndInReplays) {
    play({"e2e4", "e7e5", "g1f3"});
    // From the move list the arrows browse: Left steps from ply 3 to 2, Home goes to the start,
    // End returns to the live game.
    record()->moveList()->setFocus();
    key(Qt::Key_Left);
    EXPECT_EQ(controller.session().browsePly(), 2);
    key(Qt::Key_Home);
    EXPECT_EQ(controller.session().browsePly(), 0);
    key(Qt::Key_End);
    EXPECT_FALSE(controller.isBrowsing());
    // On the board the arrows are the cursor's.
    panel()->setFocus();
    // The same key on the board moves the cursor and starts no browsing.
    key(Qt::Key_Left);
    EXPECT_FALSE(controller.isBrowsing());
}

TEST_F(KeyboardAccessTest, theBoardShowsAScreenReaderItsSquaresAndWhereTheCursorIs) {
    QAccessibleInterface* board = boardInterface();
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->text(QAccessible::Name), "Chess board");
    // 64 squares plus one extra child, the typing line, at index SQUARES.
    ASSERT_EQ(board->childCount(), BoardAccessible::SQUARES + 1);
    // Squares run from a8 across each rank and down to h1: index = (7 - rank) * 8 + file, so e2
    // (4, 1) is 6 * 8 + 4 = 52 and e4 is 36.
    EXPECT_EQ(board->child(0)->text(QAccessible::Name), "a8, black rook");
    EXPECT_EQ(board->child(4)->text(QAccessible::Name), "e8, black king");
    EXPECT_EQ(board->child(36)->text(QAccessible::Name), "e4, empty");
    EXPECT_EQ(board->child(52)->text(QAccessible::Name), "e2, white pawn");
    EXPECT_EQ(board->child(63)->text(QAccessible::Name), "h1, white rook");
    EXPECT_EQ(board->child(BoardAccessible::SQUARES)->object(), panel()->typingLine());
    // Each child must map back to its own index and parent, or a screen reader walking the tree
    // would lose its place.
    for (int i = 0; i <= BoardAccessible::SQUARES; ++i) {
        EXPECT_EQ(board->indexOfChild(board->child(i)), i);
        EXPECT_EQ(board->child(i)->parent(), board);
    }
    // A square's place on the screen leads back to it.
    QAccessibleInterface* e2 = board->child(52);
    const QPoint middle = e2->rect().center();
    EXPECT_EQ(board->childAt(middle.x(), middle.y()), e2);
    // The focus is on the cursor's square.
    EXPECT_EQ(board->focusChild(), e2);
    EXPECT_TRUE(e2->state().focused);

    // The focus follows the cursor; the squares of a move change their names. (The events that
    // tell a screen reader so need a real accessibility bus: the AT-SPI test listens to them.)
    key(Qt::Key_Up);
    EXPECT_EQ(board->focusChild()->text(QAccessible::Name), "e3, empty");
    EXPECT_FALSE(e2->state().focused);
    // The cursor is on e3, but the typed move still plays e2-e4.
    type("e4");
    key(Qt::Key_Return);
    // Not a two-human game, so the computer answers; two plies and an idle controller mean its
    // reply is in.
    EXPECT_TRUE(waitFor([&] { return controller.historySize() == 2 && controller.isIdle(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(board->child(52)->text(QAccessible::Name), "e2, empty");
    EXPECT_EQ(board->child(36)->text(QAccessible::Name), "e4, white pawn");
    // The computer's answer is on the status line, in words.
    const SessionMove reply = *controller.getLastMove();
    EXPECT_EQ(record()->message(), GameRecordPanel::moveInWords(reply));
    EXPECT_TRUE(record()->message().startsWith("Black: ")) << record()->message().toStdString();
}

TEST_F(KeyboardAccessTest, theClocksTheStatusAndTheMovesHaveNamesAScreenReaderReads) {
    play({"e2e4", "e7e5"});
    QCoreApplication::processEvents();
    // After e4 e5 White is to move, so only White's clock name ends in "running".
    EXPECT_EQ(record()->bottomClock()->accessibleName(),
              "White clock " + record()->bottomClock()->timeText() + ", running");
    EXPECT_EQ(record()->topClock()->accessibleName(),
              "Black clock " + record()->topClock()->timeText());
    EXPECT_EQ(record()->moveList()->accessibleName(), "Moves");
    EXPECT_EQ(record()->moveList()->accessibleDescription(), "1. e4 e5");
    QAccessibleInterface* status =
        QAccessible::queryAccessibleInterface(record()->findChild<QWidget*>("status"));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text(QAccessible::Name), "White to move");
    // The line of news is a notification named by its text, shown anew for every news.
    record()->showMessage("Black: e5");
    QAccessibleInterface* notice =
        QAccessible::queryAccessibleInterface(record()->findChild<QWidget*>("message"));
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->role(), QAccessible::Notification);
    EXPECT_EQ(notice->text(QAccessible::Name), "Black: e5");
    EXPECT_FALSE(notice->state().invisible);
}

TEST_F(KeyboardAccessTest, everyControlOfTheLevelDialogHasAName) {
    window->levelItem(CUSTOM_LEVEL)->trigger();
    ComputerLevelDialog* dialog = window->levelDialog();
    ASSERT_TRUE(dialog->isVisible());
    std::set<QString> buttons;
    int boxes = 0;
    for (QWidget* control : dialog->findChildren<QWidget*>()) {
        // Hidden controls and those that take no focus are skipped, since keyboard and screen
        // reader users never land on them.
        if (!control->isVisible() || control->focusPolicy() == Qt::NoFocus) continue;
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
        ASSERT_NE(face, nullptr);
        const QString name = face->text(QAccessible::Name);
        EXPECT_FALSE(name.isEmpty()) << control->metaObject()->className();
        if (face->role() == QAccessible::PushButton) {
            // Each Help button says what it helps with.
            EXPECT_TRUE(buttons.insert(name).second) << name.toStdString() << " names two buttons";
        } else if (face->role() == QAccessible::ComboBox) {
            // A choice box reads its choice, labelled by its row's text.
            ++boxes;
            // Each choice box must have exactly one label relation, and that label's name must
            // equal the box's own accessible name.
            const auto labels = face->relations(QAccessible::Label);
            ASSERT_EQ(labels.size(), 1) << name.toStdString();
            EXPECT_EQ(labels.front().first->text(QAccessible::Name), control->accessibleName());
        }
    }
    // One labelled choice box for each level option.
    EXPECT_EQ(boxes, LEVEL_OPTION_COUNT);
    EXPECT_TRUE(buttons.count("Help on Opening Book"));
    key(Qt::Key_Escape);
}

TEST_F(KeyboardAccessTest, copiedPositionAndGameComeBackThroughPaste) {
    play({"e2e4", "c7c5", "g1f3"});
    window->clipboardItem(MainWindow::COPY_FEN)->trigger();
    const QString fen = QGuiApplication::clipboard()->text();
    EXPECT_EQ(fen.toStdString(), controller.fen());
    window->clipboardItem(MainWindow::COPY_PGN)->trigger();
    const QString pgn = QGuiApplication::clipboard()->text();
    // The player's clock ran: the player's moves carry the time left.
    EXPECT_TRUE(pgn.contains("1. e4 {[%clk 0:05:00]} 1... c5 2. Nf3 {[%clk 0:05:00]}"))
        << pgn.toStdString();

    // The game comes back as Import PGN brings it: after the question about the game in progress.
    key(Qt::Key_N, Qt::ControlModifier);
    play({"d2d4"});
    dialogs->answers.push_back(WindowDialogs::Answer::YES);
    key(Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return controller.isIdle(); }));
    EXPECT_EQ(dialogs->questions.back(),
              "Are you sure you want to open a saved game and lose the game in progress?");
    // At least three plies: the pasted game's e4 c5 Nf3, possibly followed by a computer reply.
    EXPECT_GE(controller.historySize(), 3);
    EXPECT_EQ(controller.record().san[2], "Nf3");

    // The position: after the question Edit Board asks; the player then plays the side to move.
    QGuiApplication::clipboard()->setText(fen);
    // No is answered first to show that refusing the editor's question keeps the game.
    dialogs->answers.push_back(WindowDialogs::Answer::NO);
    const std::string before = controller.fen();
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(dialogs->questions.back(),
              "Are you sure you want enter to edit mode and loose current game history?");
    EXPECT_EQ(controller.fen(), before) << "No keeps the game";
    dialogs->answers.push_back(WindowDialogs::Answer::YES);
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(controller.fen(), fen.toStdString());
    EXPECT_EQ(controller.historySize(), 0);
    EXPECT_EQ(controller.getComputerColor(), 0) << "Black to move: the player is Black";
    ASSERT_TRUE(waitFor([&] { return controller.isIdle(); }));
}

TEST_F(KeyboardAccessTest, pastedTextThatIsNeitherIsToldAndChangesNothing) {
    play({"e2e4"});
    const std::string before = controller.fen();
    const std::pair<const char*, const char*> cases[] = {
        {"hello there", "neither a position (FEN) nor a game (PGN)"},
        {"", "no text"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN w KQkq - 0 1", "cannot be set up"},
        {"8/8/8/8/8/8/8/8 w - - 0 1", "cannot be set up"},
        {"1. e4 e5 2. Ke3", "cannot be read"},
    };
    // Each case pastes through the window directly; a Yes is queued in case a question is asked,
    // and cleared after the case so an unused answer cannot answer the next case's question.
    for (const auto& [text, told] : cases) {
        dialogs->informations.clear();
        dialogs->answers.push_back(WindowDialogs::Answer::YES);
        window->pasteText(text);
        // Exactly one information box per refused paste, and its text must name the reason.
        ASSERT_EQ(dialogs->informations.size(), 1u) << text;
        EXPECT_NE(dialogs->informations.back().toStdString().find(told), std::string::npos)
            << text << ": " << dialogs->informations.back().toStdString();
        EXPECT_EQ(controller.fen(), before) << text;
        dialogs->answers.clear();
    }
}

}  // namespace
}  // namespace talvora::test
