#pragma once

#include <QObject>
#include <array>
#include <string>
#include <string_view>

#include "gui/Sounds.h"
#include "gui/Theme.h"

class QAction;
class QMenu;

namespace talvora {

class GameController;

// The window's sounds and colour scheme: their items in the Appearance menu, their place in the
// GUI state file, and the sounds that follow the game.
class WindowFeel final : public QObject {
    Q_OBJECT

  public:
    explicit WindowFeel(QObject* parent = nullptr);

    // Adds the "Colour Scheme" submenu (follow the desktop, light, dark) and the "Sounds" switch
    // to the end of `appearance`.
    void addToMenu(QMenu* appearance);
    QAction* soundsItem() const { return soundsItem_; }
    QAction* schemeItem(ColourScheme scheme) const { return schemeItems_[int(scheme)]; }
    SoundPlayer& sounds() { return sounds_; }
    ColourScheme scheme() const { return scheme_; }
    bool dark() const { return dark_; }

    // The GUI state file keeps these after the five appearance bytes: sounds on (1) or off (0),
    // then the colour scheme (0 follows the desktop, 1 light, 2 dark).
    static constexpr std::size_t STATE_BYTES = 2;
    std::string stateBytes() const;
    // Takes the values of `bytes` in order until one is out of its range (a damaged file) or
    // the bytes end; the rest keep their defaults (sounds on, following the desktop). Applies the
    // colour scheme in any case.
    void loadStateBytes(std::string_view bytes);

    void setSoundsOn(bool on);
    void setScheme(ColourScheme scheme);

    // Plays the sounds of the game's moves, its end and a human clock's last ten seconds.
    void listenTo(GameController& controller);

  public slots:
    // A move the player tried that the rules do not allow.
    void illegalMoveAttempted() { sounds_.play(Sound::ILLEGAL); }

  signals:
    // The player chose: the GUI state file is due to be written.
    void choiceMade();
    // The window's colours changed.
    void coloursChanged(bool dark);

  private:
    void applyScheme();
    void clocksChanged(GameController& controller);

    SoundPlayer sounds_;
    LowTimeAlarm alarm_;
    QAction* soundsItem_ = nullptr;
    std::array<QAction*, int(ColourScheme::COUNT)> schemeItems_{};
    ColourScheme scheme_ = ColourScheme::FOLLOW_DESKTOP;
    bool dark_ = false;
    DesktopSchemeWatch* desktop_ = nullptr;
};

}  // namespace talvora
