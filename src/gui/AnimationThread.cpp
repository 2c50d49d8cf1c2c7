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
    lastTime_ += ms;
    resumeAt_ = lastTime_;
}

void AnimationThread::onTimer() {
    long long now = currentTimeMs();
    if (now < resumeAt_ || now - lastTime_ < framePeriod_) return;
    frame(now);
}

void AnimationThread::frame(long long now) {
    // A message box opened inside a pass runs its own event loop, which fires the timer again.
    if (inPass_) return;
    inPass_ = true;
    try {
        long long elapsed = now - lastTime_;
        lastTime_ = now;
        controller_.tickClocks(elapsed);
        if (waitingForComment_) {
            // nothing moves until the comment on the next move has been shown
        } else if (stepPending_ && controller_.isThinking()) {
            // a hint asked for meanwhile holds the next step until it is done
        } else if (stepPending_) {
            stepPending_ = false;
            if (panel_.autoPlay_ && controller_.reviewMoveLeft())
                controller_.replayNext();
            else
                panel_.autoPlay_ = false;
        } else if (panel_.animating_) {
            panel_.animRemaining_ -= static_cast<int>(elapsed);
            if (panel_.animRemaining_ < 0) {
                panel_.animRemaining_ = 0;
                panel_.animating_ = false;
                if (panel_.autoPlay_) {
                    panel_.repaint();
                    if (panel_.viewMode_ == ViewMode::ANALYSE) {
                        if (controller_.reviewMoveLeft()) {
                            // The comment is worked out on the controller thread; the next
                            // step waits for it (and for the player to close its box).
                            waitingForComment_ = true;
                            controller_.commentNextMove([this] {
                                waitingForComment_ = false;
                                lastTime_ = currentTimeMs();
                                sleepAndAdvance(1000);
                                stepPending_ = true;
                            });
                        } else {
                            panel_.autoPlay_ = false;
                        }
                    } else {
                        sleepAndAdvance(750);
                        stepPending_ = true;
                    }
                }
            }
        }
        panel_.update();
    } catch (const std::exception& failure) {
        Main::showMessage(std::string("AnimationThread: ") + failure.what(), true);
    }
    inPass_ = false;
}

}  // namespace talvora
