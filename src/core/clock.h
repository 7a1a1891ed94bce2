#pragma once

#include <QDateTime>

namespace fvm {

// Every time stamp of the program comes from a Clock, so tests can pin the time.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

}  // namespace fvm
