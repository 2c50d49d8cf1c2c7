/*
 * Tests the settings that the window feel adds to a menu: the sounds switch and the colour scheme
 * items, the signals they send, and the bytes in which they are saved and read back. Picking a
 * scheme changes the whole application's colours. So the fixture saves the style and palette
 * before each test and puts them back afterwards. It also unsets GTK_THEME, so the desktop's
 * preference does not come from a theme name left in the environment.
 */
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QStyle>

#include "gui/GuiTestSupport.h"
#include "gui/WindowFeel.h"

namespace talvora::test {
namespace {

class WindowFeelTest : public GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        palette_ = QApplication::palette();
        style_ = QApplication::style()->name();
        qunsetenv("GTK_THEME");
    }
    void TearDown() override {
        QApplication::setStyle(style_);
        QApplication::setPalette(palette_);
        GuiTest::TearDown();
    }
    QPalette palette_;
    QString style_;
};

TEST_F(WindowFeelTest, theMenuItemsSwitchTheSoundsAndTheSchemeAndAskForTheFileToBeWritten) {
    WindowFeel feel;
    QMenu menu;
    // addToMenu is called before any item is looked up, here and in the other test.
    feel.addToMenu(&menu);
    QSignalSpy chosen(&feel, &WindowFeel::choiceMade);
    QSignalSpy colours(&feel, &WindowFeel::coloursChanged);
    ASSERT_NE(feel.soundsItem(), nullptr);
    EXPECT_TRUE(feel.soundsItem()->isChecked()) << "sounds are on by default";
    EXPECT_TRUE(feel.schemeItem(ColourScheme::FOLLOW_DESKTOP)->isChecked());
    feel.soundsItem()->trigger();
    EXPECT_FALSE(feel.sounds().enabled());
    EXPECT_EQ(chosen.count(), 1);
    // Choosing DARK counts as the second choice, and coloursChanged fires once, carrying true
    // because the new colours are dark.
    feel.schemeItem(ColourScheme::DARK)->trigger();
    EXPECT_EQ(feel.scheme(), ColourScheme::DARK);
    EXPECT_TRUE(feel.dark());
    EXPECT_FALSE(feel.schemeItem(ColourScheme::FOLLOW_DESKTOP)->isChecked());
    EXPECT_EQ(chosen.count(), 2);
    ASSERT_EQ(colours.count(), 1);
    EXPECT_TRUE(colours.at(0).at(0).toBool());
    // Sounds come first (0, since they were just switched off), then the scheme, where 2 is DARK;
    // the other test's cases read 1 as LIGHT.
    EXPECT_EQ(feel.stateBytes(), std::string({'\0', '\2'}));
}

TEST_F(WindowFeelTest, theStateBytesAreReadUntilOneIsDamaged) {
    struct Case {
        std::string bytes;
        bool soundsOn;
        ColourScheme scheme;
    };
    // Bytes are read in turn until one is missing or out of range, and that setting and every
    // later one keep their defaults (sounds on, FOLLOW_DESKTOP). So {2,2} stops at the sounds byte
    // and drops even the valid scheme 2, while {1,2,7} reads both and leaves the third alone.
    const Case cases[] = {
        {"", true, ColourScheme::FOLLOW_DESKTOP},
        {std::string({'\0'}), false, ColourScheme::FOLLOW_DESKTOP},
        {std::string({'\1', '\1'}), true, ColourScheme::LIGHT},
        {std::string({'\0', '\2'}), false, ColourScheme::DARK},
        {std::string({'\0', '\3'}), false, ColourScheme::FOLLOW_DESKTOP},  // scheme out of range
        {std::string({'\2', '\2'}), true, ColourScheme::FOLLOW_DESKTOP},   // stops at the first
        {std::string({'\1', '\2', '\7'}), true, ColourScheme::DARK},       // later bytes: not ours
    };
    for (const Case& c : cases) {
        // A fresh WindowFeel for each case, so no value loaded by an earlier case is kept.
        WindowFeel feel;
        QMenu menu;
        feel.addToMenu(&menu);
        feel.loadStateBytes(c.bytes);
        EXPECT_EQ(feel.sounds().enabled(), c.soundsOn) << testing::PrintToString(c.bytes);
        EXPECT_EQ(feel.soundsItem()->isChecked(), c.soundsOn);
        EXPECT_EQ(feel.scheme(), c.scheme) << testing::PrintToString(c.bytes);
        // The checked menu item must follow the loaded scheme as well as the stored value.
        EXPECT_TRUE(feel.schemeItem(c.scheme)->isChecked());
    }
}

}  // namespace
}  // namespace talvora::test
