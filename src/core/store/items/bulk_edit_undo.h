#pragma once

#include <QStringList>

struct sqlite3;

namespace fvm {

// The copies a bulk edit keeps for its undo, on the connection (never in
// the file): the columns it sets of the pieces it sets them for (those of
// temp.list_selection), as they were, and the last row of the value history
// before it. Any later change of one of those pieces, by whatever statement
// on this connection, drops the copies, so an undo never overwrites what was
// done since. For Database::update_items, inside its transaction: keep before
// the edit, watch after it.
void keep_bulk_edit_copies(sqlite3* engine, const QStringList& columns);
void watch_bulk_edit_copies(sqlite3* engine);

}  // namespace fvm
