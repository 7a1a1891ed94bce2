#pragma once

// What the import-reader targets share: a sheet as one comparable text, the
// checks every table a reader gives must pass, and a progress callback that
// checks what it is told.

#include <string>

#include "core/exchange/table_source.h"

namespace fvm::fuzz {

// Everything a reader put into the table, cell by cell, so that two reads can
// be compared as a whole.
std::string describe_table(const SheetTable& table);

// The table holds together: every cell can be asked for, texts are valid
// Unicode and not empty, columns lie within the limits, the used columns are
// the columns with a header or a value.
void check_table(const SheetTable& table);

// A progress callback that breaks the property when told a part done outside
// 0..total or a total of zero or less; it never cancels.
ImportProgress checked_progress();

}  // namespace fvm::fuzz
