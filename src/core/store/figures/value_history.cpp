// The value history of the pieces: every change of an insured value or a
// purchase price, recorded by triggers on items so that each path that writes
// a piece (the item form, a bulk edit, an import, any other statement)
// records it without doing anything itself.

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include "core/store/database.h"
#include "core/store/schema_statement.h"

namespace fvm {

namespace {

// When a change happened: the piece's updated_at, which every save of the
// program sets from its clock in the same statement (so tests with a pinned
// clock see their own time). A writer that leaves it NULL gets the engine's
// local time.
QString change_time_sql(const QStringList& item_columns)
{
    const QString engine_now = QStringLiteral("strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime')");
    if (!item_columns.contains(QStringLiteral("updated_at")))
        return engine_now;
    return QStringLiteral("COALESCE(NEW.updated_at, %1)").arg(engine_now);
}

QString change_row_sql(const QString& field, const QString& time)
{
    return QStringLiteral("INSERT INTO value_history (item_id, changed_at, field, old_value, new_value) "
                          "SELECT NEW.id, %1, '%2', OLD.%2, NEW.%2")
        .arg(time, field);
}

}  // namespace

void Database::create_value_history()
{
    QSqlQuery table = prepare(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS value_history ("
        "id INTEGER PRIMARY KEY, "
        "item_id INTEGER NOT NULL, "
        "changed_at TEXT, "
        "field TEXT NOT NULL, "
        "old_value REAL, "
        "new_value REAL)"));
    exec(table);
    QSqlQuery index =
        prepare(QStringLiteral("CREATE INDEX IF NOT EXISTS value_history_item ON value_history(item_id)"));
    exec(index);

    // Each trigger names only columns that the file has: a database whose
    // items table lacks one of them keeps working, without that record.
    const QStringList columns = column_names(QStringLiteral("items"));
    if (!columns.contains(QStringLiteral("id")))
        return;
    const QString time = change_time_sql(columns);
    QStringList fields;
    for (const QString& field : {INSURED_VALUE_FIELD, PURCHASE_PRICE_FIELD})
        if (columns.contains(field))
            fields << field;

    // The history holds changes only: the value a piece was first stored
    // with is in its row from its created_at on, until its first change.
    // A new piece starts afresh: rows left under its id by an outside writer
    // are no part of it.
    QStringList triggers = {
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS value_history_insert AFTER INSERT ON items BEGIN "
                       "DELETE FROM value_history WHERE item_id = NEW.id; END"),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS value_history_delete AFTER DELETE ON items BEGIN "
                       "DELETE FROM value_history WHERE item_id = OLD.id; END")};
    for (const QString& field : fields)
        triggers << QStringLiteral("CREATE TRIGGER IF NOT EXISTS value_history_%1 AFTER UPDATE OF %1 ON items "
                                   "WHEN OLD.%1 IS NOT NEW.%1 BEGIN %2; END")
                        .arg(field, change_row_sql(field, time));
    for (const QString& sql : triggers) {
        QSqlQuery trigger(conn());
        if (!run_schema_statement(trigger, sql))
            throw DatabaseError(trigger.lastError().text());
    }
}

ValueHistory Database::value_history(qint64 item_id) const
{
    QSqlQuery query = prepare(QStringLiteral(
        "SELECT id, item_id, changed_at, field, old_value, new_value FROM value_history "
        "WHERE item_id = ? ORDER BY changed_at, id"));
    query.addBindValue(item_id);
    exec(query);
    ValueHistory history;
    const auto amount = [](const QVariant& v) {
        return v.isNull() ? std::nullopt : std::optional<double>(v.toDouble());
    };
    while (query.next())
        history.push_back({query.value(0).toLongLong(), query.value(1).toLongLong(), query.value(2).toString(),
                           query.value(3).toString(), amount(query.value(4)), amount(query.value(5))});
    return history;
}

QHash<qint64, QString> Database::insured_value_times() const
{
    QSqlQuery query = prepare(QStringLiteral(
        "SELECT item_id, MAX(changed_at) FROM value_history WHERE field = ? GROUP BY item_id"));
    query.addBindValue(INSURED_VALUE_FIELD);
    exec(query);
    QHash<qint64, QString> times;
    while (query.next())
        if (!query.value(1).isNull())
            times.insert(query.value(0).toLongLong(), query.value(1).toString());
    return times;
}

}  // namespace fvm
