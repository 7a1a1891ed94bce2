#include "core/instance_lock.h"

#include <QDir>

namespace fvm {

InstanceLock::InstanceLock(const QString& data_dir) : lock_(data_dir + QLatin1Char('/') + FILE_NAME)
{
    // The lock is held for the whole run: its age says nothing. Only a lock
    // whose process is gone counts as stale.
    lock_.setStaleLockTime(0);
}

InstanceLock::State InstanceLock::acquire(QString* error)
{
    if (lock_.tryLock(0))
        return State::Locked;
    if (lock_.error() == QLockFile::LockFailedError)
        return State::HeldElsewhere;
    if (error)
        *error = QStringLiteral("Het bestand %1 kon niet worden gemaakt.")
                     .arg(QDir::toNativeSeparators(lock_.fileName()));
    return State::Failed;
}

}  // namespace fvm
