#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include "core/refusal.h"

namespace fvm {

// One backup folder as the backup screen lists it.
struct BackupEntry {
    QString name;       // the folder's name
    QString folder;     // its full path
    QDateTime made_at;  // the time in its name
    bool readable = false;  // its database could be read
    Refusal unreadable;     // why not
    qint64 items = 0;
    qint64 repairs = 0;
    qint64 photos = 0;     // files in its photo folder
    qint64 documents = 0;  // files in its documents folder
    // What the backup holds on its own: the files that no other backup
    // shares, which deleting it frees. Unchanged photos share their storage
    // with the backups around them (hard links); those count as shared, for
    // each backup that holds them, and are freed only with the last of them.
    qint64 own_bytes = 0;
    qint64 shared_bytes = 0;
    bool safety = false;  // the safety backup a restore made of the state before it
};
using BackupEntries = QList<BackupEntry>;

// Reads one backup folder. Its database is opened read-only as an unchanging
// file, so nothing is ever written beside it, not even in a read-only folder;
// a missing or damaged database, or one of another program, makes it
// unreadable. Safe to call on any thread.
BackupEntry read_backup(const QString& folder);

// The backup folders of the backups folder, newest first, read side by side
// on the thread pool. Folders of other names, unfinished backups and files
// are left out; a missing backups folder gives none. Safe on any thread.
BackupEntries list_backups(const QString& backup_dir);

// Made by a restore within the day before `now`: the state from just before
// that restore, which the user may still want back.
bool is_recent_safety_backup(const BackupEntry& entry, const QDateTime& now);

// "15-12-2025 10:15:30"
QString backup_time_text(const QDateTime& at);
// "840 bytes", "12,5 kB", "3,2 MB", "1,0 GB": powers of 1024, a decimal comma.
QString size_text(qint64 bytes);

}  // namespace fvm
