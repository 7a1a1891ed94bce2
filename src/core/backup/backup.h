#pragma once

#include <QDateTime>
#include <QString>

#include "core/file_ops.h"
#include "core/paths.h"

namespace fvm {

inline const QString NO_BACKUP_FOUND = QStringLiteral("Nog geen back-up gevonden");

// "FVM_Backup_" and the local time as %Y%m%d_%H%M%S.
QString backup_folder_name(const QDateTime& at);

// The name a backup is written under until all of it is there:
// ".FVM_Backup_{stamp}.partial".
QString unfinished_backup_name(const QString& folder_name);
bool is_unfinished_backup_name(const QString& name);

// Name (not path) of the newest folder in the backups folder by modification
// time, whatever its name, except a backup still being written; files don't
// count, on equal times the first in the listing wins. NO_BACKUP_FOUND when
// there is none or the folder can't be read.
QString latest_backup_name(const QString& backup_dir);

struct BackupResult {
    QString folder;  // full path of the backup folder; empty on failure
    QString error;   // the reason of a failure
    int skipped_folder_links = 0;  // links to folders in the photo folder, not copied
    bool ok() const { return !folder.isEmpty(); }
};

// Copies, each only when it exists, the database file, the settings file and
// the photo folder (with everything below it, see CopyList::add_tree) into
// BACKUP_DIR/FVM_Backup_{stamp}, keeping modification times. The copy is made
// under the unfinished name and gets its own name only when complete, so a
// backup cut short never looks like one; a failed one is removed. A folder of
// the same second is reused: its files are overwritten and the photos merged.
BackupResult create_backup(const AppPaths& paths, const QDateTime& at, const CopyProgress& progress = {},
                           FileOps& ops = system_file_ops());

// The sentence for the confirmation when links to folders were skipped;
// empty when none were.
QString skipped_folder_links_note(int count);

// Removes what backups cut short (the program ended, the disk full) left in
// the backups folder. For the start, when no backup can be running.
void remove_unfinished_backups(const QString& backup_dir);

}  // namespace fvm
