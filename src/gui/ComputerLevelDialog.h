#pragma once

#include <QWidget>

class QPushButton;

namespace talvora {

class MainWindow;

// The "Computer Level Settings" window opened by "Custom Level". It is a window of its own (the
// main window is disabled while it is open) and gives the main window back on "OK", "Cancel" or
// its close request.
class ComputerLevelDialog final : public QWidget {
    Q_OBJECT

  public:
    explicit ComputerLevelDialog(MainWindow& mainWindow);

    void showDialog();
    void closeDialog();
    QPushButton* okButton() const { return okButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    MainWindow& mainWindow_;
    QPushButton* okButton_;
    QPushButton* cancelButton_;
};

}  // namespace talvora
