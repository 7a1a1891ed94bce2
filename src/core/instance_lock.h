#pragma once

#include <QLockFile>
#include <QString>

namespace fvm {

class Clock;
class FileOps;

// One running copy of the program per data folder: two copies on the same
// folder would each save their own settings record over the other's.
class InstanceLock {
public:
    enum class State { Locked, HeldElsewhere, Failed };

    // The lock file is kept aside through ops, with a stamp from clock.
    InstanceLock(const QString& data_dir, const Clock& clock, FileOps& ops);
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the lock file in the data folder. Only a lock that a running
    // copy holds keeps the program out (HeldElsewhere). One left by a copy
    // that no longer runs (it was killed, the machine lost power) is taken
    // over. One that is no lock at all (a folder, a FIFO, a file that can't
    // be read or that holds no lock), which would otherwise keep the program
    // out at every start or hang it, is first kept aside as
    // "{name}.corrupt-{stamp}" (kept_as() then names it) and taken over; it
    // is never opened unless it is a regular file. Failed carries the reason
    // in error.
    State acquire(QString* error = nullptr);

    // The path a damaged lock file was kept under; empty when there was none.
    const QString& kept_as() const { return kept_as_; }

    static inline const QString FILE_NAME = QStringLiteral("flonkerveld-manager.lock");

private:
    bool keep_aside(QString* error);

    QLockFile lock_;
    const Clock& clock_;
    FileOps& ops_;
    QString kept_as_;
};

}  // namespace fvm
