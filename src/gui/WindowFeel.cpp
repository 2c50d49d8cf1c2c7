/*
 * Keeps the sound switch and colour scheme in step across the Appearance menu items, the
 * SoundPlayer, the applied Theme and the two state bytes of the GUI state file. Every change goes
 * through setSoundsOn or setScheme, which also tick the menu items once addToMenu has made them,
 * and setScheme applies the theme and emits coloursChanged. Menu clicks then emit choiceMade so
 * the state gets saved. listenTo turns the controller's moves, game ends and clock updates into
 * sounds.
 */
#include "gui/WindowFeel.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

#include "gui/GameController.h"

namespace talvora {

WindowFeel::WindowFeel(QObject* parent) : QObject(parent), sounds_(this) {
    desktop_ = new DesktopSchemeWatch(this);
    // Desktop changes matter only while following the desktop; a chosen light or dark scheme
    // ignores them.
    connect(desktop_, &DesktopSchemeWatch::changed, this, [this] {
        if (scheme_ == ColourScheme::FOLLOW_DESKTOP) applyScheme();
    });
}

void WindowFeel::addToMenu(QMenu* appearance) {
    appearance->addSeparator();
    QMenu* schemes = appearance->addMenu(tr("Colour Scheme"));
    auto* group = new QActionGroup(schemes);
    const QString labels[] = {tr("Follow the Desktop"), tr("Light"), tr("Dark")};
    for (int i = 0; i < int(ColourScheme::COUNT); ++i) {
        QAction* item = schemes->addAction(labels[i]);
        item->setCheckable(true);
        item->setActionGroup(group);
        item->setChecked(i == int(scheme_));
        // Each item captures its own index, which is the ColourScheme value it stands for.
        connect(item, &QAction::triggered, this, [this, i] {
            setScheme(static_cast<ColourScheme>(i));
            emit choiceMade();
        });
        schemeItems_[i] = item;
    }
    soundsItem_ = appearance->addAction(tr("Sounds"));
    soundsItem_->setCheckable(true);
    soundsItem_->setChecked(sounds_.enabled());
    connect(soundsItem_, &QAction::triggered, this, [this](bool on) {
        setSoundsOn(on);
        emit choiceMade();
    });
}

std::string WindowFeel::stateBytes() const {
    // Sounds on with the dark scheme gives the bytes {1, 2}.
    return {static_cast<char>(sounds_.enabled() ? 1 : 0), static_cast<char>(scheme_)};
}

void WindowFeel::loadStateBytes(std::string_view bytes) {
    const int ranges[STATE_BYTES] = {2, int(ColourScheme::COUNT)};
    // Reading stops at the shorter of the input and STATE_BYTES. With the bytes {1, 7}, sounds are
    // set on, then 7 is not below 3, so the scheme stays as it was.
    for (std::size_t i = 0; i < STATE_BYTES && i < bytes.size(); ++i) {
        const int value = static_cast<unsigned char>(bytes[i]);
        if (value >= ranges[i]) break;  // damaged: the rest keep their defaults
        if (i == 0)
            setSoundsOn(value == 1);
        else
            scheme_ = static_cast<ColourScheme>(value);
    }
    // Runs even when nothing was read, so the theme is applied and coloursChanged is emitted at
    // least once.
    setScheme(scheme_);
}

void WindowFeel::setSoundsOn(bool on) {
    sounds_.setEnabled(on);
    // Before addToMenu the item is null, so only the player changes.
    if (soundsItem_ != nullptr) soundsItem_->setChecked(on);
}

void WindowFeel::setScheme(ColourScheme scheme) {
    scheme_ = scheme;
    // The items share an exclusive QActionGroup, so ticking this one unticks the others.
    if (QAction* item = schemeItems_[int(scheme)]; item != nullptr) item->setChecked(true);
    applyScheme();
}

void WindowFeel::applyScheme() {
    dark_ = Theme::apply(scheme_);
    emit coloursChanged(dark_);
}

void WindowFeel::listenTo(GameController& controller) {
    connect(&controller, &GameController::moveMade, this, [this](const SessionMove& move, int) {
        // A captured piece of '.' means no capture; soundOfMove may give no sound at all for a
        // move.
        if (const std::optional<Sound> sound = soundOfMove(move.san, move.captured != '.'))
            sounds_.play(*sound);
    });
    connect(&controller, &GameController::gameOver, this,
            [this](const QString&, const QString&) { sounds_.play(Sound::GAME_END); });
    connect(&controller, &GameController::clocksChanged, this,
            [this, &controller] { clocksChanged(controller); });
}

void WindowFeel::clocksChanged(GameController& controller) {
    const GameSession& session = controller.session();
    const int running = session.runningClock();
    // Both clocks are checked on each update; the alarm is told whether each one counts down and
    // is the one running.
    for (int clock = 0; clock < 2; ++clock) {
        const HumanClock& c = session.humanClock(clock);
        if (alarm_.ring(clock, c.timeMs, c.direction < 0, clock == running))
            sounds_.play(Sound::LOW_TIME);
    }
}

}  // namespace talvora
