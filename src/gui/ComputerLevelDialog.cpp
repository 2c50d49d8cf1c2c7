#include "gui/ComputerLevelDialog.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QPushButton>

#include "gui/MainWindow.h"

namespace talvora {

ComputerLevelDialog::ComputerLevelDialog(MainWindow& mainWindow)
    : QWidget(nullptr, Qt::Window), mainWindow_(mainWindow) {
    setWindowTitle("Computer Level Settings");
    auto* grid = new QGridLayout(this);
    okButton_ = new QPushButton("OK", this);
    cancelButton_ = new QPushButton("Cancel", this);
    grid->addWidget(okButton_, 0, 0);
    grid->addWidget(cancelButton_, 0, 1);
    connect(okButton_, &QPushButton::clicked, this, &ComputerLevelDialog::closeDialog);
    connect(cancelButton_, &QPushButton::clicked, this, &ComputerLevelDialog::closeDialog);
    adjustSize();
}

void ComputerLevelDialog::showDialog() {
    show();
    raise();
}

void ComputerLevelDialog::closeDialog() {
    hide();
    mainWindow_.reenableWindow();
}

void ComputerLevelDialog::closeEvent(QCloseEvent* event) {
    event->ignore();
    closeDialog();
}

}  // namespace talvora
