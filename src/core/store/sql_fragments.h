#pragma once

// SQL shared by the database's source files; never user input.

// The name a piece is grouped under by a text column: trimmed of spaces,
// "Onbekend" when nothing is left or the column is NULL.
#define FVM_GROUP_NAME_SQL(column) \
    "CASE WHEN TRIM(COALESCE(" column ", ''), ' ') = '' THEN 'Onbekend' ELSE TRIM(" column ", ' ') END"

// The category name of a piece, as the dashboard groups it.
#define CATEGORY_NAME_SQL FVM_GROUP_NAME_SQL("categorie")
