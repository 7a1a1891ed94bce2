// The dashboard's totals, kept by triggers in the table item_totals, so that
// the dashboard reads a few thousand small rows instead of every piece.
//
// The table holds, per bucket of 64 consecutive ids, the number of pieces and
// the sums of the four amounts the dashboard shows. A trigger works out the
// bucket of the piece it sees again from its rows (at most 64, found through
// the ids), rather than adding and taking away: a total is then always what
// summing the pieces gives, without a rounding error that grows with every
// change. The triggers are plain SQL: any program that writes the file keeps
// them right.

#include <QSqlQuery>

#include "core/store/database.h"
#include "core/store/schema_statement.h"
#include "core/store/items/item.h"

namespace fvm {

namespace {

#define FVM_SOLD(row) "(" FVM_SOLD_SQL(row) ")"

// The figures of the buckets in bucket order, from their rows. TOTAL never
// overflows, so no amount can make saving a piece fail here.
#define FVM_BUCKET_FIGURES                                                                                   \
    "SELECT id >> 6, COUNT(*), TOTAL(aankoopprijs), TOTAL(verzekeringswaarde), "                            \
    "TOTAL(CASE WHEN " FVM_SOLD("") " THEN verkoopprijs END), "                                             \
    "TOTAL(CASE WHEN " FVM_SOLD("") " THEN verkoopprijs - aankoopprijs END) FROM items "

// Works out the bucket of the given id again (and drops it when it has no
// pieces left).
#define FVM_RECOUNT(id)                                                                                      \
    "DELETE FROM item_totals WHERE bucket = (" id ") >> 6; "                                                 \
    "INSERT INTO item_totals (bucket, aantal, aankoop, verzekering, verkoop, winst) " FVM_BUCKET_FIGURES     \
    "WHERE id >= ((" id ") >> 6) * 64 AND id < ((" id ") >> 6) * 64 + 64 GROUP BY id >> 6; "

// Statements only an old SQLite also reads (no upsert), so that other tools
// can still open the file. The update trigger fires only when a figure can
// change: a bulk edit of locations or boxes costs nothing here.
const char* const kTotalsSchema[] = {
    "CREATE TABLE IF NOT EXISTS item_totals (bucket INTEGER PRIMARY KEY, aantal INTEGER NOT NULL, "
    "aankoop, verzekering, verkoop, winst)",
    "CREATE TRIGGER IF NOT EXISTS item_totals_insert AFTER INSERT ON items BEGIN " FVM_RECOUNT("NEW.id") "END",
    "CREATE TRIGGER IF NOT EXISTS item_totals_delete AFTER DELETE ON items BEGIN " FVM_RECOUNT("OLD.id") "END",
    "CREATE TRIGGER IF NOT EXISTS item_totals_update AFTER UPDATE OF id, aankoopprijs, verzekeringswaarde, "
    "verkoopprijs, status, verkoopstatus ON items WHEN OLD.id IS NOT NEW.id "
    "OR OLD.aankoopprijs IS NOT NEW.aankoopprijs OR OLD.verzekeringswaarde IS NOT NEW.verzekeringswaarde "
    "OR OLD.verkoopprijs IS NOT NEW.verkoopprijs OR " FVM_SOLD("OLD.") " IS NOT " FVM_SOLD("NEW.") " "
    "BEGIN " FVM_RECOUNT("OLD.id") FVM_RECOUNT("NEW.id") "END",
};
const char* const kTriggers[] = {"item_totals_insert", "item_totals_delete", "item_totals_update"};

const char* const kFill = "INSERT INTO item_totals (bucket, aantal, aankoop, verzekering, verkoop, winst) "
                          FVM_BUCKET_FIGURES "GROUP BY id >> 6";

// Whether one bucket's kept figures differ from its rows (:bucket is the bucket).
const char* const kBucketDiffers =
    "SELECT EXISTS (SELECT * FROM (" FVM_BUCKET_FIGURES
    "WHERE id >= :bucket * 64 AND id < :bucket * 64 + 64 GROUP BY id >> 6) "
    "EXCEPT SELECT * FROM item_totals WHERE bucket = :bucket) "
    "OR EXISTS (SELECT * FROM item_totals WHERE bucket = :bucket "
    "EXCEPT SELECT * FROM (" FVM_BUCKET_FIGURES
    "WHERE id >= :bucket * 64 AND id < :bucket * 64 + 64 GROUP BY id >> 6))";

constexpr int SAMPLED_BUCKETS = 5;

}  // namespace

bool Database::collection_totals_agree(qint64 pieces) const
{
    // As many pieces counted as there are, and a sample of buckets spread
    // over the ids as their rows give them: what another program changed
    // with the triggers removed shows in one of them. (MIN and MAX each in
    // their own query, where the engine takes them from the ends of the ids.)
    QSqlQuery query(conn());
    if (!query.exec(QStringLiteral("SELECT (SELECT COALESCE(SUM(aantal), 0) FROM item_totals), "
                                   "(SELECT MIN(id) FROM items) >> 6, (SELECT MAX(id) FROM items) >> 6")) ||
        !query.next() || query.value(0).toLongLong() != pieces)
        return false;
    const qint64 low = query.value(1).toLongLong();
    const qint64 high = query.value(2).toLongLong();
    query.finish();
    if (!query.prepare(QString::fromLatin1(kBucketDiffers)))
        return false;
    for (int i = 0; i < SAMPLED_BUCKETS; ++i) {
        query.bindValue(QStringLiteral(":bucket"), low + (high - low) * i / (SAMPLED_BUCKETS - 1));
        if (!query.exec() || !query.next() || query.value(0).toBool())
            return false;
    }
    return true;
}

void Database::keep_collection_totals(qint64 pieces)
{
    // Only a help to the dashboard: when any of it fails, it is taken back
    // and collection_totals sums the pieces itself.
    collection_totals_kept_ = false;
    const QStringList present = column_names(QStringLiteral("items"));
    for (const char* column : {"aankoopprijs", "verzekeringswaarde", "verkoopprijs", "status", "verkoopstatus"})
        if (!present.contains(QLatin1String(column)))
            return;
    QSqlQuery query(conn());
    if (!query.exec(QStringLiteral("SAVEPOINT fvm_totals")))
        return;
    bool made = true;
    for (const char* sql : kTotalsSchema)
        made = made && run_schema_statement(query, QString::fromLatin1(sql));
    if (made && !collection_totals_agree(pieces))
        made = query.exec(QStringLiteral("DELETE FROM item_totals")) && query.exec(QString::fromLatin1(kFill));
    if (!made) {
        query.exec(QStringLiteral("ROLLBACK TO fvm_totals"));
        // Triggers of another installation that fail would make every change
        // of a piece fail; without them the table is put right at a start
        // that can keep it.
        for (const char* name : kTriggers)
            query.exec(QStringLiteral("DROP TRIGGER IF EXISTS ") + QLatin1String(name));
    }
    query.exec(QStringLiteral("RELEASE fvm_totals"));
    collection_totals_kept_ = made;
}

CollectionTotals Database::kept_collection_totals() const
{
    QSqlQuery query = prepare(QStringLiteral(
        "SELECT COALESCE(SUM(aantal), 0), TOTAL(aankoop), TOTAL(verzekering), TOTAL(verkoop), TOTAL(winst) "
        "FROM item_totals"));
    exec(query);
    CollectionTotals totals;
    if (query.next()) {
        totals.items = query.value(0).toLongLong();
        totals.purchase = query.value(1).toDouble();
        totals.insurance = query.value(2).toDouble();
        totals.sales = query.value(3).toDouble();
        totals.profit = query.value(4).toDouble();
    }
    return totals;
}

}  // namespace fvm
