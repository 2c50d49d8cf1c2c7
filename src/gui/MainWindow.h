#pragma once

#include <QMainWindow>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "gui/GuiTypes.h"
#include "gui/WindowDialogs.h"

class QAction;
class QActionGroup;
class QMenu;
class QMenuBar;
class QStackedWidget;

namespace talvora {

class ChessBoarPanel;
class ComputerLevelDialog;
class GameRecordPanel;
class GameController;

// The top-level window: the board view, one menu bar per controller mode (game, edit, watch,
// analyse) sharing the Appearance and Help menus, the confirmations and file choosers.
class MainWindow final : public QMainWindow {
    Q_OBJECT

  public:
    static constexpr const char* GUI_STATE_FILE = "Talvora.gui.config";
    // How the About box names the author's addresses.
    static constexpr const char* CONTACT_MAIL = "oskenwald@talvora.example";
    static constexpr const char* CONTACT_WEB = "https://talvora.example/";
    static const int clockMilliseconds[9];
    static const int clockDirection[9];

    // dialogs: where questions and file choices go (the toolkit's boxes when none is given).
    explicit MainWindow(GameController& controller,
                        std::unique_ptr<WindowDialogs> dialogs = nullptr);
    ~MainWindow() override;

    ChessBoarPanel* getBoardPanel() const { return boardPanel_; }
    GameRecordPanel* recordPanel() const { return recordPanel_; }
    GameController& gameController() const { return gameController_; }

    void computerPlaysWhite();
    void computerPlaysBlack();
    void saveGuiState();
    void loadGuiState();
    void startStopwatchForClock1();
    void restoreMenuSelections(const int* selections);
    void reenableWindow();
    void quitProgram();
    void applyLevelPreset(int index);
    void applyTimedPreset(int index);

    // How the program ends (status 0); by default the application's event loop is left.
    void setExitHandler(std::function<void(int)> handler) { exitHandler_ = std::move(handler); }

    // The items, for the start-up and for tests.
    QAction* fileItem(int i) const { return fileItems_[i]; }
    QAction* exportPgnItem() const { return exportPgnItem_; }
    QAction* importPgnItem() const { return importPgnItem_; }
    QAction* playerItem(int i) const { return playerItems_[i]; }
    QAction* clockItem(int clock, int i) const { return clockItems_[clock][i]; }
    QAction* levelItem(int i) const { return levelItems_[i]; }
    QAction* actionItem(int i) const { return actionItems_[i]; }
    QAction* appearanceItem(int i) const { return appearanceItems_[i]; }
    QAction* helpItem(int i) const { return helpItems_[i]; }
    QAction* watchItem(int i) const { return watchItems_[i]; }
    QAction* analyseItem(int i) const { return analyseItems_[i]; }
    QAction* editItem(int i) const { return editItems_[i]; }
    QAction* castlingBox(int i) const { return castlingBoxes_[i]; }
    QAction* enPassantItem(int i) const { return enPassantItems_[i]; }
    QMenuBar* gameMenuBar() const { return gameMenuBar_; }
    QMenuBar* editMenuBar() const { return editMenuBar_; }
    QMenuBar* watchMenuBar() const { return watchMenuBar_; }
    QMenuBar* analyseMenuBar() const { return analyseMenuBar_; }
    QMenuBar* installedMenuBar() const;
    int menuSelection(int group) const { return menuSelections_[group]; }
    int playerMode() const { return playerMode_; }
    const QString& lastLoadFile() const { return lastLoadFile_; }
    const QString& lastSaveFile() const { return lastSaveFile_; }
    ComputerLevelDialog* levelDialog() const { return levelDialog_.get(); }

    static QString aboutText();

    // Room the window manager's frame takes around the window: the title bar and borders. Only
    // known once a window is shown, so the start-up size reserves a typical amount.
    static constexpr int FRAME_WIDTH = 16, FRAME_HEIGHT = 40;
    // The start-up size of the window on a screen whose free area (without task bars and
    // panels) is `available`: the largest board view of the board's proportions that fits,
    // plus `besideView`, the room the rest of the window (the menu bar) takes.
    static QSize startupSize(const QRect& available, const QSize& besideView);

    QAction* keepBoardStillItem() const { return keepBoardStillItem_; }
    // The game bar's Edit menu: the game and its position through the clipboard.
    enum ClipboardItem : int { COPY_FEN, COPY_PGN, PASTE, CLIPBOARD_ITEM_COUNT };
    QAction* clipboardItem(int i) const { return clipboardItems_[i]; }
    // Takes a position (FEN) or a game (PGN) from a text, as Paste does with the clipboard's.
    void pasteText(const QString& text);
    // Escape: stops the review under way (enabled only while one runs).
    QAction* cancelReviewKey() const { return cancelReviewKey_; }
    QAction* incrementItem(int i) const { return incrementItems_[i]; }

