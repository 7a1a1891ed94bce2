/*
 * Times the longest standstill of the event loop through a timer's turns, and runs that loop until
 * a condition holds.
 */
#include "support/watchdog.h"

#include <algorithm>

#include <QCoreApplication>

namespace fvm::bench {

EventLoopWatchdog::EventLoopWatchdog()
{
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1);
    connect(&timer_, &QTimer::timeout, this, &EventLoopWatchdog::turn);
}

void EventLoopWatchdog::arm()
{
    clock_.start();
    last_ns_ = 0;
    longest_ns_ = 0;
    timer_.start();
}

void EventLoopWatchdog::turn()
{
    const qint64 now = clock_.nsecsElapsed();
    longest_ns_ = std::max(longest_ns_, now - last_ns_);
    last_ns_ = now;
}

double EventLoopWatchdog::longest_ms() const
{
    if (!clock_.isValid())
        return 0.0;
    // The gap still open counts: with turns at 10 and 12 ms and a read at 50, this gives 38.
    return double(std::max(longest_ns_, clock_.nsecsElapsed() - last_ns_)) / 1e6;
}

double run_event_loop_until(const std::function<bool()>& done, int timeout_ms)
{
    QElapsedTimer timer;
    timer.start();
    // The timeout is checked only between rounds, after done(), so a condition met late still
    // counts.
    while (!done()) {
        if (timer.elapsed() > timeout_ms)
            return -1.0;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

}  // namespace fvm::bench
