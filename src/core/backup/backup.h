#pragma once

#include <functional>
#include <stdexcept>

#include <QDateTime>
#include <QString>

#include "core/paths.h"

namespace fvm {

class BackupError : public std::runtime_error {
public:
    explicit BackupError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

// Called after each file copied: files done so far, files in all. It is also
// called once with done 0 before the first file, so a caller can set its range.
using CopyProgress = std::function<void(qint64 done, qint64 total)>;

inline const QString NO_BACKUP_FOUND = QStringLiteral("Nog geen back-up gevonden");

// "FVM_Backup_" and the local time as %Y%m%d_%H%M%S.
QString backup_folder_name(const QDateTime& at);

// Name (not path) of the newest folder in the backups folder by modification
// time, whatever its name; files don't count, on equal times the first in the
// listing wins. NO_BACKUP_FOUND when there is none or the folder can't be read.
QString latest_backup_name(const QString& backup_dir);

struct BackupResult {
    QString folder;  // full path of the backup folder; empty on failure
    QString error;   // the reason of a failure
    bool ok() const { return !folder.isEmpty(); }
};

// Copies, each only when it exists, the database file, the settings file and
// the photo folder (with everything below it) into
// BACKUP_DIR/FVM_Backup_{stamp}, keeping modification times. A folder of the
// same second is reused: its files are overwritten and the photos merged.
// Whatever was copied before a failure stays where it is.
BackupResult create_backup(const AppPaths& paths, const QDateTime& at, const CopyProgress& progress = {});

// What a restore takes from the folder of the chosen database file.
struct RestorePlan {
    QString database;       // the chosen file
    QString folder;         // its folder: the backup folder
    QString settings_path;  // settings.json beside it, empty when there is none
    QString photos_dir;     // photos beside it, empty when there is none
};

// Checks the chosen file before anything changes: it must not be the live
// database, and must be an SQLite database of this program (it opens and has
// an `items` table). Throws BackupError with a reason a person understands.
RestorePlan plan_restore(const QString& chosen_file, const AppPaths& paths);

// Puts the backup in place; the caller has made the safety backup and closed
// the connection. Everything is first copied beside its target (database and
// settings as temporary files, the photos as a temporary folder); only then
// are they renamed into place, the old photo folder being moved away before
// the new one comes in and removed after. A failure while copying changes
// nothing; a failure while renaming leaves each file or folder either old or
// new, never half. The database's journal files (-journal, -wal, -shm) are
// removed just before the new database is put in place. Throws BackupError.
void restore_files(const RestorePlan& plan, const AppPaths& paths, const CopyProgress& progress = {});

}  // namespace fvm
