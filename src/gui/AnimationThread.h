#pragma once

#include <QObject>
#include <QTimer>

namespace talvora {

class ChessBoarPanel;
class GameController;

// The frame loop of the board: slides moving pieces, steps automatic replay and advances the human
// clocks. It runs as a timer on the GUI thread (the widgets it repaints live there), firing every
// `sleepSlice` milliseconds and doing one pass whenever `framePeriod` milliseconds have gone by:
// 50 ms frames normally, 200 ms after BEGIN, END and STOP; a move slides for 250 ms.
class AnimationThread final : public QObject {
    Q_OBJECT

  public:
    AnimationThread(ChessBoarPanel& panel, GameController& controller);

    void start();
    void stop() { timer_.stop(); }

    int framePeriod() const { return framePeriod_; }
    void setFramePeriod(int ms) { framePeriod_ = ms; }
    int sleepSlice() const { return sleepSlice_; }
    void setSleepSlice(int ms);

    // One pass of the loop at the given time (milliseconds of a monotonic clock).
    void frame(long long now);
    // Holds the next passes back for ms and counts them as already elapsed, so the clocks do
    // not jump.
    void sleepAndAdvance(int ms);

    static long long currentTimeMs();

  private:
    void onTimer();

    ChessBoarPanel& panel_;
    GameController& controller_;
    QTimer timer_;
    long long lastTime_ = 0;
    long long resumeAt_ = 0;    // no pass before this time
    bool stepPending_ = false;  // automatic replay: the next review move is due at resumeAt_
    bool inPass_ = false;
    bool waitingForComment_ = false;
    int framePeriod_ = 50;
    int sleepSlice_ = 50;
};

}  // namespace talvora
