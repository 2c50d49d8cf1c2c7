#pragma once

#include <QLocale>
#include <QString>

class QCoreApplication;

namespace talvora {

// The window speaks the desktop's language: its own texts from the translations compiled into
// the program (":/i18n/talvora_<language>.qm"), Qt's own (the buttons of its boxes and choosers)
// from Qt's translations on the system. English, the texts of the source, needs none. Only the
// window is translated: the console and the engine protocols speak English always.
class Translations final {
  public:
    // The languages the program carries besides English, as language codes ("de", "fr").
    static QStringList languages();
    // The desktop's language as the environment gives it (LC_ALL, LC_MESSAGES, LANG, in that
    // order of precedence); English when it names none.
    static QLocale desktopLocale();
    // Installs the translators for `locale` in the application: true when the program has a
    // translation of its own for it (English needs none and gives false).
    static bool install(QCoreApplication& application, const QLocale& locale = desktopLocale());
    // Removes what `install` put in place (back to English).
    static void uninstall(QCoreApplication& application);
};

}  // namespace talvora
