#pragma once

#include <QColor>
#include <QObject>
#include <QPalette>
#include <QString>
#include <optional>
#include <vector>

class QDBusVariant;

namespace talvora {

// The window's light or dark colours: the desktop's choice, or one set by the player.
enum class ColourScheme : int { FOLLOW_DESKTOP, LIGHT, DARK, COUNT };

// The colours of the side panel (clocks, status, move list) and the evaluation graph.
struct PanelColours {
    QColor background;   // the column
    QColor text;         // moves, status, clock times
    QColor dimText;      // the players' line, moves still to come in a review
    QColor current;      // the current move's and the running clock's background
    QColor currentText;  // their text
    // The evaluation graph: White's area, Black's area, the middle line and the mark of the
    // position shown.
    QColor graphWhite, graphBlack, graphMiddle, graphMark;
};

// A text colour against the background it is read on, as the contrast test checks them.
struct ColourPair {
    const char* what;
    QColor text, background;
};

class Theme final {
  public:
    // The contrast ratio of two colours as WCAG defines it: (L1 + 0.05) / (L2 + 0.05) of their
    // relative luminances, the lighter first; 1 to 21.
    static double contrastRatio(const QColor& a, const QColor& b);

    static QPalette palette(bool dark);
    // In the dark scheme the column takes the dark surround of the board style.
    static PanelColours panel(bool dark, int boardStyle);
    // Every text colour of the window against its background, in both schemes.
    static std::vector<ColourPair> textPairs(bool dark);

    // The desktop's wish: dark, light, or none known. Asked of the desktop's settings portal,
    // then GTK_THEME (a name ending in ":dark"), then the palette the platform gave the
    // application before the program set its own.
    static std::optional<bool> desktopPrefersDark();

    // Sets the application's palette for `scheme` (the desktop's wish, light when it has none).
    // Returns whether the colours are dark.
    static bool apply(ColourScheme scheme);
    static ColourScheme scheme();
    static bool dark();
};

// Tells when the desktop's colour scheme changes (through its settings portal), so that a window
// that follows it can follow at once.
class DesktopSchemeWatch final : public QObject {
    Q_OBJECT

  public:
    explicit DesktopSchemeWatch(QObject* parent = nullptr);

  signals:
    void changed();

  private slots:
    void onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);
};

}  // namespace talvora
