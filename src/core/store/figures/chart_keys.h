#pragma once

// What the statistics read of a piece, as the pass over the pieces and the
// filling of the kept figures both read it: the keys are exactly those the
// triggers of kept_statistics.cpp compute in SQL.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <sqlite3.h>

namespace fvm {

using RawStatement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

// Prepared on the engine's own interface; throws DatabaseError.
RawStatement prepare_raw(sqlite3* engine, const char* sql);
// Calls row for every row; throws DatabaseError when the statement fails.
void step_all(sqlite3* engine, sqlite3_stmt* statement, const std::function<void()>& row);

// A value as text (NULL as empty), as the engine converts any value to text.
std::string_view column_text(sqlite3_stmt* statement, int column);
// An amount as the engine's SUM takes it: NULL adds nothing, a text its
// numeric reading (FVM_AMOUNT_SQL).
double column_amount(sqlite3_stmt* statement, int column);

// The name a piece is grouped under, as the dashboard's categories: spaces
// trimmed, "Onbekend" for nothing (FVM_GROUP_NAME_SQL). Names compare
// exactly, byte for byte.
std::string group_key(std::string_view text);

// The day of a record time as "yyyy-MM-dd", white space around it left out,
// when it has the shape "yyyy-MM-dd HH:mm:ss" and names a day; else ""
// (FVM_RECORD_DAY_SQL).
std::string record_day(std::string_view text);

}  // namespace fvm
