#pragma once

#include <QSqlDatabase>

#include <sqlite3.h>

namespace fvm {

// The engine's own handle behind an open Qt connection whose driver is the
// SQLite one (it always is here); nullptr otherwise. Qt's driver and the
// program use the same SQLite library, as QSqlDriver::handle() requires.
sqlite3* engine_handle(const QSqlDatabase& db);

}  // namespace fvm