  protected:
    void closeEvent(QCloseEvent* event) override;  // the frame's close request
    bool event(QEvent* event) override;

  private:
    // Holds the human clocks while a modal question waits for its answer.
    class ClocksHeld final {
      public:
        explicit ClocksHeld(GameController& controller);
        ~ClocksHeld() { release(); }
        ClocksHeld(const ClocksHeld&) = delete;
        ClocksHeld& operator=(const ClocksHeld&) = delete;
        void release();

      private:
        GameController* controller_;
    };

    void listenToController();
    // The review's progress, summary and graph, and the analysis lines, follow the controller.
    void listenToReviewAndAnalysis();
    // The position after the first `moves` moves: browsed in play, replayed in a review.
    void showMovesUpTo(int moves);
    // Steps through the game by the arrow keys (far steps: to its start or end).
    void stepThroughGame(int steps);
    void inform(const QString& text);
    QString chooseOpenFile();
    // Asks before a game with moves is replaced by one read from a file.
    bool mayDropGame();
    // A menu item whose choice runs `action` (failures are reported); checkable when in a group.
    QAction* addItem(QMenu* menu, const QString& label, std::function<void()> action,
                     QActionGroup* group = nullptr);
    void buildGameMenus();
    void buildAppearanceAndHelp();
    void buildReviewAndEditMenus();
    void buildClipboardMenu();
    // The keys of the menu items, shown in the menus, and F10 for the menu bar.
    void assignShortcuts();
    void selectInitialLevelItem();
    void installMenuBar(QMenuBar* bar);
    void openDialog(int fileItem);
    void saveDialog();
    // Asks for a game file to write and, where the file (with ".pgn" added where the name lacks
    // it) exists, whether to replace it. The name as chosen, or empty when the user declines.
    QString chooseFileToWrite();
    static QString withPgnExtension(const QString& chosen);
    void enterReview(ControllerMode mode);
    void leaveReview();
    void enterEditMode();
    void leaveEditMode();
    void applyAppearance(int item);
    bool confirm(const QString& text);
    // The actions of single items.
    void newGame();
    void twoHumans();
    void setHumanClock(int clock, int item);
    void openCustomLevel();
    void castlingChanged();
    void enPassantChanged();
    void clearBoard();
    void setStartPosition();
    void exportPgn();
    void importPgn();
    // The computer plays the other side (after a set-up, the player has the side to move).
    void humanPlaysSideToMove();
    // Turns the board so that the pieces of the one who moves by hand stand at the bottom.
    void orientBoard();

    GameController& gameController_;
    std::unique_ptr<WindowDialogs> dialogs_;
    std::unique_ptr<ComputerLevelDialog> levelDialog_;
    ChessBoarPanel* boardPanel_ = nullptr;
    GameRecordPanel* recordPanel_ = nullptr;
    QStackedWidget* menuHolder_ = nullptr;
    QMenuBar* gameMenuBar_ = nullptr;
    QMenuBar* editMenuBar_ = nullptr;
    QMenuBar* watchMenuBar_ = nullptr;
    QMenuBar* analyseMenuBar_ = nullptr;
    QMenu* appearanceMenu_ = nullptr;
    QMenu* helpMenu_ = nullptr;

    std::array<QAction*, FILE_ITEM_COUNT> fileItems_{};
    QAction* exportPgnItem_ = nullptr;
    QAction* importPgnItem_ = nullptr;
    std::array<QAction*, PLAYERS_ITEM_COUNT> playerItems_{};
    std::array<std::array<QAction*, 9>, 2> clockItems_{};
    std::array<QAction*, LEVEL_ITEM_COUNT> levelItems_{};
    std::array<QAction*, ACTION_ITEM_COUNT> actionItems_{};
    std::array<QAction*, APPEARANCE_ITEM_COUNT> appearanceItems_{};
    std::array<QAction*, HELP_ITEM_COUNT> helpItems_{};
    std::array<QAction*, WatchItem::COUNT> watchItems_{};
    std::array<QAction*, AnalyseItem::COUNT> analyseItems_{};
    std::array<QAction*, EditItem::COUNT> editItems_{};
    std::array<QAction*, CASTLING_ITEM_COUNT> castlingBoxes_{};
    std::array<QAction*, 9> enPassantItems_{};
    QAction* keepBoardStillItem_ = nullptr;
    QAction* cancelReviewKey_ = nullptr;
    std::array<QAction*, CLIPBOARD_ITEM_COUNT> clipboardItems_{};
    std::array<QAction*, 5> incrementItems_{};
    std::unique_ptr<ClocksHeld> levelDialogClocks_;
    bool recordRefreshPending_ = false;
    bool busyCursor_ = false;

    int playerMode_ = COMPUTER_PLAYS_BLACK;
    std::array<int, MENU_GROUP_COUNT> menuSelections_{};
    QString lastLoadFile_;
    QString lastSaveFile_;
    std::function<void(int)> exitHandler_;
};

}  // namespace talvora
