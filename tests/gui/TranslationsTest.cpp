/*
 * Checks how the program picks its interface language from the environment, and which translations
 * it can install. The fixture saves LC_ALL, LC_MESSAGES and LANG before each test. Afterwards it
 * restores them and removes any installed translation, so the next test starts from the same
 * environment and language. set() writes all three variables at once, and a null argument unsets
 * one, so each case starts from a fully known environment.
 */
#include <QApplication>
#include <QCoreApplication>

#include "gui/GuiTestSupport.h"
#include "gui/Translations.h"

namespace talvora::test {
namespace {

class TranslationsTest : public GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        // The order of these names must match the names array in TearDown, because the values are
        // restored by index.
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) saved_.push_back(qgetenv(name));
    }
    void TearDown() override {
        const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
        for (int i = 0; i < 3; ++i) {
            // A null array means the variable was not set before the test, so it is removed again
            // rather than set to empty.
            if (saved_[i].isNull())
                qunsetenv(names[i]);
            else
                qputenv(names[i], saved_[i]);
        }
        // Without this, a translator installed by one test would still be active in the next one.
        Translations::uninstall(*QCoreApplication::instance());
        GuiTest::TearDown();
    }
    static void set(const char* all, const char* messages, const char* lang) {
        const auto put = [](const char* name, const char* value) {
            if (value == nullptr)
                qunsetenv(name);
            else
                qputenv(name, value);
        };
        put("LC_ALL", all);
        put("LC_MESSAGES", messages);
        put("LANG", lang);
    }
    std::vector<QByteArray> saved_;
};

TEST_F(TranslationsTest, theDesktopsLanguageComesFromLcAllThenLcMessagesThenLang) {
    struct Case {
        const char *all, *messages, *lang;
        QLocale::Language language;
    };
    // The first variable that is set, in the order LC_ALL, LC_MESSAGES, LANG, decides: de_AT in
    // LC_ALL beats fr and en. The codeset and an @ modifier are dropped, so fr_CA@euro gives
    // French. No variable, C and POSIX all give English.
    const Case cases[] = {
        {nullptr, nullptr, "de_DE.UTF-8", QLocale::German},
        {nullptr, "fr_FR.UTF-8", "de_DE.UTF-8", QLocale::French},
        {"de_AT.UTF-8", "fr_FR.UTF-8", "en_GB.UTF-8", QLocale::German},
        {nullptr, nullptr, "fr_CA@euro", QLocale::French},
        {nullptr, nullptr, nullptr, QLocale::English},
        {nullptr, nullptr, "C.UTF-8", QLocale::English},
        {"POSIX", nullptr, "de_DE.UTF-8", QLocale::English},
        {"", "", "fr_BE", QLocale::French},  // empty counts as unset
    };
    for (const Case& c : cases) {
        set(c.all, c.messages, c.lang);
        EXPECT_EQ(Translations::desktopLocale().language(), c.language)
            << (c.all ? c.all : "-") << " " << (c.messages ? c.messages : "-") << " "
            << (c.lang ? c.lang : "-");
    }
}

TEST_F(TranslationsTest, theProgramCarriesGermanAndFrenchAndEnglishNeedsNone) {
    const QStringList languages = Translations::languages();
    EXPECT_TRUE(languages.contains("de")) << languages.join(' ').toStdString();
    EXPECT_TRUE(languages.contains("fr")) << languages.join(' ').toStdString();
    QCoreApplication& app = *QCoreApplication::instance();
    // install returns true only when it loaded a translation for the locale.
    EXPECT_TRUE(Translations::install(app, QLocale(QLocale::German, QLocale::Germany)));
    EXPECT_TRUE(Translations::install(app, QLocale(QLocale::French, QLocale::France)));
    EXPECT_TRUE(Translations::install(app, QLocale(QLocale::German, QLocale::Austria)))
        << "a country of the language without a file of its own takes the language's";
    // English is the language of the program's own texts, so there is nothing to load and the
    // result is false.
    EXPECT_FALSE(Translations::install(app, QLocale(QLocale::English, QLocale::UnitedStates)));
    EXPECT_FALSE(Translations::install(app, QLocale(QLocale::Japanese, QLocale::Japan)))
        << "a language the program lacks is English";
}

}  // namespace
}  // namespace talvora::test
