#pragma once

#include <optional>

#include <QString>

#include "core/refusal.h"

namespace fvm {

// A restored database holds only what the program itself makes: a backup's
// file may bring triggers, views and indexes of its own along (a trigger that
// empties the collection at the first edit, a unique index that makes every
// new piece fail, a body of its own under one of the program's names).

// Why the file can't be restored as it is: a table the program reads is a
// view or another kind of object. Or nothing.
std::optional<Refusal> foreign_kind_of_table(const QString& path);

// Drops from the file every trigger, view and index that the program doesn't
// make just so, as a fresh database of the program has them; the next start
// makes what is missing of its own. Throws BackupError.
void keep_only_own_schema(const QString& path);

}  // namespace fvm
