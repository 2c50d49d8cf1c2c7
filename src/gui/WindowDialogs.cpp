#include "gui/WindowDialogs.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QMessageBox>
#include <QSortFilterProxyModel>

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
    QuestionBox(const QString& title, const QString& text)
        : QMessageBox(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No) {}
    bool closedByWindow() const { return closed_; }

  protected:
    void closeEvent(QCloseEvent* event) override {
        closed_ = true;
        QMessageBox::closeEvent(event);
    }

  private:
    bool closed_ = false;
};

QString runChooser(const QString& startPath, QFileDialog::AcceptMode mode) {
    QFileDialog dialog(nullptr);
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
    QuestionBox box(title, text);
    int result = box.exec();
    if (box.closedByWindow()) return Answer::CLOSED;
    return result == QMessageBox::Yes ? Answer::YES : Answer::NO;
}

QString QtWindowDialogs::chooseOpenFile(const QString& startPath) {
    return runChooser(startPath, QFileDialog::AcceptOpen);
}

QString QtWindowDialogs::chooseSaveFile(const QString& startPath) {
    return runChooser(startPath, QFileDialog::AcceptSave);
}

void QtWindowDialogs::information(const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok);
    box.exec();
}

}  // namespace talvora
