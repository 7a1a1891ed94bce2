#pragma once

#include <functional>

#include "core/store/figures/chart_data.h"

struct sqlite3;

namespace fvm {

// The figures of the statistics charts on a connection to the file: insured
// value per category (named as the dashboard names them) and pieces per
// status (trimmed, "Onbekend" when empty), largest first and folded by
// fold_rest; pieces and purchase value per year of a purchase date that
// read_repair_date reads; and the total insured value of the pieces that
// exist at the end of each day on which one began to count (its purchase date
// when that is known and earlier than the day it was entered, else that day)
// or a value changed (no points when that is a single day; the last point is
// today's total). A day
// is that of a record time in the shape yyyy-MM-dd HH:mm:ss, white space
// around it left out, that names a day. Amounts are summed to the cent.
// Throw DatabaseError.
//
// From one pass over the pieces and one over the value history:
CollectionCharts charts_from_pieces(sqlite3* engine);
// From the figures the triggers keep (item_statistics and the totals of
// item_totals), a few thousand rows:
CollectionCharts charts_from_kept(sqlite3* engine);

using ChartsReader = std::function<CollectionCharts(sqlite3* engine)>;

// Counts the figures that the triggers keep afresh, from the pieces and the
// history, and makes the tables and triggers that keep them; inside a
// transaction, which keeps all of it or none. Throws DatabaseError.
void fill_kept_statistics(sqlite3* engine);

}  // namespace fvm
