/*
 * Compares a database file's schema with the one the program makes, and strips what doesn't
 * belong. The reference isn't a list kept here: own_objects lets Database build a fresh file in a
 * temporary folder and reads its sqlite_master, so it follows the program's schema by itself. One
 * function only reads, and reports a table name taken by another kind of object; the other changes
 * the file, dropping foreign triggers, views and indexes in one transaction. Failures of the
 * engine come out as BackupError with NotCheckable.
 */
#include "core/backup/restore_schema.h"

#include <atomic>
#include <set>
#include <tuple>
#include <vector>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "core/clock.h"
#include "core/file_ops.h"
#include "core/store/database.h"

namespace fvm {

namespace {

// One row of sqlite_master. The ordering takes in the SQL text as well, so in a set an object with
// a known name but another body counts as a different one.
struct SchemaObject {
    QString type;
    QString name;
    QString sql;
    bool operator<(const SchemaObject& other) const
    {
        return std::tie(type, name, sql) < std::tie(other.type, other.name, other.sql);
    }
};

// A connection of its own to a file, gone with it.
class Connection {
public:
    // Qt keeps connections in a registry by name, so the counter gives each one its own name and
    // two open at once don't replace each other.
    Connection(const QString& path, bool read_only)
        : name_(QStringLiteral("fvm_restore_schema_%1").arg(++counter_))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db.setDatabaseName(path);
        if (read_only)
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open())
            fail(db.lastError().text());
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection()
    {
        // false keeps Qt from opening the connection again just to close it. No QSqlDatabase copy
        // is held as a member, since removeDatabase wants none left in use.
        QSqlDatabase::database(name_, false).close();
        QSqlDatabase::removeDatabase(name_);
    }

    // Reads the whole list before returning, so no query is still open on the file when the caller
    // goes on to change it. A NULL sql becomes an empty string.
    std::vector<SchemaObject> objects() const
    {
        QSqlQuery query(QSqlDatabase::database(name_, false));
        if (!query.exec(QStringLiteral("SELECT type, name, sql FROM sqlite_master")))
            fail(query.lastError().text());
        std::vector<SchemaObject> found;
        while (query.next())
            found.push_back({query.value(0).toString(), query.value(1).toString(), query.value(2).toString()});
        return found;
    }
    void run(const QString& sql) const
    {
        QSqlQuery query(QSqlDatabase::database(name_, false));
        if (!query.exec(sql))
            fail(query.lastError().text());
    }

private:
    [[noreturn]] static void fail(const QString& why)
    {
        throw BackupError(Reason::NotCheckable,
                          QStringLiteral("De indeling van de gekozen database kon niet worden nagekeken: %1")
                              .arg(why.trimmed()));
    }

    static inline std::atomic<int> counter_{0};
    QString name_;
};

// What the program makes in a database of its own.
std::vector<SchemaObject> own_objects()
{
    QTemporaryDir scratch;
    if (!scratch.isValid())
        throw BackupError(Reason::NotCheckable,
                          QStringLiteral("Er kon geen tijdelijke map worden gemaakt om de database na te kijken: %1")
                              .arg(scratch.errorString()));
    const QString path = scratch.filePath(QStringLiteral("eigen.db"));
    try {
        // The block ends the Database, and with it its hold on the file, before the file is read
        // below. The scratch folder outlives both and goes on return.
        const SystemClock clock;
        const Database fresh(path, clock);
    } catch (const DatabaseError& e) {
        throw BackupError(Reason::NotCheckable,
                          QStringLiteral("De indeling van de gekozen database kon niet worden nagekeken: %1")
                              .arg(e.text()));
    }
    return Connection(path, true).objects();
}

// Makes any name usable as an SQL identifier, as the names come from the chosen file: a"b becomes
// "a""b".
QString quoted(const QString& name)
{
    QString inner = name;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

}  // namespace

// Looks only at names the program uses for tables: a view called items is refused, a view under an
// unknown name passes. A table that is absent is no reason to refuse here.
std::optional<Refusal> foreign_kind_of_table(const QString& path)
{
    std::set<QString> tables;
    for (const SchemaObject& own : own_objects())
        if (own.type == QLatin1String("table"))
            tables.insert(own.name);
    for (const SchemaObject& found : Connection(path, true).objects())
        if (tables.count(found.name) && found.type != QLatin1String("table"))
            return Refusal{Reason::NotATable,
                           QStringLiteral("De gekozen database kan niet worden teruggezet: '%1' is geen tabel maar "
                                          "een %2, en Flonkerveld Manager leest er een tabel.")
                               .arg(found.name, found.type == QLatin1String("view") ? QStringLiteral("view")
                                                                                    : found.type)};
    return std::nullopt;
}

// Tables are never dropped, whatever their text, so the pieces stay. An index with one of the
// program's names but another text doesn't match the set and is dropped too.
void keep_only_own_schema(const QString& path)
{
    std::set<SchemaObject> own;
    for (SchemaObject& object : own_objects())
        own.insert(std::move(object));
    const Connection file(path, false);
    std::vector<SchemaObject> foreign;
    for (const SchemaObject& found : file.objects()) {
        const bool droppable = found.type == QLatin1String("trigger") || found.type == QLatin1String("view") ||
                               // The engine's own indexes (of a UNIQUE or a key) have no text and go with their table.
                               (found.type == QLatin1String("index") && !found.sql.isEmpty());
        if (droppable && !own.count(found))
            foreign.push_back(found);
    }
    // A file with nothing foreign in it is left without a write.
    if (foreign.empty())
        return;
    // Takes the write lock at the start, so a file in use elsewhere fails here and not halfway
    // through the drops.
    file.run(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        // IF EXISTS is needed because dropping a view takes its triggers along, and those may come
        // later in the list. Both arguments go into one arg call, so a %1 inside a name isn't
        // filled in again.
        for (const SchemaObject& object : foreign)
            file.run(QStringLiteral("DROP %1 IF EXISTS %2").arg(object.type.toUpper(), quoted(object.name)));
        file.run(QStringLiteral("COMMIT"));
    } catch (const BackupError&) {
        // A rollback that fails too is swallowed, so that the throw below passes on the first
        // error, the one that tells what went wrong.
        try {
            file.run(QStringLiteral("ROLLBACK"));
        } catch (const BackupError&) {
        }
        throw;
    }
}

}  // namespace fvm
