#pragma once

#include <QDateTime>
#include <QStringList>

#include "core/clock.h"
#include "core/desktop.h"

namespace fvm::test {

// A clock that stands still until the test moves it.
class FixedClock final : public Clock {
public:
    explicit FixedClock(QDateTime at = QDateTime(QDate(2025, 12, 15), QTime(10, 15, 30))) : now_(std::move(at)) {}
    QDateTime now() const override { return now_; }
    void set(const QDateTime& at) { now_ = at; }
    void advance(int seconds) { now_ = now_.addSecs(seconds); }

private:
    QDateTime now_;
};

// Records the files and folders the program asks the desktop to open.
class RecordingDesktop final : public Desktop {
public:
    bool open_file(const QString& path) override
    {
        opened << path;
        return succeed;
    }
    bool open_folder(const QString& folder) override
    {
        opened_folders << folder;
        return succeed;
    }
    QStringList opened;
    QStringList opened_folders;
    bool succeed = true;
};

}  // namespace fvm::test
