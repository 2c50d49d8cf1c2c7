#include "gui/WindowDialogs.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QMessageBox>
#include <QScreen>
#include <QSortFilterProxyModel>
#include <QTreeView>
#include <algorithm>

namespace talvora {

namespace {

class PgnProxyModel final : public QSortFilterProxyModel {
  protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        auto* model = qobject_cast<QFileSystemModel*>(sourceModel());
        if (model == nullptr) return true;
        return PgnFileFilter::accept(model->fileInfo(model->index(row, 0, parent)));
    }
};

// A Yes/No box that tells a click on "No" apart from closing the box through its title bar.
class QuestionBox final : public QMessageBox {
  public:
    QuestionBox(const QString& title, const QString& text, QWidget* parent)
        : QMessageBox(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                      parent) {}
    bool closedByWindow() const { return closed_; }

  protected:
    void closeEvent(QCloseEvent* event) override {
        closed_ = true;
        QMessageBox::closeEvent(event);
    }

  private:
    bool closed_ = false;
};

QString runChooser(const QString& startPath, QFileDialog::AcceptMode mode, QWidget* parent) {
    QFileDialog dialog(parent);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile);
    // The filter's pattern picks the files; its details are hidden, so that the chooser names it
    // exactly as the description says. The proxy keeps the exact rule (the extension "pgn" in
    // that case, every directory).
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilter(PgnFileFilter::description() + " (*.pgn)");
    dialog.setProxyModel(new PgnProxyModel);
    QFileInfo start(startPath);
    if (start.isDir()) {
        dialog.setDirectory(start.absoluteFilePath());
    } else {
        dialog.setDirectory(start.absolutePath());
        dialog.selectFile(start.fileName());
    }
    // Wide enough for the names, sizes and dates of the detail view, within the screen: the name
    // column takes what the size and the date leave (the type says nothing the filter does not).
    const QSize room = parent != nullptr ? parent->size() : QSize(1024, 700);
    QSize size(std::max(720, room.width() * 9 / 10), std::max(420, room.height() * 4 / 5));
    if (const QScreen* screen = parent != nullptr ? parent->screen() : nullptr)
        size = size.boundedTo(screen->availableGeometry().size() - QSize(40, 60));
    dialog.resize(size);
    for (QTreeView* details : dialog.findChildren<QTreeView*>()) {
        details->setColumnHidden(2, true);
        details->header()->setStretchLastSection(false);
        details->header()->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < details->header()->count(); ++column)
            details->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

}  // namespace

bool PgnFileFilter::accept(const QFileInfo& file) {
    if (file.isDir()) return true;
    QString name = file.fileName();
    int dot = name.lastIndexOf('.');
    return dot >= 0 && name.mid(dot + 1) == "pgn";
}

WindowDialogs::Answer QtWindowDialogs::confirm(const QString& title, const QString& text) {
    QuestionBox box(title, text, parent_);
    int result = box.exec();
    if (box.closedByWindow()) return Answer::CLOSED;
    return result == QMessageBox::Yes ? Answer::YES : Answer::NO;
}

QString QtWindowDialogs::chooseOpenFile(const QString& startPath) {
    return runChooser(startPath, QFileDialog::AcceptOpen, parent_);
}

QString QtWindowDialogs::chooseSaveFile(const QString& startPath) {
    return runChooser(startPath, QFileDialog::AcceptSave, parent_);
}

void QtWindowDialogs::information(const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, parent_);
    box.exec();
}

}  // namespace talvora
