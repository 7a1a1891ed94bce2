#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QDate>
#include <QHash>
#include <QString>

#include <xlsxwriter.h>

#include "core/exchange/export_columns.h"

namespace fvm {

class ScanRow;

// The cells of the Excel export made ready for the library ahead of it: the
// thread that reads the collection types every value once, and the writers of
// the two sheets (a thread each) only hand the results on.

// The columns both sheets show, each once, and which of them every sheet's
// column shows: "Financieel" repeats columns of "Collectie", which are then
// read and typed only once.
struct XlsxSources {
    std::vector<ExportColumn> columns;
    ColumnPlan plan;                  // what the scan reads for them
    std::vector<size_t> collection;   // per column of "Collectie", its source
    std::vector<size_t> financial;    // per column of "Financieel", its source
};

const XlsxSources& xlsx_sources();

// One cell as the library takes it. A date is a number (Excel's count of
// days) in a date format.
struct XlsxCell {
    enum Kind : std::uint8_t { Empty, Text, Number };
    double number = 0;
    lxw_format* format = nullptr;
    std::uint32_t text = 0;  // where its UTF-8, ended by a zero byte, begins in the batch's texts
    Kind kind = Empty;
};

// The cells of some rows, row after row, a cell per source.
struct XlsxBatch {
    size_t rows = 0;
    std::vector<XlsxCell> cells;
    std::string texts;

    const XlsxCell* row(size_t index, size_t sources) const { return cells.data() + index * sources; }
    const char* text(const XlsxCell& cell) const { return texts.data() + cell.text; }
};

// The formats of the workbook. Each gets its place in the workbook's list of
// formats (its xf index) as it is made, on the thread that makes it: the
// library gives it one on first use otherwise, from whichever sheet's thread
// uses it first, which the sheets' threads must not do at the same time.
class XlsxFormats {
public:
    explicit XlsxFormats(lxw_workbook* workbook);

    lxw_format* bold() const { return bold_; }
    lxw_format* euro() const { return euro_; }
    lxw_format* total() const { return total_; }

    // The date format for a date typed as typed (ASCII, without blanks
    // around), made the first time it is asked for.
    lxw_format* date_like(std::string_view typed);
    lxw_format* date_like(const QString& typed);

private:
    lxw_format* make(bool bold, const char* number_format);

    lxw_workbook* workbook_;
    lxw_format* bold_;
    lxw_format* euro_;
    lxw_format* total_;
    std::vector<std::pair<std::string, lxw_format*>> shapes_;  // "99-99-9999" and the like
    QHash<QString, lxw_format*> dates_;                         // by number format
};

// Types the scanned rows into batches, and keeps per source the width its
// values need and the sum of its amounts.
class XlsxTyper {
public:
    explicit XlsxTyper(XlsxFormats& formats);

    void add_row(const ScanRow& row, XlsxBatch& batch);

    // Characters of the widest value so far (0 for none).
    int width(size_t source) const { return widths_[source]; }
    // The sum of the amounts so far, added row by row.
    double sum(size_t source) const { return sums_[source]; }

private:
    void text(size_t source, std::string_view value, XlsxBatch& batch);
    void amount(size_t source, double value, XlsxBatch& batch);
    void date(size_t source, std::string_view value, XlsxBatch& batch);
    void date_cell(size_t source, const QDate& day, lxw_format* format, int width, XlsxBatch& batch);

    XlsxFormats& formats_;
    const XlsxSources& sources_;
    std::vector<int> widths_;
    std::vector<double> sums_;
};

// Writes the row "Totaal" below the data rows 1 to row - 1 of a sheet: the
// sum of the column as a formula with its value stored (0 without data rows).
// Returns the library's first error.
lxw_error write_total_row(lxw_worksheet* sheet, const XlsxFormats& formats, lxw_row_t row, lxw_col_t column,
                          double total);

// The characters an amount takes in the euro format: "€ -1.234,50".
int amount_width(double amount);

// A text as a cell holds it: at most Excel's 32,767 characters (the rest
// stays in the database), never ending in half a character.
QString fit_cell_text(QString text);

// The number of characters of a text's longest line.
int widest_line(std::string_view utf8);

}  // namespace fvm
