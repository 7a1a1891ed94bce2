#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include <QList>
#include <QString>
#include <QStringList>

#include "core/refusal.h"

class QIODevice;

namespace fvm {

// A file that can't be read as a table, with the reason in Dutch.
class ImportError : public RefusalError {
public:
    ImportError(Reason reason, const QString& message) : RefusalError(reason, message) {}
};

// Thrown when the user stopped a long read, check or import.
struct ImportCancelled {};

// Called now and then during long work with the part done and the whole (in
// any unit); returning false stops the work with ImportCancelled.
using ImportProgress = std::function<bool(qint64 done, qint64 total)>;

// What the readers refuse before memory fills.
namespace import_limits {
inline constexpr qint64 MAX_UNPACKED_BYTES = qint64{1} << 30;  // a workbook's entries together, 1 GB
inline constexpr qint64 MAX_FILE_BYTES = qint64{1} << 30;      // a CSV file
inline constexpr int MAX_DATA_ROWS = 1'000'000;
inline constexpr int MAX_COLUMNS = 16'384;        // a sheet's widest row (column XFD)
inline constexpr int MAX_USED_COLUMNS = 1'000;    // columns with a header or a value
inline constexpr qint64 MAX_CELLS = 25'000'000;   // non-empty cells of one sheet
inline constexpr qint64 MAX_TEXT_CHARS = qint64{256} << 20;  // characters of text held for one sheet
// The longest text a cell may bring in; a longer one is an error on its row.
// The readers keep one character more of it (so the check can tell) and
// drop the rest as they read.
inline constexpr qsizetype MAX_CELL_CHARS = 100'000;
}  // namespace import_limits

enum class CellType : std::uint8_t {
    Empty,
    Text,
    Number,
    Date,     // a number with a date or time format; text holds it as the item form proposes dates
    Boolean,  // number 1 or 0
    Error,    // a spreadsheet error value such as #N/A, in text
};

// One value as the sheet holds it.
struct Cell {
    CellType type = CellType::Empty;
    double number = 0.0;
    QString text;
    // A formula whose result the file doesn't hold (the cell reads as empty).
    bool formula_without_value = false;
    // A reference to a shared text the workbook doesn't have (reads as empty).
    bool missing_shared_text = false;

    bool is_empty() const { return type == CellType::Empty; }
    // The value as a person sees it in the sheet: numbers without ".0" or
    // exponent, dates as "%d-%m-%Y", booleans as WAAR and ONWAAR.
    QString display_text() const;
};

// A number as text: whole numbers as plain digits (123456789012, never
// 1.23457e+11 or 123456789012.0), others in the shortest form that reads back.
QString number_text(double value);

// "A", "B", ..., "Z", "AA", ... for column 0, 1, ...
QString column_letters(int column);

// One sheet as read: the header (its first non-empty row) and the data rows
// below it, empty rows left out. Cells are kept sparse, a few bytes each, so
// a sheet of 100,000 rows stays small.
class SheetTable {
public:
    int column_count() const { return column_count_; }
    int row_count() const { return static_cast<int>(source_rows_.size()); }
    bool has_header() const { return has_header_; }

    // The header cell's text (empty when the header leaves the column blank).
    QString header(int column) const;
    // The label the program shows for a column: its header, or "Kolom C".
    QString column_label(int column) const;
    // Columns with a header or at least one value, in order.
    const std::vector<int>& used_columns() const { return used_columns_; }

    Cell cell(int row, int column) const;
    // The row's number in the file as a spreadsheet shows it (CSV: its record).
    int source_row(int row) const { return source_rows_[static_cast<size_t>(row)]; }
    // The number of fields of a CSV record; -1 for sheets, which have no such count.
    int field_count(int row) const { return field_counts_[static_cast<size_t>(row)]; }
    int header_field_count() const { return header_field_count_; }
    // Up to n first non-empty values of a column, as shown.
    QStringList first_values(int column, int n) const;

    // Things worth telling the user about the sheet as a whole.
    int merged_ranges = 0;

    // Building, for the readers. Rows come in file order, cells in any order.
    // Throws ImportError when a limit is passed.
    void begin_row(int source_row);
    void add_text(int column, QString text);
    void add_value(int column, CellType type, double number, const QString& text = QString());
    // A cell whose text is strings()[index]: shared strings are held once.
    void add_shared_text(int column, std::uint32_t index);
    void add_formula_without_value(int column);
    // A cell that refers to a shared text the workbook doesn't have.
    void add_missing_shared_text(int column);
    // field_count: the CSV record's number of fields, -1 otherwise.
    void end_row(int field_count = -1);
    // Holds a text for add_shared_text; returns its index.
    std::uint32_t keep_string(const QString& text);
    bool string_is_empty(std::uint32_t index) const;
    // Called once all rows are in.
    void finish();

private:
    struct StoredCell {
        std::uint16_t column;
        CellType type;
        bool formula_without_value;
        bool missing_shared_text;
        std::uint32_t string;  // index into text_spans_ for Text, Date and Error
        double number;
    };
    const StoredCell* find(int row, int column) const;
    QString text_at(std::uint32_t index) const;
    void store(StoredCell cell);
    Cell to_cell(const StoredCell& stored) const;

    std::vector<StoredCell> cells_;
    std::vector<std::uint32_t> row_begin_;  // first cell of each data row; one more at the end
    std::vector<int> source_rows_;
    std::vector<int> field_counts_;
    // Texts as UTF-8, one after the other: a sheet of short texts takes about
    // a third of what a QString for each would.
    struct TextSpan {
        std::uint32_t offset;
        std::uint32_t size;
    };
    std::vector<char> text_bytes_;
    std::vector<TextSpan> text_spans_;
    qint64 text_chars_ = 0;
    std::vector<bool> column_has_value_;
    std::vector<int> used_columns_;
    QStringList header_;
    bool has_header_ = false;
    int header_field_count_ = -1;
    int column_count_ = 0;
    // The row being read.
    std::vector<StoredCell> pending_;
    int pending_source_row_ = 0;
};

// Why a sheet holds nothing to import (no cell filled, only a header), or
// nothing when it has data rows.
std::optional<Refusal> empty_sheet_refusal(const SheetTable& table);

// A sheet of a workbook as the user picks one.
struct SheetInfo {
    QString name;
    bool hidden = false;
};

// A file opened for import: its sheets (a CSV file has one) and a way to read
// each. Reading never crashes on any input: what can't be read is an ImportError.
class TableSource {
public:
    virtual ~TableSource() = default;
    // Visible sheets first, hidden ones after them.
    virtual const QList<SheetInfo>& sheets() const = 0;
    virtual SheetTable read_sheet(int index, const ImportProgress& progress = {}) = 0;
};

// Opens a spreadsheet (.xlsx) or a CSV file, told apart by their content.
// Throws ImportError with a reason a person understands (an empty file, an
// encrypted workbook, an old .xls or an .ods under another name, ...).
std::unique_ptr<TableSource> open_table_source(const QString& path);

}  // namespace fvm
