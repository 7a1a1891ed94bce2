#pragma once

#include <vector>

#include <xlsxwriter.h>

#include "core/store/wishlist.h"

namespace fvm {

class XlsxFormats;

// The columns of the workbook's sheet "Verlanglijst", in order.
const std::vector<const char*>& wishlist_sheet_headers();

// Adds the sheet "Verlanglijst" to the workbook and writes the wishes into
// it: a bold header, frozen and filtered; texts as text, the maximum price as
// a number in euros; and a row "Totaal" with the sum of the maximum prices.
// Returns the library's first error.
lxw_error write_wishlist_sheet(lxw_workbook* workbook, const XlsxFormats& formats, const std::vector<Wish>& wishes);

}  // namespace fvm
