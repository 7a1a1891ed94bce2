#pragma once

#include <functional>

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace fvm::bench {

// The longest time the event loop of the thread that made it did not run,
// while it is armed: a precise timer of one millisecond notes every turn of
// the loop, and the longest gap between two turns is how long the window
// could not repaint or take a key. Arm it before a path, read it after.
class EventLoopWatchdog : public QObject {
public:
    EventLoopWatchdog();
    void arm();
    // The longest gap since arm, counting the one that runs now; in ms.
    double longest_ms() const;
    void disarm() { timer_.stop(); }

private:
    void turn();

    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ns_ = 0;
    qint64 longest_ns_ = 0;
};

// Runs the event loop until done() or until timeout_ms have passed; returns
// the milliseconds it took, or -1 on the timeout.
double run_event_loop_until(const std::function<bool()>& done, int timeout_ms = 120000);

}  // namespace fvm::bench
