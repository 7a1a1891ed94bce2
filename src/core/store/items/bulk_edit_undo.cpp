// The undo of "Bewerk selectie": the edited columns put back as they were.
#include "core/store/items/bulk_edit_undo.h"

#include "core/store/database.h"
#include "core/store/engine_handle.h"

namespace fvm {

namespace {

// Doubles any quote inside the name, so that a column name can't end the quoted identifier early.
QByteArray quoted(const QString& name)
{
    return '"' + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")).toUtf8() + '"';
}

QByteArray quoted_list(const QStringList& names)
{
    QByteArrayList quoted_names;
    for (const QString& name : names)
        quoted_names << quoted(name);
    return quoted_names.join(", ");
}

// The temp schema belongs to one connection, so copies kept on another connection don't count
// here. An emptied table still does, which is why bulk_edit_undo_count also counts its rows.
bool has_copies(sqlite3* engine)
{
    return single_integer(engine, "SELECT COUNT(*) FROM temp.sqlite_master WHERE type = 'table' AND "
                                  "name = 'bulk_undo_items'") > 0;
}

void drop_copies(sqlite3* engine)
{
    run_sql(engine, "DROP TRIGGER IF EXISTS temp.bulk_undo_stale_update");
    run_sql(engine, "DROP TRIGGER IF EXISTS temp.bulk_undo_stale_delete");
    run_sql(engine, "DROP TABLE IF EXISTS temp.bulk_undo_items");
    run_sql(engine, "DROP TABLE IF EXISTS temp.bulk_undo_history");
}

// The columns the copies hold, but the id.
QStringList copied_columns(sqlite3* engine)
{
    // Column 1 of table_info is the name. Reading the names from the copies ties the undo to the
    // columns that were kept, with no second list to hold in step.
    EngineStatement info(engine, "PRAGMA temp.table_info(bulk_undo_items)");
    QStringList names;
    while (info.step()) {
        const QString name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 1)));
        if (name != QLatin1String("id"))
            names << name;
    }
    return names;
}

}  // namespace

// Must run before the edit changes items, while the selection is still in temp.list_selection: it
// copies the old values of the selected pieces.
void keep_bulk_edit_copies(sqlite3* engine, const QStringList& columns)
{
    drop_copies(engine);
    // Columns without a declared type keep every value exactly as it is.
    run_sql(engine, "CREATE TEMP TABLE bulk_undo_items (id INTEGER PRIMARY KEY, " + quoted_list(columns) + ")");
    run_sql(engine, "INSERT INTO temp.bulk_undo_items SELECT id, " + quoted_list(columns) +
                        " FROM main.items WHERE id IN (SELECT id FROM temp.list_selection)");
    // Marks where the history stood before the edit, with 0 for an empty history. If last is 40
    // and the edit records 41 to 43, those are the rows above the mark.
    run_sql(engine, "CREATE TEMP TABLE bulk_undo_history AS SELECT COALESCE(MAX(id), 0) AS last FROM main.value_history");
}

// Belongs after the edit itself, whose own updates would otherwise fire the trigger and empty the
// copies. One later update or delete of a copied piece clears all the copies, so the undo is
// offered for the whole edit or not at all.
void watch_bulk_edit_copies(sqlite3* engine)
{
    for (const char* change : {"UPDATE", "DELETE"})
        run_sql(engine, QByteArray("CREATE TEMP TRIGGER bulk_undo_stale_") + QByteArray(change).toLower() +
                            " AFTER " + change +
                            " ON main.items WHEN OLD.id IN (SELECT id FROM temp.bulk_undo_items) "
                            "BEGIN DELETE FROM bulk_undo_items; END");
}

std::optional<qint64> Database::bulk_edit_undo_count() const
{
    sqlite3* engine = engine_handle(conn());
    if (!engine || !has_copies(engine))
        return std::nullopt;
    const qint64 count = single_integer(engine, "SELECT COUNT(*) FROM temp.bulk_undo_items");
    return count > 0 ? std::optional<qint64>(count) : std::nullopt;
}

std::vector<qint64> Database::undo_bulk_edit()
{
    // A count also proves that there is an engine handle, so it isn't checked again below.
    if (!bulk_edit_undo_count())
        throw DatabaseError(QStringLiteral("Er is niets om ongedaan te maken."));
    sqlite3* engine = engine_handle(conn());
    const QByteArray columns = quoted_list(copied_columns(engine));
    std::vector<qint64> ids;
    begin();
    try {
        // The undo is no later change of these pieces.
        run_sql(engine, "DROP TRIGGER IF EXISTS temp.bulk_undo_stale_update");
        run_sql(engine, "DROP TRIGGER IF EXISTS temp.bulk_undo_stale_delete");
        // The same column list stands on both sides, so values pair up by position. Without the
        // WHERE, pieces that have no copy would get NULL in these columns.
        run_sql(engine, "UPDATE main.items SET (" + columns + ") = (SELECT " + columns +
                            " FROM temp.bulk_undo_items AS kept WHERE kept.id = main.items.id) "
                            "WHERE id IN (SELECT id FROM temp.bulk_undo_items)");
        // What the edit recorded in the value history, and the undo with it, goes.
        run_sql(engine, "DELETE FROM main.value_history WHERE id > (SELECT last FROM temp.bulk_undo_history) "
                        "AND item_id IN (SELECT id FROM temp.bulk_undo_items)");
        // The ids are read out before drop_copies removes the table that holds them.
        EngineStatement restored(engine, "SELECT id FROM temp.bulk_undo_items ORDER BY id");
        while (restored.step())
            ids.push_back(sqlite3_column_int64(restored.get(), 0));
        drop_copies(engine);
        commit();
    } catch (...) {
        // The temp tables and triggers are part of the transaction too, so a failed undo brings
        // them back along with the items and can be tried again.
        rollback();
        throw;
    }
    return ids;
}

// Withdraws the offer to undo and leaves the edited pieces as they are. With nothing kept it
// changes nothing, since each drop is conditional.
void Database::forget_bulk_edit()
{
    sqlite3* engine = engine_handle(conn());
    if (!engine)
        return;
    try {
        drop_copies(engine);
    } catch (const DatabaseError&) {
        // Only the offer to undo is at stake.
    }
}

}  // namespace fvm
