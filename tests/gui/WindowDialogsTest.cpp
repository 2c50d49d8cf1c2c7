#include <QAbstractProxyModel>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "gui/GuiTestSupport.h"
#include "gui/WindowDialogs.h"

namespace talvora::test {
namespace {

class WindowDialogsTest : public GuiTest {};

TEST_F(WindowDialogsTest, gameFileFilterWantsExactlyPgn) {
    QDir(dir_.path()).mkdir("folder");
    QDir(dir_.path()).mkdir("folder.txt");
    struct Case {
        const char* name;
        bool accepted;
    } cases[] = {{"game.pgn", true},      {"a.b.pgn", true},   {".pgn", true},
                 {"game.PGN", false},     {"game.Pgn", false}, {"game", false},
                 {"game.pgn.txt", false}, {"pgn", false},      {"folder", true},
                 {"folder.txt", true}};
    for (const Case& c : cases) {
        if (!QFileInfo(path(c.name)).isDir()) {
            QFile file(path(c.name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        EXPECT_EQ(PgnFileFilter::accept(QFileInfo(path(c.name))), c.accepted) << c.name;
    }
    EXPECT_EQ(PgnFileFilter::description(), "Game files (pgn)");
}

// The chooser as the window opens it: its filter reads "Game files (pgn)" and it lists the
// directories and the files ending in ".pgn", nothing else. The directory is read in the
// background; the listing is taken once the chooser's file model says it has read all of it,
// which it does only after the test listens (the chooser starts in another, empty folder and is
// then sent to the one under test).
TEST_F(WindowDialogsTest, theChooserListsFoldersAndPgnFilesUnderItsFilterName) {
    QDir(dir_.path()).mkdir("games");
    for (const char* name : {"a.pgn", "b.PGN", "notes.txt", "pgn"}) {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QTemporaryDir start;
    ASSERT_TRUE(start.isValid());
    QStringList filters, listed;
    bool loaded = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        if (auto* box = dialog->findChild<QComboBox*>("fileTypeCombo"))
            for (int i = 0; i < box->count(); ++i) filters << box->itemText(i);
        auto* view = dialog->findChild<QListView*>("listView");
        ASSERT_NE(view, nullptr);
        auto* proxy = qobject_cast<QAbstractProxyModel*>(view->model());
        ASSERT_NE(proxy, nullptr);
        auto* files = qobject_cast<QFileSystemModel*>(proxy->sourceModel());
        ASSERT_NE(files, nullptr);
        const QString folder = QDir(dir_.path()).canonicalPath();
        QObject::connect(files, &QFileSystemModel::directoryLoaded, dialog,
                         [&](const QString& read) {
                             if (QDir(read).canonicalPath() == folder) loaded = true;
                         });
        dialog->setDirectory(folder);
        // Not a time the test relies on, only a bound for a chooser that never finishes.
        waitFor([&] { return loaded; }, 120000);
        // The rows the model took from the reading, after any insertion it had put off.
        QCoreApplication::processEvents();
        for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
            listed << view->model()->index(row, 0, view->rootIndex()).data().toString();
        dialog->reject();
    });
    QtWindowDialogs dialogs;
    EXPECT_TRUE(dialogs.chooseOpenFile(start.path()).isEmpty());
    ASSERT_TRUE(loaded) << "the chooser never finished reading the folder";
    EXPECT_EQ(filters.join("|").toStdString(), "Game files (pgn)");
    listed.sort();
    EXPECT_EQ(listed.join("|").toStdString(), "a.pgn|games");
}

// Answers the next modal box by running the given action on it once it is shown.
void answerNextBox(std::function<void(QMessageBox*)> action) {
    QTimer::singleShot(0, [action] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            answerNextBox(action);  // not shown yet
            return;
        }
        action(box);
    });
}

TEST_F(WindowDialogsTest, questionsTellYesNoAndClosingApart) {
    QtWindowDialogs dialogs;
    answerNextBox([](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
    EXPECT_EQ(dialogs.confirm("Talvora", "Are you sure you want to quit?"),
              WindowDialogs::Answer::YES);
    answerNextBox([](QMessageBox* box) { box->button(QMessageBox::No)->click(); });
    EXPECT_EQ(dialogs.confirm("Talvora", "Are you sure you want to quit?"),
              WindowDialogs::Answer::NO);
    answerNextBox([](QMessageBox* box) {
        EXPECT_EQ(box->text(), "File already exists. Do you want to replace it?");
        EXPECT_EQ(box->windowTitle(), "Talvora");
        EXPECT_EQ(box->icon(), QMessageBox::Question);
        box->close();
    });
    EXPECT_EQ(dialogs.confirm("Talvora", "File already exists. Do you want to replace it?"),
              WindowDialogs::Answer::CLOSED);
}

}  // namespace
}  // namespace talvora::test
