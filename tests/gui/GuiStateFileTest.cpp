#include <QAction>
#include <fstream>
#include <iterator>

#include "gui/ChessBoarPanel.h"
#include "gui/GameController.h"
#include "gui/GuiTestSupport.h"
#include "gui/MainWindow.h"

namespace talvora::test {
namespace {

class GuiStateFileTest : public GuiTest {
  protected:
    std::unique_ptr<MainWindow> open() {
        auto window = std::make_unique<MainWindow>(
            controller,
            std::make_unique<ScriptedDialogs>(std::make_shared<ScriptedDialogs::Shared>()));
        window->setExitHandler([](int) {});
        return window;
    }

    void writeFile(const std::string& bytes) {
        std::ofstream out(MainWindow::GUI_STATE_FILE, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    static std::string readFile() {
        std::ifstream in(MainWindow::GUI_STATE_FILE, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // The five values the view holds, in file order.
    static std::string viewValues(const MainWindow& window) {
        const ChessBoarPanel& p = *window.getBoardPanel();
        return {char(p.boardStyle()), char(p.pieceSet()), char(p.imageDetail()),
                char(p.bilinearFiltering() ? 1 : 0), char(p.antialiasing() ? 1 : 0)};
    }

    // The checked item of each appearance group, as values in file order.
    static std::string checkedValues(const MainWindow& window) {
        const int start[5] = {STONE_BOARD, CLASSIC1_PIECES, LOW_DETAIL_IMAGES, NN_FILTERING,
                              AA_OFF};
        const int size[5] = {3, 5, 2, 2, 2};
        std::string values;
        for (int g = 0; g < 5; ++g)
            for (int v = 0; v < size[g]; ++v)
                if (window.appearanceItem(start[g] + v)->isChecked()) values += char(v);
        return values;
    }

    GameController controller{&freshLogic()};
};

TEST_F(GuiStateFileTest, everyChoiceWritesTheFiveBytesAndTheNextStartShowsThem) {
    {
        auto window = open();
        for (int item : {WOODEN_BOARD2, BIG_PIECES, LOW_DETAIL_IMAGES, NN_FILTERING, AA_OFF})
            window->appearanceItem(item)->trigger();
        EXPECT_EQ(readFile(), std::string("\2\4\0\0\0", 5));
    }
    auto window = open();
    EXPECT_EQ(viewValues(*window), std::string("\2\4\0\0\0", 5));
    EXPECT_EQ(checkedValues(*window), std::string("\2\4\0\0\0", 5));
}

TEST_F(GuiStateFileTest, aSingleChoiceRecordsTheDefaultsBesideIt) {
    auto window = open();
    window->appearanceItem(STONE_BOARD)->trigger();
    EXPECT_EQ(readFile(), std::string("\0\3\1\1\1", 5));
    window->appearanceItem(CLASSIC2_PIECES)->trigger();
    EXPECT_EQ(readFile(), std::string("\0\1\1\1\1", 5));
}

TEST_F(GuiStateFileTest, shortEmptyAndDamagedFilesKeepTheDefaultsFromWhereReadingStops) {
    struct Case {
        std::string bytes;
        int applied;  // how many leading values take effect
    } cases[] = {
        {std::string("", 0), 0},
        {std::string("\2\0\0", 3), 3},
        {std::string("\2\0\0\0\0\1\1", 7), 5},  // extra bytes are not read
        {std::string("\3\0\0\0\0", 5), 0},      // board style 3 does not exist
        {std::string("\2\5\0\0\0", 5), 1},
        {std::string("\2\1\2\0\0", 5), 2},
        {std::string("\1\1\1\1\7", 5), 4},
        {std::string("\xff\1", 2), 0},
        {std::string("22222", 5), 0},  // digits are not the values
    };
    const std::string defaults("\0\3\1\1\1", 5);
    for (const Case& c : cases) {
        writeFile(c.bytes);
        auto window = open();
        std::string values = viewValues(*window);
        SCOPED_TRACE(c.applied);
        for (int i = 0; i < 5; ++i) {
            if (i == 0 && c.applied == 0) {
                // The board style default is random between stone and the first wooden board.
                EXPECT_TRUE(values[0] == 0 || values[0] == 1);
            } else if (i < c.applied) {
                EXPECT_EQ(values[i], c.bytes[i]) << i;
            } else {
                EXPECT_EQ(values[i], defaults[i]) << i;
            }
        }
        EXPECT_EQ(checkedValues(*window), values);
        EXPECT_EQ(readFile(), c.bytes);  // reading never writes
    }
}

TEST_F(GuiStateFileTest, aMissingFileIsSilentAndAFailedWriteIsReported) {
    auto window = open();
    EXPECT_EQ(window->getBoardPanel()->pieceSet(), PIECES_3D_MEDIUM);
    EXPECT_TRUE(messages().empty());
    // A directory in the file's place cannot be written: the user is told, and the choice still
    // takes effect.
    ASSERT_TRUE(QDir(dir_.path()).mkdir(MainWindow::GUI_STATE_FILE));
    window->appearanceItem(WOODEN_BOARD2)->trigger();
    EXPECT_EQ(window->getBoardPanel()->boardStyle(), BOARD_WOODEN2);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0],
              "Can't write the appearance file Talvora.gui.config: it is a folder, not a regular "
              "file");
    // At the next start the folder in its place is refused with a word, and the defaults stay.
    auto next = open();
    EXPECT_EQ(next->getBoardPanel()->pieceSet(), PIECES_3D_MEDIUM);
    ASSERT_EQ(messages().size(), 2u);
    EXPECT_EQ(messages()[1],
              "Can't read the appearance file Talvora.gui.config: it is a folder, not a regular "
              "file");
}

}  // namespace
}  // namespace talvora::test
