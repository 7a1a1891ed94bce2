#include <algorithm>
#include <vector>

#include <QBuffer>
#include <QStringEncoder>

#include "core/exchange/csv_export.h"
#include "core/exchange/csv_reader.h"
#include "properties/properties.h"
#include "properties/sheet_tables.h"

namespace fvm::fuzz {

namespace {

// Hands out the bytes at most step at a time, as a network share or a pipe
// may: the reader must give the same table whatever each read returns.
class ShortReads final : public QBuffer {
public:
    ShortReads(const QByteArray& bytes, qint64 step) : step_(step)
    {
        setData(bytes);
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

protected:
    qint64 readData(char* data, qint64 max_size) override
    {
        return QBuffer::readData(data, std::min(max_size, step_));
    }

private:
    qint64 step_;
};

// A read's result: the table as text, or the reason it was refused.
struct Outcome {
    std::string table;
    std::string error;
};

SheetTable read_table(const QByteArray& bytes, qint64 step)
{
    if (step <= 0)
        return read_csv_bytes(bytes);
    ShortReads device(bytes, step);
    return read_csv(device, checked_progress());
}

Outcome read_outcome(const QByteArray& bytes, qint64 step)
{
    try {
        const SheetTable table = read_table(bytes, step);
        check_table(table);
        return {describe_table(table), {}};
    } catch (const ImportError& error) {
        return {{}, error.what()};
    }
}

bool refused_as_binary(const Outcome& outcome)
{
    return outcome.error.starts_with("Het bestand is geen CSV-bestand");
}

using Rows = std::vector<QStringList>;

// The cells of the input: records separated by U+001E, fields by U+001F.
// Other control characters would make the file read as binary, so only tab
// and line breaks are kept. The first record loses its commas and tabs: the
// reader takes the delimiter the header line uses most, and a header of
// "a,b,c" is read as three columns by design. Nor does the file begin with
// U+FEFF: every reader takes that for a byte-order mark.
Rows cells_of(const QString& text)
{
    Rows rows;
    for (const QString& record : text.split(QChar(0x1E))) {
        QStringList fields;
        for (QString field : record.split(QChar(0x1F))) {
            field.removeIf([](QChar c) { return c.unicode() < 0x20 && c != u'\t' && c != u'\r' && c != u'\n'; });
            if (rows.empty())
                field.removeIf([](QChar c) { return c == u',' || c == u'\t'; });
            fields << field;
        }
        rows.push_back(fields);
    }
    while (rows.front().front().startsWith(QChar(0xFEFF)))
        rows.front().front().remove(0, 1);
    return rows;
}

enum Encoding { Utf8WithMark, Utf8, Utf16Le, Utf16Be };

// The records as the program's exports write their text fields: ";" between
// them, CR LF (or, as some editors save it again, LF) after each, in the
// given encoding; with or without a line break after the last record.
QByteArray write_rows(const Rows& rows, Encoding encoding, bool lf_only, bool last_line_ended)
{
    QString text;
    for (size_t r = 0; r < rows.size(); ++r) {
        QStringList fields;
        for (const QString& field : rows[r])
            fields << csv_text_cell(field);
        text += fields.join(QLatin1Char(';'));
        if (r + 1 < rows.size() || last_line_ended)
            text += lf_only ? QStringLiteral("\n") : QStringLiteral("\r\n");
    }
    switch (encoding) {
    case Utf8WithMark:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case Utf8:
        return text.toUtf8();
    case Utf16Le:
        return QByteArray("\xFF\xFE") + QStringEncoder(QStringConverter::Utf16LE).encode(text);
    case Utf16Be:
        return QByteArray("\xFE\xFF") + QStringEncoder(QStringConverter::Utf16BE).encode(text);
    }
    return {};
}

bool has_value(const QStringList& fields)
{
    return std::any_of(fields.begin(), fields.end(), [](const QString& f) { return !f.isEmpty(); });
}

// The table the reader must give for these records.
void expect_rows(const SheetTable& table, const Rows& rows)
{
    const auto header = std::find_if(rows.begin(), rows.end(), has_value);
    if (header == rows.end()) {
        expect(!table.has_header() && table.row_count() == 0, "records without a value gave a table");
        return;
    }
    expect(table.has_header() && table.header_field_count() == header->size(),
           "the header doesn't have the fields of the first record with a value");
    const int width = std::max<int>(table.column_count(), static_cast<int>(header->size()));
    for (int c = 0; c < width; ++c)
        expect(table.header(c) == header->value(c), "the header of column " + std::to_string(c) + " reads back as '" +
                                                        table.header(c).toStdString() + "', not as written: '" +
                                                        header->value(c).toStdString() + "'");
    int row = 0;
    for (auto it = header + 1; it != rows.end(); ++it) {
        if (!has_value(*it))
            continue;
        expect(row < table.row_count(), "a record with a value is missing from the table");
        expect(table.source_row(row) == static_cast<int>(it - rows.begin()) + 1,
               "a row doesn't carry the number of its record");
        expect(table.field_count(row) == it->size(), "a row doesn't carry the number of fields of its record");
        for (int c = 0; c < std::max<int>(table.column_count(), static_cast<int>(it->size())); ++c) {
            const Cell cell = table.cell(row, c);
            const QString written = it->value(c);
            expect(written.isEmpty() ? cell.is_empty() : cell.type == CellType::Text && cell.text == written,
                   "a field doesn't read back as written");
        }
        ++row;
    }
    expect(row == table.row_count(), "the table has more rows than the records with a value");
}

// The number of columns with a header or a value, as the reader counts them.
int used_columns(const Rows& rows)
{
    const auto header = std::find_if(rows.begin(), rows.end(), has_value);
    std::vector<bool> used;
    for (auto it = header; it != rows.end(); ++it) {
        if (used.size() < static_cast<size_t>(it->size()))
            used.resize(static_cast<size_t>(it->size()), false);
        for (qsizetype c = 0; c < it->size(); ++c)
            if (it == header ? !(*it)[c].trimmed().isEmpty() : !(*it)[c].isEmpty())
                used[static_cast<size_t>(c)] = true;
    }
    return static_cast<int>(std::count(used.begin(), used.end(), true));
}

void check_round_trip(const QByteArray& material, std::uint8_t flags, qint64 step)
{
    const Rows rows = cells_of(QString::fromUtf8(material));
    const auto encoding = static_cast<Encoding>(flags & 3);
    const QByteArray bytes = write_rows(rows, encoding, (flags & 4) != 0, (flags & 8) == 0);
    const bool too_wide = used_columns(rows) > import_limits::MAX_USED_COLUMNS;
    SheetTable table;
    try {
        table = read_table(bytes, step);
    } catch (const ImportError& error) {
        expect(bytes.isEmpty() || too_wide, std::string("a file the program could write was refused: ") + error.what());
        return;
    }
    expect(!bytes.isEmpty(), "an empty file was read as a table");
    expect(!too_wide, "a table past the limit of used columns was read");
    check_table(table);
    expect_rows(table, rows);
}

}  // namespace

// Input: a byte for the size of each read (0: the whole file at once), a byte
// of flags (encoding, line ends, a line break after the last record), then
// the rest.
// The rest as a file: the reader refuses it with a reason or gives a table
// that holds together, and reads cut short give the same result (except for
// the check for binary data, which looks only at the first read).
// The rest as cells: written as the program's exports write text fields and
// read back, they give the same header, rows and fields.
void check_csv_import(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return;
    const qint64 step = data[0];
    const std::uint8_t flags = data[1];
    const QByteArray rest(reinterpret_cast<const char*>(data + 2), static_cast<qsizetype>(size - 2));

    const Outcome whole = read_outcome(rest, 0);
    if (step > 0) {
        const Outcome pieces = read_outcome(rest, step);
        if (!refused_as_binary(whole) && !refused_as_binary(pieces))
            expect(whole.table == pieces.table && whole.error == pieces.error,
                   "reading the file in pieces of " + std::to_string(step) + " bytes gave another result");
    }
    check_round_trip(rest, flags, step);
}

}  // namespace fvm::fuzz
