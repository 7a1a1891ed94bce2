#pragma once

// SQL fragments shared by the search, the collection list and the statistics.

#include <QString>

#include "core/store/list/list_query.h"

namespace fvm {

// The name a piece is grouped under for a text expression: trimmed of spaces,
// "Onbekend" when nothing is left. The dashboard's category index is built on
// exactly this expression for categorie.
#define FVM_GROUP_NAME_SQL(expr) \
    "CASE WHEN TRIM(COALESCE(" expr ", ''), ' ') = '' THEN 'Onbekend' ELSE TRIM(" expr ", ' ') END"

#define FVM_CATEGORY_NAME_SQL FVM_GROUP_NAME_SQL("categorie")

// The year of issue and the storage location with their legacy twins.
#define FVM_YEAR_SQL "COALESCE(NULLIF(uitgiftejaar, ''), jaartal)"
#define FVM_LOCATION_SQL "COALESCE(NULLIF(opslaglocatie, ''), locatie)"

// The white space that QString::trimmed removes, as SQL characters.
#define FVM_WHITE_SPACE_SQL                                                                                       \
    "char(9, 10, 11, 12, 13, 32, 133, 160, 5760, 8192, 8193, 8194, 8195, 8196, 8197, 8198, 8199, 8200, 8201, " \
    "8202, 8232, 8233, 8239, 8287, 12288)"

// The day of a record time ("yyyy-MM-dd HH:mm:ss") as "yyyy-MM-dd": trimmed
// of white space, in that shape, naming a day that exists; '' for any other
// value. The day the statistics place a piece's arrival and a change of value.
// A subquery without FROM, which the engine reads once however often its
// value is used.
#define FVM_RECORD_DAY_SQL(expr)                                                                                    \
    "(SELECT CASE WHEN t GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]' "       \
    "AND substr(t, 1, 4) <> '0000' AND date(julianday(substr(t, 1, 10))) = substr(t, 1, 10) THEN substr(t, 1, 10) " \
    "ELSE '' END FROM (SELECT trim(" expr ", " FVM_WHITE_SPACE_SQL ") AS t))"

// An amount as the statistics add it up: NULL as 0, a text by the number it
// starts with, as the engine reads a value as a number.
#define FVM_AMOUNT_SQL(expr) "CAST(COALESCE(" expr ", 0) AS REAL)"

// The field name under which item_filter_counts keeps the counts of a filter
// other than the category's (those are in item_category_counts).
const char* kept_filter_name(FilterField field);

// "naam LIKE ? OR artikelnummer LIKE ? OR ..." over the thirteen searched
// columns, each with the given placeholder; without one, "naam IS NOT NULL
// OR ...", which finds what the pattern "%%" finds.
QString search_condition(const QString& placeholder);

// The date of a repair in column as "yyyy-MM-dd" for every date that
// read_repair_date reads, and NULL for every text that has none of its shapes:
// trimmed of the white space that QString::trimmed removes, d-m-yyyy or
// yyyy-m-d with one or two digits for day and month and the same one of "-",
// "/", "." twice. A shape that names no day (31-02-2026) keeps its key: the
// reader skips it. Plain SQL, so the index on it works in any tool.
QString repair_date_key_sql(const QString& column);
// The same of a text already trimmed (a name that the expression reads many
// times, which costs little when it is no call of trim).
QString trimmed_date_key_sql(const QString& text);

}  // namespace fvm
