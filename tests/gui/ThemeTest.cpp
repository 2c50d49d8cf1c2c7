#include <QApplication>
#include <QStyle>

#include "gui/GuiTestSupport.h"
#include "gui/Theme.h"

namespace talvora::test {
namespace {

TEST(ContrastRatioTest, followsTheDefinitionsFigures) {
    struct Case {
        QColor a, b;
        double ratio;
    };
    const Case cases[] = {
        {Qt::black, Qt::white, 21.0},
        {Qt::white, Qt::white, 1.0},
        {QColor(0x77, 0x77, 0x77), Qt::white, 4.48},  // the grey just below AA on white
        {QColor(0x76, 0x76, 0x76), Qt::white, 4.54},  // and the one just above it
        {QColor(0xff, 0x00, 0x00), Qt::white, 4.00},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(Theme::contrastRatio(c.a, c.b), c.ratio, 0.01) << c.a.name().toStdString();
        EXPECT_DOUBLE_EQ(Theme::contrastRatio(c.a, c.b), Theme::contrastRatio(c.b, c.a));
    }
}

// Every text of the window is read against its background with a contrast of at least 4.5 to
// 1 (WCAG AA for text), in the light scheme and in the dark one; disabled items, which WCAG
// leaves out, keep 3 to 1.
TEST(ThemeTest, everyTextMeetsAaInBothSchemes) {
    for (bool dark : {false, true}) {
        for (const ColourPair& pair : Theme::textPairs(dark))
            EXPECT_GE(Theme::contrastRatio(pair.text, pair.background), 4.5)
                << (dark ? "dark: " : "light: ") << pair.what << " "
                << pair.text.name().toStdString() << " on " << pair.background.name().toStdString();
        const QPalette p = Theme::palette(dark);
        for (QPalette::ColorRole role :
             {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            EXPECT_GE(Theme::contrastRatio(p.color(QPalette::Disabled, role),
                                           p.color(QPalette::Disabled, QPalette::Window)),
                      3.0)
                << (dark ? "dark" : "light") << " disabled role " << role;
    }
}

TEST(ThemeTest, theSchemesAreWhatTheyAreCalled) {
    const QPalette light = Theme::palette(false), dark = Theme::palette(true);
    EXPECT_GT(light.color(QPalette::Window).lightness(), 200);
    EXPECT_LT(dark.color(QPalette::Window).lightness(), 60);
    EXPECT_GT(Theme::panel(false, 0).background.lightness(), 200);
    EXPECT_LT(Theme::panel(true, 0).background.lightness(), 60);
}

// The other window tests keep the style and colours they had.
class ThemeApplyTest : public GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        palette_ = QApplication::palette();
        style_ = QApplication::style()->name();
    }
    void TearDown() override {
        qunsetenv("GTK_THEME");
        QApplication::setStyle(style_);
        QApplication::setPalette(palette_);
        GuiTest::TearDown();
    }
    QPalette palette_;
    QString style_;
};

TEST_F(ThemeApplyTest, aChosenSchemeSetsTheApplicationsColoursAndFollowingTheDesktopReadsIt) {
    EXPECT_TRUE(Theme::apply(ColourScheme::DARK));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
              Theme::palette(true).color(QPalette::Window));
    EXPECT_FALSE(Theme::apply(ColourScheme::LIGHT));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
              Theme::palette(false).color(QPalette::Window));
    // No portal answers here: the GTK theme's name says what the desktop wants.
    qputenv("GTK_THEME", "Adwaita:dark");
    EXPECT_EQ(Theme::desktopPrefersDark(), std::optional<bool>(true));
    EXPECT_TRUE(Theme::apply(ColourScheme::FOLLOW_DESKTOP));
    EXPECT_EQ(Theme::scheme(), ColourScheme::FOLLOW_DESKTOP);
    qputenv("GTK_THEME", "Adwaita");
    EXPECT_FALSE(Theme::apply(ColourScheme::FOLLOW_DESKTOP));
    // A chosen scheme holds whatever the desktop says.
    qputenv("GTK_THEME", "Adwaita:dark");
    EXPECT_FALSE(Theme::apply(ColourScheme::LIGHT));
}

}  // namespace
}  // namespace talvora::test
