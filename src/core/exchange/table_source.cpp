/*
 * Holds one sheet in compact form and opens a file as the kind of table its bytes show it to be. A
 * writer calls begin_row, the add functions and end_row for each row, and finish after the last.
 * The first row with a value becomes the header; later ones go into one flat list of cells, with
 * row_begin_ marking where each row starts. Texts lie together in one UTF-8 buffer and cells refer
 * to them by index, so a QString is made only when a cell is asked for. Exceeding a limit throws
 * ImportError while the sheet is still being read.
 */
#include "core/exchange/table_source.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringDecoder>

#include "core/exchange/csv_reader.h"
#include "core/exchange/xlsx_reader.h"
#include "core/outside_file.h"

namespace fvm {

namespace {

// Groups digits the Dutch way whatever the system's locale, as the messages are Dutch: 100000
// becomes "100.000".
QString thousands(qint64 n)
{
    return QLocale(QLocale::Dutch).toString(n);
}

}  // namespace

QString number_text(double value)
{
    if (value == 0.0)
        return QStringLiteral("0");
    // Only NaN differs from itself, which is what the first test relies on.
    if (!std::isfinite(value))
        return value != value ? QStringLiteral("nan") : value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    // Whole numbers print without a decimal part, 3.0 as "3". The bound keeps the cast within the
    // range of qint64, which ends near 9.2e18.
    if (value == std::trunc(value) && std::fabs(value) < 1e18)
        return QString::number(static_cast<qint64>(value));
    // Shortest digits that read back as the same number, never in exponent form.
    std::array<char, 400> buffer{};
    // In fixed form the largest double has 309 digits and the smallest need well over 300
    // decimals, so the buffer has to be this long.
    const auto res = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
    return QString::fromLatin1(buffer.data(), static_cast<qsizetype>(res.ptr - buffer.data()));
}

// Counts as spreadsheets do, without a zero digit, hence the n - 1 in both places. Column 0 is "A"
// and 25 is "Z"; for 27, n is 28, which gives "B", then n is 1, which gives "A": "AB".
QString column_letters(int column)
{
    QString letters;
    for (int n = column + 1; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + (n - 1) % 26));
    return letters;
}

QString Cell::display_text() const
{
    switch (type) {
    case CellType::Empty:
        return {};
    case CellType::Number:
        return number_text(number);
    case CellType::Boolean:
        // A boolean is kept in the number field, with zero for false.
        return number != 0.0 ? QStringLiteral("WAAR") : QStringLiteral("ONWAAR");
    case CellType::Text:
    case CellType::Date:
    case CellType::Error:
        break;
    }
    return text;
}

// A column outside the header gives an empty name, as rows may be wider than the header.
QString SheetTable::header(int column) const
{
    return column >= 0 && column < header_.size() ? header_[column] : QString();
}

QString SheetTable::column_label(int column) const
{
    const QString text = header(column).trimmed();
    // A header of only spaces counts as none: column 2 is then shown as "Kolom C".
    return text.isEmpty() ? QStringLiteral("Kolom ") + column_letters(column) : text;
}

// Binary search within one row, which works because end_row stores cells sorted by column and
// without duplicates. The pointer goes into cells_, so it is valid only until that list grows or
// is shrunk.
const SheetTable::StoredCell* SheetTable::find(int row, int column) const
{
    if (row < 0 || row >= row_count() || column < 0)
        return nullptr;
    // The offsets hold one entry more than there are rows. Rows of 3 and 2 cells give 0, 3, 5, so
    // row 1 is cells 3 up to 5.
    const auto begin = cells_.begin() + row_begin_[static_cast<size_t>(row)];
    const auto end = cells_.begin() + row_begin_[static_cast<size_t>(row) + 1];
    const auto it = std::lower_bound(begin, end, column,
                                     [](const StoredCell& c, int wanted) { return c.column < wanted; });
    return it != end && it->column == column ? &*it : nullptr;
}

