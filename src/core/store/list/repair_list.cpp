/*
 * Builds the SQL of the repairs list from a RepairListQuery and reads it through the engine as a
 * window by offset, as rows by id, as all ids with the summed costs, or as a plan of statements
 * for another connection. Windows, ids and plan take their conditions, order and bound values from
 * list_sql, so a position among the ids is the same row as that offset in a window. Placeholders
 * are numbered: the query's values come first, and a statement's own limit and offset follow them.
 * The free functions at the end count the listable repairs and collect the years that have any.
 */
#include "core/store/list/repair_list.h"

#include "core/store/database.h"
#include "core/store/engine_handle.h"
#include "core/store/list/list_sql.h"

namespace fvm {

namespace {

// RepairList::append reads these by position, so a column added or moved here must change there
// too. The id stays first, as ListRows::append expects.
const QByteArray kColumns =
    "repairs.id, repairs.item_id, repairs.datum, items.naam, repairs.probleem, repairs.kosten, "
    "repairs.oplossing, repairs.uitvoerder";
// The inner join drops a repair whose item_id matches no piece.
const QByteArray kJoined = " FROM repairs INNER JOIN items ON items.id = repairs.item_id";

// The date as the index repairs_date_order keeps it.
const QByteArray& date_key()
{
    // Built once, since the expression has 24 branches. The engine can use an index on an
    // expression only when the query holds the same expression, so this text must stay in step
    // with the index.
    static const QByteArray key = repair_date_key_sql(QStringLiteral("repairs.datum")).toUtf8();
    return key;
}

// The rows of the query, without their columns: FROM, WHERE and ORDER BY,
// with the values for ?1 ... ?n.
struct ListSql {
    // Starts with a space, so it can follow the column list directly; order holds only the terms,
    // without ORDER BY.
    QByteArray from_where;
    QByteArray order;
    QList<QByteArray> values;
};

// Every order ends in the id, so rows with equal keys have one fixed order; without it, windows
// read by separate queries could repeat or skip rows.
QByteArray order_of(const RepairListQuery& query)
{
    const QByteArray direction = query.descending ? " DESC" : " ASC";
    const QByteArray then_id = ", repairs.id" + direction;
    // A NULL text sorts together with the empty ones, and NOCASE ignores case for ASCII letters
    // only.
    const auto text = [&](const char* column) {
        return QByteArray("COALESCE(") + column + ", '') COLLATE NOCASE" + direction + then_id;
    };
    switch (query.sort) {
    // Ascending, NULL would come first, so the IS NULL term goes ahead of the date: 0 for a dated
    // repair, 1 for an undated one.
    case RepairColumn::Datum:
        // Descending puts NULL (no readable date) last by itself, along the index.
        return query.descending ? date_key() + " DESC" + then_id : "(" + date_key() + ") IS NULL, " + date_key() +
                                                                        " ASC" + then_id;
    case RepairColumn::Item:
        return text("items.naam");
    case RepairColumn::Probleem:
        return text("repairs.probleem");
    case RepairColumn::Oplossing:
        return text("repairs.oplossing");
    case RepairColumn::Uitvoerder:
        return text("repairs.uitvoerder");
    case RepairColumn::Kosten:
        return "CAST(COALESCE(repairs.kosten, 0) AS REAL)" + direction + then_id;
    }
    return date_key() + " DESC" + then_id;
}

// Each condition takes its placeholder numbers from the size of values just after adding to it.
// Search "lijm" with year 2024 gives "%lijm%", "2024-" and "2024." as ?1, ?2 and ?3, with ?1 used
// for all three searched columns.
ListSql list_sql(const RepairListQuery& query)
{
    ListSql sql;
    QByteArrayList conditions;
    const QString search = query.search.trimmed();
    if (!search.isEmpty()) {
        sql.values << (QStringLiteral("%") + search + QStringLiteral("%")).toUtf8();
        const QByteArray p = "?" + QByteArray::number(sql.values.size());
        conditions << "(items.naam LIKE " + p + " OR repairs.probleem LIKE " + p + " OR repairs.oplossing LIKE " + p +
                          ")";
    }
    // The year is padded to four digits to compare as text with the keys, so 987 becomes "0987". A
    // repair without a readable date has a NULL key, which fails both comparisons and is left out.
    if (query.year) {
        // The dates of the year lie between "yyyy-" and "yyyy." ("." follows
        // "-"): a range of the index on the date.
        const QByteArray year = QString::number(*query.year).rightJustified(4, QLatin1Char('0')).toUtf8();
        sql.values << year + "-" << year + ".";
        conditions << date_key() + " >= ?" + QByteArray::number(sql.values.size() - 1) + " AND " + date_key() +
                          " < ?" + QByteArray::number(sql.values.size());
    }
    sql.from_where = kJoined;
    if (!conditions.isEmpty())
        sql.from_where += " WHERE " + conditions.join(" AND ");
    sql.order = order_of(query);
    return sql;
}

sqlite3* engine_of(const Database& db)
{
    sqlite3* engine = engine_handle(db.conn());
    if (!engine)
        throw DatabaseError(QStringLiteral("De database is niet geopend."));
    return engine;
}

void bind_values(EngineStatement& statement, const QList<QByteArray>& values)
{
    // Engine parameters count from 1, the list from 0.
    for (int i = 0; i < values.size(); ++i)
        statement.bind(i + 1, values[i]);
}

}  // namespace

void RepairList::append(const ScanRow& row)
{
    entries_.push_back({row.integer(0), row.integer(1), row.string(2), row.string(3), row.string(4), row.amount(5),
                        row.string(6), row.string(7)});
}

double RepairList::sum_from(size_t first) const
{
    double sum = 0.0;
    for (size_t i = first; i < entries_.size(); ++i)
        sum += entries_[i].kosten;
    return sum;
}

std::unique_ptr<ListRows> RepairListSource::window(qint64 offset, int limit) const
{
    const ListSql sql = list_sql(query_);
    sqlite3* engine = engine_of(db_);
    // With three query values the limit is ?4 and the offset ?5.
    const int n = int(sql.values.size());
    EngineStatement statement(engine, "SELECT " + kColumns + sql.from_where + " ORDER BY " + sql.order + " LIMIT ?" +
                                          QByteArray::number(n + 1) + " OFFSET ?" + QByteArray::number(n + 2));
    bind_values(statement, sql.values);
    statement.bind(n + 1, qint64(limit));
    statement.bind(n + 2, offset);
    auto rows = std::make_unique<RepairList>();
    const ScanRow row(statement.get(), stores_utf8(engine));
    while (statement.step())
        rows->append(row);
    return rows;
}

std::unique_ptr<ListRows> RepairListSource::rows(const qint64* ids, size_t count) const
{
    sqlite3* engine = engine_of(db_);
    EngineStatement statement(engine, plan().row);
    auto rows = std::make_unique<RepairList>();
    const ScanRow row(statement.get(), stores_utf8(engine));
    for (size_t i = 0; i < count; ++i) {
        statement.bind(1, ids[i]);
        while (statement.step())
            rows->append(row);
        // A statement that has been stepped must be reset before it takes the next id. An id given
        // twice yields its row twice.
        statement.reset();
    }
    return rows;
}

ListIds RepairListSource::ids() const
{
    const ListSql sql = list_sql(query_);
    EngineStatement statement(engine_of(db_),
                              "SELECT repairs.id, repairs.kosten" + sql.from_where + " ORDER BY " + sql.order);
    bind_values(statement, sql.values);
    ListIds ids;
    while (statement.step()) {
        ids.ids.push_back(sqlite3_column_int64(statement.get(), 0));
        ids.sum += stored_amount(sqlite3_column_value(statement.get(), 1));
    }
    return ids;
}

ListPlan RepairListSource::plan() const
{
    const ListSql sql = list_sql(query_);
    ListPlan plan;
    plan.values = sql.values;
    plan.ordered_ids = "SELECT repairs.id, repairs.kosten" + sql.from_where + " ORDER BY " + sql.order;
    // Here ?1 is the id of the wanted row, not the first of plan.values; the query's conditions
    // play no part.
    plan.row = "SELECT " + kColumns + kJoined + " WHERE repairs.id = ?1";
    // Newest first the top is found by walking the index on the date until a
    // window of repairs matches, long before every match is known.
    if (query_.sort == RepairColumn::Datum && query_.descending)
        plan.walk = "SELECT " + kColumns + sql.from_where + " ORDER BY " + sql.order + " LIMIT ?" +
                    QByteArray::number(sql.values.size() + 1);
    return plan;
}

bool RepairListSource::first_window_is_quick() const
{
    // True just for the defaults of RepairListQuery, so changing those changes which list counts
    // as quick.
    return query_ == RepairListQuery{};
}

qint64 RepairListSource::table_size() const
{
    return db_.count_repairs();
}

QString RepairListSource::db_path() const
{
    return db_.db_path();
}

qint64 count_listed_repairs(const Database& db)
{
    EngineStatement statement(engine_of(db), "SELECT COUNT(*)" + kJoined);
    return statement.step() ? sqlite3_column_int64(statement.get(), 0) : 0;
}

// With dates in 2026 and 2024, "A" finds 2026, then "2026-", which sorts before every date of that
// year, finds 2024, and "2024-" finds nothing, which ends the loop. NULL keys never pass the
// comparison.
std::vector<int> repair_years(const Database& db)
{
    // From year to year down the index on the date: a seek per year rather
    // than the date of every repair worked out.
    EngineStatement statement(engine_of(db), "SELECT substr(" + date_key() + ", 1, 4) FROM repairs WHERE " +
                                                 date_key() + " < ?1 ORDER BY " + date_key() + " DESC LIMIT 1");
    std::vector<int> years;
    QByteArray below = "A";  // above every date, which starts with a digit
    while (true) {
        statement.bind(1, below);
        if (!statement.step())
            break;
        // Copies the text before the reset, which invalidates the engine's pointer.
        const QByteArray year(reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0)));
        statement.reset();
        years.push_back(year.toInt());
        below = year + "-";
    }
    return years;
}

}  // namespace fvm
