#include <QFile>
#include <QSignalSpy>
#include <QtEndian>
#include <mutex>

#include "gui/GuiTestSupport.h"
#include "gui/Sounds.h"

namespace talvora::test {
namespace {

TEST(SoundOfMoveTest, aCheckSoundsBeforeACaptureBeforeCastlingAndAMateLeavesItToTheGameEnd) {
    struct Case {
        const char* san;
        bool captured;
        std::optional<Sound> sound;
    };
    const Case cases[] = {
        {"e4", false, Sound::MOVE},      {"Nf3", false, Sound::MOVE},
        {"e8=Q", false, Sound::MOVE},    {"exd5", true, Sound::CAPTURE},
        {"exd6", false, Sound::CAPTURE},  // en passant: the target square was empty
        {"O-O", false, Sound::CASTLING}, {"O-O-O", false, Sound::CASTLING},
        {"Nf3+", false, Sound::CHECK},   {"Bxf7+", true, Sound::CHECK},
        {"O-O+", false, Sound::CHECK},   {"Qxf7#", true, std::nullopt},
        {"fxg8=N#", true, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(soundOfMove(c.san, c.captured), c.sound) << c.san;
}

TEST(LowTimeAlarmTest, ringsOnceOnEnteringTheLastTenSecondsOfARunningCountdown) {
    LowTimeAlarm alarm;
    EXPECT_FALSE(alarm.ring(0, 12000, true, true));
    EXPECT_TRUE(alarm.ring(0, 10000, true, true));
    EXPECT_FALSE(alarm.ring(0, 9000, true, true)) << "rings once";
    EXPECT_FALSE(alarm.ring(1, 12000, true, true)) << "each clock has its own alarm";
    EXPECT_TRUE(alarm.ring(1, 9500, true, true));
    // Back above ten seconds (an increment, a new game) arms it again.
    EXPECT_FALSE(alarm.ring(0, 10500, true, true));
    EXPECT_TRUE(alarm.ring(0, 9900, true, true));
    // A stopwatch, a clock that waits for its turn, and a fallen flag ring nothing.
    LowTimeAlarm other;
    EXPECT_FALSE(other.ring(0, 5000, false, true));
    EXPECT_FALSE(other.ring(0, 5000, true, false));
    EXPECT_TRUE(other.ring(0, 4900, true, true)) << "rings when the clock starts to run";
    LowTimeAlarm fallen;
    EXPECT_FALSE(fallen.ring(1, 0, true, true));
    EXPECT_FALSE(fallen.ring(7, 5000, true, true)) << "no such clock";
}

// What Qt says while a test runs.
std::mutex g_said;
QStringList g_messages;
void collect(QtMsgType, const QMessageLogContext&, const QString& text) {
    std::lock_guard lock(g_said);
    g_messages << text;
}

class SoundPlayerTest : public GuiTest {};

TEST_F(SoundPlayerTest, withoutASoundDeviceEverySoundIsDueAndNothingIsSaid) {
    // The tests run with no sound server (their runtime folder is a fresh one).
    QtMessageHandler before = qInstallMessageHandler(collect);
    {
        SoundPlayer player;
        QSignalSpy played(&player, &SoundPlayer::played);
        for (int i = 0; i < static_cast<int>(Sound::COUNT); ++i) player.play(static_cast<Sound>(i));
        waitFor([] { return false; }, 300);  // time for anything said late
        EXPECT_EQ(played.count(), static_cast<int>(Sound::COUNT));
        EXPECT_FALSE(player.hasDevice());
    }
    qInstallMessageHandler(before);
    std::lock_guard lock(g_said);
    EXPECT_TRUE(g_messages.isEmpty()) << g_messages.join('\n').toStdString();
}

TEST_F(SoundPlayerTest, switchedOffItPlaysNothing) {
    SoundPlayer player;
    QSignalSpy played(&player, &SoundPlayer::played);
    player.setEnabled(false);
    player.play(Sound::MOVE);
    player.play(Sound::GAME_END);
    EXPECT_EQ(played.count(), 0);
    player.setEnabled(true);
    player.play(Sound::CHECK);
    ASSERT_EQ(played.count(), 1);
    EXPECT_EQ(played.at(0).at(0).value<Sound>(), Sound::CHECK);
}

// Each sound is carried in the program as a short 16-bit PCM WAV file that Qt can play.
TEST_F(SoundPlayerTest, everySoundIsAShortPcmWaveInThePrograms) {
    SoundPlayer player;  // registers the sounds
    for (int i = 0; i < static_cast<int>(Sound::COUNT); ++i) {
        const QUrl url = SoundPlayer::source(static_cast<Sound>(i));
        QFile file(QLatin1Char(':') + url.path());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << url.toString().toStdString();
        const QByteArray bytes = file.readAll();
        ASSERT_GE(bytes.size(), 44);
        EXPECT_EQ(bytes.left(4), "RIFF");
        EXPECT_EQ(bytes.mid(8, 8), "WAVEfmt ");
        const auto u16 = [&](int at) { return qFromLittleEndian<quint16>(bytes.constData() + at); };
        const auto u32 = [&](int at) { return qFromLittleEndian<quint32>(bytes.constData() + at); };
        EXPECT_EQ(u16(20), 1) << "PCM";
        EXPECT_EQ(u16(22), 1) << "mono";
        EXPECT_EQ(u16(34), 16) << "16-bit";
        const double seconds = double(u32(40)) / (u32(24) * 2.0);
        EXPECT_GT(seconds, 0.05) << url.toString().toStdString();
        EXPECT_LT(seconds, 1.0) << url.toString().toStdString();
    }
}

}  // namespace
}  // namespace talvora::test
