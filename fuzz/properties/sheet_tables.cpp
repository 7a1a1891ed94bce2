/*
 * Flattens an imported table into one text and checks that its parts agree with each other. Both
 * jobs read the table only through its public members, so they test what a caller of the reader
 * would see. The first rule broken ends the check, because expect throws; the progress callback
 * does the same from inside the reader that calls it.
 */
#include "properties/sheet_tables.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "properties/properties.h"

namespace fvm::fuzz {

namespace {

// Walks the UTF-16 units and skips a high surrogate together with the low one after it, so any
// surrogate still met stands alone. D83D DE00 passes; DE00 D83D fails at its first unit.
bool valid_unicode(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return false;
    }
    return true;
}

// The number goes in only for the types that use it, so a difference in the number of a cell of
// another type doesn't show.
std::string describe_cell(const Cell& cell)
{
    std::string text = std::to_string(static_cast<int>(cell.type));
    if (cell.formula_without_value)
        text += 'f';
    if (cell.type == CellType::Number || cell.type == CellType::Boolean || cell.type == CellType::Date) {
        // Bit for bit, so that a NaN compares equal to itself.
        std::uint64_t bits = 0;
        static_assert(sizeof bits == sizeof cell.number);
        // Comparing bits also tells 0.0 from -0.0, which == would not.
        std::memcpy(&bits, &cell.number, sizeof bits);
        text += ':' + std::to_string(bits);
    }
    text += '=' + cell.text.toStdString();
    return text;
}

}  // namespace

std::string describe_table(const SheetTable& table)
{
    std::string text = "columns " + std::to_string(table.column_count()) + ", header " +
                       std::to_string(table.has_header()) + "/" + std::to_string(table.header_field_count()) +
                       ", merged " + std::to_string(table.merged_ranges) + "\n";
    for (int c = 0; c < table.column_count(); ++c)
        text += "header " + std::to_string(c) + "=" + table.header(c).toStdString() + "\n";
    for (int r = 0; r < table.row_count(); ++r) {
        text += "row " + std::to_string(table.source_row(r)) + "/" + std::to_string(table.field_count(r)) + ":";
        for (int c = 0; c < table.column_count(); ++c)
            text += " [" + describe_cell(table.cell(r, c)) + "]";
        text += "\n";
    }
    return text;
}

void check_table(const SheetTable& table)
{
    expect(table.column_count() >= 0 && table.column_count() <= import_limits::MAX_COLUMNS,
           "the table has more columns than the limit");
    expect(table.row_count() <= import_limits::MAX_DATA_ROWS, "the table has more rows than the limit");
    expect(table.has_header() || table.row_count() == 0, "the table has data rows but no header");
    // The cast needs the check above: a negative count would become a huge size.
    std::vector<bool> has_value(static_cast<size_t>(table.column_count()), false);
    for (int c = 0; c < table.column_count(); ++c) {
        expect(valid_unicode(table.header(c)), "a header is no valid Unicode text");
        // A header of only white space doesn't make its column a used one.
        has_value[static_cast<size_t>(c)] = !table.header(c).trimmed().isEmpty();
    }
    expect(table.header(table.column_count()).isEmpty() && table.header(-1).isEmpty(),
           "there is a header outside the table's columns");
    for (int r = 0; r < table.row_count(); ++r) {
        bool row_has_value = false;
        // Goes one column too far on purpose, to see that the cell there is empty; has_value has
        // no entry for it, hence the bound tested before it is set.
        for (int c = 0; c <= table.column_count(); ++c) {
            const Cell cell = table.cell(r, c);
            expect(c < table.column_count() || (cell.is_empty() && !cell.formula_without_value),
                   "a cell lies right of the table's last column");
            expect(valid_unicode(cell.text), "a cell's text is no valid Unicode text");
            expect(cell.type != CellType::Text || !cell.text.isEmpty(), "a text cell holds the empty text");
            expect(cell.type != CellType::Date || !cell.text.isEmpty(), "a date cell has no text to show");
            expect(cell.type != CellType::Boolean || cell.number == 0.0 || cell.number == 1.0,
                   "a boolean cell is neither 1 nor 0");
            expect(valid_unicode(cell.display_text()), "a cell is shown as no valid Unicode text");
            if (c < table.column_count() && cell.type != CellType::Empty)
                has_value[static_cast<size_t>(c)] = true;
            // A formula without a value keeps its row, but if the cell's type is Empty it doesn't
            // mark its column as used.
            row_has_value = row_has_value || !cell.is_empty() || cell.formula_without_value;
        }
        expect(row_has_value, "an empty row was kept as a data row");
    }
    // Built in ascending order, and the comparison depends on it: with values in columns 0 and 2,
    // {0, 2} matches and {2, 0} doesn't.
    std::vector<int> used;
    for (int c = 0; c < table.column_count(); ++c)
        if (has_value[static_cast<size_t>(c)])
            used.push_back(c);
    expect(used == table.used_columns(), "the used columns are not the columns with a header or a value");
    expect(static_cast<int>(used.size()) <= import_limits::MAX_USED_COLUMNS, "more used columns than the limit");
}

ImportProgress checked_progress()
{
    // 0 of 10 and 10 of 10 pass; 0 of 0 fails.
    return [](qint64 done, qint64 total) {
        expect(total > 0 && done >= 0 && done <= total, "the progress is told a part outside the whole");
        return true;
    };
}

}  // namespace fvm::fuzz
