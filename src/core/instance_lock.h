#pragma once

#include <QLockFile>
#include <QString>

namespace fvm {

// One running copy of the program per data folder: two copies on the same
// folder would each save their own settings record over the other's.
class InstanceLock {
public:
    enum class State { Locked, HeldElsewhere, Failed };

    explicit InstanceLock(const QString& data_dir);
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the lock file in the data folder. One left by a copy that is no
    // longer running (it was killed, the machine lost power) is taken over.
    // Failed carries the reason in error.
    State acquire(QString* error = nullptr);

    static inline const QString FILE_NAME = QStringLiteral("flonkerveld-manager.lock");

private:
    QLockFile lock_;
};

}  // namespace fvm
