#pragma once

#include <QObject>
#include <QUrl>
#include <array>
#include <optional>
#include <string>

class QSoundEffect;

namespace talvora {

// The window's short sounds, made by tools/soundgen and carried in the program.
enum class Sound : int { MOVE, CAPTURE, CASTLING, CHECK, GAME_END, LOW_TIME, ILLEGAL, COUNT };

// The sound of a move, from its notation and whether it took a piece: a check before a capture
// before castling before a plain move. A mate makes none: the game's end sounds instead.
std::optional<Sound> soundOfMove(const std::string& san, bool captured);

// Rings once when a counting-down human clock enters its last ten seconds while it runs, and
// again only after the clock has stood above them (a new game, an increment, a take-back).
class LowTimeAlarm final {
  public:
    static constexpr long long THRESHOLD_MS = 10000;

    // A reading of clock 0 or 1: true when this reading should ring.
    bool ring(int clock, long long remainingMs, bool countingDown, bool running);

  private:
    std::array<bool, 2> armed_{true, true};
};

// Plays the sounds through Qt Multimedia. Switched off it touches no sound device at all; on a
// machine without a sound device it plays nothing and says nothing.
class SoundPlayer final : public QObject {
    Q_OBJECT

  public:
    explicit SoundPlayer(QObject* parent = nullptr);
    ~SoundPlayer() override;

    void setEnabled(bool on);
    bool enabled() const { return enabled_; }
    // Sounds `sound` when switched on (the game's end cuts the others short).
    void play(Sound sound);
    // Whether a sound device was found (asked at the first sound played while switched on).
    bool hasDevice() const { return device_; }

    static QUrl source(Sound sound);

  signals:
    // A sound was due and the sounds are on, whether or not a device plays it.
    void played(talvora::Sound sound);

  private:
    // Looks once for a sound device and loads the sounds when there is one.
    void prepare();

    std::array<QSoundEffect*, static_cast<int>(Sound::COUNT)> effects_{};
    bool enabled_ = true;
    bool prepared_ = false;
    bool device_ = false;
};

}  // namespace talvora

Q_DECLARE_METATYPE(talvora::Sound)