Cell SheetTable::to_cell(const StoredCell& stored) const
{
    Cell cell;
    cell.type = stored.type;
    cell.number = stored.number;
    cell.formula_without_value = stored.formula_without_value;
    cell.missing_shared_text = stored.missing_shared_text;
    // In the other types the string index is a filler 0, which may well be the index of another
    // cell's text, so it must not be looked up.
    if (stored.type == CellType::Text || stored.type == CellType::Date || stored.type == CellType::Error)
        cell.text = text_at(stored.string);
    return cell;
}

Cell SheetTable::cell(int row, int column) const
{
    const StoredCell* stored = find(row, column);
    // A cell that was never stored reads as a default Cell, the same as one outside the table.
    return stored ? to_cell(*stored) : Cell{};
}

// Skips blank cells, so it may look at far more than n rows, and returns fewer than n values when
// the column runs out.
QStringList SheetTable::first_values(int column, int n) const
{
    QStringList values;
    for (int row = 0; row < row_count() && values.size() < n; ++row) {
        const StoredCell* stored = find(row, column);
        if (!stored)
            continue;
        const QString text = to_cell(*stored).display_text();
        if (!text.trimmed().isEmpty())
            values << text;
    }
    return values;
}

void SheetTable::begin_row(int source_row)
{
    // Also drops the cells of a row that was begun but never ended.
    pending_.clear();
    pending_source_row_ = source_row;
}

void SheetTable::store(StoredCell cell)
{
    pending_.push_back(cell);
}

// Adds a text to the shared buffer and returns its index. Equal texts aren't merged; a writer that
// wants to share one keeps the index and passes it to add_shared_text.
std::uint32_t SheetTable::keep_string(const QString& text)
{
    // The total runs over the whole sheet, header included, and is tested before the text is
    // copied into the buffer.
    text_chars_ += text.size();
    if (text_chars_ > import_limits::MAX_TEXT_CHARS)
        throw ImportError(Reason::TooMuchText,
                          QStringLiteral("Het blad bevat meer tekst dan Flonkerveld Manager in één keer kan "
                                         "inlezen (meer dan %1 miljoen tekens).")
                              .arg(import_limits::MAX_TEXT_CHARS >> 20));
    const QByteArray utf8 = text.toUtf8();
    // Offsets are 32 bits wide, while one UTF-16 unit can take three bytes in UTF-8. Keep that in
    // mind when raising MAX_TEXT_CHARS.
    const auto offset = static_cast<std::uint32_t>(text_bytes_.size());
    text_bytes_.insert(text_bytes_.end(), utf8.begin(), utf8.end());
    text_spans_.push_back({offset, static_cast<std::uint32_t>(utf8.size())});
    return static_cast<std::uint32_t>(text_spans_.size() - 1);
}

bool SheetTable::string_is_empty(std::uint32_t index) const
{
    // An index that was never handed out counts as empty, so add_shared_text stores no cell that
    // text_at couldn't resolve.
    return index >= text_spans_.size() || text_spans_[index].size == 0;
}

QString SheetTable::text_at(std::uint32_t index) const
{
    // There is no range check here: the index must come from keep_string or have passed
    // string_is_empty.
    const TextSpan span = text_spans_[index];
    // Not fromUtf8: it takes a leading U+FEFF for a byte-order mark and drops
    // it, where in a cell it is a character of the text.
    return QStringDecoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom)
        .decode(QByteArrayView(text_bytes_.data() + span.offset, static_cast<qsizetype>(span.size)));
}

namespace {

// The column is stored in 16 bits, so it must be tested before the cast; MAX_COLUMNS can't go
// above 65536 without widening that type.
std::uint16_t checked_column(int column)
{
    if (column < 0 || column >= import_limits::MAX_COLUMNS)
        throw ImportError(
            Reason::TooManyColumns,
            QStringLiteral("Het blad heeft meer dan %1 kolommen.").arg(thousands(import_limits::MAX_COLUMNS)));
    return static_cast<std::uint16_t>(column);
}

}  // namespace

