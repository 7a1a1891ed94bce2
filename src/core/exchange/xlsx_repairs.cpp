/*
 * Builds one worksheet from the repairs in the database in a single pass from top to bottom. The
 * header row comes first; then the ids of the whole list are fetched, and their rows are read and
 * written batch by batch while a running sum and the widest content per column are kept. The
 * filter, the total row and the column widths come last, since they need the final row number, sum
 * and widths.
 */
#include "core/exchange/xlsx_repairs.h"

#include <algorithm>
#include <string>

#include "core/exchange/xlsx_cells.h"
#include "core/store/database.h"
#include "core/store/list/repair_list.h"

namespace fvm {

namespace {

constexpr int MIN_WIDTH = 6;
constexpr int MAX_WIDTH = 50;
// Repairs read at a time: the sheet of 100,000 repairs never holds them all.
constexpr size_t BATCH = 1000;

const char* const HEADERS[] = {"Datum", "Item", "Probleem", "Kosten", "Oplossing", "Hersteld door"};
constexpr lxw_col_t COLUMNS = std::size(HEADERS);
// Zero-based place of "Kosten" in HEADERS. The row loop gives the other columns as plain numbers,
// so reordering the headers means changing those too.
constexpr lxw_col_t COST_COLUMN = 3;

}  // namespace

lxw_error write_repairs_sheet(lxw_workbook* workbook, XlsxFormats& formats, const Database& db)
{
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Reparaties");
    if (!sheet)
        return LXW_ERROR_CREATING_TMPFILE;
    lxw_error first = LXW_NO_ERROR;
    // Keeps the earliest error and drops later ones; writing goes on after a failed cell.
    const auto note = [&first](lxw_error error) {
        if (first == LXW_NO_ERROR)
            first = error;
    };
    std::vector<int> widths;
    for (lxw_col_t col = 0; col < COLUMNS; ++col) {
        note(worksheet_write_string(sheet, 0, col, HEADERS[col], formats.bold()));
        widths.push_back(int(QString::fromUtf8(HEADERS[col]).size()) + 3);  // room for the filter button
    }
    const auto text_cell = [&](lxw_row_t row, lxw_col_t col, const QString& text) {
        // An empty cell, not an empty text; always a text, never a formula.
        if (text.isEmpty())
            return;
        const std::string utf8 = fit_cell_text(text).toStdString();
        note(worksheet_write_string(sheet, row, col, utf8.c_str(), nullptr));
        widths[col] = std::max(widths[col], widest_line(utf8));
    };
    const RepairListSource source(db, RepairListQuery{});
    const ListIds ids = source.ids();
    lxw_row_t row = 1;
    double total = 0;
    // 2,500 ids are read as 1,000, 1,000 and 500, while row runs on across the batches.
    for (size_t from = 0; from < ids.ids.size(); from += BATCH) {
        const auto rows = source.rows(ids.ids.data() + from, std::min(BATCH, ids.ids.size() - from));
        const auto& repairs = static_cast<const RepairList&>(*rows);
        for (size_t r = 0; r < repairs.size(); ++r, ++row) {
            const RepairList::Entry& e = repairs.at(r);
            const QString typed = e.datum.trimmed();
            // Excel counts days from 1900 and gets February 1900 wrong.
            const std::optional<QDate> day = read_repair_date(typed);
            // Anything that doesn't read as a day, or falls before 1 March 1900, goes in as text,
            // taken from the untrimmed field.
            if (day && *day >= QDate(1900, 3, 1)) {
                lxw_datetime when{day->year(), day->month(), day->day(), 0, 0, 0};
                note(worksheet_write_number(sheet, row, 0, lxw_datetime_to_excel_datetime(&when),
                                            formats.date_like(typed)));
                widths[0] = std::max(widths[0], int(typed.size()));
            } else {
                text_cell(row, 0, e.datum);
            }
            text_cell(row, 1, e.itemnaam);
            text_cell(row, 2, e.probleem);
            note(worksheet_write_number(sheet, row, COST_COLUMN, e.kosten, formats.euro()));
            widths[COST_COLUMN] = std::max(widths[COST_COLUMN], amount_width(e.kosten));
            text_cell(row, 4, e.oplossing);
            text_cell(row, 5, e.uitvoerder);
            total += e.kosten;
        }
    }
    worksheet_freeze_panes(sheet, 1, 0);
    // row is now one past the last repair, so row - 1 keeps the total out of the filter. With
    // three repairs the filter spans rows 0 to 3 and the total lands in row 4; with none it covers
    // just the header.
    note(worksheet_autofilter(sheet, 0, 0, row - 1, COLUMNS - 1));
    note(write_total_row(sheet, formats, row, COST_COLUMN, total));
    widths[COST_COLUMN] = std::max(widths[COST_COLUMN], amount_width(total));
    // The extra character is added before the cap: a widest content of 7 gives 8, one of 80 gives
    // 50.
    for (lxw_col_t col = 0; col < COLUMNS; ++col)
        note(worksheet_set_column(sheet, col, col, std::min(MAX_WIDTH, std::max(MIN_WIDTH, widths[col]) + 1), nullptr));
    return first;
}

}  // namespace fvm
