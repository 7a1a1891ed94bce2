// The dashboard's category counts, kept by triggers in the table
// item_category_counts, so that reading them costs nothing where counting
// every piece costs more than the rest of the dashboard's queries. The
// triggers are plain SQL: any program that writes the file keeps them right.

#include <QSqlQuery>

#include "core/store/database.h"
#include "core/store/schema_statement.h"
#include "core/store/list/list_sql.h"

namespace fvm {

namespace {

#define FVM_NEW_CATEGORY FVM_GROUP_NAME_SQL("NEW.categorie")
#define FVM_OLD_CATEGORY FVM_GROUP_NAME_SQL("OLD.categorie")
#define FVM_COUNT_ONE_MORE(name)                                                                          \
    "INSERT OR IGNORE INTO item_category_counts (categorie, aantal) VALUES (" name ", 0); "              \
    "UPDATE item_category_counts SET aantal = aantal + 1 WHERE categorie = " name "; "
#define FVM_COUNT_ONE_LESS(name)                                                                          \
    "UPDATE item_category_counts SET aantal = aantal - 1 WHERE categorie = " name "; "                   \
    "DELETE FROM item_category_counts WHERE aantal <= 0; "

// Statements only an old SQLite also reads (no upsert), so that other tools
// can still open the file.
const char* const kCountsSchema[] = {
    "CREATE TABLE IF NOT EXISTS item_category_counts (categorie TEXT PRIMARY KEY NOT NULL, aantal INTEGER NOT NULL)",
    "CREATE TRIGGER IF NOT EXISTS item_category_counts_insert AFTER INSERT ON items BEGIN " FVM_COUNT_ONE_MORE(
        FVM_NEW_CATEGORY) "END",
    "CREATE TRIGGER IF NOT EXISTS item_category_counts_delete AFTER DELETE ON items BEGIN " FVM_COUNT_ONE_LESS(
        FVM_OLD_CATEGORY) "END",
    "CREATE TRIGGER IF NOT EXISTS item_category_counts_update AFTER UPDATE OF categorie ON items BEGIN " FVM_COUNT_ONE_LESS(
        FVM_OLD_CATEGORY) FVM_COUNT_ONE_MORE(FVM_NEW_CATEGORY) "END",
};

// The counts as they are in the items, and whether the table differs.
const char* const kCounted = "SELECT " FVM_CATEGORY_NAME_SQL ", COUNT(*) FROM items GROUP BY 1";
const char* const kDiffers =
    "SELECT EXISTS (SELECT * FROM (SELECT " FVM_CATEGORY_NAME_SQL ", COUNT(*) FROM items GROUP BY 1) "
    "EXCEPT SELECT categorie, aantal FROM item_category_counts) "
    "OR EXISTS (SELECT categorie, aantal FROM item_category_counts "
    "EXCEPT SELECT * FROM (SELECT " FVM_CATEGORY_NAME_SQL ", COUNT(*) FROM items GROUP BY 1))";

const char* const kKept =
    "SELECT COUNT(*) = 4 FROM sqlite_master WHERE name IN ('item_category_counts', 'item_category_counts_insert', "
    "'item_category_counts_delete', 'item_category_counts_update')";
const char* const kCountedInAll = "SELECT COALESCE(SUM(aantal), 0) FROM item_category_counts";

}  // namespace

void Database::keep_category_counts(qint64 pieces)
{
    // Only a help to the dashboard: when any of it fails, it is taken back
    // and category_counts counts the pieces itself.
    category_counts_kept_ = false;
    if (!column_names(QStringLiteral("items")).contains(QStringLiteral("categorie")))
        return;
    QSqlQuery query(conn());
    if (!query.exec(QStringLiteral("SAVEPOINT fvm_counts")))
        return;
    // With the table and its triggers in the file, the counts have been kept
    // by whatever wrote the pieces; that they add up to the number of pieces
    // is then check enough, and costs no pass over the pieces at every start.
    const bool were_kept = query.exec(QString::fromLatin1(kKept)) && query.next() && query.value(0).toBool();
    query.finish();
    bool made = true;
    for (const char* sql : kCountsSchema)
        made = made && run_schema_statement(query, QString::fromLatin1(sql));
    // Put right at the start whatever changed the pieces without the triggers
    // (a file from before them, or one they were taken from).
    const auto differ = [&]() {
        if (!query.exec(QString::fromLatin1(were_kept ? kCountedInAll : kDiffers)) || !query.next())
            return false;
        return were_kept ? query.value(0).toLongLong() != pieces : query.value(0).toBool();
    };
    if (made && differ())
        made = query.exec(QStringLiteral("DELETE FROM item_category_counts")) &&
               query.exec(QStringLiteral("INSERT INTO item_category_counts (categorie, aantal) ") +
                          QString::fromLatin1(kCounted));
    if (!made)
        query.exec(QStringLiteral("ROLLBACK TO fvm_counts"));
    query.exec(QStringLiteral("RELEASE fvm_counts"));
    category_counts_kept_ = made;
}

}  // namespace fvm
