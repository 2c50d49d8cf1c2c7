#pragma once

#include <QObject>
#include <QTimer>

namespace talvora {

class ChessBoarPanel;
class GameController;

// The frame loop of the board view: a timer on the GUI thread (the widgets it serves live there),
// not a thread of its own. Each pass brings the human clocks up to date, moves the sliding piece
// on and steps an automatic replay; it works through the view's and the controller's public
// operations only. The timer fires every `sleepSlice` milliseconds and a pass runs whenever
// `framePeriod` milliseconds have gone by: 50 ms frames normally, 200 ms after BEGIN, END and
// STOP; a move slides for 250 ms.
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
    // Holds the next replay step back for ms.
    void sleepAndAdvance(int ms);

    static long long currentTimeMs();

  private:
    void onTimer();
    // An automatic replay's next move is due (or the replay ends).
    void stepReplay();

    ChessBoarPanel& panel_;
    GameController& controller_;
    QTimer timer_;
    long long lastTime_ = 0;
    long long resumeAt_ = 0;    // no replay step before this time
    bool stepPending_ = false;  // automatic replay: the next review move is due at resumeAt_
    bool inPass_ = false;
    bool waitingForComment_ = false;
    int framePeriod_ = 50;
    int sleepSlice_ = 50;
};

}  // namespace talvora
