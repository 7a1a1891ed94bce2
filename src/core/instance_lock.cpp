#include "core/instance_lock.h"

#include <QDir>

#include "core/clock.h"
#include "core/constants.h"
#include "core/file_ops.h"
#include "core/platform.h"

namespace fvm {

namespace {

// True when the entry at path can be a lock file at all: a regular file that
// can be read. A folder, a FIFO, a device or a link to nothing can't; and
// neither is anything opened here that isn't a regular file.
bool usable_as_lock(const QString& path)
{
    if (!exists_at_all(to_path(path)))
        return true;
    QFile file;
    return open_regular_file(file, path, nullptr, nullptr);
}

}  // namespace

InstanceLock::InstanceLock(const QString& data_dir, const Clock& clock, FileOps& ops)
    : lock_(data_dir + QLatin1Char('/') + FILE_NAME), clock_(clock), ops_(ops)
{
    // The lock is held for the whole run: its age says nothing. Only a lock
    // whose process is gone counts as stale.
    lock_.setStaleLockTime(0);
}

bool InstanceLock::keep_aside(QString* error)
{
    const QString path = lock_.fileName();
    const QString stamp = clock_.now().toString(FILE_STAMP_FORMAT);
    QString kept = path + QStringLiteral(".corrupt-") + stamp;
    for (int n = 2; exists_at_all(to_path(kept)); ++n)
        kept = path + QStringLiteral(".corrupt-") + stamp + QLatin1Char('_') + QString::number(n);
    try {
        ops_.rename(to_path(path), to_path(kept));
    } catch (const FileError& e) {
        if (error)
            *error = QStringLiteral("Het beschadigde bestand %1 kon niet opzij worden gezet: %2")
                         .arg(QDir::toNativeSeparators(path), e.text());
        return false;
    }
    kept_as_ = kept;
    return true;
}

InstanceLock::State InstanceLock::acquire(QString* error)
{
    const QString path = lock_.fileName();
    if (!usable_as_lock(path) && !keep_aside(error))
        return State::Failed;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (lock_.tryLock(0))
            return State::Locked;
        if (lock_.error() != QLockFile::LockFailedError)
            break;
        // Held by a running copy: it names one (a lock whose copy is gone
        // would have been taken over), or it is locked right now, as it is
        // for a moment while a copy that is starting writes its name in it.
        qint64 pid = 0;
        QString host;
        QString application;
        if (lock_.getLockInfo(&pid, &host, &application) || file_locked_elsewhere(path))
            return State::HeldElsewhere;
        // A lock nobody holds and that names nobody: damaged.
        if (attempt > 0)
            break;
        if (!keep_aside(error))
            return State::Failed;
    }
    if (error && error->isEmpty())
        *error = QStringLiteral("Het bestand %1 kon niet worden gemaakt.").arg(QDir::toNativeSeparators(path));
    return State::Failed;
}

}  // namespace fvm
