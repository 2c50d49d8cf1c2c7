/*
 * A settings dialog for the computer opponent: it lays out one labelled choice box and one help
 * button per option row, fills the boxes from the controller's current level settings each time it
 * is shown, and turns the chosen entries back into level settings when OK is pressed. Every box
 * and button is routed to onDialogAction, which acts according to the sender. The depth row holds
 * one of two boxes, plain or with quiescence, which are kept on the same index and swapped by the
 * quiescence choice. The dialog is only ever hidden, never destroyed, and each way out re-enables
 * the main window.
 */
#include "gui/ComputerLevelDialog.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <algorithm>
#include <thread>

#include "game/GameLogic.h"
#include "game/LevelSettings.h"
#include "gui/GameController.h"
#include "gui/MainWindow.h"
#include "main/Main.h"

namespace talvora {

// Seconds behind the time limit box's entries, in ascending order; showDialog and apply index this
// table by the box's entry, so its order must match the entries.
const int ComputerLevelDialog::timeChoicesSeconds[8] = {1, 5, 15, 60, 300, 900, 1800, 3600};
// Evaluation randomization behind the box's entries, descending to 0, in the same order as "900
// (worse)" … "0 (best)".
const int ComputerLevelDialog::randomChoices[9] = {900, 500, 300, 100, 50, 25, 10, 5, 0};
// Mistake percentages behind the box's entries, descending to 0; showDialog's search relies on the
// descending order.
const int ComputerLevelDialog::mistakeChoices[6] = {50, 25, 12, 6, 3, 0};

// Indexed by option, so grid row i holds the label, box and help button of option i.
const char* const ComputerLevelDialog::rowLabels[LEVEL_OPTION_COUNT] = {
    "Level Limit",
    "Time Limit",
    "Depth Limit",
    "Quiescence Search (IMPORTANT)",
    "Pawns Strategy Analyse",
    "Advance Strategy Analyse",
    "Algorithm Mistakes",
    "Evaluate Randomization",
    "Opening Book",
    "Processors Count"};

// The text shown by row i's help button, indexed like the rows.
const char* const ComputerLevelDialog::helpTexts[LEVEL_OPTION_COUNT] = {
    "To set computer opponent level the most common way is to set time limit or depth limit.\n"
    "You may set it both.",
    "Time limit means how long computer can think during whole game.\n"
    "The bigger value you set the stronger the opponent will be.",
    "Depth limit sets number of half moves (ply) computer can think ahead.\n"
    "1 ply more needs about 4 times more calculations.\n"
    "Quiescence search turned on increases depth of some moves and has significant impact on "
    "level of opponent.",
    "With Quiescence Search turned on the game tree is not cut\n"
    "when there are some important moves like takes or nominations.\n"
    "Those moves are analysed deeper.Quiescence Search eliminates Horizon Effect.It is GREAT "
    "IMPROVMENT of play when Quiescence Search is turn on.\n",
    "Pawns Strategy Analyse means that computer opponent will think more abstract in pawns "
    "strategy\n"
    "but sometimes it can think one ply less during the same time period.\n"
    "Usually this improves playing.\n"
    "You may test this option on or off to improve your experience,\n"
    "because computer strategy can change a little.",
    "Advance Strategy Analyse means that computer will think more abstract\n"
    "but sometimes it can think one ply less during the same time period.\n"
    "Usually this improves playing.\n"
    "You may test this option on or off to improve your experience,\n"
    "because computer strategy could change a little.",
    "This is percent of moves in game tree that are randomly skipped.\n"
    "If it is bigger than 0 it generates some mistakes.",
    "This is random value added to result of analyse of every situation.\n"
    "If it is bigger than 0 it generates small mistakes.",
    "Opening Book is a book of most common openings.\n"
    "In first few moves of game computer could do moves from a book.\n"
    "It is only used in first few moves.",
    "Number of logic processors to use.\n"
    "Logic processor can be a core.\n"
    "More logic processors means faster calculation or deeper thinking during the same time "
    "period.\n"
    "This is not linear speed improvement:\n"
    "4 logic processor DOESN'T give 4 times speed increase (maybe 2 times)."};

namespace {

// The entry's index is what the dialog later reads back through currentIndex, so entries must stay
// in the order of the matching table.
QComboBox* box(QWidget* parent, const QStringList& choices) {
    auto* b = new QComboBox(parent);
    b->addItems(choices);
    return b;
}

}  // namespace

ComputerLevelDialog::ComputerLevelDialog(MainWindow& mainWindow, int availableProcessors)
    : QDialog(&mainWindow), mainWindow_(mainWindow) {
    setWindowTitle("Computer Level Settings");
    setWindowModality(Qt::WindowModal);
    grid_ = new QGridLayout(this);
    const QStringList noYesWeaker = {"NO (weaker)", "YES (better)"};
    QStringList processors;
    // Zero or less asks the hardware instead; hardware_concurrency may report 0, which the clamp
    // turns into 1. For example, no count given and 12 reported yields entries "1" to "12".
    int n = availableProcessors > 0 ? availableProcessors
                                    : static_cast<int>(std::thread::hardware_concurrency());
    n = std::clamp(n, 1, 32);
    for (int i = 1; i <= n; ++i) processors << QString::number(i);
    depthBoxPlain_ =
        box(this, {"1 (weakest)", "2", "3", "4", "5", "6", "7", "8 (strongest, but slow)"});
    depthBoxQuiescence_ = box(this, {"1+quiescence (weakest)", "2+quiescence", "3+quiescence",
                                     "4+quiescence", "5+quiescence", "6+quiescence", "7+quiescence",
                                     "8+quiescence (strongest, but slow)"});
    // It stays hidden and out of the grid until placeDepthBox swaps it into the depth row.
    depthBoxQuiescence_->hide();
    optionBoxes_[LEVEL_LIMIT] = box(this, {"Time Limit", "Depth Limit", "Time and Depth Limit"});
    optionBoxes_[TIME_LIMIT] =
        box(this, {"1 second (weakest)", "5 seconds", "15 seconds", "1 minute", "5 minutes",
                   "15 minutes", "30 minutes", "60 minutes (strongest)"});
    // optionBoxes_[DEPTH_LIMIT] always names whichever depth box is in the grid; it starts as the
    // plain one.
    optionBoxes_[DEPTH_LIMIT] = depthBoxPlain_;
    optionBoxes_[QUIESCENCE_SEARCH] = box(this, {"NO (very weak)", "YES (strong)"});
    optionBoxes_[PAWNS_ANALYSE] = box(this, noYesWeaker);
    optionBoxes_[ADVANCE_ANALYSE] = box(this, noYesWeaker);
    optionBoxes_[ALGO_MISTAKES] = box(this, {"50 percent (worse)", "25 percent", "12 percent",
                                             "6 percent", "3 percent", "0 (best)"});
    optionBoxes_[MAX_EVAL_RANDOM_VALUE] =
        box(this, {"900 (worse)", "500", "300", "100", "50", "25", "10", "5", "0 (best)"});
    optionBoxes_[OPENING_BOOK] = box(this, noYesWeaker);
    optionBoxes_[PROCESSORS_COUNT] = box(this, processors);
    for (int row = 0; row < LEVEL_OPTION_COUNT; ++row) {
        grid_->addWidget(new QLabel(rowLabels[row], this), row, 0);
        grid_->addWidget(optionBoxes_[row], row, 1);
        helpButtons_[row] = new QPushButton("Help", this);
        // Not an auto default, so Enter reaches OK rather than the focused help button.
        helpButtons_[row]->setAutoDefault(false);
        grid_->addWidget(helpButtons_[row], row, 2);
        QPushButton* help = helpButtons_[row];
        connect(help, &QPushButton::clicked, this, [this, help] { onDialogAction(help); });
    }
    // At this point the depth slot holds the plain box, so the quiescence depth box needs the
    // separate connection below.
    for (QComboBox* b : optionBoxes_)
        connect(b, &QComboBox::activated, this, [this, b] { onDialogAction(b); });
    connect(depthBoxQuiescence_, &QComboBox::activated, this,
            [this] { onDialogAction(depthBoxQuiescence_); });
    okButton_ = new QPushButton("OK", this);
    cancelButton_ = new QPushButton("Cancel", this);
    okButton_->setDefault(true);
    cancelButton_->setAutoDefault(false);
    grid_->addWidget(okButton_, LEVEL_OPTION_COUNT, 0);
    grid_->addWidget(cancelButton_, LEVEL_OPTION_COUNT, 1);
    connect(okButton_, &QPushButton::clicked, this, [this] { onDialogAction(okButton_); });
    connect(cancelButton_, &QPushButton::clicked, this, [this] { onDialogAction(cancelButton_); });
    adjustSize();
}

// Mode 1 is time only, 2 depth only, 3 both; the box of the unused limit is disabled. A mode
// outside 1..3 changes nothing.
void ComputerLevelDialog::setLevelModeRows(int mode) {
    if (mode < 1 || mode > 3) return;
    optionBoxes_[TIME_LIMIT]->setEnabled(mode != 2);
    optionBoxes_[DEPTH_LIMIT]->setEnabled(mode != 1);
    optionBoxes_[LEVEL_LIMIT]->setCurrentIndex(mode - 1);
}

// The incoming box takes over the outgoing one's enabled state, and the two boxes already share an
// index, so the shown depth survives the swap; the dialog is resized even when no swap happens.
void ComputerLevelDialog::placeDepthBox(bool quiescence) {
    QComboBox* shown = quiescence ? depthBoxQuiescence_ : depthBoxPlain_;
    QComboBox* current = optionBoxes_[DEPTH_LIMIT];
    if (shown != current) {
        shown->setEnabled(current->isEnabled());
        grid_->removeWidget(current);
        current->hide();
        optionBoxes_[DEPTH_LIMIT] = shown;
        grid_->addWidget(shown, DEPTH_LIMIT, 1);
        shown->show();
    }
    adjustSize();
}

void ComputerLevelDialog::showDialog() {
    const LevelSettings s = mainWindow_.gameController().levelSettings();
    setLevelModeRows(s.levelMode);
    // A depth outside the choices shows the nearest one.
    int depthIndex = std::clamp(s.depthLimit - 1, 0, 7);
    depthBoxPlain_->setCurrentIndex(depthIndex);
    depthBoxQuiescence_->setCurrentIndex(depthIndex);
    placeDepthBox(s.quiescence);
    // The largest choice not above the search's period; the shortest when none is.
    int t = s.timeLimitMs / 1000;
    int k = 0;
    for (int i = 7; i >= 0; --i)
        if (timeChoicesSeconds[i] <= t) {
            k = i;
            break;
        }
    optionBoxes_[TIME_LIMIT]->setCurrentIndex(k);
    optionBoxes_[QUIESCENCE_SEARCH]->setCurrentIndex(s.quiescence ? 1 : 0);
    optionBoxes_[OPENING_BOOK]->setCurrentIndex(s.openingBook ? 1 : 0);
    optionBoxes_[PAWNS_ANALYSE]->setCurrentIndex(s.pawnsAnalyse ? 1 : 0);
    // Without advance terms the row is disabled and keeps whatever index it had, which apply still
    // reads.
    if (!s.hasAdvanceTerms)
        optionBoxes_[ADVANCE_ANALYSE]->setEnabled(false);
    else
        optionBoxes_[ADVANCE_ANALYSE]->setCurrentIndex(s.advanceAnalyse ? 1 : 0);
    // The first entry not above the value; a value below every entry shows the last ("0").
    int mistakes = 5;
    // Relies on the descending table: 10 percent passes over 50, 25 and 12 and stops at 6, so
    // index 3.
    for (int i = 0; i < 6; ++i)
        if (mistakeChoices[i] <= s.mistakesPercent) {
            mistakes = i;
            break;
        }
    optionBoxes_[ALGO_MISTAKES]->setCurrentIndex(mistakes);
    // The same rule for randomization: 40 passes over 900 to 50 and stops at 25, so index 5; a
    // negative value keeps "0" at index 8.
    int random = 8;
    for (int i = 0; i < 9; ++i)
        if (randomChoices[i] <= s.maxRandomValue) {
            random = i;
            break;
        }
    optionBoxes_[MAX_EVAL_RANDOM_VALUE]->setCurrentIndex(random);
    QComboBox* processors = optionBoxes_[PROCESSORS_COUNT];
    // Clamped to the entries available; for example, 16 threads with 8 entries shows "8".
    processors->setCurrentIndex(std::clamp(s.threadCount - 1, 0, processors->count() - 1));
    // Over the main window, centred on it.
    adjustSize();
    // Centres the dialog's frame on the main window's frame, which is why the size is adjusted
    // first.
    const QRect over = mainWindow_.frameGeometry();
    move(over.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
    show();
    raise();
    activateWindow();
}

// Checked in order: level mode, help buttons, depth, quiescence, OK, Cancel. Activating any other
// box does nothing here, since values are read only in apply.
void ComputerLevelDialog::onDialogAction(QObject* source) {
    if (source == optionBoxes_[LEVEL_LIMIT]) {
        setLevelModeRows(optionBoxes_[LEVEL_LIMIT]->currentIndex() + 1);
        return;
    }
    for (int row = 0; row < LEVEL_OPTION_COUNT; ++row)
        if (source == helpButtons_[row]) {
            Main::showMessage(helpTexts[row], true);
            return;
        }
    // Compared with whichever box is in the depth row now, so it covers both depth boxes; it
    // copies the index to both so a later swap keeps the depth.
    if (source == optionBoxes_[DEPTH_LIMIT]) {
        int index = optionBoxes_[DEPTH_LIMIT]->currentIndex();
        depthBoxPlain_->setCurrentIndex(index);
        depthBoxQuiescence_->setCurrentIndex(index);
        return;
    }
    // Only swaps the depth box; the quiescence setting itself is read on OK.
    if (source == optionBoxes_[QUIESCENCE_SEARCH]) {
        placeDepthBox(optionBoxes_[QUIESCENCE_SEARCH]->currentIndex() == 1);
        return;
    }
    if (source == okButton_) {
        apply();
        closeDialog();
        return;
    }
    if (source == cancelButton_) closeDialog();
}

// Starts from default LevelSettings and sets each field from the current entries, so the result
// doesn't depend on the settings the dialog was filled from. Mode is the level box's index: 0
// time, 1 depth, 2 both.
void ComputerLevelDialog::apply() {
    const int mode = optionBoxes_[LEVEL_LIMIT]->currentIndex();
    LevelSettings l;
    l.levelMode = mode + 1;
    // Depth-only play switches off the pruning that makes a fixed depth see less.
    const bool pruning = mode != 1;
    l.nullMove = l.lateMoveReduction = l.seePruning = l.lazyEval = pruning;
    // Read from whichever depth box is in the row, which shares its index with the hidden one.
    l.depthLimit = optionBoxes_[DEPTH_LIMIT]->currentIndex() + 1;
    l.timeLimitMs = timeChoicesSeconds[optionBoxes_[TIME_LIMIT]->currentIndex()] * 1000;
    l.quiescence = optionBoxes_[QUIESCENCE_SEARCH]->currentIndex() == 1;
    l.openingBook = optionBoxes_[OPENING_BOOK]->currentIndex() == 1;
    l.pawnsAnalyse = optionBoxes_[PAWNS_ANALYSE]->currentIndex() == 1;
    l.advanceAnalyse = optionBoxes_[ADVANCE_ANALYSE]->currentIndex() == 1;
    l.mistakesPercent = mistakeChoices[optionBoxes_[ALGO_MISTAKES]->currentIndex()];
    l.maxRandomValue = randomChoices[optionBoxes_[MAX_EVAL_RANDOM_VALUE]->currentIndex()];
    l.threadCount = optionBoxes_[PROCESSORS_COUNT]->currentIndex() + 1;
    // The settings are captured by value, and the controller runs the closure with its game logic.
    mainWindow_.gameController().changeLevel([l](GameLogic& logic) { l.apply(logic); });
    // Only depth-only play, index 1, calls this.
    if (mode == 1) mainWindow_.startStopwatchForClock1();
}

// Hidden rather than destroyed, so the next showDialog reuses the same boxes.
void ComputerLevelDialog::closeDialog() {
    hide();
    mainWindow_.reenableWindow();
}

// The window's close request is ignored, so the dialog is hidden the same way as by Cancel.
void ComputerLevelDialog::closeEvent(QCloseEvent* event) {
    event->ignore();
    closeDialog();
}

// Escape also ends in closeDialog, so the main window is re-enabled on every way out.
void ComputerLevelDialog::reject() {
    closeDialog();
}

}  // namespace talvora
