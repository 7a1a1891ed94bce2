/*
 * Reads backup folders into the entries a backup list shows, and formats their times and sizes as
 * text. list_backups hands each folder to read_backup, which takes the name, time and safety mark
 * from the folder, then the counts from its database, then the sizes from a walk over its files.
 * The workers share no state: each fills its own entry and opens its own SQLite connection. A
 * database that can't be read doesn't stop the list; the reason ends up in the entry.
 */
#include "core/backup/backup_list.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentMap>

#include <sqlite3.h>

#include "core/backup/backup.h"
#include "core/platform.h"

namespace fvm {

namespace {

// The engine's URI for a file, opened read-only and as a file that nothing
// changes: the engine then takes no locks and makes no journal beside it.
QByteArray read_only_uri(const QString& file)
{
    const QString absolute = QFileInfo(file).absoluteFilePath();
#ifdef _WIN32
    const QByteArray bytes = QDir::fromNativeSeparators(absolute).toUtf8();
    QByteArray uri = "file:///";
#else
    const QByteArray bytes = QFile::encodeName(absolute);
    QByteArray uri = "file://";
#endif
    // Everything but the plain characters is escaped, so "?", "#" and "%"
    // in a folder name stay part of the path.
    uri += bytes.toPercentEncoding("/:");
    uri += "?mode=ro&immutable=1";
    return uri;
}

class ReadOnlyDatabase {
public:
    explicit ReadOnlyDatabase(const QString& file)
    {
        if (sqlite3_open_v2(read_only_uri(file).constData(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) !=
            SQLITE_OK)
            error_ = message();
    }
    // A failed open can still leave a handle that has to be closed; on null this does nothing.
    ~ReadOnlyDatabase() { sqlite3_close(db_); }
    ReadOnlyDatabase(const ReadOnlyDatabase&) = delete;
    ReadOnlyDatabase& operator=(const ReadOnlyDatabase&) = delete;

    bool ok() const { return error_.isEmpty(); }
    const QString& error() const { return error_; }

    // The one number the statement gives, or -1 with the reason in error().
    qint64 number(const char* sql)
    {
        // Stays null when preparing fails, which sqlite3_finalize accepts.
        sqlite3_stmt* statement = nullptr;
        qint64 value = -1;
        if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            value = sqlite3_column_int64(statement, 0);
        else
            error_ = message();
        sqlite3_finalize(statement);
        return value;
    }

private:
    QString message() const { return db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("geen geheugen"); }

    sqlite3* db_ = nullptr;
    // Set by a failed open or query and not cleared by a later success, so one ok() after several
    // queries covers them all.
    QString error_;
};

void read_counts(BackupEntry& entry)
{
    const QString file = entry.folder + QStringLiteral("/velmora.db");
    if (!QFileInfo(file).isFile()) {
        entry.unreadable = {Reason::FileMissing, QStringLiteral("Er staat geen velmora.db in deze back-up.")};
        return;
    }
    ReadOnlyDatabase db(file);
    if (db.ok()) {
        const qint64 has_items =
            db.number("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'items'");
        // A failed query gives -1, not 0, so it passes this test and is reported as not openable
        // below.
        if (has_items == 0) {
            entry.unreadable = {Reason::ForeignDatabase,
                                QStringLiteral("De database in deze back-up is niet van Flonkerveld Manager: de "
                                               "tabel 'items' ontbreekt.")};
            return;
        }
        entry.items = db.number("SELECT COUNT(*) FROM items");
        // A database of an older version may lack repairs; the start adds it.
        const qint64 has_repairs =
            db.number("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'repairs'");
        entry.repairs = has_repairs > 0 ? db.number("SELECT COUNT(*) FROM repairs") : 0;
    }
    if (!db.ok()) {
        // A query that failed halfway may have left a real count or a -1 here.
        entry.items = entry.repairs = 0;
        entry.unreadable = {Reason::NotOpenable,
                            QStringLiteral("De database in deze back-up kon niet worden gelezen: %1").arg(db.error())};
        return;
    }
    entry.readable = true;
}

// Sizes by what shares them, and the photos and documents, of everything in the folder.
void measure(BackupEntry& entry)
{
    visit_files_below(entry.folder, [&entry](std::string_view relative, qint64 size, quint64 links) {
        (links > 1 ? entry.shared_bytes : entry.own_bytes) += size;
        // The slash keeps a file such as "photos.txt" beside the folder out of the count.
        if (relative.starts_with("photos/"))
            ++entry.photos;
        else if (relative.starts_with("documents/"))
            ++entry.documents;
    });
}

}  // namespace

BackupEntry read_backup(const QString& folder)
{
    BackupEntry entry;
    entry.folder = folder;
    entry.name = QFileInfo(folder).fileName();
    entry.made_at = backup_stamp(entry.name).value_or(QDateTime());
    entry.safety = QFileInfo::exists(folder + QLatin1Char('/') + SAFETY_MARKER_NAME);
    // Returns early on a bad database, yet measure still runs, so an unreadable backup has its
    // sizes too.
    read_counts(entry);
    measure(entry);
    return entry;
}

BackupEntries list_backups(const QString& backup_dir)
{
    // Blocks the caller until every folder is read; the results keep the order of backup_folders,
    // whichever finishes first.
    return QtConcurrent::blockingMapped<BackupEntries>(backup_folders(backup_dir), read_backup);
}

bool is_recent_safety_backup(const BackupEntry& entry, const QDateTime& now)
{
    // Exactly one day old is no longer recent.
    return entry.safety && entry.made_at.isValid() && entry.made_at > now.addDays(-1);
}

QString backup_time_text(const QDateTime& at)
{
    return at.toString(QStringLiteral("dd-MM-yyyy HH:mm:ss"));
}

QString size_text(qint64 bytes)
{
    if (bytes < 1024)
        return bytes == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(bytes);
    static const char* const units[] = {"kB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes) / 1024.0;
    int unit = 0;
    // 12800 bytes become 12.5 after the first division and stay "12,5 kB". The limit on unit keeps
    // the index inside the table, so 2048 TB reads "2048,0 TB".
    while (value >= 1024.0 && unit < 3) {
        value /= 1024.0;
        ++unit;
    }
    return QStringLiteral("%1 %2").arg(QString::number(value, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(',')),
                                       QLatin1String(units[unit]));
}

}  // namespace fvm
