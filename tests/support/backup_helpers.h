#pragma once

// Small helpers shared by the backup and restore tests: folder trees as maps,
// modification times, and reading a database file without touching it.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QTest>

#include "core/file_ops.h"
#include "core/store/database.h"
#include "support/open_file_rule.h"
#include "support/records.h"

namespace fvm::test {

inline std::filesystem::path fs_path(const QString& path)
{
    return to_path(path);
}

// File operations that fail on purpose, as a full disk or a file held open
// elsewhere would, and otherwise keep Windows' open-file rule. Writes (files
// written or copied, counted together) and renames are counted from 1. They
// also watch what a power cut could cost: a file the operation made that a
// rename makes count (itself, or a tree that holds it) before the file and
// the folder it lies in were on the disk, or a rename whose new name wasn't
// flushed after it.
class FaultyFileOps final : public OpenFileRuleOps {
public:
    int failing_write = 0;           // this write stops half-way and fails
    int failing_rename = 0;          // this rename fails
    QStringList failing_renames;     // a rename of an entry of one of these names fails
    QStringList failing_copies;      // a copy of a file of one of these names fails, as an unreadable one would
    bool stuck = false;              // once one rename failed, every later one fails too
    bool refuse_links = false;       // as FAT or another file system would
    bool failing_removal = false;    // a removal stops after the first file, as a file held open would make it
    int writes = 0;
    int renames = 0;
    QStringList renamed;             // the names of the entries renamed, in order
    QStringList unflushed;           // what a power cut could cost, one line each
    int checked_renames = 0;         // renames that made something of this operation count

    void copy_file(const std::filesystem::path& from, const std::filesystem::path& to) override
    {
        if (++writes == failing_write) {
            QFile source(to_qstring(from));
            source.open(QIODevice::ReadOnly);
            write_half(to, source.readAll());
        }
        if (failing_copies.contains(to_qstring(from.filename())))
            throw BackupError(QStringLiteral("'%1' kon niet worden gelezen.").arg(to_qstring(from)));
        made(to);
        FileOps::copy_file(from, to);
    }
    void write_new_file(const std::filesystem::path& path, const QByteArray& bytes) override
    {
        if (++writes == failing_write)
            write_half(path, bytes);
        made(path);
        FileOps::write_new_file(path, bytes);
        flushed_files_[key(path)] = ++clock_;  // written and flushed in one
    }
    // A file written piece by piece: the failing one takes half of the first
    // piece, then the disk is full.
    std::unique_ptr<FileWriter> open_new_file(const std::filesystem::path& path) override
    {
        std::unique_ptr<FileWriter> file = FileOps::open_new_file(path);
        made(path);
        if (++writes != failing_write)
            return std::make_unique<WatchedWriter>(std::move(file), *this, path);
        return std::make_unique<FullDiskWriter>(std::move(file));
    }
    void rename(const std::filesystem::path& from, const std::filesystem::path& to) override
    {
        const QString name = to_qstring(from.filename());
        if (++renames == failing_rename || (stuck && failed_) || failing_renames.contains(name)) {
            failed_ = true;
            throw BackupError(QStringLiteral("'%1' is in gebruik door een ander programma.").arg(name));
        }
        renamed << name;
        check_made_count(from);
        const long before = clock_;
        FileOps::rename(from, to);
        if (flushed_folders_[key(to.parent_path())] <= before)
            unflushed << QStringLiteral("the new name %1 was not flushed after the rename").arg(to_qstring(to));
    }
    bool link_file(const std::filesystem::path& existing, const std::filesystem::path& to) override
    {
        if (refuse_links || !FileOps::link_file(existing, to))
            return false;
        made(to);
        linked_.insert(key(to));
        return true;
    }
    void flush_file(const std::filesystem::path& path) override
    {
        FileOps::flush_file(path);
        flushed_files_[key(path)] = ++clock_;
    }
    void flush_folder(const std::filesystem::path& folder) override
    {
        FileOps::flush_folder(folder);
        flushed_folders_[key(folder)] = ++clock_;
    }
    void remove_tree(const std::filesystem::path& path) override
    {
        if (!failing_removal || !std::filesystem::exists(path))
            return OpenFileRuleOps::remove_tree(path);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
            if (entry.is_regular_file()) {
                std::filesystem::remove(entry.path());
                break;
            }
        throw BackupError(QStringLiteral("'%1' is in gebruik door een ander programma.").arg(to_qstring(path)));
    }

private:
    static std::filesystem::path key(const std::filesystem::path& path) { return path.lexically_normal(); }
    void made(const std::filesystem::path& path)
    {
        made_[key(path)] = ++clock_;
        linked_.erase(key(path));
    }
    // Before `from` is renamed: everything made at it or below it is on the disk.
    void check_made_count(const std::filesystem::path& from)
    {
        const std::filesystem::path root = key(from);
        bool counted = false;
        for (const auto& [path, when] : made_) {
            const std::filesystem::path relative = path.lexically_relative(root);
            if (relative.empty() || *relative.begin() == "..")
                continue;
            counted = true;
            const bool below = path != root;
            if (!linked_.count(path) && flushed_files_[path] <= when)
                unflushed << QStringLiteral("%1 was renamed before it was flushed").arg(to_qstring(path));
            if (below && flushed_folders_[path.parent_path()] <= when)
                unflushed << QStringLiteral("%1 was renamed before its folder was flushed").arg(to_qstring(path));
        }
        checked_renames += counted;
    }