void SheetTable::add_text(int column, QString text)
{
    // An empty text makes no cell, and this comes before the column test, so trailing empty fields
    // never count as too many columns.
    if (text.isEmpty())
        return;
    // One character past the limit tells the check that it is too long.
    if (text.size() > import_limits::MAX_CELL_CHARS + 1)
        text.truncate(import_limits::MAX_CELL_CHARS + 1);
    const std::uint16_t c = checked_column(column);
    store({c, CellType::Text, false, false, keep_string(std::move(text)), 0.0});
}

// Several cells can point at the same text, which then counts only once towards the limit on
// characters.
void SheetTable::add_shared_text(int column, std::uint32_t index)
{
    if (string_is_empty(index))
        return;
    store({checked_column(column), CellType::Text, false, false, index, 0.0});
}

void SheetTable::add_value(int column, CellType type, double number, const QString& text)
{
    const std::uint16_t c = checked_column(column);
    if (type == CellType::Text) {
        // Goes through add_text so that the limit on the length of a cell applies here too.
        add_text(column, text);
        return;
    }
    if (type == CellType::Empty)
        return;
    // A date or an error keeps both its text and its number; a number or a boolean has no text to
    // keep.
    const std::uint32_t string = type == CellType::Number || type == CellType::Boolean ? 0 : keep_string(text);
    store({c, type, false, false, string, number});
}

void SheetTable::add_formula_without_value(int column)
{
    // An empty cell that carries a flag: it is stored, so that the row counts as filled and the
    // flag reaches whoever reads the cell.
    store({checked_column(column), CellType::Empty, true, false, 0, 0.0});
}

void SheetTable::add_missing_shared_text(int column)
{
    store({checked_column(column), CellType::Empty, false, true, 0, 0.0});
}

void SheetTable::end_row(int field_count)
{
    // Cells come in column order from every writer seen so far; a cell given
    // twice keeps its last value.
    std::stable_sort(pending_.begin(), pending_.end(),
                     [](const StoredCell& a, const StoredCell& b) { return a.column < b.column; });
    std::vector<StoredCell> row;
    row.reserve(pending_.size());
    // The stable sort keeps cells of one column in the order they arrived. A=1, B=2, A=3 becomes
    // A=1, A=3, B=2, and the later A replaces the earlier: A=3, B=2.
    for (const StoredCell& c : pending_) {
        if (!row.empty() && row.back().column == c.column)
            row.back() = c;
        else
            row.push_back(c);
    }
    const bool has_value = std::any_of(row.begin(), row.end(), [](const StoredCell& c) {
        return c.type != CellType::Empty || c.formula_without_value || c.missing_shared_text;
    });
    pending_.clear();
    // Empty rows are dropped and don't count towards the limit, so row numbers here can lag behind
    // those of the source; source_rows_ keeps the latter. It also guarantees that row.back() below
    // exists.
    if (!has_value)
        return;
    column_count_ = std::max(column_count_, row.back().column + 1);

    if (!has_header_) {
        has_header_ = true;
        header_field_count_ = field_count;
        for (const StoredCell& c : row) {
            // Columns skipped in the header get an empty name, so that the index in header_ equals
            // the column number: cells in A and C give three entries.
            while (header_.size() <= c.column)
                header_ << QString();
            header_[c.column] = to_cell(c).display_text();
        }
        return;
    }

    // Tested before the row is added, so exactly MAX_DATA_ROWS rows are accepted and the next one
    // throws. The header isn't among them.
    if (row_count() >= import_limits::MAX_DATA_ROWS)
        throw ImportError(Reason::TooManyRows,
                          QStringLiteral("Het blad heeft meer dan %1 rijen met gegevens; Flonkerveld Manager "
                                         "importeert er hoogstens %1 in één keer.")
                              .arg(thousands(import_limits::MAX_DATA_ROWS)));
    if (static_cast<qint64>(cells_.size() + row.size()) > import_limits::MAX_CELLS)
        throw ImportError(Reason::TooManyCells,
                          QStringLiteral("Het blad heeft meer dan %1 gevulde cellen; dat is meer dan Flonkerveld "
                                         "Manager in één keer kan inlezen.")
                              .arg(thousands(import_limits::MAX_CELLS)));
    // The first row starts at 0; after that each row only adds its end, which is the start of the
    // next.
    if (row_begin_.empty())
        row_begin_.push_back(0);
    // A row can be wider than all before it, so the flags must grow before they are set below.
    if (column_has_value_.size() < static_cast<size_t>(column_count_))
        column_has_value_.resize(static_cast<size_t>(column_count_), false);
    for (const StoredCell& c : row) {
        // A cell that holds only a flag, such as a formula without a value, doesn't make its
        // column a used one.
        if (c.type != CellType::Empty)
            column_has_value_[c.column] = true;
        cells_.push_back(c);
    }
    row_begin_.push_back(static_cast<std::uint32_t>(cells_.size()));
    source_rows_.push_back(pending_source_row_);
    field_counts_.push_back(field_count);
}

