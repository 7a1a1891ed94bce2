// Deleting several repairs at once, and taking that back.

#include "core/store/database.h"
#include "core/store/engine_handle.h"

namespace fvm {

namespace {

// Every column of a repair, whatever order the file has them in.
const QByteArray kRepairColumns =
    "id, item_id, datum, probleem, oplossing, kosten, foto_voor, foto_na, created_at, uitvoerder, notities";

// The copy is a temp table: it belongs to this connection and goes when that closes. Counting from
// it while it is absent would be an error, hence this check first.
bool has_undo_table(sqlite3* engine)
{
    return single_integer(engine,
                          "SELECT COUNT(*) FROM temp.sqlite_master WHERE type = 'table' AND name = 'undo_deleted_repairs'") > 0;
}

}  // namespace

void Database::delete_repairs(const std::vector<qint64>& repair_ids)
{
    // False when no ids are given or nothing was moved: an earlier delete of pieces then keeps its
    // undo.
    if (!delete_into_undo_copy("repairs", kRepairColumns, repair_ids, "undo_deleted_repairs"))
        return;
    // The pieces deleted before are no longer the last thing deleted.
    forget_deleted_items();
}

// An absent and an empty copy both give no value, never zero, so undo_delete_repairs can test it
// directly.
std::optional<qint64> Database::deleted_repairs() const
{
    sqlite3* engine = engine_handle(conn());
    if (!engine || !has_undo_table(engine))
        return std::nullopt;
    const qint64 count = single_integer(engine, "SELECT COUNT(*) FROM temp.undo_deleted_repairs");
    return count > 0 ? std::optional<qint64>(count) : std::nullopt;
}

std::vector<qint64> Database::undo_delete_repairs()
{
    if (!deleted_repairs())
        throw DatabaseError(QStringLiteral("Er is niets om ongedaan te maken."));
    sqlite3* engine = engine_handle(conn());
    std::vector<qint64> ids;
    begin();
    try {
        // Named on both sides, so the column order of the two tables need not agree; the repairs
        // return under their old ids.
        run_sql(engine, "INSERT INTO main.repairs (" + kRepairColumns + ") SELECT " + kRepairColumns +
                            " FROM temp.undo_deleted_repairs");
        EngineStatement restored(engine, "SELECT id FROM temp.undo_deleted_repairs ORDER BY id");
        while (restored.step())
            ids.push_back(sqlite3_column_int64(restored.get(), 0));
        // Only after the ids are read, and inside the transaction: a rollback also brings the copy
        // back, so the undo can be tried again.
        run_sql(engine, "DROP TABLE temp.undo_deleted_repairs");
        commit();
    } catch (...) {
        rollback();
        throw;
    }
    return ids;
}

}  // namespace fvm
