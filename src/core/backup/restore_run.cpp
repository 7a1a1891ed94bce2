#include "core/backup/restore_run.h"

#include <exception>

#include <QDir>
#include <QFileInfo>

#include "core/backup/backup.h"
#include "core/clock.h"
#include "core/store/database.h"

namespace fvm {

namespace {

CopyProgress progress_of(const RestoreProgress& progress, RestorePhase phase)
{
    return progress ? progress(phase) : CopyProgress();
}

// After a failed restore: a rollback cut short may have left an old part
// aside, which is put back as the next start would, so that no missing
// database is opened as a new, empty one. Returns why the database could
// not be opened again, or nothing.
QString reopen_after_failure(Database& db, const AppPaths& paths, FileOps& ops)
{
    finish_interrupted_restore(paths, ops);
    if (!QFileInfo::exists(paths.db_path))
        return QStringLiteral("het databasebestand ontbreekt.");
    try {
        db.reopen();
    } catch (const DatabaseError& e) {
        return e.text();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    }
    return {};
}

}  // namespace

RestoreRun run_restore(Database& db, const RestorePlan& plan, const AppPaths& paths, const Clock& clock,
                       const RestoreProgress& progress, FileOps& ops)
{
    RestoreRun run;
    const BackupResult safety =
        create_backup(paths, clock.now(), progress_of(progress, RestorePhase::SafetyBackup), ops, plan.folder);
    if (!safety.ok()) {
        run.outcome = RestoreRun::Outcome::SafetyBackupFailed;
        run.reason = safety.error;
        return run;
    }
    run.safety_folder = QDir::toNativeSeparators(safety.folder);

    db.close();
    try {
        run.skipped = plan.left_out;
        for (CopyList::Skipped& skipped : restore_files(plan, paths, progress_of(progress, RestorePhase::Files), ops))
            run.skipped.push_back(std::move(skipped));
        run.outcome = RestoreRun::Outcome::Restored;
        return run;
    } catch (const BackupError& e) {
        run.reason = e.text();
    } catch (const std::exception& e) {
        run.reason = QString::fromLocal8Bit(e.what());
    }
    run.reopen_failure = reopen_after_failure(db, paths, ops);
    run.outcome = run.reopen_failure.isEmpty() ? RestoreRun::Outcome::Failed : RestoreRun::Outcome::FailedClosed;
    return run;
}

}  // namespace fvm
