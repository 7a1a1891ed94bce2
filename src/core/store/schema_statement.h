#pragma once

#include <QSqlQuery>
#include <QString>

namespace fvm {

// Runs one statement of the start's schema step on the query's connection;
// false when the engine refused it. A "CREATE TRIGGER IF NOT EXISTS name"
// makes the trigger anew when one of that name is there with another body:
// IF NOT EXISTS alone would keep a body another program or a restored backup
// put under the program's name (one that makes every edit fail, or deletes).
// A trigger that is already as the program makes it stays, so a start
// changes nothing in a file that needs nothing.
bool run_schema_statement(QSqlQuery& query, const QString& sql);

}  // namespace fvm
