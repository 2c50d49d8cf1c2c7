#include "gui/AnimationThread.h"

#include <QElapsedTimer>
#include <exception>

#include "gui/ChessBoarPanel.h"
#include "gui/GameController.h"
#include "main/Main.h"

namespace talvora {

long long AnimationThread::currentTimeMs() {
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

AnimationThread::AnimationThread(ChessBoarPanel& panel, GameController& controller)
    : panel_(panel), controller_(controller) {
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &AnimationThread::onTimer);
}

void AnimationThread::start() {
    lastTime_ = currentTimeMs();
    timer_.start(sleepSlice_);
}

void AnimationThread::setSleepSlice(int ms) {
    sleepSlice_ = ms;
    if (timer_.isActive()) timer_.setInterval(ms);
}

void AnimationThread::sleepAndAdvance(int ms) {
    resumeAt_ = lastTime_ + ms;
}

void AnimationThread::onTimer() {
    const long long now = currentTimeMs();
    if (now - lastTime_ < framePeriod_) return;
    frame(now);
}

void AnimationThread::stepReplay() {
    stepPending_ = false;
    if (panel_.autoPlay() && controller_.reviewMoveLeft())
        controller_.replayNext();
    else
        panel_.setAutoPlay(false);
}

void AnimationThread::frame(long long now) {
    // A message box opened inside a pass runs its own event loop, which fires the timer again.
    if (inPass_) return;
    inPass_ = true;
    try {
        const long long elapsed = now - lastTime_;
        lastTime_ = now;
        controller_.updateClocks();
        if (waitingForComment_) {
            // nothing moves until the comment on the next move has been shown
        } else if (stepPending_) {
            if (now >= resumeAt_) stepReplay();
        } else if (panel_.advanceAnimation(static_cast<int>(elapsed)) && panel_.autoPlay()) {
            panel_.repaint();
            if (panel_.viewMode() == ViewMode::ANALYSE) {
                if (controller_.reviewMoveLeft()) {
                    // The comment is worked out by the engine; the next step waits for it (and
                    // for the player to close its box).
                    waitingForComment_ = true;
                    controller_.commentNextMove([this] {
                        waitingForComment_ = false;
                        lastTime_ = currentTimeMs();
                        sleepAndAdvance(1000);
                        stepPending_ = true;
                    });
                } else {
                    panel_.setAutoPlay(false);
                }
            } else {
                sleepAndAdvance(750);
                stepPending_ = true;
            }
        }
        panel_.update();
    } catch (const std::exception& failure) {
        Main::showMessage(std::string("AnimationThread: ") + failure.what(), true);
    }
    inPass_ = false;
}

}  // namespace talvora