    class WatchedWriter final : public FileWriter {
    public:
        WatchedWriter(std::unique_ptr<FileWriter> file, FaultyFileOps& ops, std::filesystem::path path)
            : file_(std::move(file)), ops_(ops), path_(std::move(path))
        {
        }
        void write(const char* data, qsizetype size) override { file_->write(data, size); }
        void seek(qint64 position) override { file_->seek(position); }
        void finish() override
        {
            file_->finish();  // on the disk when it returns
            ops_.flushed_files_[key(path_)] = ++ops_.clock_;
        }

    private:
        std::unique_ptr<FileWriter> file_;
        FaultyFileOps& ops_;
        std::filesystem::path path_;
    };

    class FullDiskWriter final : public FileWriter {
    public:
        explicit FullDiskWriter(std::unique_ptr<FileWriter> file) : file_(std::move(file)) {}
        void write(const char* data, qsizetype size) override
        {
            file_->write(data, size / 2);
            full();
        }
        void finish() override { full(); }

    private:
        std::unique_ptr<FileWriter> file_;
    };

    [[noreturn]] static void full()
    {
        throw BackupError(Reason::DiskFull, QStringLiteral("Er is geen ruimte meer op de schijf."));
    }

    // What a full disk leaves: the first half of the bytes, then the failure.
    [[noreturn]] static void write_half(const std::filesystem::path& path, const QByteArray& bytes)
    {
        QFile file(to_qstring(path));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(bytes.left(bytes.size() / 2));
        full();
    }

    bool failed_ = false;
    long clock_ = 0;
    std::map<std::filesystem::path, long> made_;  // files written, copied or linked, and when
    std::set<std::filesystem::path> linked_;      // of which second names of a file: nothing to flush
    std::map<std::filesystem::path, long> flushed_files_;
    std::map<std::filesystem::path, long> flushed_folders_;
};

// The text of the FileError that `action` throws; empty when it throws none.
template <typename Action>
QString failure_of(Action&& action)
{
    try {
        action();
    } catch (const FileError& e) {
        return e.text();
    }
    return {};
}

// A symbolic link at `link` to `target`; false where none can be made.
inline bool make_link(const QString& target, const QString& link)
{
    std::error_code ec;
    if (QFileInfo(target).isDir())
        std::filesystem::create_directory_symlink(fs_path(target), fs_path(link), ec);
    else
        std::filesystem::create_symlink(fs_path(target), fs_path(link), ec);
    return !ec;
}

// Every file below dir by relative path with its bytes; folders as "name/".
inline QMap<QString, QByteArray> tree(const QString& dir)
{
    QMap<QString, QByteArray> result;
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    const QDir base(dir);
    while (it.hasNext()) {
        it.next();
        const QString rel = base.relativeFilePath(it.filePath());
        if (it.fileInfo().isDir())
            result.insert(rel + QLatin1Char('/'), {});
        else {
            QFile file(it.filePath());
            result.insert(rel, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>"));
        }
    }
    return result;
}

// The names in a folder, sorted; folders end in "/".
inline QStringList entries(const QString& dir)
{
    QStringList names;
    for (const QFileInfo& info : QDir(dir).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                                          QDir::System, QDir::Name))
        names << info.fileName() + (info.isDir() ? QStringLiteral("/") : QString());
    return names;
}

// How many names the file's content has; 0 when it is missing.
inline int link_count(const QString& path)
{
    std::error_code ec;
    const auto count = std::filesystem::hard_link_count(fs_path(path), ec);
    return ec ? 0 : static_cast<int>(count);
}

// True when both names lead to one stored file.
inline bool same_storage(const QString& a, const QString& b)
{
    std::error_code ec;
    return std::filesystem::equivalent(fs_path(a), fs_path(b), ec) && !ec;
}

// Sets a file's or folder's modification time to `minutes_ago` before now.
inline void set_age(const QString& path, int minutes_ago)
{
    std::filesystem::last_write_time(fs_path(path), std::filesystem::file_time_type::clock::now() -
                                                        std::chrono::minutes(minutes_ago));
}

inline void set_mtime(const QString& path, const QDateTime& at)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || !file.setFileTime(at, QFileDevice::FileModificationTime))
        qFatal("cannot set the time of %s", qPrintable(path));
}

