/*
 * Decides whether the window's colours are light or dark and applies them. desktopPrefersDark asks
 * the settings portal over D-Bus, then GTK_THEME, then the palette the platform gave. apply stores
 * the outcome in file-level state that scheme() and dark() read back, switches to the Fusion style
 * and installs palette(). panel gives the side column's colours per board style, and textPairs
 * gathers every text and background pair so contrastRatio can check them. DesktopSchemeWatch only
 * reports changes of the portal's colour-scheme setting; it applies nothing itself.
 */
#include "gui/Theme.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QStyle>
#include <QStyleFactory>
#include <cmath>

#include "gui/GuiTypes.h"

namespace talvora {

namespace {

// The portal's D-Bus names, shared by the Read call and the SettingChanged subscription, so both
// refer to the same setting.
const char* const kPortalService = "org.freedesktop.portal.Desktop";
const char* const kPortalPath = "/org/freedesktop/portal/desktop";
const char* const kPortalSettings = "org.freedesktop.portal.Settings";
const char* const kAppearance = "org.freedesktop.appearance";
const char* const kColourSchemeKey = "color-scheme";

// Written only by apply; until apply runs, scheme() reports FOLLOW_DESKTOP and dark() reports
// false.
ColourScheme g_scheme = ColourScheme::FOLLOW_DESKTOP;
bool g_dark = false;
// The palette the platform gave the application, kept before the program sets its own.
std::optional<QPalette> g_platformPalette;

// Turns an sRGB channel of 0 to 255 into linear light, as WCAG's relative luminance does.
// Examples: 255 gives 1.0; 10 gives 0.039, under the 0.04045 knee, so 0.039 / 12.92 ≈ 0.003.
double channel(double value) {
    value /= 255.0;
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

// The weights add up to 1, so white has luminance 1 and black 0.
double luminance(const QColor& colour) {
    const QColor c = colour.toRgb();
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

// The portal's answer: 1 prefers dark, 2 prefers light, 0 (or no portal) says nothing.
std::optional<bool> portalPrefersDark() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(kPortalService), QString::fromLatin1(kPortalPath),
        QString::fromLatin1(kPortalSettings), QStringLiteral("Read"));
    call << QString::fromLatin1(kAppearance) << QString::fromLatin1(kColourSchemeKey);
    // A portal answers at once; a desktop without one must not hold up the window's start.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 500);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    // The value comes wrapped in a variant (in a variant, from older portals).
    QVariant value = reply.arguments().first();
    // Unwraps variants until a plain value is left, however deep the nesting.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    bool ok = false;
    const uint preference = value.toUInt(&ok);
    // A value that is no number, 0, or above 2 counts as no answer.
    if (!ok || preference == 0 || preference > 2) return std::nullopt;
    return preference == 1;
}

// Active and inactive share a colour, so the window looks the same when it loses focus; only
// disabled differs.
void setRoles(QPalette& p, QPalette::ColorRole role, const QColor& active, const QColor& disabled) {
    p.setColor(QPalette::Active, role, active);
    p.setColor(QPalette::Inactive, role, active);
    p.setColor(QPalette::Disabled, role, disabled);
}

}  // namespace

// The swap makes the order of the arguments irrelevant. Example: white against black gives (1 +
// 0.05) / (0 + 0.05) = 21.
double Theme::contrastRatio(const QColor& a, const QColor& b) {
    double la = luminance(a), lb = luminance(b);
    if (la < lb) std::swap(la, lb);
    return (la + 0.05) / (lb + 0.05);
}

QPalette Theme::palette(bool dark) {
    // Chosen for text contrast of at least 4.5 to 1 everywhere a text is read (7 to 1 and more
    // for the body text); disabled items, which WCAG leaves out, keep 3 to 1.
    struct Colours {
        // Both initialisers fill these fields by position, so reordering a field silently moves
        // every colour after it to another role.
        QColor window, windowText, base, alternateBase, text, button, buttonText, highlight,
            highlightedText, toolTipBase, toolTipText, placeholder, link, linkVisited, disabled,
            light, midlight, mid, darkShade, shadow;
    };
    const Colours c =
        dark ? Colours{QColor(0x2a, 0x2a, 0x2c), QColor(0xe9, 0xe7, 0xe2), QColor(0x1e, 0x1e, 0x20),
                       QColor(0x26, 0x26, 0x28), QColor(0xec, 0xeb, 0xe6), QColor(0x3a, 0x3a, 0x3d),
                       QColor(0xe9, 0xe7, 0xe2), QColor(0x3a, 0x69, 0xa8), QColor(0xff, 0xff, 0xff),
                       QColor(0x3a, 0x3a, 0x3d), QColor(0xec, 0xeb, 0xe6), QColor(0xa2, 0xa0, 0x9a),
                       QColor(0x8a, 0xb4, 0xf0), QColor(0xc0, 0xa0, 0xf0), QColor(0x85, 0x83, 0x7e),
                       QColor(0x4a, 0x4a, 0x4e), QColor(0x40, 0x40, 0x44), QColor(0x30, 0x30, 0x33),
                       QColor(0x18, 0x18, 0x1a), QColor(0x0c, 0x0c, 0x0d)}
             : Colours{QColor(0xef, 0xef, 0xec), QColor(0x1d, 0x1d, 0x1b), QColor(0xff, 0xff, 0xff),
                       QColor(0xf4, 0xf4, 0xf1), QColor(0x1a, 0x1a, 0x1a), QColor(0xe3, 0xe3, 0xdf),
                       QColor(0x1d, 0x1d, 0x1b), QColor(0x2d, 0x5f, 0x9e), QColor(0xff, 0xff, 0xff),
                       QColor(0xfb, 0xf8, 0xe6), QColor(0x1d, 0x1d, 0x1b), QColor(0x62, 0x62, 0x5e),
                       QColor(0x1d, 0x5a, 0xb0), QColor(0x6a, 0x3d, 0x9a), QColor(0x8a, 0x8a, 0x85),
                       QColor(0xff, 0xff, 0xff), QColor(0xf6, 0xf6, 0xf4), QColor(0xb8, 0xb8, 0xb3),
                       QColor(0x8c, 0x8c, 0x88), QColor(0x50, 0x50, 0x4c)};
    QPalette p;
    // Disabled text roles share c.disabled; a disabled Base takes the window's colour and a
    // disabled Highlight takes mid; BrightText is white in both schemes.
    setRoles(p, QPalette::Window, c.window, c.window);
    setRoles(p, QPalette::WindowText, c.windowText, c.disabled);
    setRoles(p, QPalette::Base, c.base, c.window);
    setRoles(p, QPalette::AlternateBase, c.alternateBase, c.alternateBase);
    setRoles(p, QPalette::Text, c.text, c.disabled);
    setRoles(p, QPalette::Button, c.button, c.button);
    setRoles(p, QPalette::ButtonText, c.buttonText, c.disabled);
    setRoles(p, QPalette::BrightText, QColor(0xff, 0xff, 0xff), c.disabled);
    setRoles(p, QPalette::Highlight, c.highlight, c.mid);
    setRoles(p, QPalette::HighlightedText, c.highlightedText, c.disabled);
    setRoles(p, QPalette::ToolTipBase, c.toolTipBase, c.toolTipBase);
    setRoles(p, QPalette::ToolTipText, c.toolTipText, c.toolTipText);
    setRoles(p, QPalette::PlaceholderText, c.placeholder, c.disabled);
    setRoles(p, QPalette::Link, c.link, c.disabled);
    setRoles(p, QPalette::LinkVisited, c.linkVisited, c.disabled);
    setRoles(p, QPalette::Light, c.light, c.light);
    setRoles(p, QPalette::Midlight, c.midlight, c.midlight);
    setRoles(p, QPalette::Mid, c.mid, c.mid);
    setRoles(p, QPalette::Dark, c.darkShade, c.darkShade);
    setRoles(p, QPalette::Shadow, c.shadow, c.shadow);
    return p;
}

// The light scheme gives one set whatever the board style. In the dark scheme only the background
// follows the style, and any other style falls to 0x1e1e20, the dark palette's Base. Both returns
// fill the fields in declaration order: background, text, dimText, current, currentText, then the
// four graph colours.
PanelColours Theme::panel(bool dark, int boardStyle) {
    if (!dark)
        return {QColor(0xec, 0xeb, 0xe6), QColor(0x1f, 0x1c, 0x18), QColor(0x5e, 0x5a, 0x52),
                QColor(0xd9, 0xb8, 0x77), QColor(0x1f, 0x1c, 0x18), QColor(0xfa, 0xfa, 0xf6),
                QColor(0x4a, 0x4a, 0x4a), QColor(0x8a, 0x8a, 0x86), QColor(0xc0, 0x5a, 0x10)};
    // The dark surround of each board, as the strip above the board has it.
    const QColor background = boardStyle == BOARD_WOODEN2   ? QColor(38, 31, 28)
                              : boardStyle == BOARD_WOODEN1 ? QColor(43, 35, 28)
                              : boardStyle == BOARD_STONE   ? QColor(42, 47, 45)
                                                            : QColor(0x1e, 0x1e, 0x20);
    return {background,
            QColor(0xec, 0xe6, 0xd8),
            QColor(0xa4, 0x9d, 0x8f),
            QColor(0xc4, 0x9e, 0x5c),
            QColor(0x1c, 0x18, 0x14),
            QColor(236, 236, 230),
            QColor(58, 58, 58),
            QColor(128, 128, 128),
            QColor(220, 120, 30)};
}

// 10 palette pairs, then 3 panel pairs for each of four style values: the three named styles and
// one past BOARD_WOODEN2. That makes 22 pairs. "menu text" repeats the window pair, and in the
// light scheme the four panel groups are identical.
std::vector<ColourPair> Theme::textPairs(bool dark) {
    const QPalette p = palette(dark);
    const auto active = [&](QPalette::ColorRole role) { return p.color(QPalette::Active, role); };
    std::vector<ColourPair> pairs = {
        {"window text", active(QPalette::WindowText), active(QPalette::Window)},
        {"text in fields and lists", active(QPalette::Text), active(QPalette::Base)},
        {"text in alternate rows", active(QPalette::Text), active(QPalette::AlternateBase)},
        {"button text", active(QPalette::ButtonText), active(QPalette::Button)},
        {"selected text", active(QPalette::HighlightedText), active(QPalette::Highlight)},
        {"tool tips", active(QPalette::ToolTipText), active(QPalette::ToolTipBase)},
        {"placeholder text", active(QPalette::PlaceholderText), active(QPalette::Base)},
        {"links", active(QPalette::Link), active(QPalette::Base)},
        {"visited links", active(QPalette::LinkVisited), active(QPalette::Base)},
        {"menu text", active(QPalette::WindowText), active(QPalette::Window)},
    };
    for (int style :
         {int(BOARD_STONE), int(BOARD_WOODEN1), int(BOARD_WOODEN2), BOARD_WOODEN2 + 1}) {
        const PanelColours c = panel(dark, style);
        pairs.push_back({"panel text", c.text, c.background});
        pairs.push_back({"panel dimmed text", c.dimText, c.background});
        pairs.push_back({"current move and running clock", c.currentText, c.current});
    }
    return pairs;
}

// The first source with an answer wins. A non-empty GTK_THEME decides alone: "Name:dark" gives
// dark, any other name gives light. The platform palette can only say dark, never light.
std::optional<bool> Theme::desktopPrefersDark() {
    if (const std::optional<bool> portal = portalPrefersDark()) return portal;
    const QString gtkTheme = QString::fromLocal8Bit(qgetenv("GTK_THEME"));
    if (!gtkTheme.isEmpty()) return gtkTheme.endsWith(QLatin1String(":dark"), Qt::CaseInsensitive);
    // Captured here if apply has not yet run; once apply has installed its own palette, this reads
    // the kept copy, not the program's colours.
    if (!g_platformPalette && qApp != nullptr) g_platformPalette = QApplication::palette();
    if (g_platformPalette) {
        const QPalette& p = *g_platformPalette;
        // A platform theme that set dark colours (a dark desktop theme) gives light text on a
        // dark window.
        if (p.color(QPalette::Window).lightness() < p.color(QPalette::WindowText).lightness())
            return true;
    }
    return std::nullopt;
}

// The platform palette must be kept before setPalette below replaces it; otherwise later detection
// would read the program's own colours.
bool Theme::apply(ColourScheme scheme) {
    if (!g_platformPalette && qApp != nullptr) g_platformPalette = QApplication::palette();
    g_scheme = scheme;
    g_dark = scheme == ColourScheme::DARK ||
             (scheme == ColourScheme::FOLLOW_DESKTOP && desktopPrefersDark().value_or(false));
    // Without a QApplication (a core application, or none at all), only the stored scheme and
    // darkness change.
    if (qobject_cast<QApplication*>(qApp) != nullptr) {
        // Fusion draws with the palette it is given, whatever the desktop's style would do.
        if (QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive))
            QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(palette(g_dark));
    }
    return g_dark;
}

ColourScheme Theme::scheme() {
    return g_scheme;
}

bool Theme::dark() {
    return g_dark;
}

// Without a session bus nothing is connected and changed() never fires. The string-based SLOT form
// is what QDBusConnection::connect takes.
DesktopSchemeWatch::DesktopSchemeWatch(QObject* parent) : QObject(parent) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    bus.connect(QString::fromLatin1(kPortalService), QString::fromLatin1(kPortalPath),
                QString::fromLatin1(kPortalSettings), QStringLiteral("SettingChanged"), this,
                SLOT(onSettingChanged(QString, QString, QDBusVariant)));
}

// Other portal settings are ignored. The new value is not passed on; a receiver learns it by
// asking again, as desktopPrefersDark does.
void DesktopSchemeWatch::onSettingChanged(const QString& group, const QString& key,
                                          const QDBusVariant&) {
    if (group == QLatin1String(kAppearance) && key == QLatin1String(kColourSchemeKey))
        emit changed();
}

}  // namespace talvora
