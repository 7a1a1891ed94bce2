#pragma once

#include <QDate>

#include "core/exchange/import_check.h"

namespace fvm {

// The slips a careful reader of the sheet would query in a row whose values
// all read well: a year of issue outside 1900 to next year; a purchase, sale
// or issue date in the future or before 1900; a negative amount, or one of a
// million euro or more; a sale before the purchase; a 12NC that isn't 12
// digits once blanks and dots are gone; a status, condition or sale status
// none of the form's choices. Each is a warning on the row, naming the
// column; the values are stored as typed all the same. today decides what
// is the future and which year is next.
void add_plausibility_warnings(const SheetTable& table, int row, const ColumnMapping& mapping,
                               const ImportRecord& record, QDate today, std::vector<RowFinding>& warnings);

}  // namespace fvm
