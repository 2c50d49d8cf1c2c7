#include "gui/Sounds.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <cstdio>

// The sounds are compiled into the GUI library, which is static: register them explicitly.
static void registerSoundResources() {
    Q_INIT_RESOURCE(sounds);
}

namespace talvora {

namespace {

constexpr const char* kSoundNames[] = {"move",     "capture",  "castling", "check",
                                       "game_end", "low_time", "illegal"};
static_assert(std::size(kSoundNames) == static_cast<std::size_t>(Sound::COUNT));

// Qt Multimedia says on standard error that it finds no sound server or device; a machine
// without sound is no fault of the player's, so those words are kept back while the device is
// looked for. Everything else goes on to the handler that was there.
QtMessageHandler g_previousHandler = nullptr;

void withoutDeviceComplaints(QtMsgType type, const QMessageLogContext& context,
                             const QString& text) {
    if (type == QtWarningMsg && (text.startsWith(QLatin1String("PulseAudioService:")) ||
                                 text.startsWith(QLatin1String("No audio device")) ||
                                 text.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR"))))
        return;
    if (g_previousHandler != nullptr) {
        g_previousHandler(type, context, text);
    } else {
        const QString line = qFormatLogMessage(type, context, text) + QLatin1Char('\n');
        std::fputs(line.toLocal8Bit().constData(), stderr);
    }
}

}  // namespace

std::optional<Sound> soundOfMove(const std::string& san, bool captured) {
    if (san.find('#') != std::string::npos) return std::nullopt;
    if (san.find('+') != std::string::npos) return Sound::CHECK;
    if (captured || san.find('x') != std::string::npos) return Sound::CAPTURE;
    if (san.rfind("O-O", 0) == 0 || san.rfind("0-0", 0) == 0) return Sound::CASTLING;
    return Sound::MOVE;
}

bool LowTimeAlarm::ring(int clock, long long remainingMs, bool countingDown, bool running) {
    if (clock < 0 || clock > 1) return false;
    bool& armed = armed_[static_cast<std::size_t>(clock)];
    if (!countingDown || remainingMs > THRESHOLD_MS) {
        armed = true;
        return false;
    }
    // At zero the flag has fallen and the game's end sounds instead.
    if (!armed || !running || remainingMs <= 0) return false;
    armed = false;
    return true;
}

SoundPlayer::SoundPlayer(QObject* parent) : QObject(parent) {
    registerSoundResources();
}

SoundPlayer::~SoundPlayer() = default;

QUrl SoundPlayer::source(Sound sound) {
    return QUrl(QStringLiteral("qrc:/sounds/%1.wav")
                    .arg(QLatin1String(kSoundNames[static_cast<int>(sound)])));
}

void SoundPlayer::setEnabled(bool on) {
    enabled_ = on;
    if (on) return;
    for (QSoundEffect* effect : effects_)
        if (effect != nullptr) effect->stop();
}

void SoundPlayer::prepare() {
    if (prepared_) return;
    prepared_ = true;
    g_previousHandler = qInstallMessageHandler(withoutDeviceComplaints);
    device_ = !QMediaDevices::audioOutputs().isEmpty();
    qInstallMessageHandler(g_previousHandler);
    g_previousHandler = nullptr;
    if (!device_) return;
    for (int i = 0; i < static_cast<int>(Sound::COUNT); ++i) {
        auto* effect = new QSoundEffect(this);
        effect->setSource(source(static_cast<Sound>(i)));
        effect->setVolume(0.8f);
        effects_[static_cast<std::size_t>(i)] = effect;
    }
}

void SoundPlayer::play(Sound sound) {
    if (!enabled_ || sound == Sound::COUNT) return;
    prepare();
    emit played(sound);
    if (!device_) return;
    if (sound == Sound::GAME_END)
        for (QSoundEffect* effect : effects_) effect->stop();
    effects_[static_cast<std::size_t>(sound)]->play();
}

}  // namespace talvora