// The item names of a database file, read on a read-only connection of its
// own; empty when the file holds no items table.
inline QStringList item_names_in(const QString& db_file)
{
    static std::atomic<int> counter{0};
    const QString name = QStringLiteral("test_read_%1").arg(++counter);
    QStringList names;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(db_file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(QStringLiteral("SELECT naam FROM items ORDER BY naam")))
                while (query.next())
                    names << query.value(0).toString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return names;
}

// The engine's integrity check of a database file, on a connection of its
// own: "ok" for a whole one.
inline QString integrity_of(const QString& db_file)
{
    static std::atomic<int> counter{0};
    const QString name = QStringLiteral("test_integrity_%1").arg(++counter);
    QString result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(db_file);
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(QStringLiteral("PRAGMA integrity_check")) && query.next())
                result = query.value(0).toString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

// Entries below root that a write, copy, backup or restore cut short leaves
// beside the whole files. The engine's own rollback journal is not among
// them: a hot one is played back when the database is opened, and one whose
// header was never written is ignored and goes with the next change.
inline QStringList half_made(const QString& root)
{
    QStringList found;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString name = it.next().section(QLatin1Char('/'), -1);
        for (const char* marker : {".writing-", ".copying-", ".partial", ".restoring-", ".replaced-"})
            if (name.contains(QLatin1String(marker)))
                found << it.filePath();
    }
    return found;
}

// An SQLite database made by the given statements.
inline void make_database(const QString& path, const QStringList& statements)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("made"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery query(db);
        for (const QString& statement : statements)
            QVERIFY2(query.exec(statement), qPrintable(statement));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("made"));
}

// An SQLite database of some other program.
inline void make_foreign_database(const QString& path)
{
    make_database(path, {QStringLiteral("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT)"),
                         QStringLiteral("INSERT INTO notes (body) VALUES ('boodschappen')")});
}

// An item data record with every required key and two amounts.
inline ItemData item_record(const QString& naam)
{
    ItemData data = minimal_item(naam);
    data.insert(QStringLiteral("aankoopprijs"), 10.0);
    data.insert(QStringLiteral("verzekeringswaarde"), 20.0);
    return data;
}

inline QStringList item_names(const Rows& rows)
{
    QStringList names;
    for (const Row& row : rows)
        names << row.value(QStringLiteral("naam")).toString();
    names.sort();
    return names;
}

// The items table of an older installation (columns 1 to 16), without the
// columns given, and its repairs table of seven columns; one piece in it.
inline void make_older_database(const QString& path, const QStringList& left_out = {})
{
    QStringList columns;
    for (const char* column : {"artikelnummer", "naam", "categorie", "serie", "jaartal", "aankoopdatum",
                               "aankoopprijs", "verzekeringswaarde", "conditie", "locatie", "winkel", "opmerkingen",
                               "hoofdfoto", "created_at", "updated_at"})
        if (!left_out.contains(QLatin1String(column)))
            columns << QLatin1String(column) +
                           (QLatin1String(column) == QLatin1String("naam") ? QStringLiteral(" TEXT NOT NULL") : QString());
    make_database(path, {QStringLiteral("CREATE TABLE items (id INTEGER PRIMARY KEY AUTOINCREMENT, %1)")
                             .arg(columns.join(QStringLiteral(", "))),
                         QStringLiteral("CREATE TABLE repairs (id INTEGER PRIMARY KEY AUTOINCREMENT, item_id INTEGER "
                                        "NOT NULL, datum TEXT, probleem TEXT, oplossing TEXT, kosten REAL DEFAULT 0, "
                                        "created_at TEXT)"),
                         QStringLiteral("INSERT INTO items (naam) VALUES ('Oude molen')")});
}

// Overwrites the second page (the items table) with bytes that are no page.
inline void damage_second_page(const QString& path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.size() >= 2 * 4096);
    QVERIFY(file.seek(4096));
    file.write(QByteArray(4096, '\x55'));
}

// A database of this program whose index of names describes another column
// than its entries hold: it comes through the start-up schema step, and
// only the engine's integrity check finds the damage.
inline void damage_an_index(const QString& path)
{
    // The program's own index, as the program makes it, over the pages of
    // another index: its entries are of another column.
    make_database(path, {QStringLiteral("CREATE INDEX other_column ON items(artikelnummer)"),
                         QStringLiteral("PRAGMA writable_schema = ON"),
                         QStringLiteral("UPDATE sqlite_master SET rootpage = (SELECT rootpage FROM sqlite_master "
                                        "WHERE name = 'other_column') WHERE name = 'items_naam_nocase'"),
                         QStringLiteral("DELETE FROM sqlite_master WHERE name = 'other_column'")});
}

}  // namespace fvm::test
