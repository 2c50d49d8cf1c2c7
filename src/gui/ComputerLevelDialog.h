#pragma once

#include <QDialog>
#include <array>

class QComboBox;
class QGridLayout;
class QPushButton;

namespace talvora {

class MainWindow;

// The rows of the level window, in order.
enum LevelOption : int {
    LEVEL_LIMIT,
    TIME_LIMIT,
    DEPTH_LIMIT,
    QUIESCENCE_SEARCH,
    PAWNS_ANALYSE,
    ADVANCE_ANALYSE,
    ALGO_MISTAKES,
    MAX_EVAL_RANDOM_VALUE,
    OPENING_BOOK,
    PROCESSORS_COUNT,
    LEVEL_OPTION_COUNT
};

// The "Computer Level Settings" window opened by "Custom Level": one row per setting with its
// choices and a "Help" button, then "OK" and "Cancel". It belongs to the main window and is modal
// over it (the main window takes no input while it is open, and cannot cover it), and gives the
// main window back on "OK", "Cancel", Escape or its close request.
class ComputerLevelDialog final : public QDialog {
    Q_OBJECT

  public:
    static const int timeChoicesSeconds[8];
    static const int randomChoices[9];
    static const int mistakeChoices[6];
    static const char* const rowLabels[LEVEL_OPTION_COUNT];
    static const char* const helpTexts[LEVEL_OPTION_COUNT];

    // availableProcessors: the machine's count for the processors row (0: ask the machine).
    explicit ComputerLevelDialog(MainWindow& mainWindow, int availableProcessors = 0);

    void showDialog();
    void setLevelModeRows(int mode);
    void onDialogAction(QObject* source);
    void closeDialog();

    QComboBox* optionBox(int option) const { return optionBoxes_[option]; }
    QPushButton* helpButton(int option) const { return helpButtons_[option]; }
    QComboBox* depthBoxQuiescence() const { return depthBoxQuiescence_; }
    QComboBox* depthBoxPlain() const { return depthBoxPlain_; }
    QPushButton* okButton() const { return okButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }
    QGridLayout* grid() const { return grid_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    // Escape.
    void reject() override;

  private:
    void placeDepthBox(bool quiescence);
    void apply();

    MainWindow& mainWindow_;
    QGridLayout* grid_;
    std::array<QComboBox*, LEVEL_OPTION_COUNT> optionBoxes_{};
    std::array<QPushButton*, LEVEL_OPTION_COUNT> helpButtons_{};
    QComboBox* depthBoxQuiescence_;
    QComboBox* depthBoxPlain_;
    QPushButton* okButton_;
    QPushButton* cancelButton_;
};

}  // namespace talvora
