#pragma once

#include <optional>
#include <vector>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "core/file_ops.h"
#include "core/paths.h"

namespace fvm {

inline const QString NO_BACKUP_FOUND = QStringLiteral("Nog geen back-up gevonden");

// The file that marks the safety backup a restore makes of the state before it.
inline const QString SAFETY_MARKER_NAME = QStringLiteral("veiligheidsback-up.txt");

// In the data folder: what each photo and document was when the newest
// backup took it (file_stamp), so that the next one can tell which are
// untouched since. Its first line names that backup's folder.
inline const QString BACKUP_STAMPS_NAME = QStringLiteral("backup-stamps.txt");

// "FVM_Backup_" and the local time as %Y%m%d_%H%M%S.
QString backup_folder_name(const QDateTime& at);

// The time in a backup folder's name; nothing for any other name.
std::optional<QDateTime> backup_stamp(const QString& folder_name);

// Full paths of the backup folders, newest first by the time in their
// names; folders of other names, unfinished backups and files don't count.
QStringList backup_folders(const QString& backup_dir);
// The first of them, or the empty text.
QString newest_backup_folder(const QString& backup_dir);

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
    std::vector<CopyList::Skipped> skipped;  // of the photo folder, not copied
    bool ok() const { return !folder.isEmpty(); }
};

// Copies, each only when it exists, the database file, the settings file, the
// photo folder and the documents folder (with everything below it, see CopyList::add_tree) into
// BACKUP_DIR/FVM_Backup_{stamp}, keeping modification times. The copy is made
// under the unfinished name and gets its own name only when complete, so a
// backup cut short never looks like one; a failed one is removed. A folder of
// the same second is reused: its files are overwritten and the photos merged.
// A photo unchanged since the newest backup (newest_backup_folder) becomes a
// second name of that backup's copy: unchanged by its size, modification
// time, and file id and inode change time as BACKUP_STAMPS_NAME noted them
// (without a note, by its bytes). It costs no space, and as each name
// holds the whole file, deleting either backup leaves the other complete.
// The live files themselves never share their storage with a backup. The
// database and the settings are always copied. Given `restoring` (the backup
// a restore is about to put back), the backup is marked as that restore's
// safety backup with SAFETY_MARKER_NAME.
BackupResult create_backup(const AppPaths& paths, const QDateTime& at, const CopyProgress& progress = {},
                           FileOps& ops = system_file_ops(), const QString& restoring = {});

// The lines for the confirmation of a backup that names what of the photo
// folder it left out (links, FIFOs); empty when it left nothing out.
QString skipped_photos_note(const std::vector<CopyList::Skipped>& skipped);

// Deletes one backup folder of the backups folder with everything in it.
// Refused before anything goes for anything but a backup folder directly in
// backup_dir, and for a backup the user made read-only (a folder in it, and
// on Windows also a file). The folder first takes its unfinished name, so a
// removal cut short never leaves what looks like a backup: what is left goes
// at the next start. Photos it shares with other backups stay with them.
// Throws BackupError with a reason a person understands.
void delete_backup(const QString& folder, const QString& backup_dir, FileOps& ops = system_file_ops());

// Removes what backups cut short (the program ended, the disk full) left in
// the backups folder. For the start, when no backup can be running.
void remove_unfinished_backups(const QString& backup_dir);

}  // namespace fvm
