// The counts of the collection list's status, location and series filters, kept by
// triggers in the table item_filter_counts (as item_category_counts keeps
// those of the categories), so that opening the list reads no piece to offer
// its filters. The triggers are plain SQL: any program that writes the file
// keeps them right.

#include <iterator>

#include <QSqlQuery>

#include "core/store/database.h"
#include "core/store/schema_statement.h"
#include "core/store/list/list_sql.h"

namespace fvm {

namespace {

#define FVM_STATUS_OF(row) FVM_GROUP_NAME_SQL(row ".status")
#define FVM_SERIE_OF(row) FVM_GROUP_NAME_SQL(row ".serie")
#define FVM_LOCATION_OF(row) FVM_GROUP_NAME_SQL("COALESCE(NULLIF(" row ".opslaglocatie, ''), " row ".locatie)")
#define FVM_FILTER_ONE_MORE(field, name)                                                                   \
    "INSERT OR IGNORE INTO item_filter_counts (field, value, aantal) VALUES ('" field "', " name ", 0); "  \
    "UPDATE item_filter_counts SET aantal = aantal + 1 WHERE field = '" field "' AND value = " name "; "
#define FVM_FILTER_ONE_LESS(field, name)                                                                   \
    "UPDATE item_filter_counts SET aantal = aantal - 1 WHERE field = '" field "' AND value = " name "; "   \
    "DELETE FROM item_filter_counts WHERE aantal <= 0; "

// Statements only an old SQLite also reads (no upsert).
const char* const kFilterCountsSchema[] = {
    "CREATE TABLE IF NOT EXISTS item_filter_counts (field TEXT NOT NULL, value TEXT NOT NULL, "
    "aantal INTEGER NOT NULL, PRIMARY KEY (field, value))",
    "CREATE TRIGGER IF NOT EXISTS item_filter_counts_insert AFTER INSERT ON items BEGIN " FVM_FILTER_ONE_MORE(
        "status", FVM_STATUS_OF("NEW")) FVM_FILTER_ONE_MORE("opslaglocatie", FVM_LOCATION_OF("NEW")) "END",
    "CREATE TRIGGER IF NOT EXISTS item_filter_counts_delete AFTER DELETE ON items BEGIN " FVM_FILTER_ONE_LESS(
        "status", FVM_STATUS_OF("OLD")) FVM_FILTER_ONE_LESS("opslaglocatie", FVM_LOCATION_OF("OLD")) "END",
    "CREATE TRIGGER IF NOT EXISTS item_filter_counts_status AFTER UPDATE OF status ON items BEGIN " FVM_FILTER_ONE_LESS(
        "status", FVM_STATUS_OF("OLD")) FVM_FILTER_ONE_MORE("status", FVM_STATUS_OF("NEW")) "END",
    "CREATE TRIGGER IF NOT EXISTS item_filter_counts_location AFTER UPDATE OF opslaglocatie, locatie ON items "
    "BEGIN " FVM_FILTER_ONE_LESS("opslaglocatie", FVM_LOCATION_OF("OLD")) FVM_FILTER_ONE_MORE(
        "opslaglocatie", FVM_LOCATION_OF("NEW")) "END",
    // The series, added later in triggers of their own: a file whose triggers
    // above lack them is counted afresh rather than having them replaced.
    "CREATE TRIGGER IF NOT EXISTS item_filter_counts_serie_insert AFTER INSERT ON items BEGIN " FVM_FILTER_ONE_MORE(
        "serie", FVM_SERIE_OF("NEW")) "END",
    "CREATE TRIGGER IF NOT EXISTS item_filter_counts_serie_delete AFTER DELETE ON items BEGIN " FVM_FILTER_ONE_LESS(
        "serie", FVM_SERIE_OF("OLD")) "END",
    "CREATE TRIGGER IF NOT EXISTS item_filter_counts_serie AFTER UPDATE OF serie ON items BEGIN " FVM_FILTER_ONE_LESS(
        "serie", FVM_SERIE_OF("OLD")) FVM_FILTER_ONE_MORE("serie", FVM_SERIE_OF("NEW")) "END",
};

const char* const kCounted =
    "INSERT INTO item_filter_counts (field, value, aantal) "
    "SELECT 'status', " FVM_GROUP_NAME_SQL("status") ", COUNT(*) FROM items GROUP BY 2 "
    "UNION ALL SELECT 'opslaglocatie', " FVM_GROUP_NAME_SQL(FVM_LOCATION_SQL) ", COUNT(*) FROM items GROUP BY 2 "
    "UNION ALL SELECT 'serie', " FVM_GROUP_NAME_SQL("serie") ", COUNT(*) FROM items GROUP BY 2";

const char* const kKept =
    "SELECT COUNT(*) = 8 FROM sqlite_master WHERE name IN ('item_filter_counts', 'item_filter_counts_insert', "
    "'item_filter_counts_delete', 'item_filter_counts_status', 'item_filter_counts_location', "
    "'item_filter_counts_serie_insert', 'item_filter_counts_serie_delete', 'item_filter_counts_serie')";
// Each field's counts, which add up to the number of pieces.
const char* const kFieldSums = "SELECT field, SUM(aantal) FROM item_filter_counts GROUP BY field";
const char* const kKeptFields[] = {"status", "opslaglocatie", "serie"};

#undef FVM_STATUS_OF
#undef FVM_SERIE_OF
#undef FVM_LOCATION_OF
#undef FVM_FILTER_ONE_MORE
#undef FVM_FILTER_ONE_LESS

}  // namespace

const char* kept_filter_name(FilterField field)
{
    switch (field) {
    case FilterField::Status:
        return "status";
    case FilterField::Serie:
        return "serie";
    case FilterField::Categorie:  // kept apart, in item_category_counts
    case FilterField::Opslaglocatie:
        break;
    }
    return "opslaglocatie";
}

void Database::keep_filter_counts(qint64 pieces)
{
    // Only a help to the list: when any of it fails, it is taken back and
    // filter_options counts the pieces itself.
    filter_counts_kept_ = false;
    const QStringList columns = column_names(QStringLiteral("items"));
    for (const char* column : {"status", "opslaglocatie", "locatie", "serie"})
        if (!columns.contains(QString::fromLatin1(column)))
            return;
    QSqlQuery query(conn());
    if (!query.exec(QStringLiteral("SAVEPOINT fvm_filter_counts")))
        return;
    const bool were_kept = query.exec(QString::fromLatin1(kKept)) && query.next() && query.value(0).toBool();
    query.finish();
    bool made = true;
    for (const char* sql : kFilterCountsSchema)
        made = made && run_schema_statement(query, QString::fromLatin1(sql));
    // Counted afresh for a file from before the triggers, or one whose counts
    // were changed by a program without them.
    const auto miscounted = [&]() {
        if (!query.exec(QString::fromLatin1(kFieldSums)))
            return false;
        int fields = 0;
        while (query.next()) {
            ++fields;
            if (query.value(1).toLongLong() != pieces)
                return true;
        }
        // No pieces, no counts; else one sum for each field and no other.
        return fields != (pieces == 0 ? 0 : int(std::size(kKeptFields)));
    };
    const bool recount = !were_kept || miscounted();
    query.finish();
    if (made && recount)
        made = query.exec(QStringLiteral("DELETE FROM item_filter_counts")) &&
               query.exec(QString::fromLatin1(kCounted));
    if (!made)
        query.exec(QStringLiteral("ROLLBACK TO fvm_filter_counts"));
    query.exec(QStringLiteral("RELEASE fvm_filter_counts"));
    filter_counts_kept_ = made;
}

std::vector<FilterValue> Database::kept_filter_values(FilterField field) const
{
    QSqlQuery query(conn());
    const bool categorie = field == FilterField::Categorie;
    const QString sql = categorie ? QStringLiteral("SELECT categorie, aantal FROM item_category_counts")
                                  : QStringLiteral("SELECT value, aantal FROM item_filter_counts WHERE field = '%1'")
                                        .arg(QLatin1String(kept_filter_name(field)));
    if (!query.exec(sql))
        throw DatabaseError(QStringLiteral("De filters konden niet worden gelezen."));
    std::vector<FilterValue> values;
    while (query.next())
        values.push_back({query.value(0).toString(), query.value(1).toLongLong()});
    order_filter_values(values);
    return values;
}

}  // namespace fvm
