#pragma once

#include <functional>

#include "core/store/items/item.h"

namespace fvm {

class Database;

// One piece as the PDF reports show it: the item record with the columns the
// report reads, each as row_text and row_amount read it from a Row of
// search_items (NULL as the empty text or 0); the others stay empty. A report
// of the whole collection reads its pieces once, by column index, without a
// Row of names and values for each.
using ReportRow = Item;

enum class ReportColumns {
    Overview,   // naam, merk, artikelnummer, serienummer and the two amounts; the rest stays empty
    Insurance,  // everything a card shows
};

// Every piece in the order of search_items(""), handed to visit one at a
// time; the row is reused, so visit copies what it keeps. Throws DatabaseError.
void read_report_rows(const Database& db, ReportColumns columns, const std::function<void(const ReportRow&)>& visit);

}  // namespace fvm