// To be called once after the last row: it determines the used columns and gives spare memory
// back.
void SheetTable::finish()
{
    // Keeps the offsets one longer than the rows when there are no data rows either.
    if (row_begin_.empty())
        row_begin_.push_back(0);
    used_columns_.clear();
    for (int c = 0; c < column_count_; ++c) {
        // Without data rows column_has_value_ was never sized, hence the test on its length.
        const bool has_value = static_cast<size_t>(c) < column_has_value_.size() && column_has_value_[c];
        if (has_value || !header(c).trimmed().isEmpty())
            used_columns_.push_back(c);
    }
    // Counts used columns, not the width of the sheet: values in only A and Z make two.
    if (static_cast<int>(used_columns_.size()) > import_limits::MAX_USED_COLUMNS)
        throw ImportError(
            Reason::TooManyColumns,
            QStringLiteral("Het blad heeft %1 gevulde kolommen; Flonkerveld Manager kan er hoogstens "
                           "%2 koppelen. Verwijder de kolommen die u niet nodig hebt en probeer het "
                           "opnieuw.")
                .arg(thousands(static_cast<qint64>(used_columns_.size())), thousands(import_limits::MAX_USED_COLUMNS)));
    pending_.clear();
    pending_.shrink_to_fit();
    cells_.shrink_to_fit();
    text_bytes_.shrink_to_fit();
    text_spans_.shrink_to_fit();
}

std::optional<Refusal> empty_sheet_refusal(const SheetTable& table)
{
    // Must come first, as a sheet without a header has no rows either and would be reported as
    // having only a header.
    if (!table.has_header())
        return Refusal{Reason::EmptySheet, QStringLiteral("Het blad bevat geen gegevens: alle cellen zijn leeg.")};
    if (table.row_count() == 0)
        return Refusal{Reason::HeaderOnly,
                       QStringLiteral("Het blad bevat alleen een kopregel, zonder rijen met gegevens.")};
    return std::nullopt;
}

std::unique_ptr<TableSource> open_table_source(const QString& path)
{
    const QFileInfo info(path);
    // Told before it is opened: a FIFO or a device would freeze the program.
    QFile file;
    Refusal problem;
    if (!open_outside_file(file, path, &problem))
        throw ImportError(problem.reason, problem.text);
    // Nothing can be told from the bytes of an empty file, so it gets its own message before they
    // are looked at.
    if (file.size() == 0)
        throw ImportError(Reason::EmptyFile, QStringLiteral("Het bestand is leeg."));
    // What the bytes are decides, not the name: a workbook saved as .csv is
    // still read as a workbook.
    if (file.peek(2) == "PK")
        return std::make_unique<XlsxWorkbook>(path);
    // peek left the position at the start, so this test still sees the file from its first byte.
    if (const std::optional<Refusal> refusal = compound_document_refusal(file))
        throw ImportError(refusal->reason, refusal->text);
    const QString suffix = info.suffix().toLower();
    // By now the bytes are known not to be a zip, so a workbook's name is refused here; otherwise
    // its contents would be read as CSV. Any other name goes on to the CSV reader.
    if (suffix == QLatin1String("xlsx") || suffix == QLatin1String("xlsm"))
        throw ImportError(Reason::NotZip,
                          QStringLiteral("Het bestand is geen werkmap (.xlsx): het is geen zip-bestand."));
    return open_csv_file(path);
}

}  // namespace fvm
