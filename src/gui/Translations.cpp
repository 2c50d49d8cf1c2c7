#include "gui/Translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>
#include <vector>

namespace talvora {

namespace {

// The translators installed, owned here: the application only keeps pointers to them.
std::vector<std::unique_ptr<QTranslator>> g_installed;

QString environment(const char* name) {
    return QString::fromLocal8Bit(qgetenv(name));
}

}  // namespace

QStringList Translations::languages() {
    QStringList codes;
    const QStringList files = QDir(QStringLiteral(":/i18n")).entryList({"talvora_*.qm"});
    for (const QString& file : files) codes << file.mid(8, file.size() - 8 - 3);
    return codes;
}

QLocale Translations::desktopLocale() {
    // The first of these that is set names the language of messages; "C" and "POSIX" name
    // none, which is English.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        QString value = environment(name);
        if (value.isEmpty()) continue;
        value = value.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
        if (value == QLatin1String("C") || value == QLatin1String("POSIX"))
            return QLocale(QLocale::English, QLocale::UnitedStates);
        return QLocale(value);
    }
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

bool Translations::install(QCoreApplication& application, const QLocale& locale) {
    uninstall(application);
    if (locale.language() == QLocale::English || locale.language() == QLocale::C) return false;
    auto own = std::make_unique<QTranslator>();
    if (!own->load(locale, QStringLiteral("talvora"), QStringLiteral("_"),
                   QStringLiteral(":/i18n")))
        return false;
    // Qt's own texts (Yes and No, the file chooser), where the system has them.
    auto qt = std::make_unique<QTranslator>();
    if (qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        application.installTranslator(qt.get());
        g_installed.push_back(std::move(qt));
    }
    application.installTranslator(own.get());
    g_installed.push_back(std::move(own));
    return true;
}

void Translations::uninstall(QCoreApplication& application) {
    for (const auto& translator : g_installed) application.removeTranslator(translator.get());
    g_installed.clear();
}

}  // namespace talvora
