/*
 * Turns a list of wishes already in memory into a worksheet. One list of headers sets the column
 * order, and an array of pointers made for each wish follows that order, so a single loop can fill
 * a row. Widths and the price sum are gathered along the way and used after the last wish, when
 * the filter range and the place of the total row are known.
 */
#include "core/exchange/xlsx_wishlist.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "core/exchange/xlsx_cells.h"

namespace fvm {

namespace {

// Column widths, in characters, as the other sheets fit theirs.
constexpr int MIN_WIDTH = 6;
constexpr int MAX_WIDTH = 50;
// Zero-based index of "Max. prijs" in the headers and of the null slot in the array of texts. The
// three must move together, or the loop would dereference the null pointer.
constexpr lxw_col_t PRICE_COLUMN = 7;

}  // namespace

const std::vector<const char*>& wishlist_sheet_headers()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<const char*> headers = {"Naam",       "Merk",       "Serie",      "12NC",       "Uitgiftejaar",
                                                     "Categorie",  "Prioriteit", "Max. prijs", "Opmerkingen"};
    return headers;
}

lxw_error write_wishlist_sheet(lxw_workbook* workbook, const XlsxFormats& formats, const std::vector<Wish>& wishes)
{
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Verlanglijst");
    if (!sheet)
        return LXW_ERROR_CREATING_TMPFILE;
    lxw_error first = LXW_NO_ERROR;
    const auto note = [&first](lxw_error error) {
        if (first == LXW_NO_ERROR)
            first = error;
    };
    const std::vector<const char*>& headers = wishlist_sheet_headers();
    std::vector<int> widths;
    for (lxw_col_t col = 0; col < headers.size(); ++col) {
        note(worksheet_write_string(sheet, 0, col, headers[col], formats.bold()));
        // Room for the filter button.
        widths.push_back(int(QString::fromUtf8(headers[col]).size()) + 3);
    }
    lxw_row_t row = 1;
    double total = 0;
    for (const Wish& w : wishes) {
        // Points at the wish's own strings without copying them. The 9 slots must match the 9
        // headers, because col also indexes widths.
        const std::array<const QString*, 9> texts = {&w.naam,      &w.merk,       &w.serie,   &w.artikelnummer,
                                                     &w.uitgiftejaar, &w.categorie, &w.prioriteit, nullptr,
                                                     &w.opmerkingen};
        for (lxw_col_t col = 0; col < texts.size(); ++col) {
            if (col == PRICE_COLUMN) {
                // A price of 0 is written as well, where an empty text leaves its cell blank.
                note(worksheet_write_number(sheet, row, col, w.max_prijs, formats.euro()));
                widths[col] = std::max(widths[col], amount_width(w.max_prijs));
                continue;
            }
            // An empty cell, not an empty text; always a text, never a formula.
            if (texts[col]->isEmpty())
                continue;
            const std::string utf8 = fit_cell_text(*texts[col]).toStdString();
            note(worksheet_write_string(sheet, row, col, utf8.c_str(), nullptr));
            widths[col] = std::max(widths[col], widest_line(utf8));
        }
        total += w.max_prijs;
        ++row;
    }
    worksheet_freeze_panes(sheet, 1, 0);
    // With two wishes row ends at 3: the filter spans rows 0 to 2 and the total goes in row 3,
    // outside it.
    note(worksheet_autofilter(sheet, 0, 0, row - 1, lxw_col_t(headers.size() - 1)));
    // What it all costs at most, for readers that don't calculate as well.
    note(write_total_row(sheet, formats, row, PRICE_COLUMN, total));
    widths[PRICE_COLUMN] = std::max(widths[PRICE_COLUMN], amount_width(total));
    for (lxw_col_t col = 0; col < headers.size(); ++col)
        note(worksheet_set_column(sheet, col, col, std::min(MAX_WIDTH, std::max(MIN_WIDTH, widths[col]) + 1), nullptr));
    return first;
}

}  // namespace fvm
